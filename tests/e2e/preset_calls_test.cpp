// Every machine-state, NC-data and program call answers with data on at least one kelvo-sim preset:
// one row per call (the preset, the call with the arguments an application would pass, and a look
// at a field where that is cheap), run against the preset as kelvo-sim serves it, its request
// handlers included. A further test keeps the table whole: every exported call outside the
// connection core has its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/process.h"
#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/graphics_handlers.h"
#include "sim/presets.h"
#include "sim/servo_transfer_handlers.h"
#include "support/temp_directory.h"
#include "support/test_desktop.h"
#include "tests/core/preset_fixture.h"

namespace kelvo::e2e {
namespace {

using sim::Preset;

// One test of the table. The same row serves two readers: AnswersWithData opens `preset` and calls
// `run`, while EveryFamilyCallHasARow looks at nothing but `call`. Rows are copied out of the list
// in rows() and again into the test framework, so a member that cannot be copied would stop the
// table from compiling.
struct CallRow {
  // Handed to open_preset before the body runs, so the body can count on the data of this machine.
  // The choice matters: the zone and punch-tool rows take the punch, the laser-data rows take the
  // laser, and a row moved to another preset may lose the values it compares with.
  Preset preset;
  // The text of the macro argument, made by #call. It is a string literal, so the pointer stays
  // valid through each copy of the row. It is also the key by which the table test compares the
  // row with the documentation pages and the export list, so it must be spelled as the call is and
  // may stand in one row only.
  const char* call;
  // Takes an open handle and returns 0 when the row's expectation held, which is not the same as
  // the call returning 0. The cnc_rdmdiprgstat row expects the call to answer 12 and turns that
  // into 0; the cnc_srambkend row does the same with 5. A row also returns -100 or -101 of its own
  // when a preparing call or a comparison went wrong, so the printed number helps to tell such a
  // failure from a result of the library.
  std::function<int16_t(uint16_t h)> run;  // the call's result; checks its data itself
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallRow. Without it the framework would print the row as raw bytes, pointers included, because
// CallRow has no stream operator. With it a failing row is shown as, say, cnc_sysinfo.
void PrintTo(const CallRow& row, std::ostream* os) { *os << row.call; }

// Makes a receiving record on the heap for one call. A row that does not look at the data writes
// out<T>().get() straight into the argument list: the temporary lives until the end of the full
// expression, which covers the call. A row that reads a field afterwards must keep the pointer in
// a named variable first, because the record is freed with its owner.
template <class T>
std::unique_ptr<T> out() {
  // make_unique with no arguments value-initialises, so a plain C record or a number starts as
  // zeros. The checks depend on that: with EXPECT_NE(v->data, 0) in GROUP_ROW, a call that
  // returned 0 but wrote nothing leaves the zero in place and fails the row. Rows that send a
  // record rely on it too, since they fill in a few fields and leave the rest zero.
  return std::make_unique<T>();
}

// A record of `length` bytes behind a head of type H.
struct Buffer {
  // The vector fills its n bytes with zeros, so a field still reads 0 if the call did not write
  // it. Rows work out n as head plus items: RANGE_ROW with 16-byte items makes 8 + 16 * 2 = 40
  // bytes. The size is then passed as the length argument, in places through a cast to int16_t, so
  // a buffer for those calls has to stay at or below 32767 bytes.
  explicit Buffer(size_t n) : bytes(n) {}
  template <class T>
  T* as() {
    // A view of the start of the buffer, not a copy: writing through it changes what the call is
    // given. The size of T is not compared with the buffer, so the caller has to allocate enough,
    // as the cnc_rdtoolgrp row does with 20 + 20 * 8 = 180 bytes. The pointer is good only while
    // the Buffer lives and its vector is not resized.
    return reinterpret_cast<T*>(bytes.data());
  }
  // Owns the record, and is open to the rows because they need more than the typed head: they pass
  // data() and size() to the call and copy items in behind the head. In the cnc_wrgrpinfo row the
  // head is written through as() at offset 0 and the item is copied to offset 8 of a buffer of 8 +
  // 16 bytes.
  std::vector<uint8_t> bytes;
};

// Reads a 4-byte number in the machine's own byte order from any place in the record. The offset
// plus 4 must lie inside the buffer, as nothing here checks it. The tightest use is RANGE_ROW with
// 4-byte items: the buffer has 8 + 4 * 2 = 16 bytes, and offset 8, the first item behind the head,
// takes bytes 8 to 11.
int32_t long_at(const Buffer& b, size_t offset) {
  int32_t v = 0;
  // Copying the bytes avoids reading an int32_t through a cast pointer, which would need a
  // suitably aligned offset and would break the aliasing rules for a byte buffer.
  std::memcpy(&v, b.bytes.data() + offset, 4);
  return v;
}

// The first nonzero result of calls made in order (a transfer's start, data and end).
int16_t first_failure(std::initializer_list<int16_t> results) {
  // The calls themselves have run before this loop starts. A braced list is evaluated from left to
  // right, so start, data and end happen in the written order, and the end step is made even when
  // an earlier step failed, which gives the transfer a chance to close. Only the report is cut
  // short: {0, 5, 3} gives 5, because the first failure is the likely cause of the later ones. A
  // comparison can stand in the list as well, as in the cnc_verify4 row, where a length that came
  // back different adds -100 after the data step.
  for (const int16_t r : results)
    if (r != 0) return r;
  // Reached when each result was 0, and also for an empty list.
  return 0;
}

// The text of the mill's program O1000 as a verify sends it, and a new program.
constexpr char drill_text[] = "O1000\nG81X20.Y20.Z-12.R2.F150\nX40.\nX60.\nG80\nM99\n";
constexpr int16_t drill_length = sizeof drill_text - 1;
// The number 9301 recurs in the rows that name the program when they open the transfer, such as
// cnc_dwnstart3m(h, 0, 9301) and cnc_dwnstart4(h, 0, "O9301"), so the text and those arguments
// have to be changed together. The text has no % line at either end, unlike the DNC text below.
constexpr char new_program[] = "O9301\nG00X0Y0\nM30\n";
// 18 bytes without the terminating null: 6 for the O line, 8 for the move and 4 for M30. The typed
// download rows copy it into an int32_t, because those calls take the length by pointer; the
// cnc_dwnstart3 row then checks that it came back as 18, so the whole text was taken in one call.
constexpr int16_t new_length = sizeof new_program - 1;
// A program as a DNC feeder sends it.
constexpr char dnc_text[] = "%\nO0100\nG90G01X10.F200\nM30\n%";
// 28 bytes: the opening % line, three lines of program and a closing % with no line feed behind
// it. The cnc_dnc2 row passes it by pointer and expects 28 back, so the feeder's text must be
// taken by a single call.
constexpr int16_t dnc_length = sizeof dnc_text - 1;

// Reads a servo data transfer until the CNC has finished and its rings are empty (status 3 on
// every active channel), or writes until the CNC has taken its share (status 4): 0, or the first
// failure.
int16_t finish_servo_transfer(uint16_t h, bool reading, bool two) {
  // One 0x800-byte buffer for each channel, as large as the length offered in each round below.
  // When writing, the fill is the data sent, and the two values tell the channels apart; when
  // reading, it is only what lies there before the CNC's bytes arrive.
  std::vector<uint8_t> b0(0x800, 0x11), b1(0x800, 0x22);
  // The second status starts at its final value when only one channel is in use, so the loop then
  // waits for the first channel alone. With reading true and two false the start is s0 = 0 and s1
  // = 3; with two true both start at 0 and both have to reach the end. The first status starts
  // short of its end value in either case, so at least one data call is made.
  int16_t s0 = 0, s1 = two ? 0 : (reading ? 3 : 4);
  // The status that ends the transfer differs by direction, 3 for a read and 4 for a write, so it
  // is fixed once here and used by the loop test, the reset of the idle channel and the final
  // result.
  const int16_t done = reading ? 3 : 4;
  // The round limit keeps a transfer that never reaches its end status from hanging the whole test
  // run; it then falls through to -100 below. The loop asks again without a pause. A channel that
  // has finished early is still passed to the call while the other one goes on.
  for (int i = 0; i < 1000 && (s0 != done || s1 != done); ++i) {
    // The lengths are passed by pointer, so they are set again in each round. If they were
    // declared outside the loop, a round that moved few bytes would leave a small length behind
    // and the next round would offer only that much.
    int32_t n0 = 0x800, n1 = 0x800;
    // The two-channel data calls also serve transfers begun with the one-channel start: the
    // cnc_svdtendrd and cnc_svdtendwr rows come here with two set to false. Both buffers and both
    // lengths are therefore real storage in every case, and the second set is simply not looked at
    // for one channel.
    const int16_t rc = reading ? cnc_svdtrddata2(h, &s0, &n0, b0.data(), &s1, &n1, b1.data())
                               : cnc_svdtwrdata2(h, &s0, &n0, b0.data(), &s1, &n1, b1.data());
    // 10 does not end the transfer: the loop comes round and asks again. Any other nonzero result
    // is handed back at once, so the row stops before its end call. The pmc_crdmsg row shows the
    // same result in a plain setting, where it expects 10 as long as no message has been sent.
    if (rc != 0 && rc != 10) return rc;
    // The call was given the address of s1 and may have written to it. Putting the final value
    // back keeps the idle channel out of the loop test; without this a one-channel transfer could
    // run through its 1000 rounds and be reported as unfinished although channel 0 was done.
    if (!two) s1 = done;
  }
  // Tells a finished transfer from one that ran out of rounds. Reading with s0 = 3 and s1 = 3
  // gives 0; s0 = 3 with s1 still at 0 after the last round gives -100. The rows need this 0
  // before they make the end call, since that call is what they test and it is to meet a completed
  // transfer.
  return s0 == done && s1 == done ? int16_t{0} : int16_t{-100};
}

// ROW(mill, cnc_start, { return cnc_start(h); }) becomes a CallRow of Preset::mill, the text
// "cnc_start" and a lambda without captures. The body is taken as variable arguments because a
// comma outside parentheses, as in int32_t a = 0, b = 0, would otherwise split it. The stated
// return type lets a body return a plain int such as 0 or -101, or mix it with int16_t results.
// The macro does not check that the body makes the call it is named after; the writer of a row has
// to see to that.
#define ROW(preset, call, ...) \
  CallRow { Preset::preset, #call, [](uint16_t h) -> int16_t __VA_ARGS__ }

// Positions of all axes with the first value checked non-zero where the preset moves.
#define AXIS_ROW(preset, call, nonzero)                             \
  ROW(preset, call, {                                               \
    auto v = out<kv_axis_values>();                                 \
    const int16_t r = call(h, -1, sizeof(kv_axis_values), v.get()); \
    if (nonzero) {                                                  \
      EXPECT_NE(v->values[0] | v->values[1] | v->values[2], 0);     \
    }                                                               \
    return r;                                                       \
  })

// The tool-life reads of one value of a group and a tool or index.
#define GROUP_ROW(preset, call, ...)                 \
  ROW(preset, call, {                                \
    auto v = out<kv_tlife_value>();                  \
    const int16_t r = call(h, __VA_ARGS__, v.get()); \
    EXPECT_NE(v->data, 0);                           \
    return r;                                        \
  })

// The tool-life range reads: a head {first, last} and items of `item` bytes.
#define RANGE_ROW(preset, call, item)                                                      \
  ROW(preset, call, {                                                                      \
    Buffer b(8 + (item)*2);                                                                \
    const int16_t r = call(h, 1, 2, static_cast<int16_t>(b.bytes.size()), b.bytes.data()); \
    EXPECT_NE(long_at(b, 8), 0);                                                           \
    return r;                                                                              \
  })

// A FROM file of the loader saved whole: the data step's result; `end` the end step's.
int16_t save_from_file(uint16_t h, std::vector<uint8_t>& stream, int16_t* end = nullptr,
                       bool get = false) {
  // Room for one 0x20000-byte page, the 128 bytes that come with it and 128 to spare: 131072 + 256
  // = 131328 bytes. A file of two pages does not fit, which is why the cnc_fromget row for MACRO
  // has a buffer of 0x40080 bytes and does not use this helper. assign also drops whatever the
  // caller's vector held before.
  stream.assign(0x20000 + 256, 0);
  // Goes in as the room offered and is used afterwards as the number of bytes delivered, so it has
  // to be taken from the vector before the call and must not be reused as the buffer size after
  // it.
  int32_t length = static_cast<int32_t>(stream.size());
  // Starts at a value the check below does not accept, so a call that succeeds without setting it
  // is noticed; a start at 0 would hide that.
  int16_t more = -1;
  // The save and get families each have their own start, data and end calls, and `get` picks the
  // data and end calls here. The caller has to have opened the matching one: cnc_fromsvstart with
  // the default false, cnc_fromgetstart with true.
  const int16_t rc = get ? cnc_fromget(h, &more, stream.data(), &length)
                         : cnc_fromsave(h, &more, stream.data(), &length);
  // 0 means the one data call delivered the file to its end. The check does not leave the
  // function, so the end call below is still made and the next call on this handle does not meet a
  // transfer left open by a failed check.
  EXPECT_EQ(more, 0);
  // Cuts the vector to the bytes delivered, for a one-page file from 131328 to 131200. The load
  // rows send the stream by its size, so the unused tail must go. A negative length is raised to 0
  // first, because converted to size_t it would turn into an enormous size and the resize would
  // throw.
  stream.resize(static_cast<size_t>(std::max(length, 0)));
  // Made whatever the data call returned, so that the transfer opened by the caller is closed on
  // the failing path too.
  const int16_t ended = get ? cnc_fromgetend(h) : cnc_fromsvend(h);
  // The result of closing has its own way out because the return value belongs to the data call.
  // Only the rows that test the end call pass a pointer; they start their variable at -100, so a
  // helper that did not set it would fail the row. For the other rows the closing result is
  // dropped.
  if (end != nullptr) *end = ended;
  // The data call's result, kept from before the end call, so a successful close cannot cover a
  // failed save.
  return rc;
}
// The stream loaded whole into an open load: the data step's result; `end` the end step's.
int16_t load_from_file(uint16_t h, const std::vector<uint8_t>& stream, int16_t* end = nullptr,
                       bool put = false) {
  // The whole stream is offered in one call, so its size must fit an int32_t; a saved one-page
  // file has 131200 bytes. The variable is needed because the calls take the length by pointer.
  int32_t length = static_cast<int32_t>(stream.size());
  // As in save_from_file, the flag picks a family of calls and has to match the start call:
  // cnc_fromldstart for the default, cnc_fromputstart when `put` is true. The stream itself is the
  // same for both, since the rows for either family get it from saved_from_file.
  const int16_t rc =
      put ? cnc_fromput(h, stream.data(), &length) : cnc_fromload(h, stream.data(), &length);
  // Closing comes after the data in every case, also after a failed one. The rows open the load
  // and this helper finishes it, so a caller must not make the end call a second time.
  const int16_t ended = put ? cnc_fromputend(h) : cnc_fromldend(h);
  // Null when the row is about the start or the data call. The cnc_fromldend and cnc_fromputend
  // rows pass a variable and return what arrives in it.
  if (end != nullptr) *end = ended;
  // Speaks for the data call alone; a caller interested in the close has to ask for it through
  // `end`.
  return rc;
}
// Gives the load and put rows a valid stream to send, taken from the machine itself rather than
// written out in the test. The transfer is finished when it returns, so the row can open its own
// on the same handle. The file is read with 1 as the second argument of the start call, and the
// rows put the stream back with 2 in that place.
std::vector<uint8_t> saved_from_file(uint16_t h) {
  std::vector<uint8_t> stream;
  // EXPECT and not ASSERT: an ASSERT leaves the function with a bare return, which does not
  // compile in a function that returns a value. The same holds for the row bodies and for
  // documented_calls. After a failed start the helper therefore goes on, and the checks below fail
  // as well; the first message is the one to read.
  EXPECT_EQ(cnc_fromsvstart(h, 1, "PMCLAD01", 0), 0);
  // Uses the default family, which matches the cnc_fromsvstart above. The close is made inside,
  // and its result is not looked at here because the cnc_fromsvend row is the one that tests it.
  EXPECT_EQ(save_from_file(h, stream), 0);
  // One page of 0x20000 bytes and 128 more, 131200 in all, which the cnc_fromsave row writes as
  // 0x20080. A wrong size points to the save; without this check it would show up only later, as a
  // failure of the load that sends the stream.
  EXPECT_EQ(stream.size(), 0x20000u + 128);
  // Returned by value: the rows keep it in a const vector that has to outlive the load, since
  // load_from_file passes its data() on to the library.
  return stream;
}

// Builds the table afresh on each call. It is asked for twice: once to make the test cases and
// once by EveryFamilyCallHasARow, so the list must not depend on when it is built. Making a row
// runs none of its body; the library is called only from AnswersWithData. To add a call, give it
// one row here and one entry on a documentation page, and make sure it is in the export list, or
// the table test fails.
std::vector<CallRow> rows() {
  // The rows are independent: each runs as a test of its own with its own open_preset, so their
  // order is free, and a row that needs a state sets it up itself, as the history rows do by
  // stopping the recording before they read. A body keeps the result of the call it is named
  // after, does the rest of the work, and returns that result last. Its EXPECT checks do not stop
  // it, so clean-up calls below them still run. A write row reads the value back where the call's
  // result alone would not show that anything changed. A row that changes process-wide state, such
  // as board_type, has to set it back before it returns.
  return {
      // ----- identity -----
      ROW(mill, cnc_sysinfo,
          {
            auto v = out<kv_sysinfo>();
            const int16_t r = cnc_sysinfo(h, v.get());
            EXPECT_EQ(v->machine_type[1], 'M');
            return r;
          }),
      ROW(mill, cnc_statinfo, { return cnc_statinfo(h, out<kv_statinfo>().get()); }),
      ROW(mill, cnc_statinfo2, { return cnc_statinfo2(h, out<kv_statinfo2>().get()); }),
      ROW(mill, cnc_sysconfig, { return cnc_sysconfig(h, out<kv_sysconfig>().get()); }),
      ROW(mill, cnc_rdsyssoft, { return cnc_rdsyssoft(h, out<kv_syssoft>().get()); }),
      ROW(mill, cnc_rdsyssoft2, { return cnc_rdsyssoft2(h, out<kv_syssoft2>().get()); }),
      ROW(mill, cnc_rdmdlconfig, { return cnc_rdmdlconfig(h, out<kv_mdlconfig>().get()); }),
      ROW(mill, cnc_rdmdlconfig2,
          {
            std::vector<uint8_t> b(KV_MDLCONFIG_MAX);
            return cnc_rdmdlconfig2(h, b.data());
          }),
      ROW(mill, cnc_getcncmodel, { return cnc_getcncmodel(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_rdcncid,
          {
            uint32_t id[4] = {};
            const int16_t r = cnc_rdcncid(h, id);
            EXPECT_NE(id[0] | id[1], 0u);
            return r;
          }),
      ROW(mill, cnc_chkversion, { return cnc_chkversion(h, out<uint32_t>().get()); }),
      ROW(lathe, cnc_rdnspdl,
          {
            uint16_t n = 0;
            const int16_t r = cnc_rdnspdl(h, &n);
            EXPECT_EQ(n, 2);
            return r;
          }),
      // ----- positions -----
      AXIS_ROW(mill, cnc_absolute, true),
      AXIS_ROW(mill, cnc_absolute2, true),
      AXIS_ROW(mill, cnc_machine, true),
      AXIS_ROW(mill, cnc_relative, true),
      AXIS_ROW(mill, cnc_relative2, true),
      AXIS_ROW(mill, cnc_distance, false),
      AXIS_ROW(mill, cnc_distance2, false),
      AXIS_ROW(mill, cnc_distancem, false),
      AXIS_ROW(mill, cnc_skip, false),
      AXIS_ROW(mill, cnc_srvdelay, false),
      AXIS_ROW(mill, cnc_accdecdly, false),
      AXIS_ROW(mill, cnc_rd5axovrlap, false),
      ROW(mill, cnc_rdmovrlap,
          { return cnc_rdmovrlap(h, -1, sizeof(kv_move_overlap), out<kv_move_overlap>().get()); }),
      ROW(mill, cnc_rdmovrlapm,
          {
            return cnc_rdmovrlapm(h, -1, sizeof(kv_move_overlap_m), out<kv_move_overlap_m>().get());
          }),
      ROW(mill, cnc_wrrelpos,
          {
            kv_axis_values v{};
            v.axis = 1;
            return cnc_wrrelpos(h, 8, &v);
          }),
      ROW(mill, cnc_canmovrlap, { return cnc_canmovrlap(h, -1); }),
      ROW(mill, cnc_rd5axmandt, { return cnc_rd5axmandt(h, out<kv_5ax_manual>().get()); }),
      ROW(mill, cnc_clr5axpls, { return cnc_clr5axpls(h, -1); }),
      // ----- names -----
      ROW(mill, cnc_rdaxisname,
          {
            kv_axis_name n[KV_MAX_AXES];
            int16_t count = KV_MAX_AXES;
            const int16_t r = cnc_rdaxisname(h, &count, n);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(n[0].name, 'X');
            return r;
          }),
      ROW(mill, cnc_exaxisname,
          {
            kv_name_entry n[KV_MAX_AXES];
            int16_t count = KV_MAX_AXES;
            return cnc_exaxisname(h, 0, &count, n);
          }),
      ROW(lathe, cnc_rdspdlname,
          {
            kv_name_entry n[KV_MAX_SPINDLES];
            int16_t count = KV_MAX_SPINDLES;
            const int16_t r = cnc_rdspdlname(h, &count, n);
            EXPECT_EQ(count, 2);
            return r;
          }),
      ROW(lathe, cnc_rdspdlnamem,
          {
            kv_name_entry n[KV_MAX_SPINDLES];
            int16_t count = KV_MAX_SPINDLES;
            return cnc_rdspdlnamem(h, &count, n);
          }),
      // ----- alarms and messages -----
      ROW(mill, cnc_alarm, { return cnc_alarm(h, out<kv_alarm>().get()); }),
      ROW(mill, cnc_alarm2, { return cnc_alarm2(h, out<uint32_t>().get()); }),
      ROW(mill, cnc_rdalminfo,
          {
            std::vector<uint8_t> b(400);
            return cnc_rdalminfo(h, 1, 4, 400, b.data());
          }),
      ROW(mill, cnc_rdalminfo2,
          {
            std::vector<uint8_t> b(400);
            return cnc_rdalminfo2(h, 1, 4, 400, b.data());
          }),
      ROW(mill, cnc_clralm, { return cnc_clralm(h, 0); }),
      ROW(mill, cnc_rdspdlalm,
          {
            uint8_t a[KV_MAX_SPINDLES] = {};
            return cnc_rdspdlalm(h, a);
          }),
      ROW(mill, cnc_rdopmsg,
          {
            auto m = out<kv_opmsg>();
            const int16_t r = cnc_rdopmsg(h, 0, sizeof(kv_opmsg), m.get());
            EXPECT_NE(m->number, 0);
            EXPECT_GT(m->length, 0);
            return r;
          }),
      ROW(mill, cnc_rdopmsg2,
          {
            auto m = out<kv_opmsg2>();
            return cnc_rdopmsg2(h, 0, sizeof(kv_opmsg2), m.get());
          }),
      ROW(mill, cnc_rdopmsg3,
          {
            std::vector<kv_opmsg> m(4);
            int16_t count = 4;
            return cnc_rdopmsg3(h, -1, &count, m.data());
          }),
      ROW(mill, cnc_rdopmsg3m,
          {
            std::vector<kv_opmsg> m(4);
            int16_t count = 4;
            return cnc_rdopmsg3m(h, -1, &count, m.data());
          }),
      ROW(mill, cnc_rdopmsgmps,
          {
            std::vector<kv_opmsg> m(5);
            int16_t count = 5;
            return cnc_rdopmsgmps(h, -1, &count, m.data());
          }),
      ROW(mill, cnc_rdlnopmsg,
          {
            char text[KV_LNOPMSG_SIZE] = {};
            const int16_t r = cnc_rdlnopmsg(h, text);
            EXPECT_GT(std::strlen(text), 0u);
            return r;
          }),
      ROW(mill, cnc_sendmessage, { return cnc_sendmessage(h, "PALLET 2 READY"); }),
      ROW(mill, cnc_clrmsgbuff, { return cnc_clrmsgbuff(h, 0); }),
      ROW(mill, cnc_dispoptmsg, { return cnc_dispoptmsg(h, "CHANGE TOOL T12 ?"); }),
      ROW(mill, cnc_optmsgans,
          {
            EXPECT_EQ(cnc_dispoptmsg(h, "CHANGE TOOL T12 ?"), 0);
            int16_t answer = 0;
            return cnc_optmsgans(h, &answer);
          }),
      // ----- modal data and the executing program -----
      ROW(mill, cnc_modal, { return cnc_modal(h, -1, 0, out<kv_modal>().get()); }),
      ROW(mill, cnc_rdgcode,
          {
            std::vector<kv_gcode> c(32);
            int16_t count = 32;
            return cnc_rdgcode(h, -1, 1, &count, c.data());
          }),
      ROW(mill, cnc_rdgcodem,
          {
            std::vector<kv_gcode> c(32);
            int16_t count = 32;
            return cnc_rdgcodem(h, -1, 1, &count, c.data());
          }),
      ROW(mill, cnc_rdcommand,
          {
            std::vector<kv_command> c(32);
            int16_t count = 32;
            return cnc_rdcommand(h, -1, 1, &count, c.data());
          }),
      ROW(mill, cnc_rdmultipieceno, { return cnc_rdmultipieceno(h, out<int32_t>().get()); }),
      ROW(mill, cnc_rdprgnum,
          {
            auto n = out<kv_program_numbers>();
            const int16_t r = cnc_rdprgnum(h, n.get());
            EXPECT_NE(n->running, 0);
            return r;
          }),
      ROW(mill, cnc_rdprgnumo8, { return cnc_rdprgnumo8(h, out<kv_program_numbers_o8>().get()); }),
      ROW(mill, cnc_exeprgname,
          {
            auto n = out<kv_exec_program_name>();
            const int16_t r = cnc_exeprgname(h, n.get());
            EXPECT_EQ(n->name[0], 'O');
            return r;
          }),
      ROW(mill, cnc_rdactpt,
          {
            int32_t program = 0, block = 0;
            return cnc_rdactpt(h, &program, &block);
          }),
      ROW(mill, cnc_rdexecpt,
          {
            kv_exec_pointer a{}, b{};
            return cnc_rdexecpt(h, &a, &b);
          }),
      ROW(mill, cnc_rdexecptm,
          {
            kv_exec_pointer a{}, b{};
            return cnc_rdexecptm(h, &a, &b);
          }),
      ROW(mill, cnc_rduvactpt,
          {
            int32_t program = 0, block = 0, block4 = 0;
            return cnc_rduvactpt(h, &program, &block, &block4);
          }),
      ROW(mill, cnc_rdexecprog,
          {
            char text[256] = {};
            int16_t length = 256, blocks = 0;
            const int16_t r = cnc_rdexecprog(h, &length, &blocks, text);
            EXPECT_GT(length, 0);
            return r;
          }),
      ROW(mill, cnc_rdrepeatval, { return cnc_rdrepeatval(h, out<int32_t>().get()); }),
      ROW(mill, cnc_rdrepeatval_ext,
          {
            int32_t a = 0, b = 0;
            return cnc_rdrepeatval_ext(h, &a, &b);
          }),
      ROW(mill, cnc_wractpt,
          {
            int32_t value = 3;
            return cnc_wractpt(h, 1, 0, &value);
          }),
      ROW(punch, cnc_rdmdipntr, { return cnc_rdmdipntr(h, out<kv_mdi_pointer>().get()); }),
      ROW(punch, cnc_rdmdipntro8, { return cnc_rdmdipntro8(h, out<kv_mdi_pointer_o8>().get()); }),
      ROW(mill, cnc_wrmdipntr, { return cnc_wrmdipntr(h, 2); }),
      ROW(mill, cnc_rdprstrinfo, { return cnc_rdprstrinfo(h, out<kv_restart_info>().get()); }),
      ROW(mill, cnc_rdprstrinfom, { return cnc_rdprstrinfom(h, out<kv_restart_info_m>().get()); }),
      ROW(mill, cnc_gettimer,
          {
            kv_timer t{};
            const int16_t r = cnc_gettimer(h, &t);
            EXPECT_GT(t.first, 2000);
            return r;
          }),
      ROW(mill, cnc_settimer,
          {
            kv_timer t{};
            t.type = 1;
            t.first = 14, t.second = 30, t.third = 0;
            return cnc_settimer(h, &t);
          }),
      ROW(mill, cnc_start, { return cnc_start(h); }),
      ROW(mill, cnc_reset, { return cnc_reset(h); }),
      ROW(mill, cnc_reset2, { return cnc_reset2(h); }),
      ROW(mill, cnc_seqsrch, { return cnc_seqsrch(h, 10); }),
      ROW(mill, cnc_rstrseqsrch, { return cnc_rstrseqsrch(h, 10, 0, 0, 0); }),
      // ----- histories -----
      ROW(mill, cnc_rdalmhisno,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            uint16_t n = 0;
            const int16_t r = cnc_rdalmhisno(h, &n);
            EXPECT_GT(n, 0);
            return r;
          }),
      ROW(mill, cnc_rdalmhistry,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            Buffer b(sizeof(kv_almhis_head) + 2 * 48);
            const int16_t r =
                cnc_rdalmhistry(h, 1, 2, static_cast<uint16_t>(b.bytes.size()), b.bytes.data());
            return r;
          }),
      ROW(mill, cnc_rdalmhistry3,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            Buffer b(sizeof(kv_almhis_head) + 2 * 52);
            return cnc_rdalmhistry3(h, 1, 2, static_cast<uint16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(mill, cnc_stopomhis, { return cnc_stopomhis(h); }),
      ROW(mill, cnc_startomhis,
          {
            EXPECT_EQ(cnc_stopomhis(h), 0);
            return cnc_startomhis(h);
          }),
      ROW(mill, cnc_clearomhis, { return cnc_clearomhis(h); }),
      ROW(mill, cnc_rdomhisinfo,
          {
            EXPECT_EQ(cnc_stopomhis(h), 0);
            auto i = out<kv_omhisinfo>();
            const int16_t r = cnc_rdomhisinfo(h, i.get());
            EXPECT_GT(i->entries, 0);
            return r;
          }),
      ROW(mill, cnc_rdomhisno,
          {
            EXPECT_EQ(cnc_stopomhis(h), 0);
            return cnc_rdomhisno(h, out<uint16_t>().get());
          }),
      ROW(mill, cnc_rdomhistry,
          {
            EXPECT_EQ(cnc_stopomhis(h), 0);
            std::vector<kv_omhis> m(2);
            int16_t count = 2;
            return cnc_rdomhistry(h, 0, &count, m.data());
          }),
      ROW(mill, cnc_rdomhistry2,
          {
            EXPECT_EQ(cnc_stopomhis(h), 0);
            Buffer b(sizeof(kv_omhis2_head) + 2 * sizeof(kv_omhis2));
            return cnc_rdomhistry2(h, 1, 2, static_cast<uint16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(mill, cnc_stopophis, { return cnc_stopophis(h); }),
      ROW(mill, cnc_startophis,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            return cnc_startophis(h);
          }),
      ROW(mill, cnc_clearophis, { return cnc_clearophis(h, 0); }),
      ROW(mill, cnc_rdophisno,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            uint16_t n = 0;
            const int16_t r = cnc_rdophisno(h, &n);
            EXPECT_GT(n, 0);
            return r;
          }),
      ROW(mill, cnc_rdophistry,
          {
            EXPECT_EQ(cnc_stopophis(h), 0);
            Buffer b(6 + 2 * sizeof(kv_ophis));
            return cnc_rdophistry(h, 1, 2, static_cast<uint16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(mill, cnc_rdhissgnl, { return cnc_rdhissgnl(h, out<kv_hissgnl>().get()); }),
      ROW(mill, cnc_rdhissgnl2, { return cnc_rdhissgnl2(h, out<kv_hissgnl2>().get()); }),
      ROW(mill, cnc_rdhissgnl3, { return cnc_rdhissgnl3(h, out<kv_hissgnl3>().get()); }),
      ROW(mill, cnc_wrhissgnl,
          {
            auto s = out<kv_hissgnl>();
            s->count = 1;
            s->signals[0] = {1, 12, 0, 3};
            return cnc_wrhissgnl(h, s.get());
          }),
      ROW(mill, cnc_wrhissgnl2,
          {
            auto s = out<kv_hissgnl2>();
            s->count = 1;
            s->signals[0] = {1, 12, 0, 3};
            return cnc_wrhissgnl2(h, s.get());
          }),
      ROW(mill, cnc_wrhissgnl3,
          {
            auto s = out<kv_hissgnl3>();
            s->count = 1;
            s->signals[0] = {1, 0, 12, 0, 3};
            return cnc_wrhissgnl3(h, s.get());
          }),
      ROW(mill, cnc_wrkeyhistry, { return cnc_wrkeyhistry(h, 0x41); }),
      // ----- dynamic data, feeds and speeds -----
      ROW(mill, cnc_rddynamic,
          {
            auto d = out<kv_dynamic>();
            const int16_t r = cnc_rddynamic(h, -1, sizeof(kv_dynamic), d.get());
            EXPECT_NE(d->running_program, 0);
            return r;
          }),
      ROW(mill, cnc_rddynamico8,
          { return cnc_rddynamico8(h, -1, sizeof(kv_dynamic2), out<kv_dynamic2>().get()); }),
      ROW(mill, cnc_rddynamic2,
          { return cnc_rddynamic2(h, -1, sizeof(kv_dynamic2), out<kv_dynamic2>().get()); }),
      ROW(mill, cnc_rddynamic3, { return cnc_rddynamic3(h, -1, 156, out<kv_dynamic2>().get()); }),
      ROW(mill, cnc_rddynamic3m,
          { return cnc_rddynamic3m(h, -1, 540, out<kv_dynamic3m>().get()); }),
      ROW(mill, cnc_rdseqnum, { return cnc_rdseqnum(h, out<kv_actual>().get()); }),
      ROW(mill, cnc_rdblkcount, { return cnc_rdblkcount(h, out<uint32_t>().get()); }),
      ROW(mill, cnc_actf,
          {
            auto a = out<kv_actual>();
            const int16_t r = cnc_actf(h, a.get());
            EXPECT_GT(a->value, 0);
            return r;
          }),
      ROW(mill, cnc_acts,
          {
            auto a = out<kv_actual>();
            const int16_t r = cnc_acts(h, a.get());
            EXPECT_GT(a->value, 0);
            return r;
          }),
      ROW(mill, cnc_acts2, { return cnc_acts2(h, -1, out<kv_spindle_speeds>().get()); }),
      ROW(mill, cnc_rdspeed, { return cnc_rdspeed(h, -1, out<kv_speed>().get()); }),
      ROW(mill, cnc_rdspdlspeed,
          { return cnc_rdspdlspeed(h, -1, 1, out<kv_spindle_rpm>().get()); }),
      ROW(mill, cnc_rdspload, { return cnc_rdspload(h, -1, out<kv_spindle_words>().get()); }),
      ROW(mill, cnc_rdspmaxrpm, { return cnc_rdspmaxrpm(h, -1, out<kv_spindle_words>().get()); }),
      ROW(mill, cnc_rdspgear, { return cnc_rdspgear(h, -1, out<kv_spindle_words>().get()); }),
      ROW(mill, cnc_rdspmeter,
          {
            std::vector<kv_spindle_meter> m(KV_MAX_SPINDLES);
            int16_t count = KV_MAX_SPINDLES;
            return cnc_rdspmeter(h, -1, &count, m.data());
          }),
      ROW(lathe, cnc_rdspcss, { return cnc_rdspcss(h, out<kv_css>().get()); }),
      ROW(mill, cnc_rdctrldi, { return cnc_rdctrldi(h, out<kv_control_signals>().get()); }),
      ROW(mill, cnc_rdctrldo, { return cnc_rdctrldo(h, out<kv_control_signals>().get()); }),
      ROW(mill, cnc_rdloopgain, { return cnc_rdloopgain(h, out<kv_axis_longs>().get()); }),
      ROW(mill, cnc_rdcurrent, { return cnc_rdcurrent(h, out<kv_axis_words>().get()); }),
      ROW(mill, cnc_rdsrvspeed, { return cnc_rdsrvspeed(h, out<kv_axis_longs>().get()); }),
      ROW(mill, cnc_rdopmode, { return cnc_rdopmode(h, out<kv_spindle_modes>().get()); }),
      ROW(mill, cnc_rdposerrs, { return cnc_rdposerrs(h, out<kv_spindle_longs>().get()); }),
      ROW(mill, cnc_rdposerrs2, { return cnc_rdposerrs2(h, out<kv_two_longs>().get()); }),
      ROW(mill, cnc_rdposerrz, { return cnc_rdposerrz(h, out<int32_t>().get()); }),
      ROW(mill, cnc_rdsynerrsy, { return cnc_rdsynerrsy(h, out<int32_t>().get()); }),
      ROW(mill, cnc_rdsynerrrg, { return cnc_rdsynerrrg(h, out<int32_t>().get()); }),
      ROW(mill, cnc_rdproctime,
          {
            auto p = out<kv_proctime>();
            const int16_t r = cnc_rdproctime(h, p.get());
            EXPECT_GT(p->count, 0);
            return r;
          }),
      ROW(mill, cnc_rdsvmeter,
          {
            std::vector<kv_servo_meter> m(KV_MAX_AXES);
            int16_t count = KV_MAX_AXES;
            return cnc_rdsvmeter(h, &count, m.data());
          }),
      ROW(mill, cnc_rdsvfeedback, { return cnc_rdsvfeedback(h, -1, out<kv_svfeedback>().get()); }),
      ROW(lathe, cnc_rdbaxis, { return cnc_rdbaxis(h, out<kv_baxis>().get()); }),
      ROW(mill, cnc_rdposition,
          {
            std::vector<kv_position> p(KV_MAX_AXES);
            int16_t count = KV_MAX_AXES;
            const int16_t r = cnc_rdposition(h, -1, &count, p.data());
            EXPECT_EQ(count, 3);
            return r;
          }),
      ROW(mill, cnc_rdhndintrpt,
          {
            std::vector<kv_hndintrpt> p(KV_MAX_AXES);
            int16_t count = KV_MAX_AXES;
            const int16_t r = cnc_rdhndintrpt(h, -1, &count, p.data());
            EXPECT_EQ(count, 3);
            return r;
          }),
      ROW(mill, cnc_rdaxisdata,
          {
            const int16_t types[] = {0, 1, 2, 3};
            std::vector<kv_axis_datum> d(4 * KV_MAX_AXES);
            int16_t count = KV_MAX_AXES;
            return cnc_rdaxisdata(h, 1, types, 4, &count, d.data());
          }),

      // ----- parameters, settings, diagnosis data -----
      ROW(mill, cnc_rdparam,
          {
            auto p = out<kv_param>();
            const int16_t r = cnc_rdparam(h, 1320, 1, 8, p.get());
            EXPECT_EQ(p->data.longs[0], 510000);
            return r;
          }),
      ROW(mill, cnc_rdset, { return cnc_rdset(h, 0, 0, 8, out<kv_param>().get()); }),
      ROW(mill, cnc_rdparar,
          {
            int16_t first = 1000, last = 1100, length = 1024;
            std::vector<uint8_t> b(1024);
            return cnc_rdparar(h, &first, -1, &last, &length, b.data());
          }),
      ROW(mill, cnc_rdsetr,
          {
            int16_t first = 0, last = 10, length = 256;
            std::vector<uint8_t> b(256);
            return cnc_rdsetr(h, &first, 0, &last, &length, b.data());
          }),
      ROW(mill, cnc_wrparam,
          {
            kv_param_write w{};
            w.number = 1320, w.axis = 1, w.type = 3, w.data.longs[0] = 505000;
            return cnc_wrparam(h, 8, &w);
          }),
      ROW(mill, cnc_wrset,
          {
            kv_param_write w{};
            w.number = 0, w.axis = 0, w.type = 0, w.data.bytes[0] = 0x0a;
            return cnc_wrset(h, 5, &w);
          }),
      ROW(mill, cnc_wrparas,
          {
            std::vector<uint8_t> b(8);
            const uint8_t head[] = {0x28, 0x05, 1, 3};  // 1320, axis 1, long
            std::memcpy(b.data(), head, 4);
            const int32_t v = 505000;
            std::memcpy(b.data() + 4, &v, 4);
            return cnc_wrparas(h, 8, b.data());
          }),
      ROW(mill, cnc_wrsets,
          {
            std::vector<uint8_t> b(8);
            b[4] = 0x0a;
            return cnc_wrsets(h, 8, b.data());
          }),
      ROW(mill, cnc_rdparainfo,
          {
            auto i = out<kv_param_info>();
            const int16_t r = cnc_rdparainfo(h, 1000, KV_INFO_ENTRIES, i.get());
            EXPECT_GT(i->count, 0);
            return r;
          }),
      ROW(mill, cnc_rdsetinfo,
          { return cnc_rdsetinfo(h, 0, KV_INFO_ENTRIES, out<kv_param_info>().get()); }),
      ROW(mill, cnc_rdparanum, { return cnc_rdparanum(h, out<kv_param_num>().get()); }),
      ROW(mill, cnc_rdsetnum, { return cnc_rdsetnum(h, out<kv_param_num>().get()); }),
      ROW(mill, cnc_diagnoss,
          {
            auto d = out<kv_diag>();
            const int16_t r = cnc_diagnoss(h, 308, 1, 8, d.get());
            EXPECT_GT(d->data.bytes[0], 20);
            return r;
          }),
      ROW(mill, cnc_diagnosr,
          {
            int16_t first = 300, last = 400, length = 512;
            std::vector<uint8_t> b(512);
            return cnc_diagnosr(h, &first, -1, &last, &length, b.data());
          }),
      ROW(mill, cnc_rddiaginfo,
          { return cnc_rddiaginfo(h, 300, KV_INFO_ENTRIES, out<kv_param_info>().get()); }),
      ROW(mill, cnc_rddiagnum, { return cnc_rddiagnum(h, out<kv_param_num>().get()); }),
      ROW(mill, cnc_rdhsprminfo,
          { return cnc_rdhsprminfo(h, 1320, out<kv_hs_param_block>().get()); }),
      ROW(mill, cnc_rdhsparam,
          {
            auto b = out<kv_hs_param_block>();
            EXPECT_EQ(cnc_rdhsprminfo(h, 1320, b.get()), 0);
            auto v = out<kv_hs_param_value>();
            const int16_t r = cnc_rdhsparam(h, 1, b.get(), v.get());
            EXPECT_EQ(v->longs[0], 510000);
            return r;
          }),
      ROW(mill, cnc_rdhsparamm,
          {
            auto b = out<kv_hs_param_block>();
            EXPECT_EQ(cnc_rdhsprminfo(h, 1320, b.get()), 0);
            return cnc_rdhsparamm(h, 1, b.get(), out<kv_hs_param_wide>().get());
          }),

      // ----- tool life management -----
      ROW(mill, cnc_rdmaxgrp,
          {
            auto s = out<kv_tlife_size>();
            const int16_t r = cnc_rdmaxgrp(h, s.get());
            EXPECT_GT(s->data, 0);
            return r;
          }),
      ROW(mill, cnc_rdmaxtool, { return cnc_rdmaxtool(h, out<kv_tlife_size>().get()); }),
      ROW(mill, cnc_rdngrp,
          {
            auto n = out<kv_tlife_ngrp>();
            const int16_t r = cnc_rdngrp(h, n.get());
            EXPECT_GT(n->data, 0);
            return r;
          }),
      GROUP_ROW(mill, cnc_rdntool, 1),
      GROUP_ROW(mill, cnc_rdlife, 1),
      ROW(mill, cnc_rdcount, { return cnc_rdcount(h, 1, out<kv_tlife_value>().get()); }),
      ROW(mill, cnc_rdgrpid,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            auto v = out<kv_tlife_value>();
            const int16_t r = cnc_rdgrpid(h, static_cast<int16_t>(tool->data), v.get());
            EXPECT_EQ(v->data, 1);
            return r;
          }),
      ROW(mill, cnc_rdgrpid2,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            auto v = out<kv_tlife_grpid2>();
            const int16_t r = cnc_rdgrpid2(h, tool->data, v.get());
            EXPECT_EQ(v->group, 1);
            return r;
          }),
      ROW(mill, cnc_rdusegrpid, { return cnc_rdusegrpid(h, out<kv_tlife_usegrp>().get()); }),
      ROW(mill, cnc_rd1length,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            return cnc_rd1length(h, 1, static_cast<int16_t>(tool->data),
                                 out<kv_tlife_value>().get());
          }),
      ROW(mill, cnc_rd1radius,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            return cnc_rd1radius(h, 1, static_cast<int16_t>(tool->data),
                                 out<kv_tlife_value>().get());
          }),
      GROUP_ROW(mill, cnc_rd2length, 1, 1),
      GROUP_ROW(mill, cnc_rd2radius, 1, 1),
      ROW(mill, cnc_t1info,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            return cnc_t1info(h, 1, static_cast<int16_t>(tool->data), out<kv_tlife_value>().get());
          }),
      ROW(mill, cnc_t2info, { return cnc_t2info(h, 1, 1, out<kv_tlife_value>().get()); }),
      GROUP_ROW(mill, cnc_toolnum, 1, 1),
      ROW(mill, cnc_rd1tlifedata,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            auto t = out<kv_tlife_tool>();
            const int16_t r = cnc_rd1tlifedata(h, 1, static_cast<int16_t>(tool->data), t.get());
            EXPECT_EQ(t->number, tool->data);
            return r;
          }),
      ROW(mill, cnc_rd1tlifedat2,
          {
            auto tool = out<kv_tlife_value>();
            EXPECT_EQ(cnc_toolnum(h, 1, 1, tool.get()), 0);
            return cnc_rd1tlifedat2(h, 1, tool->data, out<kv_tlife_tool2>().get());
          }),
      ROW(mill, cnc_rd2tlifedata,
          {
            auto t = out<kv_tlife_tool>();
            const int16_t r = cnc_rd2tlifedata(h, 1, 1, t.get());
            EXPECT_NE(t->number, 0);
            return r;
          }),
      RANGE_ROW(mill, cnc_rdgrpinfo, 16),
      RANGE_ROW(loader, cnc_rdgrpinfo2, 4),
      RANGE_ROW(loader, cnc_rdgrpinfo3, 4),
      RANGE_ROW(mill, cnc_rdtoolrng, 12),
      RANGE_ROW(mill, cnc_rdusetlno, 4),
      ROW(mill, cnc_rdgrpinfo4,
          {
            std::vector<kv_tlife_grpinfo4> g(8);
            int16_t read = 0;
            const int16_t r = cnc_rdgrpinfo4(h, 1, 1, 8, &read, g.data());
            EXPECT_GT(read, 0);
            return r;
          }),
      ROW(mill, cnc_rdexchgtgrp,
          {
            std::vector<kv_tlife_exchange> e(8);
            int16_t count = 8;
            return cnc_rdexchgtgrp(h, &count, e.data());
          }),
      ROW(mill, cnc_rdtoolgrp,
          {
            Buffer b(20 + 20 * 8);
            const int16_t r =
                cnc_rdtoolgrp(h, 1, static_cast<int16_t>(b.bytes.size()), b.bytes.data());
            EXPECT_GT(b.as<kv_tlife_toolgrp>()->tools, 0);
            return r;
          }),
      ROW(mill, cnc_wr1tlifedata,
          {
            const kv_tlife_tool t{1, 12, 12, 12, 32, 1};
            return cnc_wr1tlifedata(h, &t);
          }),
      ROW(mill, cnc_wr1tlifedat2,
          {
            const kv_tlife_tool2 t{1, 0, 12, 12, 12, 32, 1};
            return cnc_wr1tlifedat2(h, &t);
          }),
      ROW(mill, cnc_wr2tlifedata,
          {
            const kv_tlife_tool t{1, 1, 12, 12, 32, 1};
            return cnc_wr2tlifedata(h, &t);
          }),
      ROW(mill, cnc_instlifedt,
          {
            const kv_tlife_value v{1, 1, 41};
            return cnc_instlifedt(h, &v);
          }),
      ROW(mill, cnc_wrgrpinfo,
          {
            Buffer b(8 + 16);
            *b.as<kv_tlife_range>() = {1, 0, 1, 0};
            const kv_tlife_grpinfo_item item{2, 500, 10, 0};
            std::memcpy(b.bytes.data() + 8, &item, sizeof item);
            return cnc_wrgrpinfo(h, static_cast<int16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(loader, cnc_wrgrpinfo2,
          {
            Buffer b(8 + 4);
            *b.as<kv_tlife_range>() = {1, 0, 1, 0};
            return cnc_wrgrpinfo2(h, static_cast<int16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(loader, cnc_wrgrpinfo3,
          {
            Buffer b(8 + 4);
            *b.as<kv_tlife_range>() = {1, 0, 1, 0};
            return cnc_wrgrpinfo3(h, static_cast<int16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(mill, cnc_wrcountr,
          {
            Buffer b(8 + 12);
            *b.as<kv_tlife_range>() = {1, 0, 1, 0};
            const kv_tlife_toolrng_item item{2, 500, 0};
            std::memcpy(b.bytes.data() + 8, &item, sizeof item);
            return cnc_wrcountr(h, static_cast<int16_t>(b.bytes.size()), b.bytes.data());
          }),
      ROW(mill, cnc_clrcntinfo, { return cnc_clrcntinfo(h, 1, 2); }),
      ROW(mill, cnc_deltlifegrp, { return cnc_deltlifegrp(h, 2); }),
      ROW(mill, cnc_deltlifedt, { return cnc_deltlifedt(h, 1, 1); }),

      // ----- macro variables and fixture offsets -----
      ROW(mill, cnc_rdmacro, { return cnc_rdmacro(h, 100, 10, out<kv_macro>().get()); }),
      ROW(mill, cnc_wrmacro, { return cnc_wrmacro(h, 100, 10, 1250, 3); }),
      ROW(mill, cnc_rdmacror,
          {
            auto m = out<kv_macro_range>();
            return cnc_rdmacror(h, 100, 109, 8 + 8 * 10, m.get());
          }),
      ROW(mill, cnc_wrmacror,
          {
            auto m = out<kv_macro_range>();
            m->first = 100, m->last = 101;
            m->values[0] = {125, 1, 0};
            m->values[1] = {0, -1, 0};
            return cnc_wrmacror(h, 8 + 8 * 2, m.get());
          }),
      ROW(mill, cnc_rdmacror2,
          {
            std::vector<double> v(10);
            uint32_t count = 10;
            return cnc_rdmacror2(h, 100, &count, v.data());
          }),
      ROW(mill, cnc_wrmacror2,
          {
            const double v[] = {1.5, -0.25};
            uint32_t count = 2;
            return cnc_wrmacror2(h, 100, &count, v);
          }),
      ROW(mill, cnc_rdmacroinfo, { return cnc_rdmacroinfo(h, out<kv_macro_info>().get()); }),
      ROW(mill, cnc_getmactype, { return cnc_getmactype(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_setmactype, { return cnc_setmactype(h, 0); }),
      ROW(mill, cnc_getexemacstat, { return cnc_getexemacstat(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_rdpmacro, { return cnc_rdpmacro(h, 10000, out<kv_pmacro>().get()); }),
      ROW(mill, cnc_wrpmacro, { return cnc_wrpmacro(h, 10000, 42, 0); }),
      ROW(mill, cnc_rdpmacror,
          {
            auto m = out<kv_pmacro_range>();
            return cnc_rdpmacror(h, 10000, 10009, 12 + 8 * 10, m.get());
          }),
      ROW(mill, cnc_wrpmacror,
          {
            auto m = out<kv_pmacro_range>();
            m->first = 10000, m->last = 10001;
            m->values[0] = {5, 0, 0};
            m->values[1] = {-5, 1, 0};
            return cnc_wrpmacror(h, 12 + 8 * 2, m.get());
          }),
      ROW(mill, cnc_rdpmacror2,
          {
            std::vector<double> v(10);
            int32_t count = 10;
            return cnc_rdpmacror2(h, 10000, &count, 0, v.data());
          }),
      ROW(mill, cnc_wrpmacror2,
          {
            const double v[] = {2.5, -1.0};
            int32_t count = 2;
            return cnc_wrpmacror2(h, 10000, &count, 0, v);
          }),
      ROW(mill, cnc_rdpmacroinfo, { return cnc_rdpmacroinfo(h, out<kv_pmacro_info>().get()); }),
      ROW(mill, cnc_rdpmacroinfo2, { return cnc_rdpmacroinfo2(h, out<kv_pmacro_info2>().get()); }),
      ROW(mill, cnc_getpmactype, { return cnc_getpmactype(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_setpmactype, { return cnc_setpmactype(h, 0); }),
      ROW(mill, cnc_rdfixoffs,
          {
            std::vector<kv_fixoffs_value> v(KV_FIXOFS_AXES);
            return cnc_rdfixoffs(h, 1, -1, v.data());
          }),
      ROW(mill, cnc_wrfixoffs,
          {
            const kv_fixoffs_value v{1000, 3, 0};
            return cnc_wrfixoffs(h, 1, 1, &v);
          }),
      ROW(mill, cnc_rdfixofs,
          {
            auto f = out<kv_fixofs>();
            return cnc_rdfixofs(h, 1, -1, 8, sizeof(kv_fixofs), f.get());
          }),
      ROW(mill, cnc_wrfixofs,
          {
            auto f = out<kv_fixofs>();
            f->first = 1, f->axis = 1, f->last = 2;
            f->data[0] = 100, f->data[1] = 200;
            return cnc_wrfixofs(h, 8 + 8, f.get());
          }),
      ROW(mill, cnc_rdactfixofs, { return cnc_rdactfixofs(h, -1, out<kv_actfixofs>().get()); }),

      // ----- offsets and pitch error -----
      ROW(mill, cnc_rdtofs,
          {
            auto o = out<kv_tool_offset>();
            return cnc_rdtofs(h, 1, 0, 8, o.get());
          }),
      ROW(mill, cnc_rdtofsr,
          {
            Buffer b(sizeof(kv_tool_offsets));
            return cnc_rdtofsr(h, 1, 0, 5, static_cast<int16_t>(b.bytes.size()),
                               b.as<kv_tool_offsets>());
          }),
      ROW(mill, cnc_wrtofs, { return cnc_wrtofs(h, 1, 0, 8, 12500); }),
      ROW(mill, cnc_wrtofsr,
          {
            auto o = out<kv_tool_offsets>();
            o->first = 1, o->type = 1, o->last = 2;
            o->data.values[0] = 100, o->data.values[1] = -100;
            return cnc_wrtofsr(h, 8 + 8, o.get());
          }),
      ROW(mill, cnc_rdtofsinfo, { return cnc_rdtofsinfo(h, out<kv_tool_offset_info>().get()); }),
      ROW(mill, cnc_rdzofs,
          { return cnc_rdzofs(h, 1, -1, sizeof(kv_work_offset), out<kv_work_offset>().get()); }),
      ROW(mill, cnc_rdzofsr,
          {
            return cnc_rdzofsr(h, 0, -1, 6, sizeof(kv_work_offsets), out<kv_work_offsets>().get());
          }),
      ROW(mill, cnc_wrzofs,
          {
            kv_work_offset o{};
            o.number = 1, o.axis = 1, o.values[0] = 5000;
            return cnc_wrzofs(h, 8, &o);
          }),
      ROW(mill, cnc_wrzofsr,
          {
            auto o = out<kv_work_offsets>();
            o->first = 1, o->axis = -1, o->last = 2;
            return cnc_wrzofsr(h, 8 + 2 * 4 * KV_MAX_AXES, o.get());
          }),
      ROW(mill, cnc_rdzofsinfo, { return cnc_rdzofsinfo(h, out<kv_work_offset_info>().get()); }),
      ROW(lathe, cnc_rdwkcdshft,
          { return cnc_rdwkcdshft(h, -1, sizeof(kv_work_shift), out<kv_work_shift>().get()); }),
      ROW(lathe, cnc_wrwkcdshft,
          {
            kv_work_shift s{};
            s.axis = 1, s.values[0] = 250;
            return cnc_wrwkcdshft(h, 8, &s);
          }),
      ROW(lathe, cnc_rdwkcdsfms,
          { return cnc_rdwkcdsfms(h, -1, sizeof(kv_work_shift), out<kv_work_shift>().get()); }),
      ROW(lathe, cnc_wrwkcdsfms,
          {
            kv_work_shift s{};
            s.axis = 1, s.values[0] = 250;
            return cnc_wrwkcdsfms(h, 8, &s);
          }),
      ROW(mill, cnc_prstwkcd,
          {
            kv_work_shift s{};
            s.axis = -1;
            return cnc_prstwkcd(h, sizeof(kv_work_shift), &s);
          }),
      ROW(mill, cnc_rdcoordnum, { return cnc_rdcoordnum(h, out<uint16_t>().get()); }),
      ROW(lathe, cnc_rdbtofsr,
          { return cnc_rdbtofsr(h, 1, 0, 9, sizeof(kv_b_offsets), out<kv_b_offsets>().get()); }),
      ROW(lathe, cnc_wrbtofsr,
          {
            kv_b_offsets o{};
            o.first = 1, o.type = 0, o.last = 1, o.values[0] = 75;
            return cnc_wrbtofsr(h, 8 + 4, &o);
          }),
      ROW(lathe, cnc_rdbtofsinfo, { return cnc_rdbtofsinfo(h, out<kv_b_offset_info>().get()); }),
      ROW(mill, cnc_rdpitchinfo, { return cnc_rdpitchinfo(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_rdpitchr,
          { return cnc_rdpitchr(h, 0, 127, sizeof(kv_pitch_error), out<kv_pitch_error>().get()); }),
      ROW(mill, cnc_wrpitchr,
          {
            kv_pitch_error p{};
            p.first = 0, p.last = 1, p.values[0] = 3, p.values[1] = -2;
            return cnc_wrpitchr(h, 6 + 2, &p);
          }),

      // ----- zones and punch-press data -----
      ROW(punch, cnc_rdsafetyzone,
          {
            std::vector<kv_safety_zone> z(4);
            int16_t count = 4;
            return cnc_rdsafetyzone(h, 1, &count, z.data());
          }),
      ROW(punch, cnc_wrsafetyzone,
          {
            std::vector<kv_safety_zone> z(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdsafetyzone(h, 1, &count, z.data()), 0);
            return cnc_wrsafetyzone(h, 1, &count, z.data());
          }),
      ROW(punch, cnc_rdtoolzone,
          {
            std::vector<kv_tool_zone> z(4);
            int16_t count = 4;
            return cnc_rdtoolzone(h, 1, &count, z.data());
          }),
      ROW(punch, cnc_wrtoolzone,
          {
            std::vector<kv_tool_zone> z(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdtoolzone(h, 1, &count, z.data()), 0);
            return cnc_wrtoolzone(h, 1, &count, z.data());
          }),
      ROW(punch, cnc_rdacttlzone, { return cnc_rdacttlzone(h, out<kv_active_tool_zone>().get()); }),
      ROW(punch, cnc_rdsetzone, { return cnc_rdsetzone(h, out<int16_t>().get()); }),
      ROW(punch, cnc_wrsetzone, { return cnc_wrsetzone(h, 2); }),
      ROW(punch, cnc_rdtoolinfo, { return cnc_rdtoolinfo(h, out<kv_punch_tool_info>().get()); }),
      ROW(punch, cnc_rdtooldata,
          {
            std::vector<kv_punch_tool> t(4);
            int16_t count = 4;
            return cnc_rdtooldata(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_wrtooldata,
          {
            std::vector<kv_punch_tool> t(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdtooldata(h, 1, &count, t.data()), 0);
            return cnc_wrtooldata(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_rdmultitldt,
          {
            std::vector<kv_multi_tool> t(4);
            int16_t count = 4;
            return cnc_rdmultitldt(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_wrmultitldt,
          {
            std::vector<kv_multi_tool> t(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdmultitldt(h, 1, &count, t.data()), 0);
            return cnc_wrmultitldt(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_rdmtapdata,
          {
            std::vector<kv_magazine_tool> t(4);
            int16_t count = 4;
            return cnc_rdmtapdata(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_wrmtapdata,
          {
            std::vector<kv_magazine_tool> t(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdmtapdata(h, 1, &count, t.data()), 0);
            return cnc_wrmtapdata(h, 1, &count, t.data());
          }),
      ROW(punch, cnc_rdtlctldata,
          { return cnc_rdtlctldata(h, out<kv_tool_life_control>().get()); }),
      ROW(punch, cnc_wrtlctldata,
          {
            auto c = out<kv_tool_life_control>();
            EXPECT_EQ(cnc_rdtlctldata(h, c.get()), 0);
            return cnc_wrtlctldata(h, c.get());
          }),

      // ----- tool management -----
      ROW(mill, cnc_rdtool,
          {
            std::vector<kv_tool> t(3);
            int16_t count = 3;
            return cnc_rdtool(h, 1, &count, t.data());
          }),
      ROW(mill, cnc_rdtool_f2,
          {
            std::vector<kv_tool_f2> t(3);
            int16_t count = 3;
            return cnc_rdtool_f2(h, 1, &count, t.data());
          }),
      ROW(mill, cnc_regtool,
          {
            auto t = out<kv_tool>();
            t->head[0] = 1004;
            int16_t count = 1;
            return cnc_regtool(h, 40, &count, t.get());
          }),
      ROW(mill, cnc_regtool_f2,
          {
            auto t = out<kv_tool_f2>();
            t->head[0] = 1005;
            int16_t count = 1;
            return cnc_regtool_f2(h, 41, &count, t.get());
          }),
      ROW(mill, cnc_wrtool,
          {
            std::vector<kv_tool> t(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdtool(h, 1, &count, t.data()), 0);
            return cnc_wrtool(h, 1, t.data());
          }),
      ROW(mill, cnc_wrtool_f2,
          {
            std::vector<kv_tool_f2> t(1);
            int16_t count = 1;
            EXPECT_EQ(cnc_rdtool_f2(h, 1, &count, t.data()), 0);
            return cnc_wrtool_f2(h, 1, t.data());
          }),
      ROW(mill, cnc_wrtool2,
          {
            const kv_tool_item item{5, 0, 0x1ff};
            return cnc_wrtool2(h, 1, &item);
          }),
      ROW(mill, cnc_deltool,
          {
            int16_t count = 1;
            return cnc_deltool(h, 1, &count);
          }),
      ROW(mill, cnc_rdmagazine,
          {
            std::vector<kv_magazine> m = {{1, 1, 0}, {1, 2, 0}};
            int16_t count = 2;
            return cnc_rdmagazine(h, &count, m.data());
          }),
      ROW(mill, cnc_regmagazine,
          {
            const kv_magazine pot{1, 20, 2};
            int16_t count = 1;
            return cnc_regmagazine(h, &count, &pot);
          }),
      ROW(mill, cnc_wrmagazine, { return cnc_wrmagazine(h, 1, 1, 3); }),
      ROW(mill, cnc_delmagazine,
          {
            const kv_magazine_key key{1, 1};
            int16_t count = 1;
            return cnc_delmagazine(h, &count, &key);
          }),
      ROW(mill, cnc_rdmgrpdata,
          {
            std::vector<kv_tool_group> g(3);
            int16_t count = 3;
            return cnc_rdmgrpdata(h, 1, &count, g.data());
          }),
      ROW(mill, cnc_wrmgrpdata,
          {
            auto g = out<kv_tool_group_write>();
            g->first = 1, g->count = 2, g->values[0] = 3, g->values[1] = 4;
            return cnc_wrmgrpdata(h, g.get());
          }),
      ROW(mill, cnc_rdtoolgeom_tlm,
          {
            std::vector<kv_tool_geometry> g(3);
            int16_t count = 3;
            return cnc_rdtoolgeom_tlm(h, 1, &count, g.data());
          }),
      ROW(mill, cnc_wrtoolgeom_tlm,
          {
            const kv_tool_geometry g{{1, 2, 3, 4, 5}};
            int16_t count = 1;
            return cnc_wrtoolgeom_tlm(h, 1, &count, &g);
          }),
      ROW(mill, cnc_btlfpotsrh,
          {
            int16_t value = 0;
            return cnc_btlfpotsrh(h, 1, 1, 0, &value);
          }),

      // ----- interference, cutting conditions and other data -----
      ROW(two_path, cnc_rdintchk,
          {
            auto r = out<kv_interference>();
            return cnc_rdintchk(h, 1, 1, 1, 12, r.get());
          }),
      ROW(two_path, cnc_wrintchk,
          {
            kv_interference w{1, 1, 1, 0, {500}};
            return cnc_wrintchk(h, 12, &w);
          }),
      ROW(two_path, cnc_rdintinfo, { return cnc_rdintinfo(h, out<uint16_t>().get()); }),
      ROW(mill, cnc_rdinterference,
          { return cnc_rdinterference(h, out<kv_interference_answer>().get()); }),
      ROW(mill, cnc_rdcdslctprm,
          {
            int16_t mask = 0x1ff;
            return cnc_rdcdslctprm(h, 1, &mask, out<kv_cutting_conditions>().get());
          }),
      ROW(mill, cnc_rdcdslctprmm,
          {
            int16_t mask = 0x1ff;
            return cnc_rdcdslctprmm(h, 1, &mask, out<kv_cutting_conditions_m>().get());
          }),
      ROW(punch, cnc_cdautoset, { return cnc_cdautoset(h, 0, 2); }),
      ROW(mill, cnc_adcnv, { return cnc_adcnv(h, 0, 1, out<kv_ad_value>().get()); }),
      ROW(mill, cnc_rdcomparam, { return cnc_rdcomparam(h, out<kv_comm_param>().get()); }),
      ROW(mill, cnc_wrcomparam,
          {
            auto c = out<kv_comm_param>();
            EXPECT_EQ(cnc_rdcomparam(h, c.get()), 0);
            return cnc_wrcomparam(h, c.get());
          }),
      ROW(mill, cnc_rdpm_mcnitem,
          {
            std::vector<kv_pm_name> n(4);
            int16_t count = 4;
            return cnc_rdpm_mcnitem(h, 1, &count, n.data());
          }),
      ROW(mill, cnc_wrpm_mcnitem,
          {
            const kv_pm_name name{"SPINDLE"};
            return cnc_wrpm_mcnitem(h, 1, 1, &name);
          }),
      ROW(mill, cnc_rdpm_cncitem,
          {
            std::vector<kv_pm_name> n(4);
            int16_t count = 4;
            return cnc_rdpm_cncitem(h, 1, &count, n.data());
          }),
      ROW(mill, cnc_rdpm_item,
          {
            std::vector<kv_pm_item> n(4);
            int16_t count = 4;
            return cnc_rdpm_item(h, 1, &count, n.data());
          }),
      ROW(mill, cnc_wrpm_item,
          {
            const kv_pm_item item{"TOOL", 1, 600, 1000, 0};
            return cnc_wrpm_item(h, 1, 3, 1, &item);
          }),

      // ---- programs: download, verify and the free-slot count ----
      ROW(mill, cnc_dwnstart,
          {
            return first_failure({cnc_dwnstart(h), cnc_dwnend2(h, "O9002\nM30\n%")});
          }),
      ROW(lathe, cnc_download,
          {
            return first_failure(
                {cnc_dwnstart(h), cnc_download(h, new_program, new_length), cnc_dwnend(h)});
          }),
      ROW(two_path, cnc_cdownload,
          {
            return first_failure(
                {cnc_dwnstart(h), cnc_cdownload(h, new_program, new_length), cnc_dwnend(h)});
          }),
      ROW(loader, cnc_dwnend,
          {
            return first_failure(
                {cnc_dwnstart(h), cnc_download(h, new_program, new_length), cnc_dwnend(h)});
          }),
      ROW(punch, cnc_dwnend2,
          {
            return first_failure(
                {cnc_dwnstart(h), cnc_download(h, "O9003\nG00X0\n", 12), cnc_dwnend2(h, "M30\n%")});
          }),
      ROW(mill, cnc_vrfstart,
          {
            return first_failure(
                {cnc_vrfstart(h), cnc_verify(h, drill_text, drill_length), cnc_vrfend(h)});
          }),
      ROW(mill, cnc_verify,
          {
            return first_failure(
                {cnc_vrfstart(h), cnc_verify(h, drill_text, drill_length), cnc_vrfend(h)});
          }),
      ROW(mill, cnc_cverify,
          {
            return first_failure(
                {cnc_vrfstart(h), cnc_cverify(h, drill_text, drill_length), cnc_vrfend(h)});
          }),
      ROW(punch, cnc_vrfend,
          {
            return first_failure(
                {cnc_vrfstart(h), cnc_verify(h, drill_text, drill_length), cnc_vrfend(h)});
          }),
      ROW(mill, cnc_vrfstart4,
          {
            return first_failure({cnc_vrfstart4(h, "O1000"),
                                  cnc_verify(h, drill_text, drill_length), cnc_vrfend4(h)});
          }),
      ROW(mill, cnc_verify4,
          {
            int32_t length = drill_length;
            return first_failure({cnc_vrfstart4(h, nullptr), cnc_verify4(h, &length, drill_text),
                                  length == drill_length ? int16_t{0} : int16_t{-100},
                                  cnc_vrfend4(h)});
          }),
      ROW(punch, cnc_vrfend4,
          {
            return first_failure({cnc_vrfstart4(h, nullptr),
                                  cnc_verify(h, drill_text, drill_length), cnc_vrfend4(h)});
          }),
      ROW(mill, cnc_buff,
          {
            kv_free_slots slots{};
            const int16_t r = cnc_buff(h, &slots);
            return r != 0 ? r : int16_t(slots.free_slots == 7 ? 0 : -100);
          }),
      // ---- programs: the typed download (type 0 registers a program; type 5 goes to the
      // CNC's data of that type) ----
      ROW(mill, cnc_dwnstart3,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart3(h, 0), cnc_download3(h, &length, new_program),
                                  length == new_length ? int16_t{0} : int16_t{-100},
                                  cnc_dwnend3(h)});
          }),
      ROW(mill, cnc_dwnstart3m,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart3m(h, 0, 9301),
                                  cnc_download3m(h, &length, new_program), cnc_dwnend3m(h, 1)});
          }),
      ROW(lathe, cnc_dwnstart4,
          {
            int32_t length = 7;
            return first_failure({cnc_dwnstart4(h, 5, nullptr),
                                  cnc_download4(h, &length, "%\nN1P1\n"), cnc_dwnend4(h)});
          }),
      ROW(two_path, cnc_download3,
          {
            int32_t length = new_length;
            return first_failure(
                {cnc_dwnstart3(h, 0), cnc_download3(h, &length, new_program), cnc_dwnend3(h)});
          }),
      ROW(loader, cnc_download3m,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart3m(h, 0, -1), cnc_download3m(h, &length, new_program),
                                  cnc_dwnend3m(h, 1)});
          }),
      ROW(punch, cnc_download4,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart4(h, 0, "O9301"),
                                  cnc_download4(h, &length, new_program), cnc_dwnend4(h)});
          }),
      ROW(mill, cnc_dwnend3,
          {
            int32_t length = 7;
            return first_failure(
                {cnc_dwnstart3(h, 7), cnc_download3(h, &length, "%\nN1P1\n"), cnc_dwnend3(h)});
          }),
      ROW(mill, cnc_dwnend3m,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart3m(h, 0, 9301),
                                  cnc_download3(h, &length, new_program), cnc_dwnend3m(h, 0)});
          }),
      ROW(mill, cnc_dwnend4,
          {
            int32_t length = new_length;
            return first_failure({cnc_dwnstart4(h, 0, nullptr),
                                  cnc_download4(h, &length, new_program), cnc_dwnend4(h)});
          }),
      // ----- program upload (the loader keeps program 9001 in its unlocked protected range:
      // the CNC sends it) -----
      ROW(mill, cnc_upstart,
          {
            const int16_t r = cnc_upstart(h, 1);
            EXPECT_EQ(cnc_upend(h), 0);
            return r;
          }),
      ROW(mill, cnc_upstarto8,
          {
            const int16_t r = cnc_upstarto8(h, 1000);
            EXPECT_EQ(cnc_upend(h), 0);
            return r;
          }),
      ROW(mill, cnc_upload,
          {
            EXPECT_EQ(cnc_upstart(h, 1), 0);
            auto b = out<kv_upload>();
            uint16_t length = KV_UPLOAD_TEXT;
            const int16_t r = cnc_upload(h, b.get(), &length);
            EXPECT_EQ(std::string(b->data, b->data + std::min<uint16_t>(length, 7)), "%\nO0001");
            EXPECT_EQ(cnc_upend(h), 0);
            return r;
          }),
      ROW(loader, cnc_cupload,
          {
            EXPECT_EQ(cnc_upstart(h, 9001), 0);
            auto b = out<kv_upload>();
            uint16_t length = KV_UPLOAD_TEXT;
            const int16_t r = cnc_cupload(h, b.get(), &length);
            EXPECT_EQ(std::string(b->data, b->data + std::min<uint16_t>(length, 7)), "%\nO9001");
            EXPECT_EQ(cnc_upend(h), 0);
            return r;
          }),
      ROW(loader, cnc_upend,
          {
            EXPECT_EQ(cnc_upstart(h, 9001), 0);
            auto b = out<kv_upload>();
            for (int i = 0; i < 100; ++i) {
              // Set anew in each round because the call reports the number of characters through
              // the same variable. Carried over, a short last piece would leave only that much
              // room for the next call.
              uint16_t length = KV_UPLOAD_TEXT;
              // Reads the program to its end before the row makes the call it tests. Either a
              // nonzero result or an empty piece ends the reading, and the bound of 100 rounds
              // ends it if neither comes. The result of the last upload is not kept: what counts
              // for this row is that cnc_upend then answers 0.
              if (cnc_upload(h, b.get(), &length) != 0 || length == 0) break;
            }
            return cnc_upend(h);
          }),
      // ----- data upload (path 1 of every preset gives its parameters as NC text, type 1; the
      // CNC in memory mode sends programs too) -----
      ROW(mill, cnc_upstart3,
          {
            const int16_t r = cnc_upstart3(h, 1, 0, 0);
            EXPECT_EQ(cnc_upend3(h), 0);
            return r;
          }),
      ROW(mill, cnc_upstart4,
          {
            const int16_t r = cnc_upstart4(h, 0, "O1");
            EXPECT_EQ(cnc_upend4(h), 0);
            return r;
          }),
      ROW(mill, cnc_upload3,
          {
            EXPECT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
            char text[1024] = {};
            int32_t length = sizeof text;
            const int16_t r = cnc_upload3(h, &length, text);
            EXPECT_EQ(std::string(text, text + std::min<int32_t>(length, 8)), "%\nN00000");
            EXPECT_EQ(cnc_upend3(h), 0);
            return r;
          }),
      ROW(mill, cnc_upload4,
          {
            EXPECT_EQ(cnc_upstart3(h, 0, 1, 1), 0);
            char text[1024] = {};
            int32_t length = sizeof text;
            const int16_t r = cnc_upload4(h, &length, text);
            EXPECT_EQ(std::string(text, text + std::min<int32_t>(length, 7)), "%\nO0001");
            EXPECT_EQ(cnc_upend4(h), 0);
            return r;
          }),
      ROW(loader, cnc_upend3,
          {
            EXPECT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
            char text[1024];
            for (int i = 0; i < 100; ++i) {
              // Offers the full 1024 bytes each time; the call gets the variable by pointer and
              // may have lowered it in the round before.
              int32_t length = sizeof text;
              // Here a nonzero result is the only sign of the end that is looked at, unlike the
              // cnc_upend row above, which also stops at an empty piece. The loop takes at most
              // 100 pieces, that is 102400 bytes, and goes on to the end call in either case. The
              // code that stopped it is dropped, because the row is about cnc_upend3.
              if (cnc_upload3(h, &length, text) != 0) break;
            }
            return cnc_upend3(h);
          }),
      ROW(punch, cnc_upend4,
          {
            EXPECT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
            return cnc_upend4(h);
          }),
      // ----- DNC and DNC2 (the lathe is the DNC2 CNC) -----
      ROW(mill, cnc_dncstart,
          {
            const int16_t r = cnc_dncstart(h);
            EXPECT_EQ(cnc_dnc(h, dnc_text, dnc_length), 0);
            EXPECT_EQ(cnc_dncend(h), 0);
            return r;
          }),
      ROW(mill, cnc_dnc,
          {
            EXPECT_EQ(cnc_dncstart(h), 0);
            const int16_t r = cnc_dnc(h, dnc_text, dnc_length);
            EXPECT_EQ(cnc_dncend(h), 0);
            return r;
          }),
      ROW(mill, cnc_cdnc,
          {
            EXPECT_EQ(cnc_dncstart(h), 0);
            const int16_t r = cnc_cdnc(h, dnc_text, dnc_length);
            EXPECT_EQ(cnc_dncend(h), 0);
            return r;
          }),
      ROW(mill, cnc_dncend,
          {
            EXPECT_EQ(cnc_dncstart(h), 0);
            EXPECT_EQ(cnc_dnc(h, dnc_text, dnc_length), 0);
            return cnc_dncend(h);
          }),
      ROW(lathe, cnc_dncstart2,
          {
            char name[KV_DNC2_NAME] = {};
            const int16_t r = cnc_dncstart2(h, name);
            EXPECT_STREQ(name, "O0100");
            EXPECT_EQ(cnc_dncend2(h, -1), 0);
            return r;
          }),
      ROW(lathe, cnc_dnc2,
          {
            char name[KV_DNC2_NAME] = {};
            EXPECT_EQ(cnc_dncstart2(h, name), 0);
            int32_t length = dnc_length;
            const int16_t r = cnc_dnc2(h, &length, dnc_text);
            EXPECT_EQ(length, dnc_length);
            EXPECT_EQ(cnc_dncend2(h, -1), 0);
            return r;
          }),
      ROW(lathe, cnc_dncend2,
          {
            char name[KV_DNC2_NAME] = {};
            EXPECT_EQ(cnc_dncstart2(h, name), 0);
            return cnc_dncend2(h, -1);
          }),
      ROW(lathe, cnc_rddncdgndt,
          {
            auto d = out<kv_dnc2_diagnosis>();
            const int16_t r = cnc_rddncdgndt(h, d.get());
            EXPECT_EQ(d->request, 1);
            EXPECT_STREQ(d->name, "O0100");
            return r;
          }),
      ROW(mill, cnc_dncprgname,
          {
            auto p = out<kv_dnc_program>();
            const int16_t r = cnc_dncprgname(h, p.get());
            EXPECT_STREQ(p->name, "PART-1");
            return r;
          }),
      ROW(mill, cnc_rddncfname,
          {
            char name[KV_DNC_FILE_NAME] = {};
            const int16_t r = cnc_rddncfname(h, name);
            EXPECT_STREQ(name, "PART-1.NC");
            return r;
          }),
      ROW(mill, cnc_wrdncfname,
          {
            const int16_t r = cnc_wrdncfname(h, "//HOST/DNC/NEXT.NC");
            char name[KV_DNC_FILE_NAME] = {};
            EXPECT_EQ(cnc_rddncfname(h, name), 0);
            EXPECT_STREQ(name, "//HOST/DNC/NEXT.NC");
            return r;
          }),
      // ---- NC programs: the program transfer ring (each row opens the direction it needs) ----
      ROW(mill, cb_dwnstart, { return cb_dwnstart(h, 1, 100); }),
      ROW(mill, cb_download,
          {
            const char text[] = "%\nO0010\nG00X0\nM30\n%";
            int32_t n = static_cast<int32_t>(sizeof text - 1);
            if (cb_dwnstart(h, 1, n) != 0) return -100;
            const int16_t rc = cb_download(h, &n, text);
            return rc == 0 && n == static_cast<int32_t>(sizeof text - 1) ? rc : int16_t{-101};
          }),
      ROW(mill, cb_dwnend,
          {
            if (cb_dwnstart(h, 1, 100) != 0) return -100;
            return cb_dwnend(h);
          }),
      ROW(lathe, cb_upstart,
          {
            uint32_t bytes = 0;
            uint16_t programs = 0;
            const int16_t rc = cb_upstart(h, &bytes, &programs);
            return rc == 0 && bytes > 0 && programs == 1 ? rc : int16_t{-101};
          }),
      ROW(lathe, cb_upload,
          {
            uint32_t bytes = 0;
            uint16_t programs = 0;
            if (cb_upstart(h, &bytes, &programs) != 0) return -100;
            char text[64] = {};
            int32_t n = sizeof text;
            const int16_t rc = cb_upload(h, &n, text);
            return rc == 0 && std::memcmp(text, "%\nO0002", 7) == 0 ? rc : int16_t{-101};
          }),
      ROW(lathe, cb_upend,
          {
            uint32_t bytes = 0;
            uint16_t programs = 0;
            if (cb_upstart(h, &bytes, &programs) != 0) return -100;
            return cb_upend(h);
          }),
      ROW(mill, cb_transinfo,
          {
            kv_transfer_info info{};
            const int16_t rc = cb_transinfo(h, &info);
            return rc == 0 && info.buffer_size == 0x4000 ? rc : int16_t{-101};
          }),
      // ----- Program delete, rename and selection (the mill holds O1000) -----
      ROW(mill, cnc_delall, { return cnc_delall(h); }),
      ROW(mill, cnc_delete,
          {
            const int16_t rc = cnc_delete(h, 1000);
            return rc == 0 && cnc_delete(h, 1000) == 5 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_deleteo8, { return cnc_deleteo8(h, 1000); }),
      ROW(mill, cnc_delrange, { return cnc_delrange(h, 1, 9999); }),
      ROW(mill, cnc_renameprog,
          {
            const int16_t rc = cnc_renameprog(h, 1000, 1001);
            return rc == 0 && cnc_search(h, 1001) == 0 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_search,
          {
            const int16_t rc = cnc_search(h, 1000);
            kv_program_numbers numbers{};
            if (rc != 0 || cnc_rdprgnum(h, &numbers) != 0) return int16_t{-100};
            return numbers.main == 1000 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_searcho8, { return cnc_searcho8(h, 1000); }),
      ROW(mill, cnc_rewind, { return cnc_rewind(h); }),
      // ----- program text lines (the mill holds programs 1 and 1000) -----
      ROW(mill, cnc_rdprogline,
          {
            char b[64] = {};
            uint32_t lines = 2, length = sizeof b;
            const int16_t r = cnc_rdprogline(h, 1, 1, b, &lines, &length);
            EXPECT_EQ(std::string(b, length), "G90G54G00X0Y0\nS1200M03\n");
            EXPECT_EQ(lines, 2u);
            return r;
          }),
      ROW(mill, cnc_rdprogline2,
          {
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            const int16_t r = cnc_rdprogline2(h, 1000, 0, b, &lines, &length);
            EXPECT_EQ(std::string(b, length), "O1000\n");
            return r;
          }),
      ROW(mill, cnc_rdprogdata,
          {
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            const int16_t r = cnc_rdprogdata(h, 1, 11, b, &lines, &length);
            EXPECT_EQ(std::string(b, length), "M30\n");
            return r;
          }),
      ROW(mill, cnc_wrprogline,
          {
            const int16_t r = cnc_wrprogline(h, 1000, 1, "G04X1.", 6);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            EXPECT_EQ(cnc_rdprogline(h, 1000, 1, b, &lines, &length), 0);
            EXPECT_EQ(std::string(b, length), "G04X1.\n");
            return r;
          }),
      ROW(mill, cnc_delprogline,
          {
            const int16_t r = cnc_delprogline(h, 1000, 1, 2);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            EXPECT_EQ(cnc_rdprogline(h, 1000, 1, b, &lines, &length), 0);
            EXPECT_EQ(std::string(b, length), "X60.\n");
            return r;
          }),
      ROW(mill, cnc_searchword,
          {
            const int16_t r = cnc_searchword(h, 1, 0, 0, 0, 0, "S1200");
            int32_t line = -1;
            EXPECT_EQ(cnc_searchresult(h, &line), 0);
            EXPECT_EQ(line, 2);
            return r;
          }),
      ROW(mill, cnc_searchword2,
          {
            const int16_t r = cnc_searchword2(h, 1, 0, 0, 0, 0, "M30");
            int32_t line = -1;
            EXPECT_EQ(cnc_searchresult2(h, &line), 0);
            EXPECT_EQ(line, 11);
            return r;
          }),
      ROW(mill, cnc_searchresult,
          {
            EXPECT_EQ(cnc_searchword(h, 1000, 0, 0, 0, 0, "G80"), 0);
            int32_t line = -1;
            const int16_t r = cnc_searchresult(h, &line);
            return r == 0 && line == 4 ? r : int16_t{-101};
          }),
      ROW(mill, cnc_searchresult2,
          {
            EXPECT_EQ(cnc_searchword2(h, 1000, 0, 0, 0, 0, "X40."), 0);
            int32_t line = -1;
            const int16_t r = cnc_searchresult2(h, &line);
            return r == 0 && line == 2 ? r : int16_t{-101};
          }),
      ROW(mill, cnc_condense, { return cnc_condense(h, 0, 1); }),
      ROW(mill, cnc_mergeprog,
          {
            const int16_t r = cnc_mergeprog(h, 0, 1000, 1, 5);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            EXPECT_EQ(cnc_rdprogline(h, 1000, 6, b, &lines, &length), 0);
            EXPECT_EQ(std::string(b, length), "G90G54G00X0Y0\n");
            return r;
          }),
      ROW(mill, cnc_setpglock, { return cnc_setpglock(h, 1); }),
      ROW(mill, cnc_resetpglock, { return cnc_resetpglock(h, 1000); }),
      ROW(mill, cnc_rdpglockstat,
          {
            int32_t count = 4;
            int32_t numbers[4] = {};
            const int16_t rc = cnc_rdpglockstat(h, &count, numbers);
            return rc == 0 && count == 2 && numbers[0] == 1000 && numbers[1] == 9001
                       ? rc
                       : int16_t{-101};
          }),
      ROW(mill, cnc_wrmdiprog, { return cnc_wrmdiprog(h, 9, "N1G00X1.\n"); }),
      // The presets run in memory operation, where the CNC gives no MDI state: 12, the word
      // left as it was.
      ROW(mill, cnc_rdmdiprgstat,
          {
            int16_t status = -1;
            const int16_t rc = cnc_rdmdiprgstat(h, &status);
            return rc == 12 && status == -1 ? int16_t{0} : int16_t{-101};
          }),
      ROW(mill, cnc_getregprgnum,
          {
            int16_t counts[3] = {-1, -1, -1};
            const int16_t rc = cnc_getregprgnum(h, &counts[0], &counts[1], &counts[2]);
            return rc == 0 && counts[0] >= 2 && counts[1] >= 0 && counts[2] >= 0 ? rc
                                                                                 : int16_t{-101};
          }),
      ROW(mill, cnc_getsysfolder_num,
          {
            int16_t folders = -1;
            const int16_t rc = cnc_getsysfolder_num(h, &folders);
            return rc == 0 && folders == 0 ? rc : int16_t{-101};
          }),
      // ---- NC programs: the sequence-number search (the mill runs O1234, which has no N words
      // until one is written as its line 2) ----
      ROW(mill, cnc_seqsrch2,
          {
            EXPECT_EQ(cnc_wrprogline(h, 1234, 2, "N20G00X0", 8), 0);
            const int16_t r = cnc_seqsrch2(h, 20);
            int32_t program = 0, block = -1;
            EXPECT_EQ(cnc_rdactpt(h, &program, &block), 0);
            EXPECT_EQ(program, 1234);
            EXPECT_EQ(block, 2);
            return r;
          }),
      // ---- NC programs: the program directory (the mill holds O1, 2 chunks, O1000 and O1234) ----
      ROW(mill, cnc_rdprogdir,
          {
            char text[64] = {};
            const int16_t rc = cnc_rdprogdir(h, 2, 0, 9999, sizeof text, text);
            EXPECT_STREQ(text, "O1()160O1000()80O1234()80%");
            return rc;
          }),
      ROW(mill, cnc_rdprogdiro8,
          {
            char text[64] = {};
            const int16_t rc = cnc_rdprogdiro8(h, 0, 2, 99999999, sizeof text, text);
            EXPECT_STREQ(text, "O1000O1234%");
            return rc;
          }),
      ROW(mill, cnc_rdproginfo,
          {
            kv_prog_info info{};
            const int16_t rc = cnc_rdproginfo(h, 0, sizeof info, &info);
            EXPECT_EQ(info.registered, 3);
            EXPECT_EQ(info.used, 320u);
            return rc;
          }),
      ROW(mill, cnc_rdprogdir2,
          {
            kv_prog_dir2 r[3] = {};
            int16_t first = 0, count = 3;
            const int16_t rc = cnc_rdprogdir2(h, 2, &first, &count, r);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(r[1].number, 1000);
            EXPECT_EQ(r[1].length, 80);
            return rc;
          }),
      ROW(mill, cnc_rdprogdir2o8,
          {
            kv_prog_dir2o8 r[3] = {};
            int32_t first = 2;
            int16_t count = 3;
            const int16_t rc = cnc_rdprogdir2o8(h, 1, &first, &count, r);
            EXPECT_EQ(count, 2);
            EXPECT_EQ(first, 1000);
            EXPECT_STREQ(r[0].comment, "()");
            return rc;
          }),
      ROW(mill, cnc_rdprogdir3,
          {
            kv_prog_dir3 r[2] = {};
            int32_t first = 0;
            int16_t count = 2;
            const int16_t rc = cnc_rdprogdir3(h, 2, &first, &count, r);
            EXPECT_EQ(r[0].length, 160);
            EXPECT_EQ(r[0].modified.year, 2026);
            EXPECT_EQ(r[0].modified.minute, 26);
            return rc;
          }),
      ROW(mill, cnc_rdprogdir4,
          {
            kv_prog_dir3 r[2] = {};
            int16_t count = 2;
            const int16_t rc = cnc_rdprogdir4(h, 2, 2, &count, r);
            EXPECT_EQ(count, 2);
            EXPECT_EQ(r[0].number, 1000);
            EXPECT_EQ(r[0].modified.month, 11);
            return rc;
          }),
      ROW(mill, cnc_rdprgdirtime,
          {
            kv_prog_dir_time r[2] = {};
            int32_t first = 0;
            int16_t count = 2;
            const int16_t rc = cnc_rdprgdirtime(h, &first, &count, r);
            EXPECT_EQ(count, 2);
            EXPECT_STREQ(r[0].time, "()");
            return rc;
          }),
      // ---- NC programs: the folder calls (the mill holds O1, O1000 and O1234, which runs) ----
      ROW(mill, cnc_pdf_slctmain,
          {
            const int16_t rc = cnc_pdf_slctmain(h, "O1000");
            kv_program_numbers numbers{};
            if (rc != 0 || cnc_rdprgnum(h, &numbers) != 0) return int16_t{-100};
            return numbers.main == 1000 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_pdf_del,
          {
            const int16_t rc = cnc_pdf_del(h, "O1000");
            return rc == 0 && cnc_pdf_del(h, "O1000") == 5 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_pdf_rename,
          {
            const int16_t rc = cnc_pdf_rename(h, "O1000", "O1001");
            return rc == 0 && cnc_pdf_slctmain(h, "O1001") == 0 ? rc : int16_t{-101};
          }),
      ROW(mill, cnc_rdpdf_line,
          {
            char b[64] = {};
            uint32_t lines = 2, length = sizeof b;
            const int16_t r = cnc_rdpdf_line(h, "O1", 1, b, &lines, &length);
            EXPECT_EQ(std::string(b, length), "G90G54G00X0Y0\nS1200M03\n");
            return r;
          }),
      ROW(mill, cnc_wrpdf_line,
          {
            const int16_t r = cnc_wrpdf_line(h, "O1000", 1, "G04X1.", 6);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            EXPECT_EQ(cnc_rdpdf_line(h, "O1000", 1, b, &lines, &length), 0);
            EXPECT_EQ(std::string(b, length), "G04X1.\n");
            return r;
          }),
      ROW(mill, cnc_pdf_delline,
          {
            const int16_t r = cnc_pdf_delline(h, "O1000", 1, 2);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            EXPECT_EQ(cnc_rdpdf_line(h, "O1000", 1, b, &lines, &length), 0);
            EXPECT_EQ(std::string(b, length), "X60.\n");
            return r;
          }),
      ROW(mill, cnc_pdf_searchword,
          {
            const int16_t r = cnc_pdf_searchword(h, "O1", 0, 0, 0, 0, "S1200");
            int32_t line = -1;
            EXPECT_EQ(cnc_pdf_searchresult(h, &line), 0);
            EXPECT_EQ(line, 2);
            return r;
          }),
      ROW(mill, cnc_pdf_searchresult,
          {
            EXPECT_EQ(cnc_pdf_searchword(h, "O1000", 0, 0, 0, 0, "G80"), 0);
            int32_t line = -1;
            const int16_t r = cnc_pdf_searchresult(h, &line);
            return r == 0 && line == 4 ? r : int16_t{-101};
          }),
      ROW(mill, cnc_pdf_cond, { return cnc_pdf_cond(h, "O1"); }),
      ROW(mill, cnc_pdf_rdactpt,
          {
            char name[KV_PDF_NAME] = {};
            int32_t position = -1;
            const int16_t r = cnc_pdf_rdactpt(h, name, &position);
            EXPECT_STREQ(name, "O1234");
            EXPECT_GE(position, 0);
            return r;
          }),
      ROW(mill, cnc_pdf_wractpt,
          {
            int32_t value = 3;
            return cnc_pdf_wractpt(h, "O1234", 0, &value);
          }),
      ROW(mill, cnc_rdpdf_alldir,
          {
            kv_folder_request request{};
            request.detail = 1;
            kv_folder_entry list[5] = {};
            int16_t entries = 5;
            const int16_t rc = cnc_rdpdf_alldir(h, &entries, &request, list);
            EXPECT_EQ(entries, 3);
            EXPECT_STREQ(list[0].name, "O1");
            EXPECT_EQ(list[0].length, 160);
            EXPECT_EQ(list[0].year, 2026);
            EXPECT_STREQ(list[2].name, "O1234");
            return rc;
          }),
      ROW(mill, cnc_wrpdf_attr, { return cnc_wrpdf_attr(h, "O1", nullptr) == 1 ? 0 : -101; }),
      // ----- Program copy (the mill holds O0001) -----
      ROW(mill, cnc_copyprog,
          {
            const int16_t rc = cnc_copyprog(h, 1, 2);
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            if (rc != 0 || cnc_rdprogline(h, 2, 1, b, &lines, &length) != 0) return int16_t{-100};
            EXPECT_EQ(std::string(b, length), "G90G54G00X0Y0\n");
            return rc;
          }),
      ROW(mill, cnc_pdf_copy,
          {
            const int16_t rc = cnc_pdf_copy(h, "O1", "O5");
            char b[64] = {};
            uint32_t lines = 1, length = sizeof b;
            if (rc != 0 || cnc_rdprogline(h, 5, 1, b, &lines, &length) != 0) return int16_t{-100};
            EXPECT_EQ(std::string(b, length), "G90G54G00X0Y0\n");
            return rc;
          }),
      // ----- Word search and Ethernet board (the mill has the data server) -----
      ROW(mill, ds_searchword, { return ds_searchword(h, "G01"); }),
      ROW(mill, ds_searchresult,
          {
            if (ds_searchword(h, "G01") != 0) return int16_t{-100};
            const int16_t rc = ds_searchresult(h);  // the CNC's search ends at once: found
            EXPECT_EQ(ds_searchresult(h), 1);       // taken
            return rc;
          }),
      ROW(mill, etb_rdparam,
          {
            kv_etb_param p{};
            const int16_t rc = etb_rdparam(h, 1, &p);
            EXPECT_EQ(p.type, 1);
            EXPECT_EQ(p.u.group.word, 21);
            EXPECT_STREQ(p.u.group.text1, "192.168.1.2");
            return rc;
          }),
      ROW(mill, etb_wrparam,
          {
            kv_etb_param p{};
            if (etb_rdparam(h, 0, &p) != 0) return int16_t{-100};
            std::strcpy(p.u.type0.text[2], "192.168.1.254");
            const int16_t rc = etb_wrparam(h, &p);
            kv_etb_param back{};
            if (etb_rdparam(h, 0, &back) != 0) return int16_t{-101};
            EXPECT_STREQ(back.u.type0.text[2], "192.168.1.254");
            return rc;
          }),
      ROW(mill, etb_rderrmsg,
          {
            kv_etb_errmsg m{};
            const int16_t rc = etb_rderrmsg(h, 2, &m);
            EXPECT_STREQ(m.title, "DISK FULL");
            EXPECT_STREQ(m.lines[0], "NO ROOM IS LEFT ON THE DISK.");
            EXPECT_STREQ(m.lines[1], "");
            return rc;
          }),
      // ----- Data-server host-file transfer (the mill's disk holds O1000.NC) -----
      ROW(mill, ds_rdfile,
          {
            const std::string folder = test::make_temp_directory("kelvo-ds-rdfile");
            const std::string path = folder + "/O1000.NC";
            const int16_t rc = ds_rdfile(h, "O1000.NC", path.c_str());
            {
              std::ifstream in(path, std::ios::binary);
              const std::string text{std::istreambuf_iterator<char>(in), {}};
              EXPECT_EQ(text.substr(0, 18), "%\nO1000(DISK PART)");
            }  // closed before the folder goes
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return rc;
          }),
      ROW(mill, ds_wrfile,
          {
            const std::string folder = test::make_temp_directory("kelvo-ds-wrfile");
            const std::string path = folder + "/up.nc";
            std::ofstream(path, std::ios::binary) << "%\nO2000\nM30\n%\n";
            const int16_t rc = ds_wrfile(h, path.c_str(), "O2000");
            // The disk gives back what it took.
            const std::string back = folder + "/back.nc";
            EXPECT_EQ(ds_rdfile(h, "O2000", back.c_str()), 0);
            {
              std::ifstream in(back, std::ios::binary);
              EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%\nO2000\nM30\n%\n");
            }  // closed before the folder goes
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return rc;
          }),
      ROW(mill, ds_rdmntinfo,
          {
            kv_mnt_info info{};
            const int16_t rc = ds_rdmntinfo(h, 3, &info);
            EXPECT_EQ(ds_rdmntinfo(h, 4, &info), 3);  // the mill's data server has three
            return rc;
          }),
  // ----- Data-server commands (the mill's disk and host) -----
#define STARTED_ROW(call, ...)               \
  ROW(mill, call, {                          \
    const int16_t rc = call(h, __VA_ARGS__); \
    return rc != 0 ? rc : ds_rdresult(h);    \
  })
      STARTED_ROW(ds_gethostfile, "PART1.NC", "P1.NC"),
      STARTED_ROW(ds_puthddfile, "BACK.NC", "O1000.NC"),
      STARTED_ROW(ds_delhddfile, "FIXTURE.TXT"),
      STARTED_ROW(ds_copyhddfile, "O1000.NC", "O1001.NC"),
      STARTED_ROW(ds_mgethostfile, "PART"),
      STARTED_ROW(ds_mputhddfile, "O"),
      STARTED_ROW(ds_lgethostfile, "PART2.NC"),
      STARTED_ROW(ds_lputhddfile, "O2000.NC"),
      STARTED_ROW(ds_ldelhddfile, "O2000.NC"),
#undef STARTED_ROW
      ROW(mill, ds_renhddfile, { return ds_renhddfile(h, "O1000.NC", "O1002.NC"); }),
      ROW(mill, ds_formathdd, { return ds_formathdd(h); }),
      ROW(mill, ds_checkhdd, { return ds_checkhdd(h); }),
      ROW(mill, ds_makehdddir, { return ds_makehdddir(h, "NEW"); }),
      ROW(mill, ds_chghdddir, { return ds_chghdddir(h, "WORK"); }),
      ROW(mill, ds_delhdddir,
          { return ds_makehdddir(h, "EMPTY") != 0 ? int16_t{-100} : ds_delhdddir(h, "EMPTY"); }),
      ROW(mill, ds_wrdnchddfile, { return ds_wrdnchddfile(h, "O2000.NC"); }),
      ROW(mill, ds_wrdnchostfile, { return ds_wrdnchostfile(h, "PART2.NC"); }),
      ROW(mill, ds_wrm198hdddir, { return ds_wrm198hdddir(h); }),
      ROW(mill, ds_wrm198host, { return ds_wrm198host(h); }),
      ROW(mill, ds_wrhostno, { return ds_wrhostno(h, 2); }),
      ROW(mill, ds_rdhddinfo,
          {
            kv_hdd_info info{};
            const int16_t rc = ds_rdhddinfo(h, &info);
            EXPECT_EQ(info.total, 4u);
            EXPECT_STREQ(info.text, "DS-DISK");
            return rc;
          }),
      ROW(mill, ds_rdhdddir,
          {
            kv_hdd_dir_entry list[8] = {};
            int16_t count = 8;
            const int16_t rc = ds_rdhdddir(h, nullptr, 0, &count, list);
            EXPECT_EQ(count, 4);
            EXPECT_STREQ(list[1].name, "O1000.NC");
            EXPECT_EQ(list[1].value32, 1200u);
            return rc;
          }),
      ROW(mill, ds_rdhostinfo,
          {
            int32_t entries = 0;
            const int16_t rc = ds_rdhostinfo(h, &entries, 5);
            EXPECT_EQ(entries, 2);
            return rc;
          }),
      ROW(mill, ds_rdhostdir,
          {
            kv_host_dir_entry list[4] = {};
            int16_t count = 4;
            const int16_t rc = ds_rdhostdir(h, 0, 0, &count, list, 5);
            EXPECT_EQ(count, 2);
            EXPECT_STREQ(list[1].name, "PART2.NC");
            return rc;
          }),
      ROW(mill, ds_rdhostdir2,
          {
            kv_host_dir_entry list[4] = {};
            int16_t count = 4;
            int32_t total = 0;
            const int16_t rc = ds_rdhostdir2(h, 1, 0, &count, &total, list, 5);
            EXPECT_EQ(total, 2);
            EXPECT_STREQ(list[0].name, "PART1.NC 2048");
            return rc;
          }),
      ROW(mill, ds_delhostfile, { return ds_delhostfile(h, "PART2.NC", 5); }),
      ROW(mill, ds_rdhostno,
          {
            int16_t number = 0;
            const int16_t rc = ds_rdhostno(h, &number);
            EXPECT_EQ(number, 1);
            return rc;
          }),
      ROW(mill, ds_rddnchddfile,
          {
            char name[KV_DS_DISK_FILE] = {};
            const int16_t rc = ds_rddnchddfile(h, name);
            EXPECT_STREQ(name, "O1000.NC");
            return rc;
          }),
      ROW(mill, ds_rddnchostfile,
          {
            char name[KV_DS_HOST_FILE] = {};
            int16_t number = 0;
            const int16_t rc = ds_rddnchostfile(h, &number, name);
            EXPECT_EQ(number, 1);
            EXPECT_STREQ(name, "PART1.NC");
            return rc;
          }),
      ROW(mill, ds_rdm198hdddir,
          {
            char name[KV_DS_DISK_FILE] = {};
            const int16_t rc = ds_rdm198hdddir(h, name);
            EXPECT_STREQ(name, "/");
            return rc;
          }),
      ROW(mill, ds_rdm198host,
          {
            int16_t number = 0;
            const int16_t rc = ds_rdm198host(h, &number);
            EXPECT_EQ(number, 1);
            return rc;
          }),
      ROW(mill, ds_rdresult,
          {
            if (ds_rdresult(h) != 1 || ds_gethostfile(h, "PART1.NC", "X.NC") != 0)
              return int16_t{-100};
            return ds_rdresult(h);
          }),
      ROW(mill, ds_cancel,
          {
            if (ds_cancel(h) != 1 || ds_delhddfile(h, "O1000.NC") != 0) return int16_t{-100};
            return ds_cancel(h);  // already ended: its result
          }),
      ROW(two_path, cnc_cexesramsize,
          {
            int32_t size = 0;
            const int16_t rc = cnc_cexesramsize(h, &size);
            EXPECT_EQ(size, 0x8000);
            return rc;
          }),
      ROW(two_path, cnc_cexesraminfo,
          {
            int16_t space = 0;
            int32_t address = 0, size = 0;
            const int16_t rc = cnc_cexesraminfo(h, &space, &address, &size);
            EXPECT_EQ(space, 10);
            EXPECT_EQ(address, 0x1000);
            return rc;
          }),
      ROW(two_path, cnc_rdcexesram,
          {
            char bytes[16] = {};
            int32_t length = sizeof bytes;
            const int16_t rc = cnc_rdcexesram(h, 0, bytes, &length);
            EXPECT_EQ(std::string(bytes, 10), "C EXECUTOR");
            return rc;
          }),
      ROW(two_path, cnc_wrcexesram,
          {
            int32_t length = 4;
            return cnc_wrcexesram(h, 0x100, "DATA", &length);
          }),
      ROW(two_path, cnc_rdflnetsram,
          {
            char bytes[16] = {};
            int32_t length = sizeof bytes;
            const int16_t rc = cnc_rdflnetsram(h, 2, 0, &length, bytes);
            EXPECT_EQ(std::string(bytes, 6), "FL-NET");
            return rc;
          }),
      ROW(two_path, cnc_wrflnetsram,
          {
            int32_t length = 4;
            return cnc_wrflnetsram(h, 1, 0x20, &length, "NODE");
          }),
      ROW(loader, cnc_rdsraminfo,
          {
            auto info = out<kv_sram_info>();
            const int16_t rc = cnc_rdsraminfo(h, info.get());
            EXPECT_EQ(info->count, 3);
            EXPECT_STREQ(info->areas[1].name, "LOADER");
            return rc;
          }),
      ROW(loader, cnc_getsraminfo,
          {
            auto info = out<kv_sram_info>();
            const int16_t rc = cnc_getsraminfo(h, info.get());
            EXPECT_EQ(info->areas[0].size, 0x800);
            return rc;
          }),
      ROW(loader, cnc_srambkstart,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x400;
            return first_failure({cnc_srambkstart(h, "LOADER", 0),
                                  cnc_srambackup(h, &more, image.data(), &length),
                                  cnc_srambkend(h)});
          }),
      ROW(loader, cnc_srambackup,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x400;
            const int16_t rc =
                first_failure({cnc_srambkstart(h, "LOADER", 0),
                               cnc_srambackup(h, &more, image.data(), &length), cnc_srambkend(h)});
            EXPECT_EQ(more, 0);
            EXPECT_EQ(image[0], 0x52);
            return rc;
          }),
      ROW(loader, cnc_srambkend,
          {
            if (cnc_srambkend(h) != 1 || cnc_srambkstart(h, "LOADER", 0) != 0) return int16_t{-100};
            return cnc_srambkend(h) == 5 ? int16_t{0} : int16_t{-101};  // nothing read yet
          }),
      ROW(loader, cnc_sramgetstart,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x400;
            return first_failure({cnc_sramgetstart(h, "LOADER"),
                                  cnc_sramget(h, &more, image.data(), &length), cnc_sramgetend(h)});
          }),
      ROW(loader, cnc_sramget,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x100;
            const int16_t rc = first_failure(
                {cnc_sramgetstart(h, "LOADER"), cnc_sramget(h, &more, image.data(), &length)});
            EXPECT_EQ(more, 1);
            cnc_sramgetend2(h);
            return rc;
          }),
      ROW(loader, cnc_sramgetend,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x400;
            if (cnc_sramgetstart(h, "LOADER") != 0 ||
                cnc_sramget(h, &more, image.data(), &length) != 0)
              return int16_t{-100};
            return cnc_sramgetend(h);
          }),
      ROW(loader, cnc_sramgetstart2,
          {
            std::vector<uint8_t> image(0x800);
            int16_t more = 1;
            int32_t length = 0x800;
            return first_failure({cnc_sramgetstart2(h, "PARAM"),
                                  cnc_sramget2(h, &more, image.data(), &length),
                                  cnc_sramgetend2(h)});
          }),
      ROW(loader, cnc_sramget2,
          {
            std::vector<uint8_t> image(0x360);
            int16_t more = 1;
            int32_t length = 0x360;
            const int16_t rc =
                first_failure({cnc_sramgetstart2(h, "MACRO"),
                               cnc_sramget2(h, &more, image.data(), &length), cnc_sramgetend2(h)});
            EXPECT_EQ(length, 0x300);
            EXPECT_EQ(more, 0);
            return rc;
          }),
      ROW(loader, cnc_sramgetend2,
          {
            if (cnc_sramgetend2(h) != 1 || cnc_sramgetstart2(h, "PARAM") != 0) return int16_t{-100};
            return cnc_sramgetend2(h) == 5 ? int16_t{0} : int16_t{-101};
          }),
      ROW(loader, cnc_sramputstart,
          {
            std::vector<uint8_t> image(0x400);
            int16_t more = 1;
            int32_t length = 0x400;
            return first_failure({cnc_sramgetstart(h, "LOADER"),
                                  cnc_sramget(h, &more, image.data(), &length), cnc_sramgetend(h),
                                  cnc_sramputstart(h, "LOADER"),
                                  cnc_sramput(h, &more, image.data(), &length), cnc_sramputend(h)});
          }),
      ROW(loader, cnc_sramput,
          {
            std::vector<uint8_t> image(0x400, 0x5a);
            int16_t more = 1;
            int32_t length = 0x400;
            const int16_t rc =
                first_failure({cnc_sramputstart(h, "LOADER"),
                               cnc_sramput(h, &more, image.data(), &length), cnc_sramputend(h)});
            EXPECT_EQ(more, 0);
            return rc;
          }),
      ROW(loader, cnc_sramputend,
          {
            if (cnc_sramputend(h) != 1 || cnc_sramputstart(h, "LOADER") != 0) return int16_t{-100};
            return cnc_sramputend(h) == 5 ? int16_t{0} : int16_t{-101};  // nothing written yet
          }),
      ROW(loader, cnc_sramputstart2,
          {
            std::vector<uint8_t> image(0x360, 0xa5);
            int16_t more = 1;
            int32_t length = 0x360;
            return first_failure({cnc_sramputstart2(h, "MACRO"),
                                  cnc_sramput2(h, &more, image.data(), &length),
                                  cnc_sramputend2(h)});
          }),
      ROW(loader, cnc_sramput2,
          {
            std::vector<uint8_t> image(0x800, 0x3c);
            int16_t more = 1;
            int32_t length = 0x800;
            const int16_t rc = first_failure(
                {cnc_sramputstart2(h, "PARAM"), cnc_sramput2(h, &more, image.data(), &length)});
            EXPECT_EQ(length, 0x800);
            return first_failure({rc, cnc_sramputend2(h)});
          }),
      ROW(loader, cnc_sramputend2,
          {
            if (cnc_sramputend2(h) != 1 || cnc_sramputstart2(h, "PARAM") != 0) return int16_t{-100};
            return cnc_sramputend2(h) == 5 ? int16_t{0} : int16_t{-101};
          }),
      ROW(loader, cnc_sramstatus,
          {
            kv_sram_status records[5] = {};
            int16_t count = 5;
            const int16_t rc = cnc_sramstatus(h, 0, &count, records);
            EXPECT_EQ(count, 3);
            EXPECT_STREQ(records[1].text, "BATTERY VOLTAGE NORMAL");
            return rc;
          }),
      // ----- Data-server file transfer channels (the loader's option board 2: device 11) -----
      ROW(loader, cnc_dtsvrdfile,
          {
            const std::string folder = test::make_temp_directory("kelvo-dtsv-rdfile");
            const std::string path = folder + "/O2000.NC";
            const int16_t rc = cnc_dtsvrdfile(h, "O2000", path.c_str(), 11);
            {
              std::ifstream in(path, std::ios::binary);
              const std::string text{std::istreambuf_iterator<char>(in), {}};
              EXPECT_EQ(text.substr(0, 19), "%\nO2000(BOARD PART)");
            }  // closed before the folder goes
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return rc;
          }),
      ROW(loader, cnc_dtsvwrfile,
          {
            const std::string folder = test::make_temp_directory("kelvo-dtsv-wrfile");
            const std::string path = folder + "/up.nc";
            std::ofstream(path, std::ios::binary) << "%\nO3000\nM30\n%\n";
            const int16_t rc = cnc_dtsvwrfile(h, path.c_str(), "O3000", 12);
            // The board gives back what it took.
            const std::string back = folder + "/back.nc";
            EXPECT_EQ(cnc_dtsvrdfile(h, "O3000", back.c_str(), 12), 0);
            {
              std::ifstream in(back, std::ios::binary);
              EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%\nO3000\nM30\n%\n");
            }  // closed before the folder goes
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return rc;
          }),
      ROW(loader, cnc_rdfrominfo,
          {
            kv_from_info info{};
            const int16_t rc = cnc_rdfrominfo(h, 1, &info);
            EXPECT_STREQ(info.ident, "FROMMAIN");
            EXPECT_EQ(info.count, 3);
            EXPECT_STREQ(info.files[1].name, "MACRO");
            return rc;
          }),
      ROW(loader, cnc_getfrominfo,
          {
            std::vector<kv_from_device_info> records(16);
            int16_t count = 0;
            const int16_t rc = cnc_getfrominfo(h, -1, &count, records.data());
            EXPECT_EQ(count, 2);
            EXPECT_EQ(records[1].module, 2);
            return rc;
          }),
      ROW(loader, cnc_fromsvstart,
          {
            std::vector<uint8_t> stream;
            const int16_t rc = cnc_fromsvstart(h, 1, "PMCLAD01", 0);
            EXPECT_EQ(save_from_file(h, stream), 0);
            return rc;
          }),
      ROW(loader, cnc_fromgetstart,
          {
            std::vector<uint8_t> stream;
            const int16_t rc = cnc_fromgetstart(h, 2, "SERVOPRM");
            EXPECT_EQ(save_from_file(h, stream, nullptr, true), 0);
            return rc == 0 && stream.size() == 0x20000u + 128 ? rc : int16_t{-100};
          }),
      ROW(loader, cnc_fromsave, { return saved_from_file(h).size() == 0x20080 ? 0 : -100; }),
      ROW(loader, cnc_fromget,
          {
            std::vector<uint8_t> stream(0x40080);
            if (cnc_fromgetstart(h, 1, "MACRO") != 0) return int16_t{-100};
            int32_t length = 0x40080;
            int16_t more = -1;
            const int16_t rc = cnc_fromget(h, &more, stream.data(), &length);
            EXPECT_EQ(length, 0x40080);  // two pages
            EXPECT_EQ(stream[59], '1');  // form 1
            EXPECT_EQ(cnc_fromgetend(h), 0);
            return rc;
          }),
      ROW(loader, cnc_fromsvend,
          {
            std::vector<uint8_t> stream;
            int16_t end = -100;
            if (cnc_fromsvstart(h, 1, "LOADER", 0) != 0) return int16_t{-100};
            save_from_file(h, stream, &end);
            return end;
          }),
      ROW(loader, cnc_fromgetend,
          {
            std::vector<uint8_t> stream;
            int16_t end = -100;
            if (cnc_fromgetstart(h, 1, "LOADER") != 0) return int16_t{-100};
            save_from_file(h, stream, &end, true);
            return end;
          }),
      ROW(loader, cnc_fromldstart,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            const int16_t rc = cnc_fromldstart(h, 2, 0);
            EXPECT_EQ(load_from_file(h, stream), 0);
            return rc;
          }),
      ROW(loader, cnc_fromputstart,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            const int16_t rc = cnc_fromputstart(h, 2);
            EXPECT_EQ(load_from_file(h, stream, nullptr, true), 0);
            return rc;
          }),
      ROW(loader, cnc_fromload,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            if (cnc_fromldstart(h, 2, 0) != 0) return int16_t{-100};
            return load_from_file(h, stream);
          }),
      ROW(loader, cnc_fromput,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            if (cnc_fromputstart(h, 2) != 0) return int16_t{-100};
            return load_from_file(h, stream, nullptr, true);
          }),
      ROW(loader, cnc_fromldend,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            int16_t end = -100;
            if (cnc_fromldstart(h, 2, 0) != 0) return int16_t{-100};
            load_from_file(h, stream, &end);
            return end;
          }),
      ROW(loader, cnc_fromputend,
          {
            const std::vector<uint8_t> stream = saved_from_file(h);
            int16_t end = -100;
            if (cnc_fromputstart(h, 2) != 0) return int16_t{-100};
            load_from_file(h, stream, &end, true);
            return end;
          }),
      ROW(loader, cnc_fromdelete,
          {
            const int16_t rc = cnc_fromdelete(h, 1, "LOADER", 0);
            EXPECT_EQ(cnc_fromdelete(h, 1, "LOADER", 0), 5);  // gone
            return rc;
          }),
      ROW(loader, cnc_fromremove, { return cnc_fromremove(h, 2, "SERVOPRM"); }),
      // ----- Data-server channel (the mill's disk and host) -----
      ROW(mill, cnc_dtsvftpget,
          {
            const int16_t rc = cnc_dtsvftpget(h, "PART1.NC", "P1.NC");
            return rc != 0 ? rc : cnc_dtsvftpstat(h);
          }),
      ROW(mill, cnc_dtsvftpput,
          {
            const int16_t rc = cnc_dtsvftpput(h, "BACK.NC", "O1000.NC");
            return rc != 0 ? rc : cnc_dtsvftpstat(h);
          }),
      ROW(mill, cnc_dtsvftpstat,
          {
            if (cnc_dtsvftpstat(h) != 1 || cnc_dtsvftpget(h, "PART2.NC", "P2.NC") != 0)
              return int16_t{-100};
            return cnc_dtsvftpstat(h);
          }),
      ROW(mill, cnc_dtsvdelete, { return cnc_dtsvdelete(h, "FIXTURE.TXT"); }),
      ROW(mill, cnc_dtsvrdpgdir,
          {
            kv_dtsv_dir dir{};
            const int16_t rc = cnc_dtsvrdpgdir(h, "", 32, &dir);
            EXPECT_EQ(dir.count, 3);
            EXPECT_STREQ(dir.entries[0], "O1000.NC");
            return rc;
          }),
      ROW(mill, cnc_dtsvrdset,
          {
            kv_dtsv_settings settings{};
            const int16_t rc = cnc_dtsvrdset(h, &settings);
            EXPECT_STREQ(settings.field2, "192.168.1.2");
            return rc;
          }),
      ROW(mill, cnc_dtsvwrset,
          {
            kv_dtsv_settings settings{};
            if (cnc_dtsvrdset(h, &settings) != 0) return int16_t{-100};
            std::strcpy(settings.field7, "2121");
            const int16_t rc = cnc_dtsvwrset(h, &settings);
            kv_dtsv_settings back{};
            EXPECT_EQ(cnc_dtsvrdset(h, &back), 0);
            EXPECT_STREQ(back.field7, "2121");
            return rc;
          }),
      ROW(mill, cnc_dtsvhdformat, { return cnc_dtsvhdformat(h); }),
      ROW(mill, cnc_dtsvchkdsk, { return cnc_dtsvchkdsk(h); }),
      ROW(mill, cnc_dtsvsavecram, { return cnc_dtsvsavecram(h); }),
      ROW(mill, cnc_dtsvrdcram,
          {
            uint8_t bytes[64] = {};
            int32_t length = 64;
            const int16_t rc = cnc_dtsvrdcram(h, 0xf806, &length, bytes);
            EXPECT_EQ(length, 64);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "NO ERROR");  // message 1
            return rc;
          }),
      ROW(mill, cnc_dtsvmntinfo,
          {
            kv_dtsv_mntinfo info{};
            return cnc_dtsvmntinfo(h, &info);
          }),
      ROW(mill, cnc_dtsvrderrmsg,
          {
            char message[KV_DTSV_MESSAGE] = {};
            const int16_t rc = cnc_dtsvrderrmsg(h, 0, message);
            EXPECT_STREQ(message, "DATA SERVER READY");
            return rc;
          }),
      // ----- CNC-file requests and data-server mode (the mill's disk holds O1000) -----
      ROW(mill, ds_rdncfile,
          {
            if (cnc_delete(h, 1000) != 0) return int16_t{-100};
            return ds_rdncfile(h, 0, "O1000");
          }),
      ROW(mill, ds_rdncfile2,
          {
            if (cnc_delete(h, 1000) != 0) return int16_t{-100};
            return ds_rdncfile2(h, "O1000");
          }),
      ROW(mill, ds_wrncfile, { return ds_wrncfile(h, 0, 1); }),
      ROW(mill, ds_rdmode,
          {
            int16_t mode = -9;
            const int16_t rc = ds_rdmode(h, &mode);
            EXPECT_EQ(mode, 0);
            return rc;
          }),
      ROW(mill, ds_wrmode,
          {
            int16_t mode = -9;
            const int16_t rc = ds_wrmode(h, 2);
            EXPECT_EQ(ds_rdmode(h, &mode), 0);
            EXPECT_EQ(mode, 2);
            return rc;
          }),
      // ----- Data-server program transfer and mode requests -----
      ROW(mill, cnc_dtsvdownload,
          {
            if (cnc_delete(h, 1000) != 0 || cnc_dtsvdownload(h, "O1000") != 0) return int16_t{-100};
            return cnc_dtsvupdnstat(h);
          }),
      ROW(mill, cnc_dtsvupload,
          {
            if (cnc_dtsvupload(h, "O1") != 0) return int16_t{-100};
            return cnc_dtsvupdnstat(h);
          }),
      ROW(mill, cnc_dtsvsetdncpg, { return cnc_dtsvsetdncpg(h, "O1000"); }),
      ROW(mill, cnc_dtsvgetdncpg,
          {
            char name[KV_DTSV_PROGRAM_NAME] = {};
            if (cnc_dtsvsetdncpg(h, "O1000") != 0) return int16_t{-100};
            const int16_t rc = cnc_dtsvgetdncpg(h, name);
            EXPECT_STREQ(name, "O1000");
            return rc;
          }),
      ROW(mill, cnc_dtsvupdnstat,
          {
            if (cnc_dtsvupdnstat(h) != 1 || cnc_dtsvupload(h, "O1") != 0) return int16_t{-100};
            return cnc_dtsvupdnstat(h);
          }),
      ROW(mill, cnc_dtsvcnclupdn,
          {
            if (cnc_dtsvcnclupdn(h) != 1 || cnc_dtsvupload(h, "O1") != 0) return int16_t{-100};
            return cnc_dtsvcnclupdn(h);  // the ended transfer's result, taken
          }),
      ROW(mill, cnc_dtsvgetmode,
          {
            int16_t mode = -9;
            const int16_t rc = cnc_dtsvgetmode(h, &mode);
            EXPECT_EQ(mode, 0);
            return rc;
          }),
      ROW(mill, cnc_dtsvsetmode,
          {
            int16_t mode = -9;
            const int16_t rc = cnc_dtsvsetmode(h, 1);
            EXPECT_EQ(cnc_dtsvgetmode(h, &mode), 0);
            EXPECT_EQ(mode, 1);
            return rc;
          }),
      // ----- PMC: keep memory, areas, title, raw memory, detail codes -----
      ROW(mill, pmc_kpmsiz,
          {
            uint32_t size = 0;
            const int16_t rc = pmc_kpmsiz(h, &size);
            EXPECT_EQ(size, 1024u);
            return rc;
          }),
      ROW(mill, pmc_rdkpm,
          {
            char keep[4] = {};
            const int16_t rc = pmc_rdkpm(h, 0, keep, 4);
            EXPECT_EQ(std::string(keep, 4), "KEEP");
            return rc;
          }),
      ROW(loader, pmc_rdkpm2,
          {
            uint8_t bytes[8] = {};
            const int16_t rc = pmc_rdkpm2(h, 4, bytes, 8);
            EXPECT_EQ(bytes[7], 0x80);
            return rc;
          }),
      ROW(mill, pmc_wrkpm,
          {
            const uint8_t data[2] = {0x12, 0x34};
            uint8_t back[2] = {};
            if (pmc_wrkpm(h, 1000, data, 2) != 0) return int16_t{-100};
            const int16_t rc = pmc_rdkpm(h, 1000, back, 2);
            EXPECT_EQ(back[1], 0x34);
            return rc;
          }),
      ROW(two_path, pmc_wrkpm2,
          {
            const uint8_t data[3] = {1, 2, 3};
            if (cnc_setpath(h, 2) != 0) return int16_t{-100};
            return pmc_wrkpm2(h, 1021, data, 3);
          }),
      ROW(mill, pmc_rdpmcinfo,
          {
            auto v = out<kv_pmc_area_info>();
            const int16_t rc = pmc_rdpmcinfo(h, KV_PMC_ALL_TYPES, v.get());
            EXPECT_EQ(v->count, 11);
            EXPECT_EQ(v->areas[0].letter, 'G');
            return rc;
          }),
      ROW(loader, pmc_rdpmctitle,
          {
            auto v = out<kv_pmc_title>();
            if (cnc_setpath(h, 5) != 0) return int16_t{-100};
            const int16_t rc = pmc_rdpmctitle(h, v.get());
            EXPECT_STREQ(v->field2, "LOADER CONTROL");
            return rc;
          }),
      ROW(mill, pmc_rdpmcmem,
          {
            uint16_t words[4] = {};
            return pmc_rdpmcmem(h, KV_DATA_WORD, 0x100, 4, words);
          }),
      ROW(mill, pmc_wrpmcmem,
          {
            const uint32_t value = 0x12345678;
            uint32_t back = 0;
            if (pmc_wrpmcmem(h, KV_DATA_LONG, 0x200, 1, &value) != 0) return int16_t{-100};
            const int16_t rc = pmc_rdpmcmem(h, KV_DATA_LONG, 0x200, 1, &back);
            EXPECT_EQ(back, value);
            return rc;
          }),
      ROW(mill, pmc_getdtailerr,
          {
            kv_pmc_detail_error detail{1, 1};
            const int16_t rc = pmc_getdtailerr(h, &detail);
            EXPECT_EQ(detail.number, 0);
            return rc;
          }),
      ROW(mill, pmc_rdcntlgrp,
          {
            int16_t count = 0;
            const int16_t rc = pmc_rdcntlgrp(h, &count);
            EXPECT_EQ(count, 3);
            return rc;
          }),
      ROW(mill, pmc_wrcntlgrp, { return pmc_wrcntlgrp(h, 3); }),
      ROW(mill, pmc_rdcntldata,
          {
            auto v = out<kv_pmc_control_data>();
            const int16_t rc = pmc_rdcntldata(h, 1, 9, KV_PMC_CONTROL_DATA_LENGTH(3), v.get());
            EXPECT_EQ(v->last, 3);
            EXPECT_EQ(v->groups[2].data_type, 2);
            EXPECT_EQ(v->groups[2].first, 300);
            return rc;
          }),
      ROW(mill, pmc_wrcntldata,
          {
            auto v = out<kv_pmc_control_data>();
            if (pmc_rdcntldata(h, 2, 2, KV_PMC_CONTROL_DATA_LENGTH(1), v.get()) != 0)
              return int16_t{-100};
            v->groups[0].size = 50;
            if (pmc_wrcntldata(h, KV_PMC_CONTROL_DATA_LENGTH(1), v.get()) != 0)
              return int16_t{-100};
            const int16_t rc = pmc_rdcntldata(h, 2, 2, KV_PMC_CONTROL_DATA_LENGTH(1), v.get());
            EXPECT_EQ(v->groups[0].size, 50);
            return rc;
          }),
      ROW(mill, pmc_rdmsg,
          {
            // The presets' ladder sends each message of channel 48 back on channel 32.
            if (pmc_wrmsg(h, 4, "PING") != 0) return int16_t{-100};
            char text[8] = {};
            int16_t length = 8;
            const int16_t rc = pmc_rdmsg(h, &length, text);
            EXPECT_EQ(std::string(text, length), "PING");
            return rc;
          }),
      ROW(loader, pmc_crdmsg,
          {
            if (cnc_setpath(h, 5) != 0) return int16_t{-100};
            char text[8] = {};
            int16_t length = 8;
            EXPECT_EQ(pmc_crdmsg(h, &length, text), 10);
            if (pmc_wrmsg(h, 2, "L5") != 0) return int16_t{-100};
            const int16_t rc = pmc_crdmsg(h, &length, text);
            EXPECT_EQ(std::string(text, length), "L5");
            return rc;
          }),
      ROW(mill, pmc_wrmsg, { return pmc_wrmsg(h, 3, "ABC"); }),
      ROW(two_path, pmc_cwrmsg,
          {
            if (cnc_setpath(h, 2) != 0) return int16_t{-100};
            const int16_t rc = pmc_cwrmsg(h, 2, "P2");
            char text[4] = {};
            int16_t length = 4;
            EXPECT_EQ(pmc_crdmsg(h, &length, text), 0);
            EXPECT_EQ(std::string(text, length), "P2");
            return rc;
          }),
      ROW(mill, pmc_prfrdinfo,
          {
            kv_prf_info info{};
            const int16_t rc = pmc_prfrdinfo(h, &info);
            EXPECT_EQ(info.kind, 1);
            EXPECT_EQ(info.functions, KV_PRF_MASTER | KV_PRF_SLAVE);
            return rc;
          }),
      ROW(lathe, pmc_prfrdconfig,
          {
            kv_prf_config config{};
            const int16_t rc = pmc_prfrdconfig(h, &config);
            EXPECT_EQ(std::string(config.board.series, 4), "PF20");
            return rc;
          }),
      ROW(lathe, pmc_prfrdbusprm,
          {
            kv_prf_bus_params p{};
            const int16_t rc = pmc_prfrdbusprm(h, &p);
            EXPECT_EQ(p.highest_station, 126);
            return rc;
          }),
      ROW(mill, pmc_prfwrbusprm,
          {
            kv_prf_bus_params p{};
            if (pmc_prfrdbusprm(h, &p) != 0) return int16_t{-100};
            p.station = 2;
            return pmc_prfwrbusprm(h, &p);
          }),
      ROW(lathe, pmc_prfrdslvprm,
          {
            auto p = out<kv_prf_slave_params_long>();
            const int16_t rc = pmc_prfrdslvprm(h, 2, p.get());
            EXPECT_EQ(p->ident, 0x0a12);
            return rc;
          }),
      ROW(lathe, pmc_prfwrslvprm,
          {
            auto p = out<kv_prf_slave_params_long>();
            if (pmc_prfrdslvprm(h, 3, p.get()) != 0) return int16_t{-100};
            p->ident = 0x0b41;
            return pmc_prfwrslvprm(h, 3, p.get());
          }),
      ROW(mill, pmc_prfrdslvprm2,
          {
            auto p = out<kv_prf_slave_params2>();
            const int16_t rc = pmc_prfrdslvprm2(h, 0, p.get());
            EXPECT_EQ(p->value19, 55);
            return rc;
          }),
      ROW(mill, pmc_prfwrslvprm2,
          {
            auto p = out<kv_prf_slave_params2>();
            if (pmc_prfrdslvprm2(h, 1, p.get()) != 0) return int16_t{-100};
            p->user_length = 2;
            return pmc_prfwrslvprm2(h, 1, p.get());
          }),
      ROW(lathe, pmc_prfrdallcadr,
          {
            kv_prf_config_address a{};
            const int16_t rc = pmc_prfrdallcadr(h, 3, &a);
            EXPECT_EQ(a.input_number, 20);
            return rc;
          }),
      ROW(lathe, pmc_prfwrallcadr,
          {
            kv_prf_config_address a{};
            if (pmc_prfrdallcadr(h, 3, &a) != 0) return int16_t{-100};
            a.input_size = 8;
            return pmc_prfwrallcadr(h, 3, &a);
          }),
      ROW(mill, pmc_prfrdslvaddr,
          {
            kv_prf_slave_address a{};
            const int16_t rc = pmc_prfrdslvaddr(h, &a);
            EXPECT_EQ(a.station, 3);
            return rc;
          }),
      ROW(lathe, pmc_prfwrslvaddr,
          {
            kv_prf_slave_address a{};
            if (pmc_prfrdslvaddr(h, &a) != 0) return int16_t{-100};
            a.station = 4;
            return pmc_prfwrslvaddr(h, &a);
          }),
      ROW(mill, pmc_prfrdslvstat,
          {
            kv_prf_slave_status st{};
            const int16_t rc = pmc_prfrdslvstat(h, &st);
            EXPECT_EQ(st.status[0], 1);
            return rc;
          }),
      ROW(mill, pmc_prfrdslvid,
          {
            kv_prf_slave_id id{};
            const int16_t rc = pmc_prfrdslvid(h, 1, &id);
            EXPECT_EQ(id.station, 9);
            return rc;
          }),
      ROW(mill, pmc_prfwrslvid,
          {
            const kv_prf_slave_id id{1, 12, 2, 8, 'R', 1200};
            const int16_t rc = pmc_prfwrslvid(h, 4, &id);
            kv_prf_dido d{};
            EXPECT_EQ(pmc_prfrddido(h, 4, &d), 0);
            EXPECT_EQ(d.station, 12);
            EXPECT_EQ(d.index, 1);
            return rc;
          }),
      ROW(mill, pmc_prfrddido,
          {
            kv_prf_dido d{};
            const int16_t rc = pmc_prfrddido(h, 2, &d);
            EXPECT_EQ(d.station, 9);
            EXPECT_EQ(d.length, 4);
            EXPECT_EQ(d.data[0], 0x21);
            return rc;
          }),
      ROW(mill, pmc_prfwrdido,
          {
            kv_prf_dido d{};
            if (pmc_prfrddido(h, 2, &d) != 0) return int16_t{-100};
            d.data[0] = 0x31;
            return pmc_prfwrdido(h, -1, &d);
          }),
      ROW(mill, pmc_prfrdindiadr,
          {
            kv_prf_indication i{};
            const int16_t rc = pmc_prfrdindiadr(h, &i);
            EXPECT_EQ(i.number, 900);
            return rc;
          }),
      ROW(mill, pmc_prfwrindiadr,
          {
            const kv_prf_indication i{1, 'R', 901};
            return pmc_prfwrindiadr(h, &i);
          }),
      ROW(mill, pmc_prfrdopmode,
          {
            int16_t mode = -1;
            const int16_t rc = pmc_prfrdopmode(h, &mode);
            EXPECT_EQ(mode, 1);
            return rc;
          }),
      ROW(mill, pmc_prfwropmode,
          {
            int16_t answer = -1;
            const int16_t rc = pmc_prfwropmode(h, 2, &answer);
            EXPECT_EQ(answer, 2);
            return rc;
          }),
      ROW(mill, pmc_rdalmmsg,
          {
            kv_pmc_alarm_text texts[4] = {};
            int16_t count = 4, more = -9;
            const int16_t rc = pmc_rdalmmsg(h, 1, &count, &more, texts);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(more, 0);
            EXPECT_STREQ(texts[0].text, "ER34 SLC Error(01)");
            EXPECT_STREQ(texts[1].text, "ER48 Step Sequence Time Over (1aH)");
            EXPECT_STREQ(texts[2].text, "WN06 Task Stopped by Debug Function");
            return rc;
          }),
      // ----- PMC parameter text transfer -----
      ROW(mill, pmc_rdprmstart,
          {
            const int16_t rc = pmc_rdprmstart(h);
            EXPECT_EQ(pmc_rdprmend(h), 0);
            return rc;
          }),
      ROW(lathe, pmc_rdpmcparam,
          {
            if (pmc_rdprmstart(h) != 0) return int16_t{-100};
            char text[64] = {};
            int32_t length = sizeof text;
            const int16_t rc = pmc_rdpmcparam(h, &length, text);
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)).substr(0, 34),
                      "%\n(PMC=QR5 ,MSID=0)\nN600000 P1000\n");
            pmc_rdprmend(h);
            return rc;
          }),
      ROW(mill, pmc_rdprmend,
          {
            if (pmc_rdprmstart(h) != 0) return int16_t{-100};
            return pmc_rdprmend(h);
          }),
      ROW(mill, pmc_wrprmstart,
          {
            const int16_t rc = pmc_wrprmstart(h);
            EXPECT_EQ(pmc_wrprmend(h), 0);
            return rc;
          }),
      ROW(mill, pmc_wrpmcparam,
          {
            if (pmc_wrprmstart(h) != 0) return int16_t{-100};
            const std::string text = "%\nN60002 P1234 \n";
            int32_t length = static_cast<int32_t>(text.size());
            const int16_t rc = pmc_wrpmcparam(h, &length, text.data());
            EXPECT_EQ(length, static_cast<int32_t>(text.size()));
            EXPECT_EQ(pmc_wrprmend(h), 0);
            uint8_t range[KV_PMC_RANGE_LENGTH(2)] = {};
            EXPECT_EQ(pmc_rdpmcrng(h, KV_PMC_T, KV_DATA_WORD, 2, 3, sizeof range, range), 0);
            EXPECT_EQ(range[KV_PMC_RANGE_HEAD] | range[KV_PMC_RANGE_HEAD + 1] << 8, 1234);
            return rc;
          }),
      ROW(loader, pmc_wrprmend,
          {
            if (cnc_setpath(h, 5) != 0 || pmc_wrprmstart(h) != 0) return int16_t{-100};
            int32_t length = 2;
            EXPECT_EQ(pmc_wrpmcparam(h, &length, "%\n"), 0);
            return pmc_wrprmend(h);
          }),
      ROW(mill, cnc_sdsetchnl,
          {
            const kv_sampling_channel ch[2] = {{1, 1, {0, 0}, 100, 0x0400, 5},
                                               {2, 2, {0, 0}, 100, 0x0401, 5}};
            const int16_t rc = cnc_sdsetchnl(h, 2, ch);
            uint16_t m[8] = {};
            EXPECT_EQ(cnc_sdstartsmpl(h, 0, 0, m), 0);
            EXPECT_EQ(m[1], 16);
            return rc;
          }),
      ROW(mill, cnc_sdsetchnl2,
          {
            kv_sampling_channel2 ch{};
            ch.tag = 1;
            ch.axis = -127;
            ch.limit = 100;
            ch.mode = 0x0400;
            return cnc_sdsetchnl2(h, 1, &ch);
          }),
      ROW(mill, cnc_sdclrchnl, { return cnc_sdclrchnl(h); }),
      ROW(mill, cnc_sdstartsmpl,
          {
            const kv_sampling_channel ch = {1, 1, {0, 0}, 100, 0x0400, 5};
            uint16_t m[8] = {};
            if (cnc_sdsetchnl(h, 1, &ch) != 0) return int16_t{-100};
            const int16_t rc = cnc_sdstartsmpl(h, 0, 0, m);
            EXPECT_EQ(m[0], 8);
            return rc;
          }),
      ROW(mill, cnc_sdstartsmpl2,
          {
            const kv_sampling_channel ch = {1, 1, {0, 0}, 100, 0x0400, 5};
            const kv_sampling_start start{};
            if (cnc_sdsetchnl(h, 1, &ch) != 0) return int16_t{-100};
            return cnc_sdstartsmpl2(h, 0, 0, &start);
          }),
      ROW(mill, cnc_sdstartsmplb,
          {
            const kv_sampling_channel ch = {1, 1, {0, 0}, 100, 0x0400, 5};
            if (cnc_sdsetchnl(h, 1, &ch) != 0) return int16_t{-100};
            return cnc_sdstartsmplb(h, 0, 0, 0, 0, 0);
          }),
      ROW(mill, cnc_sdcancelsmpl, { return cnc_sdcancelsmpl(h); }),
      ROW(mill, cnc_sdendsmpl, { return cnc_sdendsmpl(h); }),
      ROW(mill, cnc_sdendsmpl2, { return cnc_sdendsmpl2(h); }),
      ROW(two_path, cnc_sdread1shot,
          {
            uint16_t words[8] = {};
            if (cnc_setpath(h, 2) != 0) return int16_t{-100};
            const int16_t rc = cnc_sdread1shot(h, words);
            EXPECT_EQ(words[7], 0x0808);
            return rc;
          }),
      ROW(lathe, cnc_sdbetainfo,
          {
            int16_t count = 8;
            kv_beta_info records[8] = {};
            const int16_t rc = cnc_sdbetainfo(h, &count, records);
            EXPECT_EQ(count, 3);
            EXPECT_EQ(records[2].byte0, 3);
            return rc;
          }),
      ROW(mill, cnc_sdreadsmpl,
          {
            const kv_sampling_channel ch[2] = {{1, 1, {0, 0}, 1000, 0x040b, 5},
                                               {2, 2, {0, 0}, 1000, 0x040a, 5}};
            uint16_t m[8] = {};
            if (cnc_sdsetchnl(h, 2, ch) != 0 || cnc_sdstartsmpl(h, 0, 0, m) != 0)
              return int16_t{-100};
            uint16_t words[2][64] = {};
            uint32_t counts[2] = {};
            kv_sample_buffer b[2] = {{words[0], &counts[0]}, {words[1], &counts[1]}};
            int16_t status = 0;
            const int16_t rc = cnc_sdreadsmpl(h, &status, 20, b);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(counts[0], 20u);
            EXPECT_EQ(counts[1], 40u);
            return rc;
          }),
      ROW(loader, cnc_sdreadsmpl2,
          {
            const kv_sampling_channel ch = {1, 1, {0, 0}, 0xffffffff, 0x0400, 5};
            const kv_sampling_start start{};
            if (cnc_sdsetchnl(h, 1, &ch) != 0 || cnc_sdstartsmpl2(h, 0, 0, &start) != 0 ||
                cnc_sdendsmpl2(h) != 0)
              return int16_t{-100};
            // What the producer wrote before the end: at most a 4 KB ring of 8-word samples.
            std::vector<uint16_t> words(4096);
            uint32_t count = 0;
            kv_sample_buffer b = {words.data(), &count};
            int16_t status = 0;
            const int16_t rc = cnc_sdreadsmpl2(h, &status, 0x7fffffff, &b);
            EXPECT_EQ(status, int16_t(0x8000));
            EXPECT_GT(count, 0u);
            EXPECT_EQ(count % 8, 0u);
            return rc;
          }),
      ROW(mill, cnc_sfbsetchnl,
          {
            const kv_sfb_channel ch[2] = {{1, 1, 0}, {2, 3, 1}};
            return cnc_sfbsetchnl(h, 2, 100, ch);
          }),
      ROW(mill, cnc_sfbclrchnl, { return cnc_sfbclrchnl(h); }),
      ROW(mill, cnc_sfbstartsmpl,
          {
            const kv_sfb_channel ch = {1, 1, 0};
            if (cnc_sfbsetchnl(h, 1, 100, &ch) != 0) return int16_t{-100};
            return cnc_sfbstartsmpl(h, 0, 0);
          }),
      ROW(mill, cnc_sfbcancelsmpl, { return cnc_sfbcancelsmpl(h); }),
      ROW(mill, cnc_sfbreadsmpl,
          {
            const kv_sfb_channel ch = {1, 2, 0};
            if (cnc_sfbsetchnl(h, 1, 100, &ch) != 0 || cnc_sfbstartsmpl(h, 0, 0) != 0)
              return int16_t{-100};
            uint16_t words[128] = {};
            uint32_t count = 0;
            kv_sample_buffer b = {words, &count};
            int16_t status = 0;
            const int16_t rc = cnc_sfbreadsmpl(h, &status, 80, &b);
            EXPECT_EQ(count, 80u);  // 10 blocks of 8 words
            return rc;
          }),
      ROW(mill, cnc_sfbendsmpl, { return cnc_sfbendsmpl(h); }),
      ROW(two_path, cnc_sdtsetchnl,
          {
            const kv_sdt_channel ch[2] = {{13, 1, 11, 2}, {0, 2, -1, 0}};
            return cnc_sdtsetchnl(h, 2, 100, ch);
          }),
      ROW(mill, cnc_sdtclrchnl, { return cnc_sdtclrchnl(h); }),
      ROW(mill, cnc_sdtstartsmpl,
          {
            const kv_sdt_channel ch = {0, 1, 1, 0};
            if (cnc_sdtsetchnl(h, 1, 100, &ch) != 0) return int16_t{-100};
            return cnc_sdtstartsmpl(h, 0, 0);
          }),
      ROW(mill, cnc_sdtcancelsmpl, { return cnc_sdtcancelsmpl(h); }),
      ROW(punch, cnc_sdtreadsmpl,
          {
            const kv_sdt_channel ch = {1, 1, 2, 0};
            if (cnc_sdtsetchnl(h, 1, 100, &ch) != 0 || cnc_sdtstartsmpl(h, 0, 0) != 0)
              return int16_t{-100};
            uint16_t words[128] = {};
            uint32_t count = 0;
            kv_sample_buffer b = {words, &count};
            int16_t status = 0;
            const int16_t rc = cnc_sdtreadsmpl(h, &status, 40, &b);
            EXPECT_EQ(count, 40u);
            EXPECT_EQ(words[8], 16);  // the second block's first word
            return rc;
          }),
      ROW(mill, cnc_sdtendsmpl, { return cnc_sdtendsmpl(h); }),
      ROW(mill, cnc_sdtread1shot,
          {
            uint16_t words[8] = {};
            const int16_t rc = cnc_sdtread1shot(h, words);
            EXPECT_EQ(words[0], 0x0101);
            return rc;
          }),
      ROW(mill, cnc_wavestart, { return cnc_wavestart(h); }),
      ROW(lathe, cnc_wavestop, { return cnc_wavestop(h); }),
      ROW(mill, cnc_wavestat,
          {
            int16_t state = -1;
            const int16_t rc = cnc_wavestat(h, &state);
            EXPECT_EQ(state, 0);  // the presets' recordings have finished
            return rc;
          }),
      ROW(mill, cnc_rdwaveprm,
          {
            kv_wave_param p{};
            const int16_t rc = cnc_rdwaveprm(h, &p);
            EXPECT_EQ(p.trigger_letter, 'X');
            EXPECT_EQ(p.channels[1].u.axis_mask, 2);
            return rc;
          }),
      ROW(lathe, cnc_wrwaveprm,
          {
            kv_wave_param p{};
            if (cnc_rdwaveprm(h, &p) != 0) return int16_t{-100};
            p.trigger_letter = 'f';
            if (cnc_wrwaveprm(h, &p) != 0) return int16_t{-100};
            const int16_t rc = cnc_rdwaveprm(h, &p);
            EXPECT_EQ(p.trigger_letter, 'F');
            return rc;
          }),
      ROW(lathe, cnc_rdwaveprm2,
          {
            kv_wave_param2 p{};
            const int16_t rc = cnc_rdwaveprm2(h, &p);
            EXPECT_EQ(p.channels[7].kind, KV_WAVE_SIGNAL_KIND);
            EXPECT_EQ(p.channels[7].u.signal.letter, 'G');
            return rc;
          }),
      ROW(mill, cnc_wrwaveprm2,
          {
            kv_wave_param2 p{};
            if (cnc_rdwaveprm2(h, &p) != 0) return int16_t{-100};
            p.condition = 4;
            return cnc_wrwaveprm2(h, &p);
          }),
      ROW(mill, cnc_rdwavedata,
          {
            Buffer b(KV_WAVE_DATA_SIZE(100));
            int32_t count = 100;
            const int16_t rc = cnc_rdwavedata(h, 1, 2, 0, &count, b.as<kv_wave_data>());
            EXPECT_EQ(count, 100);
            EXPECT_EQ(b.as<kv_wave_data>()->kind, 1);
            return rc;
          }),
      ROW(mill, cnc_svdtstartrd,
          {
            return first_failure({cnc_svdtstartrd(h, 1), cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtstartwr,
          {
            return first_failure({cnc_svdtstartwr(h, 1), cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtstartrd2,
          {
            return first_failure({cnc_svdtstartrd2(h, 1, 2), cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtstartwr2,
          {
            return first_failure({cnc_svdtstartwr2(h, 1, 2), cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtrddata,
          {
            if (cnc_svdtstartrd(h, 1) != 0) return int16_t{-100};
            uint8_t b[0x100] = {};
            int16_t status = 0;
            int32_t length = sizeof b;
            const int16_t rc = cnc_svdtrddata(h, &status, &length, b);
            EXPECT_EQ(length, 0x100);
            EXPECT_EQ(std::vector<uint8_t>(b, b + 0x100), sim::servo_transfer_bytes(0, 0x100));
            return first_failure({rc, cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtwrdata,
          {
            if (cnc_svdtstartwr(h, 1) != 0) return int16_t{-100};
            const uint8_t b[16] = {1, 2, 3};
            int16_t status = 0;
            int32_t length = sizeof b;
            const int16_t rc = cnc_svdtwrdata(h, &status, &length, b);
            EXPECT_EQ(length, 16);
            EXPECT_EQ(status, 2);
            return first_failure({rc, cnc_svdtstopexec(h)});
          }),
      ROW(lathe, cnc_svdtrddata2,
          {
            if (cnc_svdtstartrd2(h, 1, 2) != 0) return int16_t{-100};
            uint8_t b0[8] = {}, b1[8] = {};
            int16_t s0 = 0, s1 = 0;
            int32_t n0 = 8, n1 = 8;
            const int16_t rc = cnc_svdtrddata2(h, &s0, &n0, b0, &s1, &n1, b1);
            EXPECT_EQ(std::vector<uint8_t>(b1, b1 + 8), sim::servo_transfer_bytes(1, 8));
            return first_failure({rc, cnc_svdtstopexec(h)});
          }),
      ROW(lathe, cnc_svdtwrdata2,
          {
            if (cnc_svdtstartwr2(h, 1, 2) != 0) return int16_t{-100};
            const uint8_t b0[8] = {}, b1[8] = {};
            int16_t s0 = 0, s1 = 0;
            int32_t n0 = 8, n1 = 8;
            const int16_t rc = cnc_svdtwrdata2(h, &s0, &n0, b0, &s1, &n1, b1);
            EXPECT_EQ(n1, 8);
            return first_failure({rc, cnc_svdtstopexec(h)});
          }),
      ROW(mill, cnc_svdtendrd,
          {
            if (cnc_svdtstartrd(h, 1) != 0) return int16_t{-100};
            if (finish_servo_transfer(h, true, false) != 0) return int16_t{-100};
            return cnc_svdtendrd(h);
          }),
      ROW(mill, cnc_svdtendwr,
          {
            if (cnc_svdtstartwr(h, 1) != 0) return int16_t{-100};
            if (finish_servo_transfer(h, false, false) != 0) return int16_t{-100};
            return cnc_svdtendwr(h);
          }),
      ROW(two_path, cnc_svdtendrd2,
          {
            if (cnc_svdtstartrd2(h, 1, 2) != 0) return int16_t{-100};
            if (finish_servo_transfer(h, true, true) != 0) return int16_t{-100};
            return cnc_svdtendrd2(h);
          }),
      ROW(two_path, cnc_svdtendwr2,
          {
            if (cnc_svdtstartwr2(h, 1, 2) != 0) return int16_t{-100};
            if (finish_servo_transfer(h, false, true) != 0) return int16_t{-100};
            return cnc_svdtendwr2(h);
          }),
      ROW(punch, cnc_svdtstopexec,
          {
            if (cnc_svdtstartrd(h, 1) != 0) return int16_t{-100};
            return cnc_svdtstopexec(h);
          }),
      ROW(mill, cnc_startdrawpos,
          {
            return first_failure({cnc_startdrawpos(h), cnc_stopdrawpos(h)});
          }),
      ROW(lathe, cnc_stopdrawpos,
          {
            return first_failure({cnc_startdrawpos(h), cnc_stopdrawpos(h)});
          }),
      ROW(mill, cnc_startdyngrph,
          {
            return first_failure({cnc_startdyngrph(h), cnc_stopdyngrph(h)});
          }),
      ROW(two_path, cnc_stopdyngrph,
          {
            return first_failure({cnc_startdyngrph(h), cnc_stopdyngrph(h)});
          }),
      ROW(mill, cnc_rdgrphcmd,
          {
            if (cnc_startdrawpos(h) != 0) return int16_t{-100};
            uint8_t b[64] = {};
            int16_t length = sizeof b;
            const int16_t rc = cnc_rdgrphcmd(h, &length, b);
            EXPECT_EQ(std::vector<uint8_t>(b, b + length), sim::graphics_bytes(false, 40));
            return rc;
          }),
      ROW(lathe, cnc_wrgrphcmdptr,
          {
            if (cnc_startdyngrph(h) != 0) return int16_t{-100};
            uint8_t b[200] = {};
            int16_t length = sizeof b;
            if (cnc_rdgrphcmd(h, &length, b) != 0) return int16_t{-100};
            return cnc_wrgrphcmdptr(h, length);
          }),
      ROW(loader, cnc_rdgrphcanflg,
          {
            int16_t flag = -1;
            const int16_t rc = cnc_rdgrphcanflg(h, &flag);
            EXPECT_EQ(flag, 0);
            return rc;
          }),
      ROW(punch, cnc_clrgrphcmd,
          {
            return first_failure({cnc_startdrawpos(h), cnc_clrgrphcmd(h)});
          }),
      ROW(mill, cnc_startrmtdgn,
          {
            return first_failure({cnc_startrmtdgn(h), cnc_stoprmtdgn(h)});
          }),
      ROW(lathe, cnc_stoprmtdgn,
          {
            return first_failure({cnc_startrmtdgn(h), cnc_stoprmtdgn(h)});
          }),
      ROW(mill, cnc_rdrmtdgn,
          {
            if (cnc_startrmtdgn(h) != 0) return int16_t{-100};
            std::vector<uint8_t> b(KV_RMTDGN_BLOCK);
            int32_t length = 0;
            const int16_t rc = cnc_rdrmtdgn(h, &length, b.data());
            EXPECT_EQ(length, 64);
            EXPECT_EQ(b[0], 'A');
            return rc;
          }),
      ROW(two_path, cnc_wrrmtdgn,
          {
            if (cnc_startrmtdgn(h) != 0) return int16_t{-100};
            const std::vector<uint8_t> b(100, 0x42);
            int32_t length = 100;
            const int16_t rc = cnc_wrrmtdgn(h, &length, b.data());
            EXPECT_EQ(length, 100);
            return rc;
          }),
      ROW(mill, cnc_wrcommstatus, { return cnc_wrcommstatus(h, 1); }),
      ROW(loader, cnc_chkrmtdgn, { return cnc_chkrmtdgn(h); }),
      // ----- reserved channel -----
      ROW(mill, cnc_srcsrsvchnl,
          {
            const int16_t rc = cnc_srcsrsvchnl(h);
            EXPECT_EQ(cnc_srcsfreechnl(h), 0);
            return rc;
          }),
      ROW(mill, cnc_srcsfreechnl,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            return cnc_srcsfreechnl(h);
          }),
      ROW(mill, cnc_srcsrdidinfo,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            auto v = out<kv_srcs_id_info>();
            const int16_t rc = cnc_srcsrdidinfo(h, 1, 0, 0x7c, v.get());
            EXPECT_EQ(std::string(v->part1_text, 7), "SPINDLE");
            EXPECT_NE(v->head[0], 0);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(lathe, cnc_srcswridinfo,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            auto v = out<kv_srcs_id_info>();
            v->selection = 0x08;
            v->part2 = 77;
            const int16_t rc = cnc_srcswridinfo(h, v.get());
            EXPECT_NE(v->head[0], 0);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(two_path, cnc_srcsstartrd,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            const int16_t rc = cnc_srcsstartrd(h, 0, 0);
            uint8_t bytes[4] = {};
            int32_t n = 4;
            EXPECT_EQ(cnc_srcsrdopdata(h, 0, &n, bytes), 0);
            EXPECT_EQ(bytes[3], 3);
            cnc_srcsstopexec(h);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(loader, cnc_srcsstartwrt,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            const int16_t rc = cnc_srcsstartwrt(h, 0, 0);
            cnc_srcsstopexec(h);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(punch, cnc_srcsstopexec,
          {
            if (cnc_srcsrsvchnl(h) != 0 || cnc_srcsstartrd(h, 0, 0) != 0) return int16_t{-100};
            const int16_t rc = cnc_srcsstopexec(h);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(mill, cnc_srcsrdexstat,
          {
            if (cnc_srcsrsvchnl(h) != 0 || cnc_srcsstartrd(h, 0, 0) != 0) return int16_t{-100};
            auto v = out<kv_srcs_exec_status>();
            const int16_t rc = cnc_srcsrdexstat(h, v.get());
            EXPECT_EQ(v->exec_status, 1);  // a read operation runs
            cnc_srcsstopexec(h);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(lathe, cnc_srcsrdopdata,
          {
            if (cnc_srcsrsvchnl(h) != 0 || cnc_srcsstartrd(h, 0, 0) != 0) return int16_t{-100};
            uint8_t bytes[16] = {};
            int32_t n = 16;
            const int16_t rc = cnc_srcsrdopdata(h, 0xf0, &n, bytes);
            EXPECT_EQ(bytes[15], 0xff);
            cnc_srcsstopexec(h);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(mill, cnc_srcswropdata,
          {
            if (cnc_srcsrsvchnl(h) != 0) return int16_t{-100};
            const uint8_t bytes[3] = {4, 5, 6};
            const int16_t rc = cnc_srcswropdata(h, 0x20, 3, bytes);
            uint8_t back[3] = {};
            int32_t n = 3;
            EXPECT_EQ(cnc_srcsrdopdata(h, 0x20, &n, back), 0);
            EXPECT_EQ(back[2], 6);
            cnc_srcsfreechnl(h);
            return rc;
          }),
      ROW(lathe, cnc_srcsrdlayout,
          {
            auto v = out<kv_srcs_layout>();
            const int16_t rc = cnc_srcsrdlayout(h, v.get());
            EXPECT_EQ(v->param5922, 4096);
            EXPECT_EQ(v->axis_bytes[1], 'Z');
            return rc;
          }),
      ROW(two_path, cnc_srcsrddrvcp,
          {
            uint16_t value = 0;
            const int16_t rc = cnc_srcsrddrvcp(h, &value);
            EXPECT_EQ(value, 3);
            return rc;
          }),
      // ----- operator panel -----
      ROW(lathe, cnc_rdopnlgnrl,
          {
            kv_opnl_general g{};
            const int16_t rc = cnc_rdopnlgnrl(h, 0xff, &g);
            EXPECT_EQ(g.switches, 0x0d);
            return rc;
          }),
      ROW(two_path, cnc_wropnlgnrl,
          {
            const kv_opnl_general g{0, 0x02, 0x02};
            const int16_t rc = cnc_wropnlgnrl(h, &g);
            kv_opnl_general back{};
            EXPECT_EQ(cnc_rdopnlgnrl(h, 0x02, &back), 0);
            EXPECT_EQ(back.switches, 0x02);
            return rc;
          }),
      ROW(loader, cnc_rdopnlgsname,
          {
            kv_opnl_names n{};
            const int16_t rc = cnc_rdopnlgsname(h, 0x01, &n);
            EXPECT_STREQ(n.names[0], "SPINDLE ");
            return rc;
          }),
      ROW(punch, cnc_wropnlgsname,
          {
            kv_opnl_names n{};
            n.mask = 0x40;
            std::memcpy(n.names[6], "PUNCH ON", 9);
            const int16_t rc = cnc_wropnlgsname(h, &n);
            kv_opnl_names back{};
            EXPECT_EQ(cnc_rdopnlgsname(h, 0x40, &back), 0);
            EXPECT_STREQ(back.names[6], "PUNCH ON");
            return rc;
          }),
      ROW(lathe, cnc_rdopnlsgnl,
          {
            kv_opnl_signals s{};
            const int16_t rc = cnc_rdopnlsgnl(h, 0x1fbf, &s);
            EXPECT_EQ(s.signals[2], 100);
            return rc;
          }),
      ROW(loader, cnc_wropnlsgnl,
          {
            kv_opnl_signals s{};
            s.mask = 0x04;
            s.signals[2] = 120;
            const int16_t rc = cnc_wropnlsgnl(h, &s);
            kv_opnl_signals back{};
            EXPECT_EQ(cnc_rdopnlsgnl(h, 0x04, &back), 0);
            EXPECT_EQ(back.signals[2], 120);
            return rc;
          }),
      // ----- communication messages -----
      ROW(mill, cnc_rdcomlogmsg,
          {
            std::vector<char> text(257);
            const int16_t rc = cnc_rdcomlogmsg(h, text.data());
            EXPECT_TRUE(std::string(text.data()).starts_with("09:12 LINK UP"));
            return rc;
          }),
      ROW(lathe, cnc_rdcomopemsg,
          {
            std::vector<char> text(KV_COM_OPEMSG_TEXT);
            const int16_t rc = cnc_rdcomopemsg(h, text.data());
            EXPECT_STREQ(text.data() + KV_COM_OPEMSG_SLOT, "WAITING FOR PROGRAM");
            return rc;
          }),
      ROW(mill, cnc_rdrcvmsg,
          {
            std::vector<char> text(KV_COM_MSG_TEXT);
            const int16_t rc = cnc_rdrcvmsg(h, text.data());
            EXPECT_TRUE(std::string(text.data()).starts_with("LOAD O1200"));
            return rc;
          }),
      ROW(lathe, cnc_rdrcvstat,
          {
            int16_t state = 0;
            const int16_t rc = cnc_rdrcvstat(h, &state);
            EXPECT_EQ(state, 1);
            return rc;
          }),
      ROW(mill, cnc_rdsndmsg,
          {
            std::vector<char> text(KV_COM_MSG_TEXT);
            const int16_t rc = cnc_rdsndmsg(h, text.data());
            EXPECT_TRUE(std::string(text.data()).starts_with("REPORT PART"));
            EXPECT_EQ(std::strlen(text.data()), 640u);
            return rc;
          }),
      // ----- Screens and NC commands -----
      ROW(two_path, cnc_setcurscrn,
          {
            if (cnc_setpath(h, 2) != 0) return int16_t{-100};
            const int16_t rc = cnc_setcurscrn(h, 3);
            int16_t path = 0, paths = 0;
            EXPECT_EQ(cnc_getpath(h, &path, &paths), 0);
            EXPECT_EQ(path, 2);
            return rc;
          }),
      ROW(lathe, cnc_getdspmode,
          {
            int16_t mode = -1;
            const int16_t rc = cnc_getdspmode(h, &mode);
            EXPECT_EQ(mode, 1);
            return rc;
          }),
      ROW(mill, cnc_startnccmd, { return cnc_startnccmd(h); }),
      ROW(mill, cnc_startnccmd2, { return cnc_startnccmd2(h, "G28U0W0"); }),
      ROW(mill, cnc_stopnccmd,
          {
            if (cnc_startnccmd(h) != 0) return int16_t{-100};
            return cnc_stopnccmd(h);
          }),
      // The board screen is kept by boards of the first type only: the rows run as if the open
      // had found one.
      ROW(mill, cnc_getcrntscrn,
          {
            core::process().board_type = 1;
            int16_t screen = -1;
            const int16_t rc = cnc_getcrntscrn(h, &screen);
            core::process().board_type = 2;
            EXPECT_EQ(screen, 0);
            return rc;
          }),
      ROW(mill, cnc_slctscrn,
          {
            core::process().board_type = 1;
            const int16_t rc = cnc_slctscrn(h, 4);
            int16_t screen = -1;
            EXPECT_EQ(cnc_getcrntscrn(h, &screen), 0);
            core::process().board_type = 2;
            EXPECT_EQ(screen, 4);
            return rc;
          }),
      // ----- Screen display program (standing in through the desktop services) -----
      ROW(mill, cnc_sdfstatchg,
          {
            test::InstalledDesktop program;
            program.desktop->program_window(0x1234);
            const int16_t rc = cnc_sdfstatchg(h, 1, 2, 5, 1);
            EXPECT_EQ(program.desktop->shown.size(), 1u);
            return rc;
          }),
      ROW(mill, cnc_sdfmnghwnd,
          {
            test::InstalledDesktop program;
            program.desktop->program_window(0x1234);
            const int16_t rc = cnc_sdfmnghwnd(h, 1, 7, 0x20);
            EXPECT_EQ(program.desktop->messages.size(), 1u);
            return rc;
          }),
      ROW(mill, cnc_getprntname,
          {
            test::InstalledDesktop program;
            program.desktop->print_name("C:\\PRINT\\NODE0.TXT");
            char name[KV_PRINT_FILE_NAME_SIZE] = {};
            const int16_t rc = cnc_getprntname(h, name);
            EXPECT_EQ(std::string(name), "C:\\PRINT\\NODE0.TXT");
            return rc;
          }),
      ROW(punch, cnc_getlanguage,
          {
            int16_t language = -1;
            const int16_t rc = cnc_getlanguage(h, &language);
            EXPECT_EQ(language, 1);
            return rc;
          }),
      ROW(laser, cnc_rdpscdedge,
          {
            std::vector<kv_edge_condition> rows(2);
            int16_t count = 2;
            const int16_t rc = cnc_rdpscdedge(h, 201, &count, rows.data());
            EXPECT_EQ(count, 2);
            EXPECT_NE(rows[1].words_a[0], 0);
            return rc;
          }),
      ROW(laser, cnc_wrpscdedge,
          {
            std::vector<kv_edge_condition> rows(2);
            int16_t count = 2;
            if (cnc_rdpscdedge(h, 201, &count, rows.data()) != 0) return int16_t{-100};
            rows[0].words_a[0] = 123;
            const int16_t rc = cnc_wrpscdedge(h, 201, &count, rows.data());
            std::vector<kv_edge_condition> back(1);
            count = 1;
            EXPECT_EQ(cnc_rdpscdedge(h, 201, &count, back.data()), 0);
            EXPECT_EQ(back[0].words_a[0], 123);
            return rc;
          }),
      ROW(laser, cnc_rdpscdpirc,
          {
            std::vector<kv_piercing_condition> rows(2);
            int16_t count = 2;
            const int16_t rc = cnc_rdpscdpirc(h, 101, &count, rows.data());
            EXPECT_EQ(count, 2);
            EXPECT_NE(rows[1].words_a[0], 0);
            return rc;
          }),
      ROW(laser, cnc_wrpscdpirc,
          {
            std::vector<kv_piercing_condition> rows(2);
            int16_t count = 2;
            if (cnc_rdpscdpirc(h, 101, &count, rows.data()) != 0) return int16_t{-100};
            rows[0].words_a[0] = 123;
            const int16_t rc = cnc_wrpscdpirc(h, 101, &count, rows.data());
            std::vector<kv_piercing_condition> back(1);
            count = 1;
            EXPECT_EQ(cnc_rdpscdpirc(h, 101, &count, back.data()), 0);
            EXPECT_EQ(back[0].words_a[0], 123);
            return rc;
          }),
      ROW(laser, cnc_rdpscdproc,
          {
            std::vector<kv_processing_condition> rows(2);
            int16_t count = 2;
            const int16_t rc = cnc_rdpscdproc(h, 1, &count, rows.data());
            EXPECT_EQ(count, 2);
            EXPECT_NE(rows[1].words_a[0], 0);
            return rc;
          }),
      ROW(laser, cnc_wrpscdproc,
          {
            std::vector<kv_processing_condition> rows(2);
            int16_t count = 2;
            if (cnc_rdpscdproc(h, 1, &count, rows.data()) != 0) return int16_t{-100};
            rows[0].words_a[0] = 123;
            const int16_t rc = cnc_wrpscdproc(h, 1, &count, rows.data());
            std::vector<kv_processing_condition> back(1);
            count = 1;
            EXPECT_EQ(cnc_rdpscdproc(h, 1, &count, back.data()), 0);
            EXPECT_EQ(back[0].words_a[0], 123);
            return rc;
          }),
      ROW(laser, cnc_rdpscdslop,
          {
            std::vector<kv_slope_condition> rows(2);
            int16_t count = 2;
            const int16_t rc = cnc_rdpscdslop(h, 301, &count, rows.data());
            EXPECT_EQ(count, 2);
            EXPECT_NE(rows[1].words_a[0], 0);
            return rc;
          }),
      ROW(laser, cnc_wrpscdslop,
          {
            std::vector<kv_slope_condition> rows(2);
            int16_t count = 2;
            if (cnc_rdpscdslop(h, 301, &count, rows.data()) != 0) return int16_t{-100};
            rows[0].words_a[0] = 123;
            const int16_t rc = cnc_wrpscdslop(h, 301, &count, rows.data());
            std::vector<kv_slope_condition> back(1);
            count = 1;
            EXPECT_EQ(cnc_rdpscdslop(h, 301, &count, back.data()), 0);
            EXPECT_EQ(back[0].words_a[0], 123);
            return rc;
          }),
      ROW(laser, cnc_rdpwofsthis,
          {
            std::vector<kv_offset_history> records(4);
            int32_t count = 4;
            const int16_t rc = cnc_rdpwofsthis(h, 0, &count, records.data());
            EXPECT_EQ(count, 4);
            EXPECT_EQ(records[3].date[0], 2026);
            return rc;
          }),
      ROW(laser, cnc_rddischrgalm,
          {
            std::vector<kv_discharge_alarm> records(5);
            int32_t count = 5;
            const int16_t rc = cnc_rddischrgalm(h, 0, &count, records.data());
            EXPECT_EQ(count, 3);
            EXPECT_NE(records[2].value_a, 0u);
            return rc;
          }),
      ROW(laser, cnc_rdmngtime,
          {
            std::vector<kv_management_time> records(40);
            int32_t count = 40;
            const int16_t rc = cnc_rdmngtime(h, 0, &count, records.data());
            EXPECT_EQ(count, 40);
            EXPECT_NE(records[39].first, 0u);
            return rc;
          }),
      ROW(laser, cnc_wrmngtime,
          {
            const kv_management_time pair{77, 88};
            const int16_t rc = cnc_wrmngtime(h, 12, &pair);
            kv_management_time back{};
            int32_t count = 1;
            EXPECT_EQ(cnc_rdmngtime(h, 12, &count, &back), 0);
            EXPECT_EQ(back.first, 77u);
            return rc;
          }),
      ROW(laser, cnc_rdlppfbdt,
          {
            std::vector<kv_feedback_data> sets(2);
            kv_feedback_selection selection{6, 0x0f, -1, 0, -1, 0};
            int16_t count = 2;
            const int16_t rc = cnc_rdlppfbdt(h, &selection, &count, sets.data());
            EXPECT_NE(sets[1].head, 0);
            EXPECT_NE(sets[1].matrix[5][7], 0);
            return rc;
          }),
      ROW(laser, cnc_wrlppfbdt,
          {
            kv_feedback_data set{};
            kv_feedback_selection selection{1, 0x0f, -1, 0, -1, 0};
            int16_t count = 1;
            if (cnc_rdlppfbdt(h, &selection, &count, &set) != 0) return int16_t{-100};
            set.matrix[2][3] = 1234;
            const int16_t rc = cnc_wrlppfbdt(h, &selection, &count, &set);
            kv_feedback_data back{};
            EXPECT_EQ(cnc_rdlppfbdt(h, &selection, &count, &back), 0);
            EXPECT_EQ(back.matrix[2][3], 1234);
            return rc;
          }),
      ROW(laser, cnc_rdlactnum,
          {
            kv_laser_actual actual{};
            const int16_t rc = cnc_rdlactnum(h, &actual);
            EXPECT_EQ(actual.mask, 0x7);
            EXPECT_NE(actual.values[2], 0);
            return rc;
          }),
      ROW(laser, cnc_rdlpwrdat,
          {
            kv_laser_power power{};
            const int16_t rc = cnc_rdlpwrdat(h, &power);
            EXPECT_EQ(power.mask, 0xf);
            EXPECT_NE(power.value, 0);
            return rc;
          }),
      ROW(laser, cnc_rdlcmddat,
          {
            kv_laser_command command{};
            const int16_t rc = cnc_rdlcmddat(h, &command);
            EXPECT_EQ(command.mask, 0x1ff);
            EXPECT_NE(command.long_b, 0);
            return rc;
          }),
      ROW(laser, cnc_rdlcmmt,
          {
            char comment[KV_LASER_COMMENT_SIZE] = {};
            const int16_t rc = cnc_rdlcmmt(h, comment);
            EXPECT_NE(comment[0], 0);
            return rc;
          }),
      ROW(laser, cnc_rdlerrz,
          {
            int16_t error = 0;
            const int16_t rc = cnc_rdlerrz(h, &error);
            EXPECT_NE(error, 0);
            return rc;
          }),
      ROW(laser, cnc_rddischarge,
          {
            kv_discharge_record block{};
            const int16_t rc = cnc_rddischarge(h, &block);
            EXPECT_GT(block.date[0], 0);
            EXPECT_NE(block.arrays[4][7], 0u);
            return rc;
          }),
      ROW(laser, cnc_rdlpwrctrl,
          {
            int16_t value = -1;
            const int16_t rc = cnc_rdlpwrctrl(h, &value);
            EXPECT_EQ(value, 1);
            return rc;
          }),
      ROW(laser, cnc_wrlpwrctrl,
          {
            const int16_t rc = cnc_wrlpwrctrl(h, 0);
            int16_t value = -1;
            EXPECT_EQ(cnc_rdlpwrctrl(h, &value), 0);
            EXPECT_EQ(value, 0);
            return rc;
          }),
      ROW(laser, cnc_rdlpwrslt,
          {
            int16_t value = -1;
            const int16_t rc = cnc_rdlpwrslt(h, &value);
            EXPECT_EQ(value, 1);
            return rc;
          }),
      ROW(laser, cnc_wrlpwrslt,
          {
            const int16_t rc = cnc_wrlpwrslt(h, 0);
            int16_t value = -1;
            EXPECT_EQ(cnc_rdlpwrslt(h, &value), 0);
            EXPECT_EQ(value, 0);
            return rc;
          }),
      ROW(laser, cnc_rdlpwrcpst,
          {
            int16_t value = 0;
            const int16_t rc = cnc_rdlpwrcpst(h, &value);
            EXPECT_NE(value, 0);
            return rc;
          }),
      ROW(laser, cnc_wrlpwrcpst,
          {
            const int16_t rc = cnc_wrlpwrcpst(h, 1234);
            int16_t value = 0;
            EXPECT_EQ(cnc_rdlpwrcpst(h, &value), 0);
            EXPECT_EQ(value, 1234);
            return rc;
          }),
      ROW(laser, cnc_rdldsplc,
          {
            int16_t value = 0;
            const int16_t rc = cnc_rdldsplc(h, &value);
            EXPECT_NE(value, 0);
            return rc;
          }),
      ROW(laser, cnc_wrldsplc,
          {
            const int16_t rc = cnc_wrldsplc(h, 321);
            int16_t value = 0;
            EXPECT_EQ(cnc_rdldsplc(h, &value), 0);
            EXPECT_EQ(value, 321);
            return rc;
          }),
      ROW(laser, cnc_rdlpwrdty,
          {
            kv_laser_power_duty duty{};
            const int16_t rc = cnc_rdlpwrdty(h, &duty);
            EXPECT_EQ(duty.mask, 3);
            EXPECT_NE(duty.values[1], 0);
            return rc;
          }),
      ROW(laser, cnc_wrlpwrdty,
          {
            const kv_laser_power_duty duty{3, {900, 55}};
            const int16_t rc = cnc_wrlpwrdty(h, &duty);
            kv_laser_power_duty back{};
            EXPECT_EQ(cnc_rdlpwrdty(h, &back), 0);
            EXPECT_EQ(back.values[1], 55);
            return rc;
          }),
      ROW(laser, cnc_rdlagslt,
          {
            kv_laser_gas_select select{};
            const int16_t rc = cnc_rdlagslt(h, &select);
            EXPECT_EQ(select.mask, 3);
            EXPECT_NE(select.values[0], 0);
            return rc;
          }),
      ROW(laser, cnc_wrlagslt,
          {
            const kv_laser_gas_select select{2, {0, 1}};
            const int16_t rc = cnc_wrlagslt(h, &select);
            kv_laser_gas_select back{};
            EXPECT_EQ(cnc_rdlagslt(h, &back), 0);
            EXPECT_EQ(back.values[1], 1);
            return rc;
          }),
      ROW(laser, cnc_rdledgprc,
          {
            kv_laser_edge_processing edge{};
            const int16_t rc = cnc_rdledgprc(h, &edge);
            EXPECT_EQ(edge.mask, 7);
            EXPECT_NE(edge.values[2], 0);
            return rc;
          }),
      ROW(laser, cnc_wrledgprc,
          {
            const kv_laser_edge_processing edge{7, {1400, 700, 110}};
            const int16_t rc = cnc_wrledgprc(h, &edge);
            kv_laser_edge_processing back{};
            EXPECT_EQ(cnc_rdledgprc(h, &back), 0);
            EXPECT_EQ(back.values[2], 110);
            return rc;
          }),
      ROW(laser, cnc_rdlprcprc,
          {
            kv_laser_processing processing{};
            const int16_t rc = cnc_rdlprcprc(h, &processing);
            EXPECT_EQ(processing.mask, 15);
            EXPECT_NE(processing.long_value, 0);
            return rc;
          }),
      ROW(laser, cnc_wrlprcprc,
          {
            const kv_laser_processing processing{15, {1900, 40, 280}, 160000};
            const int16_t rc = cnc_wrlprcprc(h, &processing);
            kv_laser_processing back{};
            EXPECT_EQ(cnc_rdlprcprc(h, &back), 0);
            EXPECT_EQ(back.long_value, 160000);
            return rc;
          }),
      ROW(laser, cnc_rdlagst,
          {
            kv_laser_gas_settings gas{};
            const int16_t rc = cnc_rdlagst(h, &gas);
            EXPECT_EQ(gas.rows[2].mask, 31);
            EXPECT_NE(gas.rows[2].values[4], 0);
            return rc;
          }),
      ROW(laser, cnc_wrlagst,
          {
            kv_laser_gas_settings gas{};
            gas.rows[1].mask = 1;
            gas.rows[1].values[0] = 12;
            const int16_t rc = cnc_wrlagst(h, &gas);
            kv_laser_gas_settings back{};
            EXPECT_EQ(cnc_rdlagst(h, &back), 0);
            EXPECT_EQ(back.rows[1].values[0], 12);
            return rc;
          }),
  };
}

#undef ROW
#undef AXIS_ROW
#undef GROUP_ROW
#undef RANGE_ROW

// Joins the fixture that serves a preset, from which open_preset comes, with the parameter
// interface, from which GetParam comes. It adds nothing of its own, so a step that all rows need
// belongs in PresetTest or in the test body below.
class PresetCalls : public core::test::PresetTest, public ::testing::WithParamInterface<CallRow> {};

// Runs once for each row of the table, with a fresh fixture object each time. A row can fail in
// two ways that show together: through the checks inside its body and through its return value.
TEST_P(PresetCalls, AnswersWithData) {
  // A reference is enough: the framework keeps the parameter for as long as the test runs.
  const CallRow& row = GetParam();
  // Has to come before the body, which gets nothing but this handle and expects the machine of its
  // own preset behind it. Rows for another path switch to it themselves with cnc_setpath.
  const uint16_t h = open_preset(row.preset);
  // 0 stands for no handle. This one is an ASSERT because each row works through the handle, and
  // going on would bury the real cause under the errors of the calls that follow. It is allowed
  // here, since a test body returns void.
  ASSERT_NE(h, 0);
  // The number printed on a failure is the call's own result or one of the codes made by the rows:
  // -100 and -101 come from a preparing step or a comparison in the body, so look there first when
  // one of them appears.
  EXPECT_EQ(row.run(h), 0);
}

// Makes the last part of the test's name. GoogleTest accepts only letters, digits and underscores
// there and stops at start-up when two cases of a suite share a name. The call names keep them
// apart, as each call has a single row.
std::string row_name(const ::testing::TestParamInfo<CallRow>& info) {
  // The preset's name is turned into a std::string first, so that the + signs join text and do not
  // add to a pointer. The preset stands in front, so a name filter can select the rows of one
  // machine.
  std::string name = std::string(sim::preset_name(info.param.preset)) + "_" + info.param.call;
  // Takes out every dash, as a dash is not allowed in a test name. A preset named a-b with the
  // call cnc_acts gives a-b_cnc_acts and then ab_cnc_acts. The call names are C identifiers and
  // cannot contain one.
  std::erase(name, '-');
  // Together with the prefix and the suite the full name reads Rows/PresetCalls.AnswersWithData/
  // and then this text, which is what a filter for a single row has to match.
  return name;
}

// The framework evaluates rows() when it registers the tests, before any of them runs and before a
// preset is served. Code in the table that is not inside a row's body would run at that point, so
// a library call must stay in a body. ValuesIn copies the rows, so the temporary vector may go
// afterwards.
INSTANTIATE_TEST_SUITE_P(Rows, PresetCalls, ::testing::ValuesIn(rows()), row_name);

// The calls of the machine-state, NC-data and program pages, one "- `name`:" line each.
std::set<std::string> documented_calls() {
  // A set, so a call described on two pages counts once, and the comparisons in the test below are
  // plain lookups.
  std::set<std::string> calls;
  // These pages decide which calls need a row. A call written up on a page that is not in this
  // list is not asked for, and a row for it is reported as belonging to no family, so a new page
  // has to be added here along with its rows.
  for (const char* page :
       {"/docs/calls/state.md", "/docs/calls/ncdata.md", "/docs/calls/programs.md",
        "/docs/calls/data_server.md", "/docs/calls/backup.md", "/docs/calls/pmc.md",
        "/docs/calls/diagnosis.md"}) {
    // The page names begin with a slash, so they can be put straight behind the source directory,
    // which the build supplies as a string. The directory is made a std::string first, because two
    // character pointers cannot be added.
    std::ifstream in(std::string(KELVO_SOURCE_DIR) + page);
    // Names the page that could not be opened and carries on with the next one; an ASSERT would
    // not compile in a function returning a set. The loop below then ends at once, as getline
    // fails on such a stream. The rows of that page are reported later as well, for want of their
    // documentation, so read this message first.
    EXPECT_TRUE(in) << page;
    // Declared outside the loop so that its storage is used again; getline clears it before it
    // reads the next line.
    std::string line;
    // Goes by single lines, so an entry has to have its name on the same line as its dash. Text
    // that continues an entry on later lines is passed over by the test below.
    while (std::getline(in, line)) {
      // Only a line that begins in the first column with a dash, a blank and a backquote counts.
      // Indented lists, headings and running text are passed over. The reverse also holds: a
      // top-level bullet that opens with a code span for something else, a constant for example,
      // is taken for a call and then reported as not exported.
      if (!line.starts_with("- `")) continue;
      // Position 3 is the first character of the name, behind the dash, the blank and the opening
      // backquote. Starting the search there keeps it from finding the opening one. For an entry
      // naming cnc_acts, which has 8 characters, the closing backquote is found at 11.
      const size_t end = line.find('`', 3);
      // The second argument of substr is a length, hence the 3 taken off: with end at 11 it takes
      // 8 characters, which is cnc_acts. A line with no closing backquote yields no name and is
      // skipped. What follows the name, the colon included, is not looked at.
      if (end != std::string::npos) calls.insert(line.substr(3, end - 3));
    }
  }
  // Holds the names of all pages that could be read. It may come back empty, which the size check
  // in the test below is there to notice.
  return calls;
}

// Compares three lists of names and makes no call, so it needs no preset. Each documented call
// must be exported and have a row, and each row must be documented; the table and the pages
// therefore hold the same names. An exported call that none of the pages lists is not mentioned,
// which is how calls outside these families stay out of the table.
TEST(PresetCallTable, EveryFamilyCallHasARow) {
  // The calls that have a row. It is filled from the same function that makes the test cases, so
  // it cannot differ from what is run.
  std::set<std::string> listed;
  // insert says through `second` whether the name was new, so a call with two rows fails here and
  // is named. The check on test names would not catch it in every case: two rows for one call on
  // different presets have different test names. The bodies in the rows are built here too, but
  // not run.
  for (const CallRow& row : rows()) EXPECT_TRUE(listed.insert(row.call).second) << row.call;
  // Gathered into a set first, because each documented call is looked up in it and the file can be
  // read only once from front to back.
  std::set<std::string> exported;
  // The path is made by joining two neighbouring string literals at compile time, so
  // KELVO_SOURCE_DIR has to be a literal and not a variable. The list is read from the source
  // tree, so the test needs that tree where it runs, and not the built library.
  std::ifstream exports(KELVO_SOURCE_DIR "/include/kelvo32.exports");
  // Ends the test here, unlike the check on the pages. With an empty export list the loop below
  // would report each documented call as not exported, and the one real cause would be lost among
  // those lines.
  ASSERT_TRUE(exports) << "the export list";
  // The whole line is the name. A trailing blank or a remark behind it would make a different
  // string, and the call would then be reported as not exported. An empty line only adds an empty
  // name, which does no harm to the lookups.
  for (std::string line; std::getline(exports, line);) exported.insert(line);
  // Read after the export list, so that a missing list has already ended the test. Pages that
  // cannot be read add their own messages during this call.
  const std::set<std::string> documented = documented_calls();
  // Catches pages that were read but not understood, for instance after their list format changed.
  // With an empty set the loop below would have nothing to check and would report no missing row.
  // The bound is a floor, at least 251 names, and not the exact count, so adding a call does not
  // require a change here.
  EXPECT_GT(documented.size(), 250u);
  // Both checks are made for each call, so one run lists all the gaps and does not stop at the
  // first one.
  for (const std::string& call : documented) {
    // Fails when a page describes a call under a name that is not in the list, through a spelling
    // slip on either side or because the export was forgotten.
    EXPECT_TRUE(exported.contains(call)) << call << " is not exported";
    // This is what makes a new call need a test: once it is written up on a page, it has to get a
    // row in the table.
    EXPECT_TRUE(listed.contains(call)) << call << " has no row";
  }
  // The opposite direction. A row whose name is on none of the pages means that the documentation
  // lacks the call, that the row's name is not the one on the page, or that the call belongs to
  // another group and is to be tested elsewhere. Without this loop such a row would pass
  // unnoticed, since the loop above starts from the pages.
  for (const std::string& call : listed)
    EXPECT_TRUE(documented.contains(call))
        << call << " is no machine-state, NC-data or program call";
}

}  // namespace
}  // namespace kelvo::e2e
