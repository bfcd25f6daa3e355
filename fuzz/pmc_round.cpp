// The PMC round: the PMC family's calls with typical arguments and arguments at the edges of
// their ranges, on whatever the fuzzer laid over the PMC's memory and rings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void pmc_round(uint16_t h) {
  // Keep memory, area information, title, raw memory and detail codes.
  uint32_t keep_size = 0;
  std::vector<uint8_t> bytes(64);
  if (KELVO_FUZZ_CALL(pmc_kpmsiz, h, &keep_size) == 0 && keep_size != 0) {
    KELVO_FUZZ_CALL(pmc_rdkpm, h, keep_size - 1, bytes.data(), 1);
    KELVO_FUZZ_CALL(pmc_rdkpm2, h, keep_size - 1, bytes.data(), 0xffffffffu);
  }
  KELVO_FUZZ_CALL(pmc_rdkpm, h, 0, bytes.data(), static_cast<uint16_t>(bytes.size()));
  KELVO_FUZZ_CALL(pmc_rdkpm2, h, 0xffffffffu, bytes.data(), 1);
  KELVO_FUZZ_CALL(pmc_wrkpm, h, 0, bytes.data(), 16);
  KELVO_FUZZ_CALL(pmc_wrkpm2, h, 0, bytes.data(), 0);
  auto info = std::make_unique<kv_pmc_area_info>();
  for (const int16_t type : {int16_t{KV_PMC_ALL_TYPES}, int16_t{KV_PMC_D}, int16_t{13}})
    KELVO_FUZZ_CALL(pmc_rdpmcinfo, h, type, info.get());
  auto title = std::make_unique<kv_pmc_title>();
  KELVO_FUZZ_CALL(pmc_rdpmctitle, h, title.get());
  KELVO_FUZZ_CALL(pmc_rdpmcmem, h, KV_DATA_BYTE, 0, 64, bytes.data());
  KELVO_FUZZ_CALL(pmc_rdpmcmem, h, KV_DATA_LONG, 0x2fffffc, 1, bytes.data());
  KELVO_FUZZ_CALL(pmc_wrpmcmem, h, KV_DATA_WORD, 0x100, 32, bytes.data());
  kv_pmc_detail_error detail{};
  KELVO_FUZZ_CALL(pmc_getdtailerr, h, &detail);
  // PMC control groups and control data.
  int16_t groups = 0;
  auto control = std::make_unique<kv_pmc_control_data>();
  const auto room = static_cast<int16_t>(sizeof *control);
  KELVO_FUZZ_CALL(pmc_rdcntlgrp, h, &groups);
  KELVO_FUZZ_CALL(pmc_rdcntldata, h, 1, 0x7fff, room, control.get());
  KELVO_FUZZ_CALL(pmc_rdcntldata, h, 1, 1, 13, control.get());
  KELVO_FUZZ_CALL(pmc_rdcntldata, h, -1, 2, -1, control.get());
  control->first = 1;
  control->last = 0x7fff;
  KELVO_FUZZ_CALL(pmc_wrcntldata, h, -1, control.get());
  control->last = 1;
  KELVO_FUZZ_CALL(pmc_wrcntldata, h, room, control.get());
  KELVO_FUZZ_CALL(pmc_wrcntlgrp, h, groups);
  KELVO_FUZZ_CALL(pmc_wrcntlgrp, h, -1);

  // PMC messages.
  int16_t message_length = static_cast<int16_t>(bytes.size());
  KELVO_FUZZ_CALL(pmc_crdmsg, h, &message_length, bytes.data());
  message_length = static_cast<int16_t>(bytes.size());
  KELVO_FUZZ_CALL(pmc_rdmsg, h, &message_length, bytes.data());
  message_length = -1;
  KELVO_FUZZ_CALL(pmc_crdmsg, h, &message_length, bytes.data());
  KELVO_FUZZ_CALL(pmc_wrmsg, h, static_cast<int16_t>(bytes.size()), bytes.data());
  KELVO_FUZZ_CALL(pmc_cwrmsg, h, 1, bytes.data());
  KELVO_FUZZ_CALL(pmc_wrmsg, h, -1, bytes.data());

  // PMC parameter text transfer.
  std::vector<char> text(256);
  int32_t text_length = static_cast<int32_t>(text.size());
  if (KELVO_FUZZ_CALL(pmc_rdprmstart, h) == 0) {
    for (int piece = 0; piece < 8; ++piece) {
      text_length = static_cast<int32_t>(text.size());
      if (KELVO_FUZZ_CALL(pmc_rdpmcparam, h, &text_length, text.data()) != 0) break;
    }
    text_length = 1;
    KELVO_FUZZ_CALL(pmc_rdpmcparam, h, &text_length, text.data());
  }
  KELVO_FUZZ_CALL(pmc_rdprmend, h);
  if (KELVO_FUZZ_CALL(pmc_wrprmstart, h) == 0) {
    for (const std::string line :
         {"%\n", "N60000 P5\nN62000 P101\n", "N63002 P00000001 \nN63004 P2\n",
          "N64000 P-2147483649\n", "N64010 P-1 \nN69000 P4294967296\n", "N755536 P1\n%"}) {
      text_length = static_cast<int32_t>(line.size());
      KELVO_FUZZ_CALL(pmc_wrpmcparam, h, &text_length, line.data());
    }
  }
  KELVO_FUZZ_CALL(pmc_wrprmend, h);

  // PMC alarm messages.
  std::vector<kv_pmc_alarm_text> alarm_texts(4);
  int16_t alarm_count = 4, alarm_more = 0;
  KELVO_FUZZ_CALL(pmc_rdalmmsg, h, 1, &alarm_count, &alarm_more, alarm_texts.data());
  alarm_count = 1;
  KELVO_FUZZ_CALL(pmc_rdalmmsg, h, 2, &alarm_count, &alarm_more, alarm_texts.data());
  alarm_count = 4;
  KELVO_FUZZ_CALL(pmc_rdalmmsg, h, 0x7fff, &alarm_count, &alarm_more, alarm_texts.data());
  alarm_count = -1;
  KELVO_FUZZ_CALL(pmc_rdalmmsg, h, 1, &alarm_count, &alarm_more, alarm_texts.data());

  // PROFIBUS functions.
  kv_prf_info board{};
  KELVO_FUZZ_CALL(pmc_prfrdinfo, h, &board);
  kv_prf_config software{};
  KELVO_FUZZ_CALL(pmc_prfrdconfig, h, &software);
  kv_prf_bus_params bus{};
  if (KELVO_FUZZ_CALL(pmc_prfrdbusprm, h, &bus) == 0) KELVO_FUZZ_CALL(pmc_prfwrbusprm, h, &bus);
  auto slave = std::make_unique<kv_prf_slave_params_long>();
  for (const int16_t s : {int16_t{0}, int16_t{125}, int16_t{126}, int16_t{-1}})
    KELVO_FUZZ_CALL(pmc_prfrdslvprm, h, s, slave.get());
  KELVO_FUZZ_CALL(pmc_prfwrslvprm, h, 1, slave.get());
  kv_prf_config_address address{};
  KELVO_FUZZ_CALL(pmc_prfrdallcadr, h, 125, &address);
  KELVO_FUZZ_CALL(pmc_prfwrallcadr, h, 125, &address);
  KELVO_FUZZ_CALL(pmc_prfrdallcadr, h, 126, &address);
  kv_prf_slave_address own{};
  if (KELVO_FUZZ_CALL(pmc_prfrdslvaddr, h, &own) == 0) KELVO_FUZZ_CALL(pmc_prfwrslvaddr, h, &own);
  kv_prf_slave_status status{};
  KELVO_FUZZ_CALL(pmc_prfrdslvstat, h, &status);
  kv_prf_slave_id id{};
  for (const int16_t s : {int16_t{0}, int16_t{47}, int16_t{48}})
    KELVO_FUZZ_CALL(pmc_prfrdslvid, h, s, &id);
  KELVO_FUZZ_CALL(pmc_prfrdslvid, h, 1, &id);
  KELVO_FUZZ_CALL(pmc_prfwrslvid, h, 1, &id);
  auto params2 = std::make_unique<kv_prf_slave_params2>();
  KELVO_FUZZ_CALL(pmc_prfrdslvprm2, h, 0, params2.get());
  KELVO_FUZZ_CALL(pmc_prfwrslvprm2, h, 0, params2.get());
  KELVO_FUZZ_CALL(pmc_prfrdslvprm2, h, 48, params2.get());
  auto dido = std::make_unique<kv_prf_dido>();
  for (const int16_t e : {int16_t{0}, int16_t{47}, int16_t{48}, int16_t{-1}})
    KELVO_FUZZ_CALL(pmc_prfrddido, h, e, dido.get());
  KELVO_FUZZ_CALL(pmc_prfrddido, h, 0, dido.get());
  KELVO_FUZZ_CALL(pmc_prfwrdido, h, -1, dido.get());
  KELVO_FUZZ_CALL(pmc_prfwrdido, h, 0, dido.get());
  kv_prf_indication indication{};
  if (KELVO_FUZZ_CALL(pmc_prfrdindiadr, h, &indication) == 0)
    KELVO_FUZZ_CALL(pmc_prfwrindiadr, h, &indication);
  int16_t mode = 0, answer = 0;
  if (KELVO_FUZZ_CALL(pmc_prfrdopmode, h, &mode) == 0)
    KELVO_FUZZ_CALL(pmc_prfwropmode, h, mode, &answer);
  KELVO_FUZZ_CALL(pmc_prfwropmode, h, 4, &answer);
}

}  // namespace kelvo::fuzz
