// The program round: the transfers of NC program text (download, verify, upload, DNC and the
// program transfer ring), each started, fed or read and ended with typical arguments, on
// whatever the fuzzer laid over the CNC's rings and answers.
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void programs_round(uint16_t h) {
  // Download, verify and the free-slot count. Every start is followed by an end, which answers 1
  // when nothing is open.
  {
    static const char text[] = "%\nO0123\nG90G00X0Y0\nG01X10.F100\nM30\n%";
    const auto length = static_cast<int16_t>(sizeof text - 1);
    auto slots = std::make_unique<kv_free_slots>();
    KELVO_FUZZ_CALL(cnc_buff, h, slots.get());
    KELVO_FUZZ_CALL(cnc_dwnstart, h);
    KELVO_FUZZ_CALL(cnc_download, h, text, 2);
    KELVO_FUZZ_CALL(cnc_cdownload, h, text + 2, static_cast<int16_t>(length - 2));
    KELVO_FUZZ_CALL(cnc_buff, h, slots.get());
    KELVO_FUZZ_CALL(cnc_dwnend, h);
    KELVO_FUZZ_CALL(cnc_dwnstart, h);
    KELVO_FUZZ_CALL(cnc_download, h, text, 0);
    KELVO_FUZZ_CALL(cnc_download, h, text, 257);
    KELVO_FUZZ_CALL(cnc_dwnend2, h, nullptr);
    KELVO_FUZZ_CALL(cnc_dwnstart, h);
    KELVO_FUZZ_CALL(cnc_dwnend2, h, "M30\n%");
    KELVO_FUZZ_CALL(cnc_vrfstart, h);
    KELVO_FUZZ_CALL(cnc_verify, h, text, length);
    KELVO_FUZZ_CALL(cnc_cverify, h, text, 1);
    KELVO_FUZZ_CALL(cnc_vrfend, h);
    std::vector<char> big(600, 'G');
    int32_t big_length = static_cast<int32_t>(big.size());
    KELVO_FUZZ_CALL(cnc_vrfstart4, h, nullptr);
    KELVO_FUZZ_CALL(cnc_verify4, h, &big_length, big.data());
    KELVO_FUZZ_CALL(cnc_vrfend4, h);
    KELVO_FUZZ_CALL(cnc_vrfstart4, h, "O0123");
    KELVO_FUZZ_CALL(cnc_vrfend, h);
  }

  // Upload: a program the library decodes, one the CNC sends (the loader's protected range),
  // rooms at the edges, steps without an upload.
  {
    auto record = std::make_unique<kv_upload>();
    std::vector<uint8_t> largest(4 + 65531);
    auto* big = reinterpret_cast<kv_upload*>(largest.data());
    for (int32_t number : {1, 9001, 0}) {
      const int16_t rc = number == 9001 ? KELVO_FUZZ_CALL(cnc_upstart, h, 9001)
                                        : KELVO_FUZZ_CALL(cnc_upstarto8, h, number);
      for (uint16_t room : {uint16_t{1}, uint16_t{0}, uint16_t{KV_UPLOAD_TEXT}}) {
        uint16_t length = room;
        KELVO_FUZZ_CALL(cnc_upload, h, record.get(), &length);
        length = room;
        KELVO_FUZZ_CALL(cnc_cupload, h, record.get(), &length);
      }
      for (int i = 0; rc == 0 && i < 8; ++i) {
        uint16_t length = 65531;
        if (KELVO_FUZZ_CALL(cnc_upload, h, big, &length) != 0 || length == 0) break;
      }
      uint16_t length = 65532;
      KELVO_FUZZ_CALL(cnc_upload, h, big, &length);
      KELVO_FUZZ_CALL(cnc_upend, h);
    }
    uint16_t length = KV_UPLOAD_TEXT;
    KELVO_FUZZ_CALL(cnc_upload, h, record.get(), &length);
    KELVO_FUZZ_CALL(cnc_upend, h);
  }

  // DNC and DNC2.
  {
    static const char text[] = "%\nO0100\nG01X10.F100\nM30\n%";
    const auto n = static_cast<int16_t>(sizeof text - 1);
    KELVO_FUZZ_CALL(cnc_dncstart, h);
    KELVO_FUZZ_CALL(cnc_cdnc, h, text, n);
    KELVO_FUZZ_CALL(cnc_dnc, h, text, 1);
    KELVO_FUZZ_CALL(cnc_dnc, h, text, n);
    KELVO_FUZZ_CALL(cnc_dncend, h);
    char name[KV_DNC2_NAME] = {};
    KELVO_FUZZ_CALL(cnc_dncstart2, h, name);
    int32_t length = n;
    KELVO_FUZZ_CALL(cnc_dnc2, h, &length, text);
    std::vector<char> big(70000, 'G');
    length = static_cast<int32_t>(big.size());
    KELVO_FUZZ_CALL(cnc_dnc2, h, &length, big.data());
    kv_dnc2_diagnosis diagnosis{};
    KELVO_FUZZ_CALL(cnc_rddncdgndt, h, &diagnosis);
    KELVO_FUZZ_CALL(cnc_dncend2, h, -1);
    kv_dnc_program program{};
    KELVO_FUZZ_CALL(cnc_dncprgname, h, &program);
    char file[KV_DNC_FILE_NAME] = {};
    KELVO_FUZZ_CALL(cnc_rddncfname, h, file);
    KELVO_FUZZ_CALL(cnc_wrdncfname, h, "PART-7.NC");
  }

  // The program transfer ring: a download of a short program in steps that wrap, its end, an
  // upload read to the empty ring, and the header; lengths at the buffer's edges.
  {
    const char program[] = "%\nO0001\nG00X0Y0\nM30\n%";
    const int32_t size = static_cast<int32_t>(sizeof program - 1);
    auto info = out<kv_transfer_info>();
    KELVO_FUZZ_CALL(cb_transinfo, h, info.get());
    KELVO_FUZZ_CALL(cb_dwnstart, h, 1, size);
    KELVO_FUZZ_CALL(cb_dwnstart, h, 1, 0);
    for (int32_t ask : {size, 1, 0x3fff, 0x4000, -1}) {
      Block<char> data(static_cast<size_t>(ask > 0 ? ask : 0));
      if (ask > 0) std::memset(data.get(), 'G', static_cast<size_t>(ask));
      if (ask == size) std::memcpy(data.get(), program, static_cast<size_t>(size));
      int32_t n = ask;
      KELVO_FUZZ_CALL(cb_download, h, &n, data.get());
    }
    KELVO_FUZZ_CALL(cb_dwnend, h);
    uint32_t value1 = 0;
    uint16_t value2 = 0;
    KELVO_FUZZ_CALL(cb_upstart, h, &value1, &value2);
    for (int32_t ask : {64, 1, 0x3fff, 0x4000, 0}) {
      Block<char> buffer(static_cast<size_t>(ask > 0 ? ask : 0));
      int32_t n = ask;
      KELVO_FUZZ_CALL(cb_upload, h, &n, buffer.get());
    }
    KELVO_FUZZ_CALL(cb_upend, h);
    KELVO_FUZZ_CALL(cb_transinfo, h, info.get());
  }

  // The program directory.
  {
    std::vector<char> text(512);
    const auto room = static_cast<uint16_t>(text.size());
    for (int16_t type : {0, 1, 2, 3}) {
      KELVO_FUZZ_CALL(cnc_rdprogdir, h, type, 0, 9999, room, text.data());
      KELVO_FUZZ_CALL(cnc_rdprogdiro8, h, type, 0, 99999999, room, text.data());
    }
    KELVO_FUZZ_CALL(cnc_rdprogdir, h, 2, 0, 9999, 1, text.data());
    KELVO_FUZZ_CALL(cnc_rdprogdiro8, h, 1, 5, 4, 3, text.data());
    KELVO_FUZZ_CALL(cnc_rdproginfo, h, 0, 12, text.data());
    KELVO_FUZZ_CALL(cnc_rdproginfo, h, 1, static_cast<int16_t>(room), text.data());
    KELVO_FUZZ_CALL(cnc_rdproginfo, h, 1, 3, text.data());
    constexpr int16_t wanted = 8;
    std::vector<kv_prog_dir2> dir2(wanted);
    std::vector<kv_prog_dir2o8> dir2o8(wanted);
    std::vector<kv_prog_dir3> dir3(wanted);
    std::vector<kv_prog_dir_time> times(wanted);
    for (int16_t type : {0, 1, 2}) {
      int16_t first16 = 0, count = wanted;
      KELVO_FUZZ_CALL(cnc_rdprogdir2, h, type, &first16, &count, dir2.data());
      int32_t first = 0;
      count = wanted;
      KELVO_FUZZ_CALL(cnc_rdprogdir2o8, h, type, &first, &count, dir2o8.data());
      first = 0;
      count = wanted;
      KELVO_FUZZ_CALL(cnc_rdprogdir3, h, type, &first, &count, dir3.data());
      count = wanted;
      KELVO_FUZZ_CALL(cnc_rdprogdir4, h, type, 1, &count, dir3.data());
    }
    int32_t first = 0;
    int16_t count = wanted;
    KELVO_FUZZ_CALL(cnc_rdprgdirtime, h, &first, &count, times.data());
    count = 0;
    KELVO_FUZZ_CALL(cnc_rdprgdirtime, h, &first, &count, times.data());
  }

  // Program delete, rename and selection.
  {
    KELVO_FUZZ_CALL(cnc_search, h, 1);
    KELVO_FUZZ_CALL(cnc_search, h, -1);
    KELVO_FUZZ_CALL(cnc_searcho8, h, 40000);
    KELVO_FUZZ_CALL(cnc_searcho8, h, 1);
    KELVO_FUZZ_CALL(cnc_rewind, h);
    KELVO_FUZZ_CALL(cnc_renameprog, h, 1, 2);
    KELVO_FUZZ_CALL(cnc_renameprog, h, 2, 1);
    KELVO_FUZZ_CALL(cnc_delete, h, 65535);
    KELVO_FUZZ_CALL(cnc_deleteo8, h, 65537);
    KELVO_FUZZ_CALL(cnc_deleteo8, h, 9999);
    KELVO_FUZZ_CALL(cnc_delrange, h, -1, 5);
    KELVO_FUZZ_CALL(cnc_delrange, h, 9000, 9001);
    KELVO_FUZZ_CALL(cnc_delall, h);
  }

  // Program text lines, word search, condense and merge.
  {
    Block<char> text(256);
    uint32_t lines = 3;
    uint32_t length = 256;
    KELVO_FUZZ_CALL(cnc_rdprogline, h, 1, 0, text.get(), &lines, &length);
    lines = 2;
    length = 256;
    KELVO_FUZZ_CALL(cnc_rdprogline2, h, 1, 1, text.get(), &lines, &length);
    lines = 2;
    length = 256;
    KELVO_FUZZ_CALL(cnc_rdprogdata, h, -1, 0, text.get(), &lines, &length);
    KELVO_FUZZ_CALL(cnc_wrprogline, h, 1, 1, "G04X1.", 6);
    KELVO_FUZZ_CALL(cnc_delprogline, h, 1, 1, 1);
    Block<int32_t> line(sizeof(int32_t));
    KELVO_FUZZ_CALL(cnc_searchword, h, 1, 0, 0, 0, 0, "M30");
    KELVO_FUZZ_CALL(cnc_searchresult, h, line.get());
    KELVO_FUZZ_CALL(cnc_searchword2, h, 1, 0, 0, 0, 0, "X100.");
    KELVO_FUZZ_CALL(cnc_searchresult2, h, line.get());
    KELVO_FUZZ_CALL(cnc_condense, h, 0, 1);
    KELVO_FUZZ_CALL(cnc_mergeprog, h, 0, 1, 1000, 1);
  }

  // Program lock, MDI program and program counts.
  // Lock places counted at the edges of the array the library fills (the CNC's count byte
  // goes up to 255); MDI texts at the edges of their length.
  {
    KELVO_FUZZ_CALL(cnc_setpglock, h, 1);
    KELVO_FUZZ_CALL(cnc_resetpglock, h, 1);
    std::vector<int32_t> numbers(255);
    for (int32_t ask : {0, 1, 4, 255}) {
      int32_t count = ask;
      KELVO_FUZZ_CALL(cnc_rdpglockstat, h, &count, numbers.data());
    }
    std::vector<char> text(501, 'G');
    text[0] = 'N';
    for (int16_t length : {int16_t{1}, int16_t{256}, int16_t{500}, int16_t{501}, int16_t{0}})
      KELVO_FUZZ_CALL(cnc_wrmdiprog, h, length, text.data());
    int16_t status = 0, a = 0, b = 0, c = 0;
    KELVO_FUZZ_CALL(cnc_rdmdiprgstat, h, &status);
    KELVO_FUZZ_CALL(cnc_getregprgnum, h, &a, &b, &c);
    KELVO_FUZZ_CALL(cnc_getsysfolder_num, h, &status);
  }

  // Typed download and the offset text.
  {
    static const char text[] = "%\nO0124\nG90G00X0Y0\nM30\n%";
    static const char offsets[] = "%\nG10L21P1X1.5Y-2.\n%\n";
    std::vector<char> big(3 * 256 + 10, 'G');
    for (const int16_t type : {int16_t{0}, int16_t{5}, int16_t{-32768}, int16_t{-32767}}) {
      int32_t length = static_cast<int32_t>(sizeof text - 1);
      KELVO_FUZZ_CALL(cnc_dwnstart3, h, type);
      KELVO_FUZZ_CALL(cnc_download3, h, &length, text);
      length = static_cast<int32_t>(big.size());
      KELVO_FUZZ_CALL(cnc_download3m, h, &length, big.data());
      length = 0;
      KELVO_FUZZ_CALL(cnc_download4, h, &length, text);
      KELVO_FUZZ_CALL(cnc_dwnend3, h);
    }
    int32_t length = static_cast<int32_t>(sizeof offsets - 1);
    KELVO_FUZZ_CALL(cnc_dwnstart4, h, 18, nullptr);
    KELVO_FUZZ_CALL(cnc_download4, h, &length, offsets);
    KELVO_FUZZ_CALL(cnc_dwnend4, h);
    KELVO_FUZZ_CALL(cnc_dwnstart3m, h, 0, 124);
    length = static_cast<int32_t>(sizeof text - 1);
    KELVO_FUZZ_CALL(cnc_download3m, h, &length, text);
    KELVO_FUZZ_CALL(cnc_dwnend3m, h, 1);
    KELVO_FUZZ_CALL(cnc_dwnstart3m, h, 0, -1);
    KELVO_FUZZ_CALL(cnc_dwnend3m, h, 1);
  }

  // Upload of CNC data as NC text: the parameters as text, a range of programs, one program by
  // name, the fixture offsets, a type the CNC lacks; rooms at the edges; steps without one.
  {
    std::vector<char> buffer(65536);
    const struct {
      int16_t type;
      int32_t start;
      int32_t end;
    } starts[] = {{1, 0, 0}, {0, 1, 9999}, {18, 0, 0}, {-32768, 0, 0}, {0, -1, 100000000}};
    for (const auto& s : starts) {
      const int16_t rc = KELVO_FUZZ_CALL(cnc_upstart3, h, s.type, s.start, s.end);
      for (int32_t room : {0, -1, 255, 256, 1024}) {
        int32_t length = room;
        KELVO_FUZZ_CALL(cnc_upload3, h, &length, buffer.data());
      }
      for (int i = 0; rc == 0 && i < 8; ++i) {
        int32_t length = static_cast<int32_t>(buffer.size());
        if (KELVO_FUZZ_CALL(cnc_upload4, h, &length, buffer.data()) != 0) break;
      }
      KELVO_FUZZ_CALL(cnc_upend3, h);
    }
    KELVO_FUZZ_CALL(cnc_upstart4, h, 0, "O1");
    int32_t length = 256;
    KELVO_FUZZ_CALL(cnc_upload4, h, &length, buffer.data());
    KELVO_FUZZ_CALL(cnc_upend4, h);
    KELVO_FUZZ_CALL(cnc_upend4, h);
  }

  // Sequence-number search in program text.
  // A number the running program may hold, one only an 11-digit N would give when wrapped, and
  // the edges of the i32.
  for (int32_t number : {10, 0, 1215752191, -1, INT32_MAX})
    KELVO_FUZZ_CALL(cnc_seqsrch2, h, number);

  // Program copy: the presets' programs under free, taken and out-of-range numbers, program 0,
  // and names at the edges of the folder form.
  {
    for (int32_t to : {2, 1000, 0, 9999, 10000, 99999999, -1})
      KELVO_FUZZ_CALL(cnc_copyprog, h, 1, to);
    KELVO_FUZZ_CALL(cnc_copyprog, h, 0, 3);
    KELVO_FUZZ_CALL(cnc_copyprog, h, 9001, 3);
    KELVO_FUZZ_CALL(cnc_deleteo8, h, 2);
    KELVO_FUZZ_CALL(cnc_pdf_copy, h, "O1", "O2");
    KELVO_FUZZ_CALL(cnc_pdf_copy, h, "O", "O2");
    KELVO_FUZZ_CALL(cnc_pdf_copy, h, "MDI", "O99999999");
    KELVO_FUZZ_CALL(cnc_pdf_copy, h, "O000000001", "O2");
  }

  // Program folder calls.
  // Names of every kind: an O number, "MDI", a folder path, one without digits; the listing
  // from the first program and beyond the last, with and without the texts.
  {
    for (const char* name : {"O1", "MDI", "//CNC_MEM/O1", "O", "O99999999"}) {
      KELVO_FUZZ_CALL(cnc_pdf_slctmain, h, name);
      KELVO_FUZZ_CALL(cnc_pdf_cond, h, name);
      Block<char> text(256);
      uint32_t lines = 3;
      uint32_t length = 256;
      KELVO_FUZZ_CALL(cnc_rdpdf_line, h, name, 0, text.get(), &lines, &length);
      KELVO_FUZZ_CALL(cnc_wrpdf_line, h, name, 1, "G04X1.", 6);
      KELVO_FUZZ_CALL(cnc_pdf_delline, h, name, 1, 1);
      KELVO_FUZZ_CALL(cnc_pdf_searchword, h, name, 0, 0, 0, 0, "M30");
      Block<int32_t> position(sizeof(int32_t));
      KELVO_FUZZ_CALL(cnc_pdf_wractpt, h, name, 1, position.get());
    }
    Block<int32_t> line(sizeof(int32_t));
    KELVO_FUZZ_CALL(cnc_pdf_searchresult, h, line.get());
    Block<char> name(KV_PDF_NAME);
    Block<int32_t> position(sizeof(int32_t));
    KELVO_FUZZ_CALL(cnc_pdf_rdactpt, h, name.get(), position.get());
    KELVO_FUZZ_CALL(cnc_pdf_rename, h, "O1", "O2");
    KELVO_FUZZ_CALL(cnc_pdf_rename, h, "O2", "PROG");
    KELVO_FUZZ_CALL(cnc_pdf_del, h, "O2");
    KELVO_FUZZ_CALL(cnc_pdf_del, h, "//CNC_MEM/O2");
    constexpr int16_t wanted = 12;
    Block<kv_folder_entry> list(wanted * sizeof(kv_folder_entry));
    for (const int16_t first : {int16_t{0}, int16_t{2}, int16_t{1000}}) {
      for (const int16_t detail : {int16_t{0}, int16_t{1}}) {
        kv_folder_request request{};
        request.first = first;
        request.detail = detail;
        int16_t entries = wanted;
        KELVO_FUZZ_CALL(cnc_rdpdf_alldir, h, &entries, &request, list.get());
      }
    }
    KELVO_FUZZ_CALL(cnc_wrpdf_attr, h, nullptr, nullptr);
    // Data-server commands.
    KELVO_FUZZ_CALL(ds_gethostfile, h, "PART1.NC", "P1.NC");
    KELVO_FUZZ_CALL(ds_rdresult, h);
    KELVO_FUZZ_CALL(ds_puthddfile, h, nullptr, "O1000.NC");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_delhddfile, h, "FIXTURE.TXT");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_copyhddfile, h, "O1000.NC", "O1001.NC");
    KELVO_FUZZ_CALL(ds_rdresult, h);
    KELVO_FUZZ_CALL(ds_mgethostfile, h, "PART");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_mputhddfile, h, "O");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_lgethostfile, h, "PART2.NC");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_lputhddfile, h, "O2000.NC");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_ldelhddfile, h, "O2000.NC");
    KELVO_FUZZ_CALL(ds_cancel, h);
    KELVO_FUZZ_CALL(ds_renhddfile, h, "O1001.NC", "O1002.NC");
    KELVO_FUZZ_CALL(ds_checkhdd, h);
    KELVO_FUZZ_CALL(ds_makehdddir, h, "NEW");
    KELVO_FUZZ_CALL(ds_chghdddir, h, "NEW");
    KELVO_FUZZ_CALL(ds_chghdddir, h, "/");
    KELVO_FUZZ_CALL(ds_delhdddir, h, "NEW");
    KELVO_FUZZ_CALL(ds_wrdnchddfile, h, "O1000.NC");
    KELVO_FUZZ_CALL(ds_wrdnchostfile, h, "PART1.NC");
    KELVO_FUZZ_CALL(ds_wrm198hdddir, h);
    KELVO_FUZZ_CALL(ds_wrm198host, h);
    KELVO_FUZZ_CALL(ds_wrhostno, h, 2);
    {
      Block<kv_hdd_info> info(sizeof(kv_hdd_info));
      KELVO_FUZZ_CALL(ds_rdhddinfo, h, info.get());
      Block<kv_hdd_dir_entry> disk(KV_DS_ENTRIES * sizeof(kv_hdd_dir_entry));
      for (const int16_t wanted : {int16_t{1}, int16_t{32}, int16_t{33}}) {
        int16_t count = wanted;
        KELVO_FUZZ_CALL(ds_rdhdddir, h, nullptr, 0, &count, disk.get());
        count = wanted;
        KELVO_FUZZ_CALL(ds_rdhdddir, h, "WORK", 1, &count, disk.get());
      }
      Block<kv_host_dir_entry> host(KV_DS_ENTRIES * sizeof(kv_host_dir_entry));
      int32_t total = 0;
      for (const int16_t kind : {int16_t{0}, int16_t{1}}) {
        int16_t count = KV_DS_ENTRIES;
        KELVO_FUZZ_CALL(ds_rdhostdir, h, kind, 0, &count, host.get(), 0);
        count = KV_DS_ENTRIES;
        KELVO_FUZZ_CALL(ds_rdhostdir2, h, kind, 1, &count, &total, host.get(), 0);
      }
      KELVO_FUZZ_CALL(ds_rdhostinfo, h, &total, 0);
      KELVO_FUZZ_CALL(ds_delhostfile, h, "PART2.NC", 0);
      Block<char> text(KV_DS_HOST_FILE);
      int16_t number = 0;
      KELVO_FUZZ_CALL(ds_rdhostno, h, &number);
      KELVO_FUZZ_CALL(ds_rddnchddfile, h, text.get());
      KELVO_FUZZ_CALL(ds_rddnchostfile, h, &number, text.get());
      KELVO_FUZZ_CALL(ds_rdm198hdddir, h, text.get());
      KELVO_FUZZ_CALL(ds_rdm198host, h, &number);
    }
    KELVO_FUZZ_CALL(ds_formathdd, h);
    KELVO_FUZZ_CALL(ds_cancel, h);
  }

  // Word search and Ethernet board.
  // Words at the edges of the request's room, every type and those beyond, and message numbers
  // around the count and the titles' room.
  {
    for (const char* word : {"G01", "", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNO"}) {
      KELVO_FUZZ_CALL(ds_searchword, h, word);
      KELVO_FUZZ_CALL(ds_searchresult, h);
    }
    KELVO_FUZZ_CALL(ds_searchresult, h);
    Block<kv_etb_param> param(sizeof(kv_etb_param));
    for (const int16_t type : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{4},
                               int16_t{5}, int16_t{6}, int16_t{-1}}) {
      KELVO_FUZZ_CALL(etb_rdparam, h, type, param.get());
      param.get()->type = type;
      KELVO_FUZZ_CALL(etb_wrparam, h, param.get());
    }
    Block<kv_etb_errmsg> message(sizeof(kv_etb_errmsg));
    for (const int16_t number : {int16_t{1}, int16_t{2}, int16_t{0}, int16_t{48}, int16_t{49},
                                 int16_t{-1}, int16_t{0x7fff}})
      KELVO_FUZZ_CALL(etb_rderrmsg, h, number, message.get());
  }

  // Data-server host-file transfer.
  // The PC files of a folder of the round's own: a new file for each read, an existing one of
  // 300 bytes to send, paths that cannot be used; the channel headers of every number around the
  // eight known.
  {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvo-fuzz-ds-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string source = (folder / "send.nc").string();
    std::ofstream(source, std::ios::binary) << std::string(300, 'G');
    const std::string target = (folder / "received.nc").string();
    std::filesystem::remove(target, ignored);
    KELVO_FUZZ_CALL(ds_rdfile, h, "O1000.NC", target.c_str());
    KELVO_FUZZ_CALL(ds_rdfile, h, "O1000.NC", target.c_str());  // exists now, or never made
    KELVO_FUZZ_CALL(ds_rdfile, h, nullptr, "");
    KELVO_FUZZ_CALL(ds_wrfile, h, source.c_str(), "SEND.NC");
    KELVO_FUZZ_CALL(ds_wrfile, h, (folder / "missing.nc").string().c_str(), nullptr);
    for (const int16_t channel : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{8}, int16_t{9}}) {
      auto info = std::make_unique<kv_mnt_info>();
      KELVO_FUZZ_CALL(ds_rdmntinfo, h, channel, info.get());
    }
    std::filesystem::remove_all(folder, ignored);
  }

  // CNC-file requests and data-server mode.
  {
    KELVO_FUZZ_CALL(ds_wrncfile, h, 0, 1);
    KELVO_FUZZ_CALL(ds_rdncfile, h, 0, "O1000");
    KELVO_FUZZ_CALL(ds_rdncfile, h, 12, nullptr);
    KELVO_FUZZ_CALL(ds_rdncfile2, h, "O1");
    KELVO_FUZZ_CALL(ds_rdncfile2, h, "O12345");
    int16_t mode = 0;
    KELVO_FUZZ_CALL(ds_rdmode, h, &mode);
    KELVO_FUZZ_CALL(ds_wrmode, h, 1);
    KELVO_FUZZ_CALL(ds_wrmode, h, 3);
  }

  // Data-server channel.
  {
    KELVO_FUZZ_CALL(cnc_dtsvftpget, h, "PART1.NC", "P1.NC");
    KELVO_FUZZ_CALL(cnc_dtsvchkdsk, h);
    KELVO_FUZZ_CALL(cnc_dtsvftpstat, h);
    KELVO_FUZZ_CALL(cnc_dtsvftpput, h, std::string(300, 'h').c_str(), std::string(20, 'd').c_str());
    KELVO_FUZZ_CALL(cnc_dtsvftpstat, h);
    KELVO_FUZZ_CALL(cnc_dtsvdelete, h, "FIXTURE.TXT");
    for (const int16_t count : {int16_t{0}, int16_t{1}, int16_t{32}, int16_t{33}}) {
      Block<kv_dtsv_dir> dir(sizeof(kv_dtsv_dir));
      KELVO_FUZZ_CALL(cnc_dtsvrdpgdir, h, "", count, dir.get());
    }
    Block<kv_dtsv_settings> settings(sizeof(kv_dtsv_settings));
    KELVO_FUZZ_CALL(cnc_dtsvrdset, h, settings.get());
    KELVO_FUZZ_CALL(cnc_dtsvwrset, h, settings.get());
    KELVO_FUZZ_CALL(cnc_dtsvhdformat, h);
    KELVO_FUZZ_CALL(cnc_dtsvsavecram, h);
    for (const int32_t start :
         {int32_t{-1}, int32_t{0}, int32_t{65000}, int32_t{65535}, int32_t{65536}}) {
      for (const int32_t wanted : {int32_t{-1}, int32_t{1}, int32_t{1000}}) {
        int32_t length = wanted;
        Block<uint8_t> bytes(wanted > 0 ? static_cast<size_t>(wanted) : 1);
        KELVO_FUZZ_CALL(cnc_dtsvrdcram, h, start, &length, bytes.get());
      }
    }
    Block<kv_dtsv_mntinfo> info(sizeof(kv_dtsv_mntinfo));
    KELVO_FUZZ_CALL(cnc_dtsvmntinfo, h, info.get());
    for (const int16_t kind : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{2}}) {
      Block<char> message(KV_DTSV_MESSAGE);
      KELVO_FUZZ_CALL(cnc_dtsvrderrmsg, h, kind, message.get());
    }
  }

  // Data-server file transfer channels.
  // PC files of a folder of the round's own: a new file for each read, an existing one of 600
  // bytes to send, paths that cannot be used; devices at and around the range, long names.
  {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("kelvo-fuzz-dtsv-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string source = (folder / "send.nc").string();
    std::ofstream(source, std::ios::binary) << std::string(600, 'G');
    const std::string target = (folder / "received.nc").string();
    const std::string long_name(300, 'N');
    for (const int16_t device : {int16_t{11}, int16_t{12}, int16_t{17}, int16_t{10},
                                 int16_t{18}, int16_t{-1}}) {
      std::filesystem::remove(target, ignored);
      KELVO_FUZZ_CALL(cnc_dtsvrdfile, h, "O2000", target.c_str(), device);
      KELVO_FUZZ_CALL(cnc_dtsvwrfile, h, source.c_str(), "SEND.NC", device);
    }
    KELVO_FUZZ_CALL(cnc_dtsvrdfile, h, "O2000", target.c_str(), 11);  // exists now, or never made
    KELVO_FUZZ_CALL(cnc_dtsvrdfile, h, nullptr, "", 11);
    KELVO_FUZZ_CALL(cnc_dtsvwrfile, h, (folder / "missing.nc").string().c_str(), nullptr, 11);
    KELVO_FUZZ_CALL(cnc_dtsvwrfile, h, source.c_str(), long_name.c_str(), 11);
    std::filesystem::remove_all(folder, ignored);
  }

  // C-executor and FL-net SRAM.
  // Offsets at the edges of the areas and of the numbers, lengths up to the 64 bytes of the
  // buffer and below 0.
  {
    int16_t space = 0;
    int32_t address = 0, size = 0;
    KELVO_FUZZ_CALL(cnc_cexesramsize, h, &size);
    KELVO_FUZZ_CALL(cnc_cexesraminfo, h, &space, &address, &size);
    const auto near_end = static_cast<int32_t>(static_cast<uint32_t>(size) - 1u);
    std::vector<uint8_t> bytes(64, 0x5a);
    for (const int32_t offset : {0, near_end, size, -1, INT32_MAX}) {
      for (const int32_t wanted : {1, 64, 0, -1, INT32_MIN}) {
        int32_t length = wanted;
        KELVO_FUZZ_CALL(cnc_rdcexesram, h, offset, bytes.data(), &length);
        length = wanted;
        KELVO_FUZZ_CALL(cnc_wrcexesram, h, offset, bytes.data(), &length);
      }
    }
    for (const int16_t type : {int16_t{1}, int16_t{2}, int16_t{0}, int16_t{3}}) {
      for (const int32_t offset : {0, 0x3fff, 0x4000, -1, INT32_MAX}) {
        for (const int32_t wanted : {1, 64, 0, -1, INT32_MIN}) {
          int32_t length = wanted;
          KELVO_FUZZ_CALL(cnc_rdflnetsram, h, type, offset, &length, bytes.data());
          length = wanted;
          KELVO_FUZZ_CALL(cnc_wrflnetsram, h, type, offset, &length, bytes.data());
        }
      }
    }
  }

  // Data-server program transfer and mode requests.
  {
    KELVO_FUZZ_CALL(cnc_dtsvupload, h, "O1");
    KELVO_FUZZ_CALL(cnc_dtsvupdnstat, h);
    KELVO_FUZZ_CALL(cnc_dtsvdownload, h, "O1000");
    KELVO_FUZZ_CALL(cnc_dtsvcnclupdn, h);
    KELVO_FUZZ_CALL(cnc_dtsvupdnstat, h);
    KELVO_FUZZ_CALL(cnc_dtsvsetdncpg, h, "O1000");
    Block<char> name(KV_DTSV_PROGRAM_NAME);
    KELVO_FUZZ_CALL(cnc_dtsvgetdncpg, h, name.get());
    int16_t mode = 0;
    KELVO_FUZZ_CALL(cnc_dtsvgetmode, h, &mode);
    KELVO_FUZZ_CALL(cnc_dtsvsetmode, h, 1);
  }

  // FROM directory.
  // Every module identifier around the walk's range, and the walk itself.
  {
    auto info = out<kv_from_info>();
    std::vector<kv_from_device_info> records(16);
    int16_t count = 0;
    for (const int16_t module : {int16_t{1}, int16_t{0}, int16_t{15}, int16_t{-2}, int16_t{256}})
      KELVO_FUZZ_CALL(cnc_rdfrominfo, h, module, info.get());
    for (const int16_t module : {int16_t{-1}, int16_t{2}, int16_t{16}})
      KELVO_FUZZ_CALL(cnc_getfrominfo, h, module, &count, records.data());
  }

  // FROM file transfers.
  // A save read in pieces around the head's marks and a page's end, lengths below 1, a load of
  // a head and a little data (the end pads it), steps of the wrong direction, and deletes.
  {
    std::vector<uint8_t> buffer(0x20000 + 256);
    int16_t more = 0;
    for (const char* name : {"PMCLAD01", "MACRO", "NONE", ""}) {
      KELVO_FUZZ_CALL(cnc_fromsvstart, h, int16_t{1}, name, 0);
      for (const int32_t n : {57, 2, 1, 0, -1, 0x20000, 300}) {
        int32_t length = n;
        KELVO_FUZZ_CALL(cnc_fromsave, h, &more, buffer.data(), &length);
      }
      int32_t length = 16;
      KELVO_FUZZ_CALL(cnc_fromload, h, buffer.data(), &length);
      KELVO_FUZZ_CALL(cnc_fromldend, h);
      KELVO_FUZZ_CALL(cnc_fromsvend, h);
    }
    KELVO_FUZZ_CALL(cnc_fromgetstart, h, int16_t{2}, "SERVOPRM");
    {
      int32_t length = 200;
      KELVO_FUZZ_CALL(cnc_fromget, h, &more, buffer.data(), &length);
    }
    KELVO_FUZZ_CALL(cnc_fromgetend, h);
    std::memcpy(buffer.data(), "TORVAROM", 8);
    buffer[58] = '1';
    buffer[59] = '0';
    for (const int16_t module : {int16_t{2}, int16_t{-1}}) {
      KELVO_FUZZ_CALL(cnc_fromldstart, h, module, 0);
      for (const int32_t n : {58, 1, 1, 600, 0, -5}) {
        int32_t length = n;
        KELVO_FUZZ_CALL(cnc_fromload, h, buffer.data(), &length);
      }
      KELVO_FUZZ_CALL(cnc_fromldend, h);
    }
    KELVO_FUZZ_CALL(cnc_fromputstart, h, int16_t{2});
    {
      int32_t length = 0x20000 + 128 + 8;
      KELVO_FUZZ_CALL(cnc_fromput, h, buffer.data(), &length);
    }
    KELVO_FUZZ_CALL(cnc_fromputend, h);
    KELVO_FUZZ_CALL(cnc_fromdelete, h, int16_t{1}, "LOADER", 0);
    KELVO_FUZZ_CALL(cnc_fromremove, h, int16_t{20}, "LONGERNAME");
  }

  // SRAM backup and restore.
  {
    auto info = std::make_unique<kv_sram_info>();
    KELVO_FUZZ_CALL(cnc_rdsraminfo, h, info.get());
    KELVO_FUZZ_CALL(cnc_getsraminfo, h, info.get());
    std::vector<uint8_t> image(4096, 0x5a);
    int16_t more = 0;
    for (const int32_t room : {int32_t{4096}, int32_t{3}, int32_t{0}, int32_t{-1}}) {
      int32_t length = room;
      KELVO_FUZZ_CALL(cnc_sramgetstart2, h, info->count > 0 ? info->areas[0].name : "PARAM");
      KELVO_FUZZ_CALL(cnc_sramget2, h, &more, image.data(), &length);
      KELVO_FUZZ_CALL(cnc_sramgetend2, h);
      length = room;
      KELVO_FUZZ_CALL(cnc_sramputstart2, h, "MACRO");
      KELVO_FUZZ_CALL(cnc_sramput2, h, &more, image.data(), &length);
      KELVO_FUZZ_CALL(cnc_sramputend2, h);
    }
    for (const char* name : {"LOADER", "PATH2", "PARAMETERS", ""}) {
      int32_t length = 256;
      KELVO_FUZZ_CALL(cnc_srambkstart, h, name, 0);
      KELVO_FUZZ_CALL(cnc_srambackup, h, &more, image.data(), &length);
      KELVO_FUZZ_CALL(cnc_srambkend, h);
      length = 256;
      KELVO_FUZZ_CALL(cnc_sramgetstart, h, name);
      KELVO_FUZZ_CALL(cnc_sramget, h, &more, image.data(), &length);
      KELVO_FUZZ_CALL(cnc_sramgetend, h);
      length = 256;
      KELVO_FUZZ_CALL(cnc_sramputstart, h, name);
      KELVO_FUZZ_CALL(cnc_sramput, h, &more, image.data(), &length);
      KELVO_FUZZ_CALL(cnc_sramputend, h);
    }
    std::array<kv_sram_status, 8> statuses{};
    for (const int16_t first : {int16_t{0}, int16_t{2}, int16_t{-1}, int16_t{32767}}) {
      int16_t count = 8;
      KELVO_FUZZ_CALL(cnc_sramstatus, h, first, &count, statuses.data());
    }
    int16_t none = 0;
    KELVO_FUZZ_CALL(cnc_sramstatus, h, 0, &none, statuses.data());
  }
}

}  // namespace kelvo::fuzz
