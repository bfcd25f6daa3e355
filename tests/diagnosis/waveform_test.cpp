// Waveform diagnosis: the set-up read and written in both layouts and both record forms, start,
// stop and state, and the recorded values of a channel: the item of a channel and axis in the
// interleaved records, the walk over a wrapped ring, and the refusals of damaged ring tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/locks.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/waveform_data.h"
#include "sim/waveform_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace wf = sim::waveform;

// Serves one waveform set-up on a simulated CNC and holds the handle the calls go through. A test
// changes cnc, wave, recording and with_parameter first and then calls open, which is where these
// members are turned into the image and the server. Later changes to path 1 go through the board,
// as in cut_directory.
class WaveformTest : public core::test::OpenTest {
 protected:
  // The handle is freed while the server still runs, and the server goes before the base fixture,
  // because it was built on the base's board_. The test for 0 covers a test whose open did not get
  // a handle.
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Lays `wave` into path 1 (with parameter 3120 unless left out), runs `edit` on the image,
  // serves it and opens a handle.
  template <class Edit>
  void open(Edit edit) {
    // The order matters: the tables and the parameter are laid first and `edit` runs last, so an
    // edit such as p.absent(wf::record_table) takes away what was just built.
    sim::build_waveform(cnc, 1, wave);
    // Leaving the parameter out is what makes the set-up reads answer -3 in the "no parameter
    // 3120" row.
    if (with_parameter)
      sim::ParamBuilder(cnc, 1)
          .add({.number = wf::parameter, .type = 2, .values = {wave.parameter}})
          .build();
    edit(cnc.path(1));
    // The edited image goes onto the board before the server starts and before the handle is
    // opened, so the library meets the edited tables from its first access.
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_waveform_handlers(*server, board_->node(0), {{1, recording}});
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  void open() {
    open([](sim::PathRef) {});
  }
  // Ends path 1's table directory before table `count` (after the open, which needs the rest).
  void cut_directory(uint16_t count) { board_->node(0).set_window16(0x1c, count); }

  // Data record buffer for n samples, its samples preset to 0xeeee.
  static std::vector<uint8_t> data_buffer(uint32_t n) {
    // The head gets the same 0xee bytes as the samples, so a test can also tell whether a refused
    // call wrote the head: its channel then still reads 0xeeee.
    std::vector<uint8_t> b(KV_WAVE_DATA_SIZE(n), 0xee);
    return b;
  }
  static kv_wave_data* as_data(std::vector<uint8_t>& b) {
    return reinterpret_cast<kv_wave_data*>(b.data());
  }
  // Copies two bytes at the head's size plus 2 * i, so sample 3 lies 6 bytes behind the head. The
  // copy needs no alignment. The index has to lie within the n given to data_buffer.
  static uint16_t sample(const std::vector<uint8_t>& b, uint32_t i) {
    uint16_t v;
    std::memcpy(&v, b.data() + KV_WAVE_DATA_HEAD + 2 * i, 2);
    return v;
  }

  sim::CncImage cnc = sim::CncImage::mill();  // 3 controlled axes
  // Replaced as a whole by tests of the classic layout, and edited field by field by the others;
  // both have to happen before open.
  sim::WaveformData wave = sim::WaveformData::extended_mill();
  // Handed to the start and stop handlers for path 1. With ends = false a recording goes on until
  // the stop request.
  sim::WaveRecording recording;
  bool with_parameter = true;
  std::unique_ptr<sim::CncServer> server;
  // 0 stands for no open handle, in TearDown as well as in open.
  uint16_t h = 0;
};

// ----- The set-up read -----

struct SetupCase {
  bool extended;
  // For the set-up read a byte is an axis number counted from 1, and the mask is 1 << (number -
  // 1): 3 gives 4 and 16 gives 0x8000. The recorded-values tests below use the same bytes as axis
  // masks.
  std::array<uint8_t, 6> axis_bytes;
  // The codes of channels 6 and 7. Code 99 makes the channel a signal (kind 13); in the classic
  // layout 43 reads as kind 4 with mask 4, and 10 as kind 1 with mask 0.
  std::array<uint16_t, 2> codes;
  uint8_t trigger_code;
  char trigger_letter;
  std::array<uint16_t, 8> kinds;
  std::array<uint16_t, 8> masks;  // the mask word of channels of other kinds than 13
};

class WaveSetupRead : public WaveformTest, public ::testing::WithParamInterface<SetupCase> {};

// Lays the row's set-up, reads it in the narrow record and compares field by field. The union of a
// channel is checked by its kind: a signal's letter and byte for kind 13, the axis mask for the
// others.
TEST_P(WaveSetupRead, ChannelsAndTriggerAreRead) {
  const SetupCase& c = GetParam();
  wave.extended = c.extended;
  wave.axis_bytes = c.axis_bytes;
  wave.codes = c.codes;
  wave.trigger = {.code = c.trigger_code, .byte = 5, .address = 0x123};
  // The two signals differ in letter, byte and address, so a mix-up of channels 6 and 7 shows in
  // each of the three.
  wave.signals = {sim::WaveSignal{.code = wf::code_y, .byte = 3, .address = 41},
                  sim::WaveSignal{.code = wf::code_f, .byte = 6, .address = 300}};
  wave.condition = 7;
  wave.setup_word = 0x9876;
  // 0xfffe is -2 as a signed 16-bit number, which is how the record gives the parameter.
  wave.parameter = 0xfffe;
  open();
  kv_wave_param p;
  // A known pattern shows what the call leaves alone: the address of a channel that is no signal
  // has to stay 0xabab.
  std::memset(&p, 0xab, sizeof p);
  ASSERT_EQ(cnc_rdwaveprm(h, &p), 0);
  EXPECT_EQ(p.condition, 7);
  EXPECT_EQ(p.trigger_letter, c.trigger_letter);
  EXPECT_EQ(p.trigger_byte, 5);
  EXPECT_EQ(p.trigger_address, 0x123);
  EXPECT_EQ(p.parameter, -2);
  // Compared as a bit pattern, since 0x9876 has its top bit set and is negative in a signed 16-bit
  // field.
  EXPECT_EQ(static_cast<uint16_t>(p.setup_word), 0x9876);
  for (int ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(p.channels[ch].kind, c.kinds[ch]);
    if (c.kinds[ch] == wf::signal_kind) {
      const bool six = ch == 6;
      EXPECT_EQ(p.channels[ch].u.signal.letter, six ? 'Y' : 'F');
      EXPECT_EQ(p.channels[ch].u.signal.byte, six ? 3 : 6);
      EXPECT_EQ(p.channels[ch].address, six ? 41 : 300);
    } else {
      EXPECT_EQ(p.channels[ch].u.axis_mask, c.masks[ch]);
      EXPECT_EQ(p.channels[ch].address, 0xabab);  // left as it was
    }
  }
}

// In the first and third rows at least one channel has code 99 and reads its signal. In the second
// and fourth the signals are laid too, but the codes give other kinds, so no letter or address may
// come through.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WaveSetupRead,
    ::testing::Values(
        // axis bytes 3, 0 and 20: masks 4, 0 and 0 (no shift past 16 bits); 16 is the last axis
        SetupCase{true,
                  {3, 0, 20, 16, 1, 40},
                  {99, 99},
                  wf::code_x,
                  'X',
                  {0, 1, 2, 5, 6, 7, 13, 13},
                  {4, 0, 0, 0x8000, 1, 0, 0, 0}},
        SetupCase{true,
                  {0, 0, 0, 0, 0, 0},
                  {161, 90},
                  wf::code_g,
                  'G',
                  {0, 1, 2, 5, 6, 7, 12, 9},
                  {0, 0, 0, 0, 0, 0, 0, 0}},
        SetupCase{false,
                  {2, 0, 0, 0, 0, 0},
                  {43, 99},
                  wf::code_f,
                  'F',
                  {0, 1, 2, 5, 6, 7, 4, 13},
                  {2, 0, 0, 0, 0, 0, 4, 0}},
        SetupCase{false,
                  {0, 0, 0, 0, 0, 0},
                  {10, 0},
                  7,
                  0,  // an unknown code: no letter
                  {0, 1, 2, 5, 6, 7, 1, 0},
                  {0, 0, 0, 0, 0, 0, 0, 0}}));

struct SetupFault {
  const char* what;
  // A plain function pointer, so the rows' lambdas can't capture anything.
  void (*edit)(sim::PathRef);
  bool parameter;
  // Counts from table 0, so a value of 197 keeps the tables up to 196 and ends the directory just
  // before 197.
  uint16_t directory;  // the directory's entry count after the open; 0: as built
  // Expected from the narrow and the wide read alike.
  int16_t result;
};

class WaveSetupFaults : public WaveformTest, public ::testing::WithParamInterface<SetupFault> {};

// Both record forms are filled with 0x5a and compared as raw bytes after the refusal, which also
// covers spare fields and padding that a comparison by field would miss.
TEST_P(WaveSetupFaults, AnswerTheirCodeAndLeaveTheRecords) {
  const SetupFault& c = GetParam();
  with_parameter = c.parameter;
  open(c.edit);
  if (c.directory != 0) cut_directory(c.directory);
  kv_wave_param p;
  std::memset(&p, 0x5a, sizeof p);
  EXPECT_EQ(cnc_rdwaveprm(h, &p), c.result);
  kv_wave_param2 p2;
  std::memset(&p2, 0x5a, sizeof p2);
  EXPECT_EQ(cnc_rdwaveprm2(h, &p2), c.result);
  // Sized for the wide record, and so long enough for the comparison of the narrow one too.
  const std::vector<uint8_t> untouched(sizeof p2, 0x5a);
  EXPECT_EQ(std::memcmp(&p, untouched.data(), sizeof p), 0);
  EXPECT_EQ(std::memcmp(&p2, untouched.data(), sizeof p2), 0);
}

// The codes tell the causes apart: -3 for the parameter, 9 for a table marked absent, -7 for a
// directory that ends before a table the read needs.
INSTANTIATE_TEST_SUITE_P(
    Refusals, WaveSetupFaults,
    ::testing::Values(SetupFault{"no parameter 3120", [](sim::PathRef) {}, false, 0, -3},
                      SetupFault{"table 196 absent",
                                 [](sim::PathRef p) { p.absent(wf::record_table); }, true, 0, 9},
                      SetupFault{"table 195 absent",
                                 [](sim::PathRef p) { p.absent(wf::setup_table); }, true, 0, 9},
                      SetupFault{"directory ends before 197", [](sim::PathRef) {}, true,
                                 wf::signal_table, -7}));

// The narrow CNC words are widened: parameter, set-up word and mask keep their sign, while the
// signal's address 0x8001 stays positive. The 0x77 filling proves which fields are written, as the
// spare ones must keep it.
TEST_F(WaveformTest, WideReadSignExtendsAndZeroesTheEntriesTheCncLacks) {
  wave.axis_bytes = {16, 1, 0, 0, 0, 0};
  wave.codes = {99, 0};
  wave.signals[0] = {.code = wf::code_g, .byte = 7, .address = 0x8001};
  // Stored as 0xfed4, which has to come back as -300 and not as 65236.
  wave.parameter = static_cast<uint16_t>(-300);
  wave.setup_word = 0xfffe;
  open();
  kv_wave_param2 p;
  std::memset(&p, 0x77, sizeof p);
  ASSERT_EQ(cnc_rdwaveprm2(h, &p), 0);
  EXPECT_EQ(p.parameter, -300);
  EXPECT_EQ(p.setup_word, -2);
  EXPECT_EQ(p.spare, 0x7777);
  EXPECT_EQ(p.channels[0].u.axis_mask, -32768);  // mask 0x8000, sign-extended
  EXPECT_EQ(p.channels[1].u.axis_mask, 1);
  EXPECT_EQ(p.channels[6].kind, 13);
  EXPECT_EQ(p.channels[6].u.signal.letter, 'G');
  EXPECT_EQ(p.channels[6].u.signal.byte, 7);
  EXPECT_EQ(p.channels[6].u.signal.address, 0x8001);
  // The wide record has 12 entries and the CNC 8 channels: entries 8 to 11 get kind 0 and mask 0,
  // but their spare field is not touched.
  for (int e = 8; e < 12; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(p.channels[e].kind, 0);
    EXPECT_EQ(p.channels[e].u.axis_mask, 0);
    EXPECT_EQ(p.channels[e].spare, 0x7777);
  }
}

// ----- The set-up written -----

struct LetterCase {
  char letter;
  // The byte expected in the request. 0xff marks a letter without a code: it is still sent, and
  // the CNC refuses it.
  uint8_t code;
};

class WaveSetupLetters : public WaveformTest, public ::testing::WithParamInterface<LetterCase> {};

// The same letter goes out as the trigger and as channel 6's signal, and both bytes are looked up
// in the request the server logged.
TEST_P(WaveSetupLetters, LettersGoOutAsCodes) {
  const LetterCase& c = GetParam();
  open();
  kv_wave_param p{};
  p.trigger_letter = c.letter;
  p.channels[6].kind = 13;
  p.channels[6].u.signal.letter = c.letter;
  p.channels[7].kind = 4;
  // 0x78 is also the character 'x', so a conversion that overlooked the channel's kind would turn
  // it into 15.
  p.channels[7].u.axis_mask = 0x0078;  // not a letter: sent as it is
  ASSERT_EQ(cnc_wrwaveprm(h, &p), c.code == 0xff ? 5 : 0);
  const auto sent = server->log_of(wf::setup_request);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].length, wf::setup_data);
  EXPECT_EQ(sent[0].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
  // The offsets follow from 10 bytes of head and 6 bytes a channel: channel 6 starts at 10 + 36 =
  // 0x2e with its kind, so its letter is at 0x30, and channel 7's mask is at 0x34 + 2 = 0x36.
  EXPECT_EQ(sent[0].data[2], c.code);
  EXPECT_EQ(sent[0].data[0x30], c.code);
  EXPECT_EQ(sent[0].data_word(0x36), 0x0078);
  if (c.code == 0xff) {
    kv_detail_error d{};
    ASSERT_EQ(cnc_getdtailerr(h, &d), 0);
    EXPECT_EQ(d.number, 1);  // the CNC's detail: the trigger signal
  }
}

// Small and capital letters give the same code, a zero letter goes out as 0, and 'Q' stands for
// the letters the CNC does not know.
INSTANTIATE_TEST_SUITE_P(Letters, WaveSetupLetters,
                         ::testing::Values(LetterCase{'x', 15}, LetterCase{'X', 15},
                                           LetterCase{'g', 14}, LetterCase{'Y', 16},
                                           LetterCase{'f', 22}, LetterCase{0, 0},
                                           LetterCase{'Q', 0xff}));

// The set-up passes through the CNC's own form, so the read gives 'Y' for the 'y' written. Channel
// 2, left at mask 0, shows that the masks of channels 0 and 1 do not spill over.
TEST_F(WaveformTest, WrittenSetUpReadsBack) {
  open();
  kv_wave_param w{};
  w.condition = 3;
  w.trigger_letter = 'y';
  w.trigger_byte = 2;
  w.trigger_address = 12;
  w.setup_word = 9;
  w.channels[0].u.axis_mask = 2;
  w.channels[1].u.axis_mask = 1;
  w.channels[6].kind = 13;
  // In the narrow record the address is a field of the channel beside the union; in the wide one
  // it is the third member of the signal.
  w.channels[6].u.signal = {'F', 1};
  w.channels[6].address = 77;
  w.channels[7].kind = 2;
  w.channels[7].u.axis_mask = 4;
  ASSERT_EQ(cnc_wrwaveprm(h, &w), 0);
  kv_wave_param r{};
  ASSERT_EQ(cnc_rdwaveprm(h, &r), 0);
  EXPECT_EQ(r.condition, 3);
  EXPECT_EQ(r.trigger_letter, 'Y');
  EXPECT_EQ(r.trigger_byte, 2);
  EXPECT_EQ(r.trigger_address, 12);
  EXPECT_EQ(r.setup_word, 9);
  EXPECT_EQ(r.channels[0].u.axis_mask, 2);
  EXPECT_EQ(r.channels[1].u.axis_mask, 1);
  EXPECT_EQ(r.channels[2].u.axis_mask, 0);
  EXPECT_EQ(r.channels[6].u.signal.letter, 'F');
  EXPECT_EQ(r.channels[6].address, 77);
  EXPECT_EQ(r.channels[7].kind, 2);
  EXPECT_EQ(r.channels[7].u.axis_mask, 4);
}

TEST_F(WaveformTest, WideWriteSendsEightZeroFilledChannels) {
  open();
  kv_wave_param2 w;
  std::memset(&w, 0x66, sizeof w);  // spare bytes the narrowing must not carry
  w.condition = 5;
  w.trigger_letter = 'G';
  w.trigger_byte = 1;
  w.trigger_address = 3;
  // Narrowing keeps the low half: 0x5678, sent as the bytes 0x78, 0x56.
  w.parameter = 0x12345678;
  w.setup_word = -1;
  for (int e = 0; e < 12; ++e) {
    w.channels[e].kind = static_cast<int16_t>(e);
    // The added 0x10000 lies above the 16 bits sent, so entry e arrives as mask e. Entries 8 to 11
    // are filled as well and must not be sent.
    w.channels[e].u.axis_mask = 0x10000 + e;
  }
  w.channels[7].kind = 13;
  w.channels[7].u.signal = {'x', 4, 0x4321};
  ASSERT_EQ(cnc_wrwaveprm2(h, &w), 0);
  const auto sent = server->log_of(wf::setup_request);
  ASSERT_EQ(sent.size(), 1u);
  // The head in the order sent: condition 5, code 14 for 'G', byte 1, address 3, the parameter's
  // low half and the set-up word -1. With eight channels of 6 bytes the whole is 10 + 48 = 58
  // bytes.
  std::vector<uint8_t> expect = {5, 0, 14, 1, 3, 0, 0x78, 0x56, 0xff, 0xff};
  for (uint8_t e = 0; e < 7; ++e) {
    const std::vector<uint8_t> entry = {e, 0, e, 0, 0, 0};  // mask's low half, no address
    expect.insert(expect.end(), entry.begin(), entry.end());
  }
  const std::vector<uint8_t> signal = {13, 0, 15, 4, 0x21, 0x43};
  expect.insert(expect.end(), signal.begin(), signal.end());
  EXPECT_EQ(sent[0].data, expect);
}

// The thread takes the request lock itself, so a call that waited for it would hang; instead the
// calls answer -6. The server's count of 0 shows that nothing was sent, and the last start shows
// that the lock was given back.
TEST_F(WaveformTest, RequestsRefuseWhileTheThreadHoldsTheRequestLock) {
  open();
  ASSERT_EQ(with_connection(h, [] { return core::take_lock(core::request_channel); }), 0);
  kv_wave_param p{};
  kv_wave_param2 p2{};
  EXPECT_EQ(cnc_wrwaveprm(h, &p), -6);
  EXPECT_EQ(cnc_wrwaveprm2(h, &p2), -6);
  EXPECT_EQ(cnc_wavestart(h), -6);
  EXPECT_EQ(cnc_wavestop(h), -6);
  with_connection(h, [] { core::give_lock(core::request_channel); });
  EXPECT_EQ(server->received(), 0u);
  EXPECT_EQ(cnc_wavestart(h), 0);
}

// ----- Start, stop, state -----

struct StateCase {
  bool extended;
  // Read in the extended layout: 1 means no recording is running, while 0 and 2 give state 1.
  uint16_t word199;
  // Read in the classic layout: state 1 if bit 0x02 or bit 0x40 is set.
  uint8_t byte198;
  int16_t state;
};

class WaveState : public WaveformTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WaveState, StateFollowsTheLayout) {
  const StateCase& c = GetParam();
  wave.extended = c.extended;
  open([&](sim::PathRef p) {
    p.table_word(wf::extended_state_table, 0, c.word199);
    p.table_bytes(wf::classic_state_table, 0, {c.byte198});
  });
  int16_t state = -1;
  ASSERT_EQ(cnc_wavestat(h, &state), 0);
  EXPECT_EQ(state, c.state);
}

// The table of the other layout holds a misleading value in the first and last rows: 0x42 would
// mean state 1 in the classic layout, but word 1 gives 0. 0xbd has all bits but 0x02 and 0x40 set
// and so gives 0.
INSTANTIATE_TEST_SUITE_P(Layouts, WaveState,
                         ::testing::Values(StateCase{true, 1, 0x42, 0}, StateCase{true, 0, 0, 1},
                                           StateCase{true, 2, 0, 1}, StateCase{false, 0, 0x02, 1},
                                           StateCase{false, 0, 0x40, 1},
                                           StateCase{false, 1, 0xbd, 0}));

// The set-up is the extended one, yet an absent classic table is enough for code 9: both state
// tables are checked before the layout picks one.
TEST_F(WaveformTest, StateOfAbsentTablesIsNotWritten) {
  open([](sim::PathRef p) { p.absent(wf::classic_state_table); });
  int16_t state = -1;
  EXPECT_EQ(cnc_wavestat(h, &state), 9);
  EXPECT_EQ(state, -1);
}

// While the recording runs the state is 1 and a data read answers 1. After the stop the same read
// succeeds.
TEST_F(WaveformTest, ARecordingRunsUntilStopped) {
  recording.ends = false;
  recording.records = 100;
  open();
  ASSERT_EQ(cnc_wavestart(h), 0);
  const auto start = server->log_of(wf::start_request);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].slot_length, 6);
  EXPECT_EQ(start[0].length, 0);
  int16_t state = -1;
  ASSERT_EQ(cnc_wavestat(h, &state), 0);
  EXPECT_EQ(state, 1);
  auto b = data_buffer(4);
  int32_t count = 4;
  EXPECT_EQ(cnc_rdwavedata(h, 0, 1, 0, &count, as_data(b)), 1);
  ASSERT_EQ(cnc_wavestop(h), 0);
  EXPECT_EQ(server->log_of(wf::stop_request).size(), 1u);
  ASSERT_EQ(cnc_wavestat(h, &state), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(cnc_rdwavedata(h, 0, 1, 0, &count, as_data(b)), 0);
}

// The date and time numbers are split into decimal pairs: 20240517 gives year 24, month 5 and day
// 17, and 142509 gives 14:25:09.
TEST_F(WaveformTest, ARecordingIsStamped) {
  recording.date = 20240517;
  recording.time = 142509;
  open();
  ASSERT_EQ(cnc_wavestart(h), 0);
  auto b = data_buffer(1);
  int32_t count = 1;
  ASSERT_EQ(cnc_rdwavedata(h, 1, 2, 0, &count, as_data(b)), 0);
  const kv_wave_data& d = *as_data(b);
  EXPECT_EQ(d.year, 24);
  EXPECT_EQ(d.month, 5);
  EXPECT_EQ(d.day, 17);
  EXPECT_EQ(d.hour, 14);
  EXPECT_EQ(d.minute, 25);
  EXPECT_EQ(d.second, 9);
}

// ----- Recorded values -----

struct ArgumentCase {
  const char* what;
  bool extended;
  std::array<uint8_t, 6> axis_bytes;
  int16_t channel, axis;
  int32_t start, count;
  int16_t result;
};

class WaveDataArguments : public WaveformTest,
                          public ::testing::WithParamInterface<ArgumentCase> {};

// Each refused call must leave *count as the caller set it. The buffer holds 8 samples, more than
// the 4 asked for at most.
TEST_P(WaveDataArguments, RefusalsLeaveTheCount) {
  const ArgumentCase& c = GetParam();
  wave = c.extended ? sim::WaveformData::extended_mill() : sim::WaveformData::classic_lathe();
  wave.axis_bytes = c.axis_bytes;
  // Channel 7 becomes a signal in the extended layout and a channel of code 0, which records
  // nothing, in the classic one.
  wave.codes[1] = c.extended ? 99 : 0;
  // 64 records fill the ring exactly without wrapping, so start 63 would be the last valid one and
  // start 64 is refused with 5.
  wave.ring_size = static_cast<uint16_t>(wave.stride() * 64);
  wave.recorded = 64;
  open();
  auto b = data_buffer(8);
  int32_t count = c.count;
  EXPECT_EQ(cnc_rdwavedata(h, c.channel, c.axis, c.start, &count, as_data(b)), c.result);
  EXPECT_EQ(count, c.count);
}

// The codes name the argument: 3 channel, 4 axis, 5 start, 2 count, and 10 where the channel does
// not record the axis. In "axis 4 of 3" the mask 0xff contains axis 4, so the refusal comes from
// the number of axes. Mask 0x05 holds axes 1 and 3, not 2.
INSTANTIATE_TEST_SUITE_P(
    Checks, WaveDataArguments,
    ::testing::Values(
        ArgumentCase{"channel 8", true, {1, 0, 0, 0, 0, 0}, 8, 1, 0, 4, 3},
        ArgumentCase{"channel -1", true, {1, 0, 0, 0, 0, 0}, -1, 1, 0, 4, 3},
        ArgumentCase{"axis 0", true, {1, 0, 0, 0, 0, 0}, 0, 0, 0, 4, 4},
        ArgumentCase{"axis -1", true, {1, 0, 0, 0, 0, 0}, 0, -1, 0, 4, 4},
        ArgumentCase{"axis 4 of 3", true, {0xff, 0, 0, 0, 0, 0}, 0, 4, 0, 4, 4},
        ArgumentCase{"start -1", true, {1, 0, 0, 0, 0, 0}, 0, 1, -1, 4, 5},
        ArgumentCase{"count 0", true, {1, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 2},
        ArgumentCase{"count -3", true, {1, 0, 0, 0, 0, 0}, 0, 1, 0, -3, 2},
        ArgumentCase{"extended channel 6", true, {1, 0, 0, 0, 0, 0}, 6, 1, 0, 4, 10},
        ArgumentCase{"axis not in the mask", true, {0x05, 0, 0, 0, 0, 0}, 0, 2, 0, 4, 10},
        ArgumentCase{"channel without axes", true, {1, 0, 0, 0, 0, 0}, 1, 1, 0, 4, 10},
        ArgumentCase{"start beyond the records", true, {1, 0, 0, 0, 0, 0}, 0, 1, 64, 4, 5},
        ArgumentCase{"classic channel 0", false, {1, 0, 0, 0, 0, 0}, 0, 1, 0, 4, 10},
        ArgumentCase{"classic channel 7 of code 0", false, {}, 7, 1, 0, 4, 10}));

// Tables that place no sample: the head is filled, nothing else.
struct RingFault {
  const char* what;
  void (*edit)(sim::PathRef);
  int32_t start;
  int16_t result;
};

class WaveRingFaults : public WaveformTest, public ::testing::WithParamInterface<RingFault> {};

TEST_P(WaveRingFaults, FindNoSample) {
  const RingFault& c = GetParam();
  // Channel 0 records axes 1 and 2 as items 0 and 1, so channel 1's axis 1 is item 2. Three items
  // of 2 bytes make the 6-byte record that the ring of 6 * 16 = 96 bytes is built for.
  wave.axis_bytes = {0x03, 0x01, 0, 0, 0, 0};
  wave.ring_size = 6 * 16;
  wave.recorded = 16;
  open(c.edit);
  auto b = data_buffer(4);
  int32_t count = 4;
  EXPECT_EQ(cnc_rdwavedata(h, 1, 1, c.start, &count, as_data(b)), c.result);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(as_data(b)->kind, 1);
  EXPECT_EQ(sample(b, 0), 0xeeee);
}

// The edits change the item count or the write position alone. Two items leave no item 2, 60 items
// make a record of 120 bytes in a ring of 96, and position 98 lies past the ring's end. With
// stride 0 the answer is 10 for start 2 as well, not the 5 of a start beyond the records.
INSTANTIATE_TEST_SUITE_P(
    Damaged, WaveRingFaults,
    ::testing::Values(
        RingFault{"stride 0",
                  [](sim::PathRef p) { p.table_bytes(wf::record_table, wf::items, {0}); }, 0, 10},
        RingFault{"stride 0, start 2",
                  [](sim::PathRef p) { p.table_bytes(wf::record_table, wf::items, {0}); }, 2, 10},
        RingFault{"item 2 past a record of 2",
                  [](sim::PathRef p) { p.table_bytes(wf::record_table, wf::items, {2}); }, 0, 10},
        RingFault{"stride above the ring",
                  [](sim::PathRef p) { p.table_bytes(wf::record_table, wf::items, {60}); }, 0, 10},
        RingFault{"write position off the ring",
                  [](sim::PathRef p) { p.table_word(wf::record_table, wf::write_position, 98); }, 0,
                  10}));

struct ValuesCase {
  const char* what;
  bool extended;
  std::array<uint8_t, 6> axis_bytes;
  // Records the ring holds, spare bytes behind the last whole record, and records written in all.
  // More written than held means that the ring has wrapped.
  uint32_t ring_records, extra_bytes, recorded;
  int16_t channel, axis;
  int32_t start, count;
  uint16_t kind, item_axis;  // what the channel records
  int32_t read;
  // recorded less ring_records once the ring has wrapped, such as 27 - 20 = 7 or 33 - 20 = 13;
  // otherwise 0.
  uint32_t oldest;  // record number of the first sample in the ring
};

class WaveDataValues : public WaveformTest, public ::testing::WithParamInterface<ValuesCase> {};

// The simulation computes a sample from kind, axis and record number, so a wrong item, a wrong
// oldest record or a missed wrap each give another value than expected.
TEST_P(WaveDataValues, SamplesComeFromTheChannelsItem) {
  const ValuesCase& c = GetParam();
  wave = c.extended ? sim::WaveformData::extended_mill() : sim::WaveformData::classic_lathe();
  wave.axis_bytes = c.axis_bytes;
  wave.ring_size = static_cast<uint16_t>(wave.stride() * c.ring_records + c.extra_bytes);
  wave.recorded = c.recorded;
  open();
  // One sample more than asked for, so that the sample behind the last one read exists and can be
  // checked for its preset.
  auto b = data_buffer(static_cast<uint32_t>(c.count) + 1);
  int32_t count = c.count;
  ASSERT_EQ(cnc_rdwavedata(h, c.channel, c.axis, c.start, &count, as_data(b)), 0);
  ASSERT_EQ(count, c.read);
  const kv_wave_data& d = *as_data(b);
  EXPECT_EQ(d.channel, c.channel);
  EXPECT_EQ(d.kind, c.kind);
  EXPECT_EQ(d.layout_items, c.extended ? 8 : 2);
  for (int32_t i = 0; i < c.read; ++i) {
    uint16_t v = sim::wave_sample(c.kind, c.item_axis, c.oldest + c.start + i);
    // A recorded signal holds 100 for on, which the call hands out as 1.
    if (c.kind == 13 && v == 100) v = 1;
    ASSERT_EQ(sample(b, i), v) << "sample " << i;
  }
  EXPECT_EQ(sample(b, c.read), 0xeeee);
}

// The read count is cut to what lies behind start: 16 - 5 = 11 of 100, 20 - 2 = 18 of 30, 64 - 60
// = 4 of 10. In the wrapped row sample 0 is record 7, and sample 13 is record 20, the first one
// after the step to the ring's start. The classic rows pass axis 9 and 0 and still succeed.
INSTANTIATE_TEST_SUITE_P(
    Rings, WaveDataValues,
    ::testing::Values(
        // masks 0x03 and 0x01: channel 1's axis 1 is item 2
        ValuesCase{"item 2", true, {0x03, 0x01, 0, 0, 0, 0}, 32, 0, 32, 1, 1, 0, 10, 1, 1, 10, 0},
        ValuesCase{"item 1", true, {0x03, 0x01, 0, 0, 0, 0}, 32, 0, 32, 0, 2, 3, 10, 0, 2, 10, 0},
        ValuesCase{"count beyond the records",
                   true,
                   {0x01, 0, 0x04, 0, 0, 0},
                   16,
                   0,
                   16,
                   2,
                   3,
                   5,
                   100,
                   2,
                   3,
                   11,
                   0},
        // the ring has wrapped: the oldest record follows the write position, and the walk
        // steps past the ring's end to its start
        ValuesCase{"wrapped", true, {0x03, 0x01, 0, 0, 0, 0}, 20, 0, 27, 0, 1, 0, 20, 0, 1, 20, 7},
        ValuesCase{"wrapped, odd room",
                   true,
                   {0x03, 0x01, 0, 0, 0, 0},
                   20,
                   4,
                   33,
                   1,
                   1,
                   2,
                   30,
                   1,
                   1,
                   18,
                   13},
        ValuesCase{"classic channel 6", false, {}, 64, 0, 40, 6, 9, 0, 100, 1, 1, 40, 0},
        ValuesCase{"classic signal", false, {}, 512, 0, 500, 7, 0, 150, 100, 13, 0, 100, 0},
        ValuesCase{"classic full ring", false, {}, 64, 0, 64, 6, 1, 60, 10, 1, 1, 4, 0}));

// For kind 13 the head's union carries the signal's letter and byte in place of an axis. The axis
// argument 0 is accepted here.
TEST_F(WaveformTest, SignalHeadNamesTheSignal) {
  wave = sim::WaveformData::classic_lathe();
  open();
  auto b = data_buffer(2);
  int32_t count = 2;
  ASSERT_EQ(cnc_rdwavedata(h, 7, 0, 0, &count, as_data(b)), 0);
  const kv_wave_data& d = *as_data(b);
  EXPECT_EQ(d.kind, 13);
  EXPECT_EQ(d.u.signal.letter, 'G');
  EXPECT_EQ(d.u.signal.byte, 2);
  EXPECT_EQ(d.address, 7);
  EXPECT_EQ(d.year, 25);  // recorded in 2025
  EXPECT_EQ(d.month, 11);
  EXPECT_EQ(d.day, 2);
}

// An empty ring answers 10 for start 0 and 5 for a start beyond it. In both cases the head is
// filled first, while the count stays.
TEST_F(WaveformTest, EmptyClassicRingHasNoSample) {
  wave = sim::WaveformData::classic_lathe();
  wave.recorded = 0;
  open();
  for (const auto& [start, result] : {std::pair{0, 10}, std::pair{3, 5}}) {
    auto b = data_buffer(2);
    int32_t count = 2;
    EXPECT_EQ(cnc_rdwavedata(h, 6, 1, start, &count, as_data(b)), result);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(as_data(b)->channel, 6);  // the head is filled
    EXPECT_EQ(as_data(b)->u.axis, 1);
  }
}

// Channel 0 is no signal, yet an absent signal table refuses the read. The check comes before the
// head is filled, so the channel still shows the preset.
TEST_F(WaveformTest, DataTablesAreChecked) {
  open([](sim::PathRef p) { p.absent(wf::signal_table); });
  auto b = data_buffer(2);
  int32_t count = 2;
  EXPECT_EQ(cnc_rdwavedata(h, 0, 1, 0, &count, as_data(b)), 9);
  EXPECT_EQ(as_data(b)->channel, static_cast<int16_t>(0xeeee));
}

// Cutting the directory before the ring table stops the data read alone: the state tables lie
// before the cut and still answer.
TEST_F(WaveformTest, DataBeyondTheDirectoryAnswersMinus7) {
  open();
  cut_directory(wf::ring_table);
  auto b = data_buffer(2);
  int32_t count = 2;
  EXPECT_EQ(cnc_rdwavedata(h, 0, 1, 0, &count, as_data(b)), -7);
  int16_t state = -1;
  EXPECT_EQ(cnc_wavestat(h, &state), 0);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
