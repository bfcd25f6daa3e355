// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void diagnosis_round(uint16_t h) {
  // Room for the longest block a call moves from what the CNC's memory says (a whole ring).
  std::vector<uint8_t> bytes(0x10000);
  // Sampling channels and control.
  kv_sampling_channel channels[8] = {};
  for (int i = 0; i < 8; ++i)
    channels[i] = {static_cast<int8_t>(i + 1),
                   static_cast<int8_t>(i % 2 == 0 ? i + 1 : -i),
                   {0, 0},
                   static_cast<uint32_t>(i == 0 ? 0xffffffff : 64),
                   static_cast<uint16_t>(0x0400 | i),
                   5};
  KELVO_FUZZ_CALL(cnc_sdsetchnl, h, 8, channels);
  KELVO_FUZZ_CALL(cnc_sdsetchnl, h, 9, channels);
  kv_sampling_channel2 channels2[2] = {};
  channels2[0].axis = -127;
  channels2[0].mode = 0x0401;
  channels2[1].axis = -50;
  channels2[1].mode = 0x040f;
  KELVO_FUZZ_CALL(cnc_sdsetchnl2, h, 2, channels2);
  uint16_t words[8] = {};
  const kv_sampling_start start{1, 0, 2, 3, 4, 5};
  KELVO_FUZZ_CALL(cnc_sdstartsmpl2, h, 1, -1, &start);
  KELVO_FUZZ_CALL(cnc_sdstartsmplb, h, -1, 0x7fffffff, 1, 2, -1);
  KELVO_FUZZ_CALL(cnc_sdstartsmpl, h, 0, -1, words);
  KELVO_FUZZ_CALL(cnc_sdread1shot, h, words);
  int16_t beta_count = 8;
  kv_beta_info beta[8] = {};
  KELVO_FUZZ_CALL(cnc_sdbetainfo, h, &beta_count, beta);
  beta_count = 0x7fff;
  KELVO_FUZZ_CALL(cnc_sdbetainfo, h, &beta_count, beta);  // the count says more than the room
  beta_count = 0;
  KELVO_FUZZ_CALL(cnc_sdbetainfo, h, &beta_count, beta);
  // Sampling data read.
  std::vector<uint16_t> sample_words(8 * 0x10000);
  uint32_t sample_counts[8] = {};
  kv_sample_buffer buffers[8];
  for (int i = 0; i < 8; ++i) buffers[i] = {sample_words.data() + 0x10000 * i, &sample_counts[i]};
  int16_t sample_status = 0;
  KELVO_FUZZ_CALL(cnc_sdreadsmpl, h, &sample_status, 2000, buffers);
  KELVO_FUZZ_CALL(cnc_sdreadsmpl2, h, &sample_status, 0x7fffffff, buffers);
  KELVO_FUZZ_CALL(cnc_sdreadsmpl, h, &sample_status, -1, buffers);
  KELVO_FUZZ_CALL(cnc_sdcancelsmpl, h);
  KELVO_FUZZ_CALL(cnc_sdendsmpl, h);
  KELVO_FUZZ_CALL(cnc_sdendsmpl2, h);
  KELVO_FUZZ_CALL(cnc_sdclrchnl, h);
  // Sampling by axis and signal kind.
  const kv_sfb_channel sfb[3] = {{1, 1, 0}, {2, 12, 0xffff}, {3, 104, 3}};
  KELVO_FUZZ_CALL(cnc_sfbsetchnl, h, 3, 1000, sfb);
  KELVO_FUZZ_CALL(cnc_sfbstartsmpl, h, 0, 0);
  KELVO_FUZZ_CALL(cnc_sfbreadsmpl, h, &sample_status, 800, buffers);
  KELVO_FUZZ_CALL(cnc_sfbreadsmpl, h, &sample_status, 7, buffers);
  KELVO_FUZZ_CALL(cnc_sfbcancelsmpl, h);
  KELVO_FUZZ_CALL(cnc_sfbendsmpl, h);
  KELVO_FUZZ_CALL(cnc_sfbclrchnl, h);
  const kv_sdt_channel sdt[3] = {{0, 1, 1, 0}, {0, 2, -11, 15}, {26, 3, 28, 1}};
  KELVO_FUZZ_CALL(cnc_sdtsetchnl, h, 3, 1000, sdt);
  KELVO_FUZZ_CALL(cnc_sdtsetchnl, h, 3, 7, sdt);
  KELVO_FUZZ_CALL(cnc_sdtstartsmpl, h, 0, 0);
  KELVO_FUZZ_CALL(cnc_sdtreadsmpl, h, &sample_status, 8000, buffers);
  KELVO_FUZZ_CALL(cnc_sdtread1shot, h, words);
  KELVO_FUZZ_CALL(cnc_sdtcancelsmpl, h);
  KELVO_FUZZ_CALL(cnc_sdtendsmpl, h);
  KELVO_FUZZ_CALL(cnc_sdtclrchnl, h);
  // Waveform diagnosis.
  {
    int16_t state = 0;
    KELVO_FUZZ_CALL(cnc_wavestat, h, &state);
    kv_wave_param param{};
    if (KELVO_FUZZ_CALL(cnc_rdwaveprm, h, &param) == 0) KELVO_FUZZ_CALL(cnc_wrwaveprm, h, &param);
    kv_wave_param2 param2{};
    if (KELVO_FUZZ_CALL(cnc_rdwaveprm2, h, &param2) == 0)
      KELVO_FUZZ_CALL(cnc_wrwaveprm2, h, &param2);
    param.trigger_letter = 'Q';
    param.channels[7].kind = KV_WAVE_SIGNAL_KIND;
    KELVO_FUZZ_CALL(cnc_wrwaveprm, h, &param);
    // Room for 64 samples; every channel and the edges of the axis, start and count.
    uint16_t data[KV_WAVE_DATA_HEAD / 2 + 64];
    auto* record = reinterpret_cast<kv_wave_data*>(data);
    for (int16_t channel :
         {int16_t{0}, int16_t{1}, int16_t{5}, int16_t{6}, int16_t{7}, int16_t{8}, int16_t{-1}}) {
      int32_t count = 64;
      KELVO_FUZZ_CALL(cnc_rdwavedata, h, channel, 1, 0, &count, record);
    }
    for (int32_t start : {1, 4095, 0x7fffffff}) {
      int32_t count = 64;
      KELVO_FUZZ_CALL(cnc_rdwavedata, h, 0, 2, start, &count, record);
    }
    int32_t none = 0;
    KELVO_FUZZ_CALL(cnc_rdwavedata, h, 2, 0x7fff, -1, &none, record);
    KELVO_FUZZ_CALL(cnc_wavestart, h);
    KELVO_FUZZ_CALL(cnc_wavestop, h);
  }
  // Servo data transfer.
  int16_t status = 0, status2 = 0;
  int32_t length = 0x100, length2 = 0x100;
  KELVO_FUZZ_CALL(cnc_svdtstartrd, h, 1);
  KELVO_FUZZ_CALL(cnc_svdtrddata, h, &status, &length, bytes.data());
  length = 0x10000;
  KELVO_FUZZ_CALL(cnc_svdtrddata, h, &status, &length, bytes.data());
  KELVO_FUZZ_CALL(cnc_svdtendrd, h);
  KELVO_FUZZ_CALL(cnc_svdtstartrd2, h, 1, 2);
  length = 0xffff;
  length2 = 0x8000;
  KELVO_FUZZ_CALL(cnc_svdtrddata2, h, &status, &length, bytes.data(), &status2, &length2,
                  bytes.data() + 0x8000);
  KELVO_FUZZ_CALL(cnc_svdtendrd2, h);
  KELVO_FUZZ_CALL(cnc_svdtstopexec, h);
  KELVO_FUZZ_CALL(cnc_svdtstartwr, h, 3);
  length = 0x10000;
  KELVO_FUZZ_CALL(cnc_svdtwrdata, h, &status, &length, bytes.data());
  KELVO_FUZZ_CALL(cnc_svdtendwr, h);
  KELVO_FUZZ_CALL(cnc_svdtstartwr2, h, 3, 4);
  length = 0x100;
  length2 = -1;
  KELVO_FUZZ_CALL(cnc_svdtwrdata2, h, &status, &length, bytes.data(), &status2, &length2,
                  bytes.data());
  length = 0xffff;
  length2 = 0x1000;
  KELVO_FUZZ_CALL(cnc_svdtwrdata2, h, &status, &length, bytes.data(), nullptr, nullptr, nullptr);
  KELVO_FUZZ_CALL(cnc_svdtendwr2, h);
  KELVO_FUZZ_CALL(cnc_svdtstopexec, h);
  // Reserved channel.
  kv_srcs_id_info srcs_info{};
  kv_srcs_exec_status srcs_status{};
  kv_srcs_layout srcs_layout{};
  uint16_t drive_value = 0;
  std::vector<uint8_t> srcs_bytes(0x10000);
  int32_t srcs_length = 0x10000;
  KELVO_FUZZ_CALL(cnc_srcsrddrvcp, h, &drive_value);
  KELVO_FUZZ_CALL(cnc_srcsrdlayout, h, &srcs_layout);
  KELVO_FUZZ_CALL(cnc_srcsrsvchnl, h);
  KELVO_FUZZ_CALL(cnc_srcsrdidinfo, h, 0xffff, 255, 0x7c, &srcs_info);
  KELVO_FUZZ_CALL(cnc_srcsrdidinfo, h, 0x10000, -1, -1, &srcs_info);
  srcs_info.selection = 0xffff;
  KELVO_FUZZ_CALL(cnc_srcswridinfo, h, &srcs_info);
  KELVO_FUZZ_CALL(cnc_srcsrdexstat, h, &srcs_status);
  KELVO_FUZZ_CALL(cnc_srcsstartrd, h, 1, 1);
  KELVO_FUZZ_CALL(cnc_srcsrdopdata, h, 0, &srcs_length, srcs_bytes.data());
  srcs_length = 0x7fffffff;
  KELVO_FUZZ_CALL(cnc_srcsrdopdata, h, 0xffff, &srcs_length, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcsstartwrt, h, 0, 0);
  KELVO_FUZZ_CALL(cnc_srcswropdata, h, 0, 0x10000, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcswropdata, h, 0xffff, 2, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcsstopexec, h);
  KELVO_FUZZ_CALL(cnc_srcsfreechnl, h);
  // Graphics command buffer.
  int16_t command_length = 0x100;
  int16_t cancel = 0;
  KELVO_FUZZ_CALL(cnc_rdgrphcanflg, h, &cancel);
  KELVO_FUZZ_CALL(cnc_clrgrphcmd, h);
  KELVO_FUZZ_CALL(cnc_startdrawpos, h);
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  command_length = 0x7fff;
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, 1);
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, 255);
  KELVO_FUZZ_CALL(cnc_stopdrawpos, h);
  KELVO_FUZZ_CALL(cnc_startdyngrph, h);
  command_length = -1;
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, -1);
  KELVO_FUZZ_CALL(cnc_stopdyngrph, h);
  // Remote diagnosis.
  KELVO_FUZZ_CALL(cnc_chkrmtdgn, h);
  KELVO_FUZZ_CALL(cnc_wrcommstatus, h, 1);
  KELVO_FUZZ_CALL(cnc_wrcommstatus, h, 2);
  KELVO_FUZZ_CALL(cnc_startrmtdgn, h);
  int32_t remote_length = 0;
  KELVO_FUZZ_CALL(cnc_rdrmtdgn, h, &remote_length, bytes.data());
  remote_length = 0x10000;
  KELVO_FUZZ_CALL(cnc_wrrmtdgn, h, &remote_length, bytes.data());
  remote_length = -1;
  KELVO_FUZZ_CALL(cnc_wrrmtdgn, h, &remote_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_stoprmtdgn, h);
  // Screens and NC commands.
  int16_t word = 0;
  KELVO_FUZZ_CALL(cnc_setcurscrn, h, 0);
  KELVO_FUZZ_CALL(cnc_setcurscrn, h, -1);
  KELVO_FUZZ_CALL(cnc_getdspmode, h, &word);
  KELVO_FUZZ_CALL(cnc_startnccmd, h);
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, "G91G28Z0");
  const std::string longest(KV_NC_COMMAND_TEXT_MAX, 'X');
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, longest.c_str());
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, (longest + "X").c_str());
  KELVO_FUZZ_CALL(cnc_stopnccmd, h);
  KELVO_FUZZ_CALL(cnc_getcrntscrn, h, &word);
  KELVO_FUZZ_CALL(cnc_slctscrn, h, -1);
  KELVO_FUZZ_CALL(cnc_getlanguage, h, &word);
  // Screen display program.
  char print_name[KV_PRINT_FILE_NAME_SIZE];
  KELVO_FUZZ_CALL(cnc_sdfstatchg, h, 1, 7, 5, 0);
  KELVO_FUZZ_CALL(cnc_sdfstatchg, h, 9, 0, 0, -1);
  KELVO_FUZZ_CALL(cnc_sdfmnghwnd, h, 0, 0, 0x3fff);
  KELVO_FUZZ_CALL(cnc_getprntname, h, print_name);
  // Operator panel.
  kv_opnl_general general{};
  kv_opnl_names names{};
  kv_opnl_signals signals{};
  KELVO_FUZZ_CALL(cnc_rdopnlgnrl, h, -1, &general);
  KELVO_FUZZ_CALL(cnc_rdopnlgsname, h, -1, &names);
  KELVO_FUZZ_CALL(cnc_rdopnlsgnl, h, -1, &signals);
  general.mask = -1;
  KELVO_FUZZ_CALL(cnc_wropnlgnrl, h, &general);
  names.mask = 0x81;
  KELVO_FUZZ_CALL(cnc_wropnlgsname, h, &names);
  signals.mask = -1;
  KELVO_FUZZ_CALL(cnc_wropnlsgnl, h, &signals);
  // Communication messages.
  std::vector<char> com_text(KV_COM_LOG_TEXT);
  int16_t received = 0;
  KELVO_FUZZ_CALL(cnc_rdcomlogmsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdcomopemsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdrcvstat, h, &received);
  KELVO_FUZZ_CALL(cnc_rdsndmsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdrcvmsg, h, com_text.data());
  // Laser processing-condition tables.
  for (const int16_t first : {int16_t{1}, int16_t{101}, int16_t{201}, int16_t{301}, int16_t{-1}}) {
    kv_slope_condition slope[5]{};
    kv_edge_condition edge[5]{};
    kv_piercing_condition pierce[3]{};
    kv_processing_condition process[10]{};
    int16_t count = 5;
    KELVO_FUZZ_CALL(cnc_rdpscdedge, h, first, &count, edge);
    count = 5;
    KELVO_FUZZ_CALL(cnc_wrpscdedge, h, first, &count, edge);
    count = 3;
    KELVO_FUZZ_CALL(cnc_rdpscdpirc, h, first, &count, pierce);
    count = 3;
    KELVO_FUZZ_CALL(cnc_wrpscdpirc, h, first, &count, pierce);
    count = 10;
    KELVO_FUZZ_CALL(cnc_rdpscdproc, h, first, &count, process);
    count = 10;
    KELVO_FUZZ_CALL(cnc_wrpscdproc, h, first, &count, process);
    count = 5;
    KELVO_FUZZ_CALL(cnc_rdpscdslop, h, first, &count, slope);
    count = 5;
    KELVO_FUZZ_CALL(cnc_wrpscdslop, h, first, &count, slope);
  }
  // Laser settings held in CNC parameters.
  for (const int16_t value : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{10000}}) {
    int16_t read = 0;
    KELVO_FUZZ_CALL(cnc_rdlpwrctrl, h, &read);
    KELVO_FUZZ_CALL(cnc_wrlpwrctrl, h, value);
    KELVO_FUZZ_CALL(cnc_rdlpwrslt, h, &read);
    KELVO_FUZZ_CALL(cnc_wrlpwrslt, h, value);
    KELVO_FUZZ_CALL(cnc_rdlpwrcpst, h, &read);
    KELVO_FUZZ_CALL(cnc_wrlpwrcpst, h, value);
    KELVO_FUZZ_CALL(cnc_rdldsplc, h, &read);
    KELVO_FUZZ_CALL(cnc_wrldsplc, h, value);
    const int16_t mask = static_cast<int16_t>(value == 0 ? -1 : value);
    kv_laser_power_duty duty{mask, {value, value}};
    kv_laser_gas_select select{mask, {value, value}};
    kv_laser_edge_processing edge{mask, {value, value, value}};
    kv_laser_processing processing{mask, {value, value, value}, value * 1000};
    kv_laser_gas_settings gas{};
    for (kv_laser_gas_row& row : gas.rows) {
      row.mask = mask;
      for (int16_t& v : row.values) v = value;
    }
    KELVO_FUZZ_CALL(cnc_wrlpwrdty, h, &duty);
    KELVO_FUZZ_CALL(cnc_rdlpwrdty, h, &duty);
    KELVO_FUZZ_CALL(cnc_wrlagslt, h, &select);
    KELVO_FUZZ_CALL(cnc_rdlagslt, h, &select);
    KELVO_FUZZ_CALL(cnc_wrledgprc, h, &edge);
    KELVO_FUZZ_CALL(cnc_rdledgprc, h, &edge);
    KELVO_FUZZ_CALL(cnc_wrlprcprc, h, &processing);
    KELVO_FUZZ_CALL(cnc_rdlprcprc, h, &processing);
    KELVO_FUZZ_CALL(cnc_wrlagst, h, &gas);
    KELVO_FUZZ_CALL(cnc_rdlagst, h, &gas);
  }
  // Laser data read from CNC tables.
  {
    kv_laser_actual actual{};
    kv_laser_power power{};
    kv_laser_command command{};
    char comment[KV_LASER_COMMENT_SIZE] = {};
    int16_t error = 0;
    kv_discharge_record block{};
    KELVO_FUZZ_CALL(cnc_rdlactnum, h, &actual);
    KELVO_FUZZ_CALL(cnc_rdlpwrdat, h, &power);
    KELVO_FUZZ_CALL(cnc_rdlcmddat, h, &command);
    KELVO_FUZZ_CALL(cnc_rdlcmmt, h, comment);
    KELVO_FUZZ_CALL(cnc_rdlerrz, h, &error);
    KELVO_FUZZ_CALL(cnc_rddischarge, h, &block);
  }
  // Laser histories and management times.
  for (const int32_t first : {0, 4, 29, -1, 40}) {
    kv_offset_history offsets[30]{};
    kv_discharge_alarm alarms[5]{};
    kv_management_time times[40]{};
    int32_t count = 30;
    KELVO_FUZZ_CALL(cnc_rdpwofsthis, h, first, &count, offsets);
    count = 5;
    KELVO_FUZZ_CALL(cnc_rddischrgalm, h, first, &count, alarms);
    count = 40;
    KELVO_FUZZ_CALL(cnc_rdmngtime, h, first, &count, times);
    KELVO_FUZZ_CALL(cnc_wrmngtime, h, first, times);
  }
  // Laser feedback data table.
  for (const kv_feedback_selection& pick :
       {kv_feedback_selection{0, 0x0f, -1, 0, -1, 0}, kv_feedback_selection{7, 0x1f, 7, 7, 5, 5},
        kv_feedback_selection{2, 3, 5, 4, 0, 0}, kv_feedback_selection{8, 0, -2, 9, 6, -1}}) {
    kv_feedback_data sets[8]{};
    kv_feedback_selection selection = pick;
    int16_t count = static_cast<int16_t>(8 - (pick.first_set & 7));
    KELVO_FUZZ_CALL(cnc_rdlppfbdt, h, &selection, &count, sets);
    selection = pick;
    count = static_cast<int16_t>(8 - (pick.first_set & 7));
    KELVO_FUZZ_CALL(cnc_wrlppfbdt, h, &selection, &count, sets);
  }
}

}  // namespace kelvo::fuzz
