// FROM file transfers: a file of a module saved to the PC, loaded from the PC, or deleted. A
// transfer is a start, data steps that each move as many bytes as the caller asks, and an end;
// between them the connection's backup state keeps the position in the transfer stream (a
// 128-byte head, then the file's 128 KB pages) and the CNC-side ownership is held. One
// handshake through the mailbox moves one page.
//
// A transfer whose ownership went back early (a failed or unanswered handshake) answers 5 to
// its further data steps without touching the mailbox, which another connection may own by
// then, and its end reports 5 and leaves the owner word alone. A data step of the other
// direction, or of an open SRAM transfer, answers 1 and leaves the transfer as it is.
#include <cstdint>
#include <cstring>

#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "programs/backup.h"
#include "programs/backup_state.h"
#include "programs/from_mailbox.h"

namespace kelvo::programs {
namespace {

constexpr uint32_t head = from_stream_head;
constexpr char stream_mark[8] = {'T', 'O', 'R', 'V', 'A', 'R', 'O', 'M'};
constexpr uint32_t kind_mark = 58, form_mark = 59;
constexpr uint16_t detail_save_short = 144, detail_load_overrun = 145, detail_load_short = 146;

// The file's own head in its first page, by form.
constexpr uint32_t form0_name = 0x100, form0_pages = 0x10b, form0_word = 0x10c;
constexpr uint32_t form1_name = 0x200, form1_pages = 0x216, form1_word = 0x218;

uint8_t page_byte(uint32_t offset) { return core::read_window_raw_byte(from_page_at + offset); }

// Bytes moved in one access: 1 when one byte remains in the page or the call, 2 when two or
// three remain in the page or at most three in the call, else 4.
uint32_t piece(uint32_t page_left, uint32_t call_left) {
  if (page_left == 1 || call_left == 1) return 1;
  if (page_left <= 3 || call_left <= 3) return 2;
  return 4;
}

void read_piece(uint32_t offset, uint32_t n, uint8_t* to) {
  const uint32_t at = from_page_at + offset;
  if (n == 1) {
    to[0] = core::read_window_raw_byte(at);
  } else if (n == 2) {
    const uint16_t v = core::read_window_raw_word(at);
    to[0] = static_cast<uint8_t>(v);
    to[1] = static_cast<uint8_t>(v >> 8);
  } else {
    const uint32_t v = core::read_window_raw_long(at);
    for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

void write_piece(uint32_t offset, uint32_t n, const uint8_t* from) {
  const uint32_t at = from_page_at + offset;
  if (n == 1) {
    core::write_window_raw_byte(at, from[0]);
  } else if (n == 2) {
    core::write_window_raw_word(at, static_cast<uint16_t>(from[0] | from[1] << 8));
  } else {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(from[i]) << (8 * i);
    core::write_window_raw_long(at, v);
  }
}

int16_t entry_checks(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return check_backup_support();
}

// A FROM transfer of this direction is open.
bool open_as(uint8_t direction) {
  const backup_state& b = backup();
  return b.active != 0 && b.kind == backup_from && b.direction == direction;
}

void record(uint16_t detail) {
  core::set_detail_number(detail);
  backup().recorded_error = 5;
}

// Opens the transfer once the ownership is claimed: the mailbox set up for the module.
void open_transfer(int16_t module, uint8_t direction, uint32_t total, uint16_t form) {
  setup_backup_mailbox(module);
  backup_state& b = backup();
  b.recorded_error = 0;
  b.active = 1;
  b.kind = backup_from;
  b.direction = direction;
  b.position = 0;
  b.page_offset = 0;
  b.total = total;
  b.form = form;
}

// ----- Save -----

int16_t start_save(uint16_t handle, int16_t module, const char* name) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (backup().active != 0) return -1;
  from_directory d{};
  if (const int16_t rc = read_from_directory(handle, module, d); rc != 0) return rc;
  const from_entry* entry = nullptr;
  for (int32_t k = 0; k < d.count && entry == nullptr; ++k)
    if (std::strncmp(d.entries[k].name, name, 8) == 0) entry = &d.entries[k];
  if (entry == nullptr) {
    note_from_failure(from_no_file);
    return 5;
  }
  if (entry->pages < 0) {  // a size that would make the stream shorter than its head
    note_from_failure(0);
    return 5;
  }
  if (claim_backup_owner() != 0) return 13;
  // The attribute word is the one of the directory just read: the shared page may have been
  // rewritten since.
  open_transfer(module, backup_out_of_cnc, static_cast<uint32_t>(entry->size),
                static_cast<uint16_t>(entry->form));
  write_box_word(from_box::sub_code,
                 entry->attribute == 1 ? from_box::save_kind_one : from_box::save_kind_zero);
  write_box_word(from_box::page_count, static_cast<uint16_t>(entry->pages));
  write_box_name(name);
  return core::check_link_after(0);
}

// Head byte 58: the CNC fills page 0 first, whose file word tells the kind when the sub-code
// does not.
int16_t kind_mark_byte(uint8_t& v) {
  write_box_long(from_box::page_offset, 0);
  if (const int16_t rc = from_handshake(); rc != 0) return rc;
  bool one = read_box_word(from_box::sub_code) == from_box::save_kind_one;
  if (!one) one = page_byte(backup().form == 1 ? form1_word : form0_word) == '9';
  v = one ? '1' : '0';
  return 0;
}

int16_t save_data(uint16_t handle, int16_t* more, void* buffer, int32_t* length) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (!open_as(backup_out_of_cnc)) return 1;
  backup_state& b = backup();
  if (b.owns == 0) {
    *length = 0;
    return 5;
  }
  // The ownership stays: the transfer is still open and goes on with a sound length.
  if (*length < 1) return 2;
  uint32_t want = static_cast<uint32_t>(*length);
  if (want > b.total - b.position) want = b.total - b.position;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  auto stop = [&](int16_t rc) {
    *length = static_cast<int32_t>(done);
    *more = b.position < b.total ? 1 : 0;
    return rc;
  };
  while (b.position < head && done < want) {
    const uint32_t p = b.position;
    uint8_t v = 0;
    if (p < sizeof stream_mark) {
      v = static_cast<uint8_t>(stream_mark[p]);
    } else if (p == kind_mark) {
      if (const int16_t rc = kind_mark_byte(v); rc != 0) return stop(rc);
    } else if (p == form_mark) {
      v = b.form == 1 ? '1' : '0';
    }
    out[done++] = v;
    ++b.position;
  }
  while (done < want) {
    if (b.page_offset == 0 && b.position != head) {
      write_box_long(from_box::page_offset, (b.position - head) / from_page_size * from_page_size);
      if (const int16_t rc = from_handshake(); rc != 0) return stop(rc);
    }
    const uint32_t n = piece(from_page_size - b.page_offset, want - done);
    read_piece(b.page_offset, n, out + done);
    done += n;
    b.position += n;
    b.page_offset += n;
    if (b.page_offset == from_page_size) b.page_offset = 0;
  }
  return stop(core::check_link_after(0));
}

int16_t end_save(uint16_t handle) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (!open_as(backup_out_of_cnc)) return 1;
  backup_state& b = backup();
  if (b.position < b.total) record(detail_save_short);
  const int16_t rc = b.recorded_error != 0 ? 5 : 0;
  release_backup_owner();
  reset_backup_state();
  return core::check_link_after(rc);
}

// ----- Load -----

int16_t start_load(uint16_t handle, int16_t module) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (backup().active != 0) return -1;
  if (from_module_slot(module) == core::slot_not_found) {
    note_from_failure(from_no_module);
    return 5;
  }
  if (claim_backup_owner() != 0) return 13;
  open_transfer(module, backup_into_cnc, 0, 0);  // the total is known from the first page
  return core::check_link_after(0);
}

// Hands the page just filled to the CNC; the first page also names the file from its own head.
int16_t send_page() {
  backup_state& b = backup();
  const uint32_t offset = (b.position - head) / from_page_size * from_page_size - from_page_size;
  write_box_long(from_box::page_offset, offset);
  if (offset == 0) {
    char name[8];
    int8_t pages = 0;
    uint16_t word = 0;
    if (b.form == 1) {
      for (uint32_t i = 0; i < 8; ++i) name[i] = static_cast<char>(page_byte(form1_name + 2 * i));
      pages = static_cast<int8_t>(page_byte(form1_pages));
      word = static_cast<uint16_t>(page_byte(form1_word) << 8 | page_byte(form1_word + 2));
    } else {
      for (uint32_t i = 0; i < 8; ++i) name[i] = static_cast<char>(page_byte(form0_name + i));
      pages = static_cast<int8_t>(page_byte(form0_pages));
      word = static_cast<uint16_t>(page_byte(form0_word) | page_byte(form0_word + 1) << 8);
    }
    core::write_window_raw_bytes(from_box::at + from_box::name, sizeof name, name);
    write_box_word(from_box::page_count, static_cast<uint16_t>(static_cast<int16_t>(pages)));
    write_box_word(from_box::file_word, word);
    const uint32_t count = pages < 0 ? static_cast<uint32_t>(-pages) : static_cast<uint32_t>(pages);
    b.total = count * from_page_size + head;
  }
  const int16_t rc = from_handshake();
  if (rc == 0) b.page_offset = 0;
  return rc;
}

int16_t load_data(uint16_t handle, const void* buffer, int32_t* length) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (!open_as(backup_into_cnc)) return 1;
  backup_state& b = backup();
  if (b.owns == 0) {
    *length = 0;
    return 5;
  }
  if (*length < 1) return 2;  // the ownership stays, as the transfer does
  uint32_t want = static_cast<uint32_t>(*length);
  if (b.total != 0 && uint64_t{b.position} + want > b.total) {
    want = b.total > b.position ? b.total - b.position : 0;
    record(detail_load_overrun);
  }
  if (want == 0) {
    record(detail_load_overrun);
    release_backup_owner();
    *length = 0;
    return 5;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (b.position < head && done < want) {
    const uint8_t v = in[done];
    if (b.position == kind_mark) {
      if (v == '1') {
        write_box_word(from_box::sub_code, from_box::load_kind_one_sub);
        write_box_word(from_box::command, from_box::load_kind_one);
      } else {
        write_box_word(from_box::sub_code, from_box::load_kind_zero_sub);
      }
    } else if (b.position == form_mark) {
      b.form = v == '1' ? 1 : 0;
    }
    ++done;
    ++b.position;
  }
  while (done < want) {
    const uint32_t n = piece(from_page_size - b.page_offset, want - done);
    write_piece(b.page_offset, n, in + done);
    done += n;
    b.position += n;
    b.page_offset += n;
    if (b.page_offset == from_page_size) {
      if (const int16_t rc = send_page(); rc != 0) {
        *length = static_cast<int32_t>(done);
        return rc;
      }
      // The file's own head told its size: bytes beyond it are not taken.
      if (b.position >= b.total && done < want) {
        record(detail_load_overrun);
        release_backup_owner();
        *length = static_cast<int32_t>(done);
        return 5;
      }
    }
  }
  *length = static_cast<int32_t>(done);
  return b.recorded_error != 0 ? 5 : core::check_link_after(0);
}

// Completes a short load: the rest of the file sent as pages of 0xff bytes.
int16_t pad_file() {
  backup_state& b = backup();
  if (b.position < head || b.position == b.total) {
    record(detail_load_short);
    return 5;
  }
  do {
    while (b.page_offset < from_page_size) {
      static constexpr uint8_t ones[4] = {0xff, 0xff, 0xff, 0xff};
      const uint32_t n = piece(from_page_size - b.page_offset, sizeof ones);
      write_piece(b.page_offset, n, ones);
      b.page_offset += n;
      b.position += n;
    }
    if (const int16_t rc = send_page(); rc != 0) return rc;
  } while (b.position < b.total);
  record(detail_load_short);
  return 5;
}

int16_t end_load(uint16_t handle) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (!open_as(backup_into_cnc)) return 1;
  backup_state& b = backup();
  int16_t padded = 0;
  if (b.recorded_error == 0) {
    if (b.total != 0 && b.total < b.position)
      record(detail_load_overrun);
    else if (b.total == 0 || b.total > b.position)
      padded = pad_file();
  }
  const int16_t rc = padded == 13 ? padded : b.recorded_error != 0 ? 5 : padded;
  release_backup_owner();
  reset_backup_state();
  return core::check_link_after(rc);
}

// ----- Delete -----

int16_t delete_file(uint16_t handle, int16_t module, const char* name) {
  if (const int16_t rc = entry_checks(handle); rc != 0) return rc;
  if (from_module_slot(module) == core::slot_not_found) {
    note_from_failure(from_no_module);
    return 5;
  }
  if (claim_backup_owner() != 0) return 13;
  setup_backup_mailbox(module);
  if (backup().active == 0) backup().recorded_error = 0;
  write_box_word(from_box::sub_code, from_box::delete_file);
  write_box_name(name);
  if (const int16_t rc = from_handshake(); rc != 0) return rc;
  release_backup_owner();
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_from_files KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
