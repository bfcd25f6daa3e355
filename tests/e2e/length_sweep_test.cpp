// The length sweep: every exported call of the machine-state, NC-data and program families that
// takes a length in bytes or a count of records (by value or through a pointer) is called on a
// preset where it answers with data, for each length from 0 to one record (or the head and one
// record) and for negative lengths, each time with a heap buffer of exactly that size. The
// sanitizer build (scripts/test) reports any byte read or written past the buffer; the rows check
// the call's code for a short length and the answer at the full length.
//
// One row a call (a call with several record shapes has a row per shape): its name, a lambda
// that calls it with (handle, length or count, buffer), the record's head and record size, the
// shortest length the call accepts, and the preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kelvo32.h"
#include "sim/presets.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::e2e {
namespace {

// The call with the length or count n and a buffer of the bytes the row computes for n.
using Call = std::function<int16_t(uint16_t handle, int32_t n, uint8_t* buffer)>;

// Decides how size_for turns n into a buffer size and where the sweep ends. With a head of 4 and
// records of 4, bytes runs n from 0 to 8, while records gives a buffer of 4 + 4 * n.
enum class Unit : uint8_t {
  bytes,    // n is the buffer's length in bytes: head, then records
  records,  // n counts records: the buffer holds head bytes and n records
};

// One row of the table, filled in by in_bytes or in_records and then adjusted by the chained
// methods below. These are bound to temporaries (&&) and return the row by moving it, so a chain
// can end directly in add. The test reads a row without changing it.
struct Row {
  // Becomes the test's name, so it has to be unique in the table and made of letters, digits and
  // underscores, as GoogleTest demands.
  std::string name;  // the call; "name_variant" where one call has several rows
  // Gets n as 32 bits and narrows it to the type the call takes. The buffer holds exactly
  // size_for(n) bytes, or has guard bytes behind them.
  Call call;
  Unit unit = Unit::bytes;
  int32_t head = 0;           // bytes before the records
  int32_t record = 0;         // bytes of one record
  // The default suits a 16-bit signed length. The sweep tries this value and -1 before it counts
  // up from 0, so a row of an unsigned length has to say down_to(0), or its negative n would
  // arrive as a large length.
  int32_t least = INT16_MIN;  // the most negative n the argument takes; 0 for an unsigned one
  // n below this (negative n too) answers `short_code`; 0 where a short length has no code of
  // its own.
  int32_t shortest = 0;
  // Checked for any n below `shortest`, negative ones included, so it has no effect in a row whose
  // shortest is 0 and whose n does not go negative.
  int16_t short_code = KV_LENGTH;
  // Checked at full_at alone. Lengths between `shortest` and there just have to answer a code of
  // the library's range, because how much fits is the call's own matter.
  int16_t full = KV_OK;    // the answer at the head and one record (one record for counts)
  int32_t full_count = 1;  // counts: the records of a full answer (the count swept to one more)
  sim::Preset preset = sim::Preset::mill;
  int16_t path = 1;
  // Copied anew before each call, as a call may have changed the buffer. Where the buffer is
  // longer than the input the rest is zeros.
  std::vector<uint8_t> input;            // a write's record: the buffer's first bytes (cut to it)
  // Runs after the path is set. A fatal failure in it ends the test before the sweep.
  std::function<void(uint16_t)> before;  // run once on the handle before the sweep
  std::function<void(uint16_t)> finish;  // run once on the handle after the sweep

  // Sets both members, so the path is 1 again unless it is passed here.
  Row on(sim::Preset p, int16_t on_path = 1) && {
    preset = p;
    path = on_path;
    return std::move(*this);
  }
  Row answers(int16_t code) && {
    full = code;
    return std::move(*this);
  }
  Row from(std::vector<uint8_t> bytes) && {
    input = std::move(bytes);
    return std::move(*this);
  }
  // The sweep comes after f, which is therefore stored in `before`; its counterpart `then` fills
  // `finish`.
  Row after(std::function<void(uint16_t)> f) && {
    before = std::move(f);
    return std::move(*this);
  }
  Row then(std::function<void(uint16_t)> f) && {
    finish = std::move(f);
    return std::move(*this);
  }
  // 0 for an unsigned length, INT32_MIN for a 32-bit signed one.
  Row down_to(int32_t n) && {
    least = n;
    return std::move(*this);
  }
  Row short_answers(int16_t code) && {
    short_code = code;
    return std::move(*this);
  }

  // Counts below n records answer 2; n records are the full answer.
  Row needs(int32_t n) && {
    // Moves both limits together: needs(4) sweeps the counts 0 to 5, expects the short code for 0
    // to 3 and the full answer at 4.
    shortest = full_count = n;
    return std::move(*this);
  }

  // The last n of the sweep. Counts go one past the full answer, to see that a call with room to
  // spare keeps within it as well.
  int32_t top() const { return unit == Unit::bytes ? head + record : full_count + 1; }
  int32_t full_at() const { return unit == Unit::bytes ? head + record : full_count; }
  // A negative n counts as 0, since the cast to size_t would otherwise ask for a huge buffer. A
  // row of bytes then gets an empty buffer, a row of records its bare head: with a head of 6, n =
  // -1 gives 6 bytes and n = 2 gives 6 plus two records.
  size_t size_for(int32_t n) const {
    const int32_t m = std::max(n, 0);
    return static_cast<size_t>(unit == Unit::bytes ? m : head + m * record);
  }
};

// GoogleTest finds this by the type's namespace and prints the name with a failure, instead of the
// raw bytes of the row.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A length in bytes: `head` bytes, then `record` bytes; below `shortest` answers 2 (0: a short
// length has no code of its own).
Row in_bytes(std::string name, int32_t head, int32_t record, int32_t shortest, Call call) {
  // The unit stays bytes, so the sweep runs to head + record. Where shortest equals that sum, a
  // single length holds the whole answer and anything less is refused.
  Row r;
  r.name = std::move(name);
  r.call = std::move(call);
  r.head = head;
  r.record = record;
  r.shortest = shortest;
  return r;
}

// A count of records of `record` bytes; below 1 answers 2.
Row in_records(std::string name, int32_t record, Call call) {
  // The head stays 0; rows with a head in front of the records set it on the finished row.
  Row r;
  r.name = std::move(name);
  r.call = std::move(call);
  r.unit = Unit::records;
  r.record = record;
  r.shortest = 1;
  return r;
}

// The narrowing changes no value of the sweep: rows that use it start at INT16_MIN or above and
// end far below INT16_MAX. Rows down to INT32_MIN pass n in 32 bits.
int16_t i16(int32_t n) { return static_cast<int16_t>(n); }
// For the rows that start from 0 and, in the upload rows, for a room that has already been kept
// from going negative.
uint16_t u16(int32_t n) { return static_cast<uint16_t>(n); }
// A view of the buffer as the type the call wants, const for a write. The buffer is often shorter
// than T on purpose: the cast itself touches no memory, and it is the call that must stay within
// the length.
template <class T>
T* as(uint8_t* b) {
  return reinterpret_cast<T*>(b);
}
// The first n bytes of a record, or the record and zeros up to n. So bytes_of(tool, 2 * sizeof
// tool) is one record and an empty second one. T can be an array, whose elements are then copied
// one after another.
template <class T>
std::vector<uint8_t> bytes_of(const T& record, size_t n = sizeof(T)) {
  std::vector<uint8_t> out(n);
  std::memcpy(out.data(), &record, std::min(n, sizeof(T)));
  return out;
}

// A function returning void, as ASSERT needs. A failure here ends this function alone, which is
// why the test looks at HasFatalFailure afterwards.
void stop_operation_history(uint16_t h) { ASSERT_EQ(cnc_stopophis(h), 0); }
void start_download(uint16_t h) { ASSERT_EQ(cnc_dwnstart(h), 0); }
void start_verify(uint16_t h) { ASSERT_EQ(cnc_vrfstart(h), 0); }
// Ends downloads and verifications alike. The result is not looked at, because it is no part of
// what the sweep checks.
void end_transfer(uint16_t h) { cnc_dwnend(h); }
// A typed download of CNC data of type 5, which the CNC takes whatever the bytes are.
void start_typed(uint16_t h) { ASSERT_EQ(cnc_dwnstart3(h, 5), 0); }
void end_typed(uint16_t h) { cnc_dwnend3(h); }
void stop_message_history(uint16_t h) { ASSERT_EQ(cnc_stopomhis(h), 0); }

// n location blocks of parameter 1422, exactly n on the heap.
std::unique_ptr<kv_hs_param_block[]> blocks_1422(uint16_t h, int32_t n) {
  // Asks the CNC for the location once and copies it n times, so the counted reads get valid
  // blocks at any n. The blocks are allocated to exactly n as well, and a read of one block too
  // many is reported like one in the record buffer.
  kv_hs_param_block b{};
  EXPECT_EQ(cnc_rdhsprminfo(h, 1422, &b), 0);
  const auto size = static_cast<size_t>(std::max(n, 0));
  std::unique_ptr<kv_hs_param_block[]> blocks(new kv_hs_param_block[size]);
  std::fill(blocks.get(), blocks.get() + size, b);
  return blocks;
}

// At namespace scope, so that the lambdas below can use the arrays without a capture. Each names
// one type, which makes one entry per axis or spindle the whole answer.
constexpr int16_t types_axes[] = {0}, types_spindle[] = {0}, types_feed[] = {0};

// Builds the table while the tests are being registered, before a handle exists. Whatever needs
// the CNC therefore has to sit inside a row's lambdas and not in the body of this function.
std::vector<Row> rows() {
  using P = sim::Preset;
  // Taken from the struct less its value slots, so that head + 4 is the length for one axis: 4 + 4
  // = 8.
  constexpr int32_t axis_values = sizeof(kv_axis_values) - 4 * KV_MAX_AXES;  // the head
  std::vector<Row> t;
  auto add = [&t](Row&& r) { t.push_back(std::move(r)); };

  // ---- machine state: positions (one axis: the head and one value) ----
#define KELVO_AXIS_ROW(call, shortest)                                                  \
  add(in_bytes(#call, axis_values, 4, shortest, [](uint16_t h, int32_t n, uint8_t* b) { \
    return call(h, 1, i16(n), as<kv_axis_values>(b));                                   \
  }))
  // A macro, because a row needs the call both as a function and, through #call, as the row's
  // name. Axis 1 alone needs 8 bytes, which is the shortest length and the full one at once: 0 to
  // 7 answer 2, 8 answers 0.
  KELVO_AXIS_ROW(cnc_absolute, 8);
  KELVO_AXIS_ROW(cnc_absolute2, 8);
  KELVO_AXIS_ROW(cnc_machine, 8);
  KELVO_AXIS_ROW(cnc_relative, 8);
  KELVO_AXIS_ROW(cnc_relative2, 8);
  KELVO_AXIS_ROW(cnc_distance, 8);
  KELVO_AXIS_ROW(cnc_distance2, 8);
  KELVO_AXIS_ROW(cnc_distancem, 8);
  KELVO_AXIS_ROW(cnc_skip, 8);
  KELVO_AXIS_ROW(cnc_srvdelay, 8);
  KELVO_AXIS_ROW(cnc_accdecdly, 8);
  KELVO_AXIS_ROW(cnc_rd5axovrlap, 8);
#undef KELVO_AXIS_ROW
  // All axes: one value per controlled axis of the mill (3), one per axis slot (8) for the
  // 5-axis overlap.
#define KELVO_ALL_AXES_ROW(call, values)                                                 \
  add(in_bytes(#call "_all_axes", axis_values, 4 * (values), axis_values + 4 * (values), \
               [](uint16_t h, int32_t n, uint8_t* b) {                                   \
                 return call(h, -1, i16(n), as<kv_axis_values>(b));                      \
               }))
  // Axis -1 asks for all axes. Three values need 4 + 12 = 16 bytes, and 15 must be refused
  // although it would hold two whole values.
  KELVO_ALL_AXES_ROW(cnc_absolute, 3);
  KELVO_ALL_AXES_ROW(cnc_absolute2, 3);
  KELVO_ALL_AXES_ROW(cnc_machine, 3);
  KELVO_ALL_AXES_ROW(cnc_relative, 3);
  KELVO_ALL_AXES_ROW(cnc_relative2, 3);
  KELVO_ALL_AXES_ROW(cnc_distance, 3);
  KELVO_ALL_AXES_ROW(cnc_distance2, 3);
  KELVO_ALL_AXES_ROW(cnc_distancem, 3);
  KELVO_ALL_AXES_ROW(cnc_skip, 3);
  KELVO_ALL_AXES_ROW(cnc_srvdelay, 3);
  KELVO_ALL_AXES_ROW(cnc_accdecdly, 3);
  // Here the answer is as long as the axis slots and not as the axes in use: 4 + 4 * 8 = 36 bytes.
  KELVO_ALL_AXES_ROW(cnc_rd5axovrlap, KV_MAX_AXES);
#undef KELVO_ALL_AXES_ROW
  // Two lists of one 4-byte value per axis slot, so 4 + 2 * 4 * 8 = 68 bytes for all axes.
  add(in_bytes("cnc_rdmovrlap", 4, 2 * 4 * KV_MAX_AXES, 4 + 2 * 4 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdmovrlap(h, -1, i16(n), as<kv_move_overlap>(b));
               }));
  // The wider record's size comes from its own struct; taking the head off and adding it again
  // keeps the sweep's end at the full record.
  add(in_bytes("cnc_rdmovrlapm", 4, sizeof(kv_move_overlap_m) - 4, sizeof(kv_move_overlap_m),
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdmovrlapm(h, -1, i16(n), as<kv_move_overlap_m>(b));
               }));
  // Accepted from 5 bytes, one more than the head. For 5 to 7 the value is cut short, and the call
  // must not read the rest of it from behind the buffer.
  add(in_bytes("cnc_wrrelpos", axis_values, 4, axis_values + 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrrelpos(h, i16(n), as<const kv_axis_values>(b));
               })
          .from(bytes_of(kv_axis_values{.reserved = 0, .axis = 1, .values = {4321}})));

  // ---- machine state: names ----
  add(in_records("cnc_rdaxisname", sizeof(kv_axis_name), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdaxisname(h, &count, as<kv_axis_name>(b));
  }));
  // The second argument picks axes (0) or spindles (1). Both are rows of the same call, so the
  // suffix keeps the test names apart.
  add(in_records("cnc_exaxisname_axes", sizeof(kv_name_entry),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_exaxisname(h, 0, &count, as<kv_name_entry>(b));
                 }));
  add(in_records("cnc_exaxisname_spindles", sizeof(kv_name_entry),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_exaxisname(h, 1, &count, as<kv_name_entry>(b));
                 }));
  add(in_records("cnc_rdspdlname", sizeof(kv_name_entry), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdspdlname(h, &count, as<kv_name_entry>(b));
  }));
  add(in_records("cnc_rdspdlnamem", sizeof(kv_name_entry), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdspdlnamem(h, &count, as<kv_name_entry>(b));
  }));

  // ---- machine state: alarms and operator messages ----
  // The active alarms of type 4 (an overtravel), then the end mark: 2 until all fit.
  add(in_bytes(
      "cnc_rdalminfo_numbers", 2, sizeof(kv_alarm_info), 2 + sizeof(kv_alarm_info),
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalminfo(h, 0, 4, i16(n), b); }));
  // The same alarm as a text record, picked by the 1 in the second argument. The record is longer,
  // and a length that would do for the number form has to be refused.
  add(in_bytes(
      "cnc_rdalminfo_texts", 2, sizeof(kv_alarm_text), 2 + sizeof(kv_alarm_text),
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalminfo(h, 1, 4, i16(n), b); }));
  add(in_bytes(
      "cnc_rdalminfo2_numbers", 2, sizeof(kv_alarm_info), 2 + sizeof(kv_alarm_info),
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalminfo2(h, 0, 4, i16(n), b); }));
  add(in_bytes(
      "cnc_rdalminfo2_texts", 2, sizeof(kv_alarm_text2), 2 + sizeof(kv_alarm_text2),
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalminfo2(h, 1, 4, i16(n), b); }));
  // The message of kind 0 ("COOLANT LEVEL LOW" and its zero byte) needs 6 + 18 bytes.
  add(in_bytes("cnc_rdopmsg", 6, KV_OPMSG_TEXT, 6 + 18, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdopmsg(h, 0, i16(n), as<kv_opmsg>(b));
  }));
  // Unlike cnc_rdopmsg this form wants room for the whole record, however short the message is.
  add(in_bytes("cnc_rdopmsg2", 0, sizeof(kv_opmsg2), sizeof(kv_opmsg2),
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdopmsg2(h, 0, i16(n), as<kv_opmsg2>(b));
               }));
  // All kinds: the four kinds of the mill (no extra message) as four records; their room as
  // one or five records for cnc_rdopmsgmps.
  add(in_bytes("cnc_rdopmsg2_all_kinds", 0, 4 * sizeof(kv_opmsg2), 4 * sizeof(kv_opmsg2),
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdopmsg2(h, -1, i16(n), as<kv_opmsg2>(b));
               }));
  // Counts 1 to 3 have room for some of the messages but still answer 2, as the call gives all
  // kinds or none. The sweep goes on to 5 to see the spare record left alone.
  add(in_records("cnc_rdopmsg3_all_kinds", sizeof(kv_opmsg), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n);
        return cnc_rdopmsg3(h, -1, &count, as<kv_opmsg>(b));
      }).needs(4));
  add(in_records("cnc_rdopmsg3m_all_kinds", sizeof(kv_opmsg),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdopmsg3m(h, -1, &count, as<kv_opmsg>(b));
                 })
          .needs(4));
  // Wants room for five records, one more than the mill has kinds of message, so here a count of 4
  // is short.
  add(in_records("cnc_rdopmsgmps_all_kinds", sizeof(kv_opmsg),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdopmsgmps(h, -1, &count, as<kv_opmsg>(b));
                 })
          .needs(5));
  // A single kind, so one record is enough, and a count of 2 must not lead to a second one beyond
  // the buffer.
  add(in_records("cnc_rdopmsg3", sizeof(kv_opmsg), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdopmsg3(h, 0, &count, as<kv_opmsg>(b));
  }));
  add(in_records("cnc_rdopmsg3m", sizeof(kv_opmsg), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdopmsg3m(h, 0, &count, as<kv_opmsg>(b));
  }));
  add(in_records("cnc_rdopmsgmps", sizeof(kv_opmsg), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdopmsgmps(h, 0, &count, as<kv_opmsg>(b));
  }));

  // ---- machine state: modal data and the executing program ----
  add(in_records("cnc_rdgcode", sizeof(kv_gcode), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdgcode(h, 0, 1, &count, as<kv_gcode>(b));
  }));
  add(in_records("cnc_rdgcodem", sizeof(kv_gcode), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdgcodem(h, 0, 1, &count, as<kv_gcode>(b));
  }));
  // All groups at once, yet a count of 1 is a good answer: the call fills the room it gets and
  // doesn't refuse a smaller one.
  add(in_records("cnc_rdgcode_all_groups", sizeof(kv_gcode), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdgcode(h, -1, 1, &count, as<kv_gcode>(b));
  }));
  // The three cnc_rdcommand rows select all, the axis commands and a single one. In each a count
  // of 1 succeeds, so the wide selections have to stop at the room given.
  add(in_records("cnc_rdcommand_all", sizeof(kv_command), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdcommand(h, -1, 1, &count, as<kv_command>(b));
  }));
  add(in_records("cnc_rdcommand_axes", sizeof(kv_command), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdcommand(h, -3, 1, &count, as<kv_command>(b));
  }));
  add(in_records("cnc_rdcommand", sizeof(kv_command), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdcommand(h, 100, 1, &count, as<kv_command>(b));
  }));
  // The text of the executing block: any length from 1 holds some of it.
  add(in_bytes("cnc_rdexecprog", 0, 16, 1, [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t length = i16(n);
    int16_t blocks = 0;
    return cnc_rdexecprog(h, &length, &blocks, reinterpret_cast<char*>(b));
  }));

  // ---- machine state: histories (unsigned lengths) ----
  add(in_bytes(
          "cnc_rdalmhistry", sizeof(kv_almhis_head), sizeof(kv_almhis),
          sizeof(kv_almhis_head) + sizeof(kv_almhis),
          [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalmhistry(h, 1, 1, u16(n), b); })
          .down_to(0)
          .after(stop_operation_history));
  add(in_bytes(
          "cnc_rdalmhistry3", sizeof(kv_almhis_head), sizeof(kv_almhis3),
          sizeof(kv_almhis_head) + sizeof(kv_almhis3),
          [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdalmhistry3(h, 1, 1, u16(n), b); })
          .down_to(0)
          .after(stop_operation_history));
  // This history is read by a signed count instead of a length, so it keeps the negative values in
  // its sweep.
  add(in_records("cnc_rdomhistry", sizeof(kv_omhis), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n);
        return cnc_rdomhistry(h, 0, &count, as<kv_omhis>(b));
      }).after(stop_message_history));
  add(in_bytes(
          "cnc_rdomhistry2", sizeof(kv_omhis2_head), sizeof(kv_omhis2),
          sizeof(kv_omhis2_head) + sizeof(kv_omhis2),
          [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdomhistry2(h, 1, 1, u16(n), b); })
          .down_to(0)
          .after(stop_message_history));
  add(in_bytes("cnc_rdophistry", sizeof(kv_ophis_head), sizeof(kv_ophis),
               sizeof(kv_ophis_head) + sizeof(kv_ophis),
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdophistry(h, 1, 1, u16(n), b); })
          .down_to(0)
          .after(stop_operation_history));

  // ---- machine state: dynamic data (one axis) ----
  add(in_bytes("cnc_rddynamic", 24, 16, 40, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rddynamic(h, 1, i16(n), as<kv_dynamic>(b));
  }));
  // This record's head is 4 bytes longer than that of cnc_rddynamic, so 40 bytes are too few here
  // and 44 are the full length.
  add(in_bytes("cnc_rddynamico8", 28, 16, 44, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rddynamico8(h, 1, i16(n), as<kv_dynamic2>(b));
  }));
  add(in_bytes("cnc_rddynamic2", 28, 16, 44, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rddynamic2(h, 1, i16(n), as<kv_dynamic2>(b));
  }));
  add(in_bytes("cnc_rddynamic3", 28, 16, 44, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rddynamic3(h, 1, i16(n), as<kv_dynamic2>(b));
  }));
  add(in_bytes("cnc_rddynamic3m", 28, 16, 44, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rddynamic3m(h, 1, i16(n), as<kv_dynamic3m>(b));
  }));
  // All axes: four lists of one slot per axis slot (8; 32 for cnc_rddynamic3m).
  add(in_bytes("cnc_rddynamic_all_axes", 24, 16 * KV_MAX_AXES, 24 + 16 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rddynamic(h, -1, i16(n), as<kv_dynamic>(b));
               }));
  add(in_bytes("cnc_rddynamico8_all_axes", 28, 16 * KV_MAX_AXES, 28 + 16 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rddynamico8(h, -1, i16(n), as<kv_dynamic2>(b));
               }));
  add(in_bytes("cnc_rddynamic2_all_axes", 28, 16 * KV_MAX_AXES, 28 + 16 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rddynamic2(h, -1, i16(n), as<kv_dynamic2>(b));
               }));
  add(in_bytes("cnc_rddynamic3_all_axes", 28, 16 * KV_MAX_AXES, 28 + 16 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rddynamic3(h, -1, i16(n), as<kv_dynamic2>(b));
               }));
  // With 32 slots the lists alone take 16 * 32 = 512 bytes. The shortest length is the struct's
  // own size.
  add(in_bytes("cnc_rddynamic3m_all_axes", 28, 16 * KV_DYN3M_SLOTS, sizeof(kv_dynamic3m),
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rddynamic3m(h, -1, i16(n), as<kv_dynamic3m>(b));
               }));

  // ---- machine state: meters and axis data by kind ----
  add(in_records("cnc_rdspmeter", sizeof(kv_spindle_meter), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdspmeter(h, -1, &count, as<kv_spindle_meter>(b));
  }));
  add(in_records("cnc_rdsvmeter", sizeof(kv_servo_meter), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdsvmeter(h, &count, as<kv_servo_meter>(b));
  }));
  add(in_records("cnc_rdposition", sizeof(kv_position), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdposition(h, -1, &count, as<kv_position>(b));
  }));
  add(in_records("cnc_rdhndintrpt", sizeof(kv_hndintrpt), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdhndintrpt(h, -1, &count, as<kv_hndintrpt>(b));
  }));
  // One type a call: the count is the room in entries of that type.
  add(in_records("cnc_rdaxisdata_class1", sizeof(kv_axis_datum),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdaxisdata(h, 1, types_axes, 1, &count, as<kv_axis_datum>(b));
                 }));
  add(in_records("cnc_rdaxisdata_class2", sizeof(kv_axis_datum),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdaxisdata(h, 2, types_axes, 1, &count, as<kv_axis_datum>(b));
                 }));
  add(in_records("cnc_rdaxisdata_class3", sizeof(kv_axis_datum),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdaxisdata(h, 3, types_spindle, 1, &count, as<kv_axis_datum>(b));
                 }));
  add(in_records("cnc_rdaxisdata_class5", sizeof(kv_axis_datum),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdaxisdata(h, 5, types_feed, 1, &count, as<kv_axis_datum>(b));
                 }));

  // ---- NC data: parameters, settings and diagnosis data ----
  // Parameter 1422 (a long of its own), setting 0 (bit flags), diagnosis 300 of axis 1 (long).
  add(in_bytes("cnc_rdparam", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdparam(h, 1422, 0, i16(n), as<kv_param>(b));
  }));
  // The setting is one byte of bit flags, so 4 + 1 = 5 bytes are enough.
  add(in_bytes("cnc_rdset", 4, 1, 5, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdset(h, 0, 0, i16(n), as<kv_param>(b));
  }));
  // first, last and length are passed by pointer and can be written, so they are set anew for each
  // call. Otherwise a shortened range would carry over to the next length.
  add(in_bytes("cnc_rdparar", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t first = 1422, last = 1422, length = i16(n);
    return cnc_rdparar(h, &first, 0, &last, &length, b);
  }));
  // The range form gives the one-byte setting a slot of 4 bytes, so it needs 8 where cnc_rdset
  // needs 5.
  add(in_bytes("cnc_rdsetr", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t first = 0, last = 0, length = i16(n);
    return cnc_rdsetr(h, &first, 0, &last, &length, b);
  }));
  add(in_bytes("cnc_diagnoss", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_diagnoss(h, 300, 1, i16(n), as<kv_diag>(b));
  }));
  add(in_bytes("cnc_diagnosr", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t first = 300, last = 300, length = i16(n);
    return cnc_diagnosr(h, &first, 1, &last, &length, b);
  }));
  // All values of parameter 1320 and diagnosis 300: a slot for each of the 8 axis slots, of
  // which the single reads need room for the 3 filled, the range reads for all.
  add(in_bytes("cnc_rdparam_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * 3,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdparam(h, 1320, -1, i16(n), as<kv_param>(b));
               }));
  // The range read refuses the 16 bytes that cnc_rdparam accepts: it needs all eight slots, 4 + 32
  // = 36.
  add(in_bytes("cnc_rdparar_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t first = 1320, last = 1320, length = i16(n);
                 return cnc_rdparar(h, &first, -1, &last, &length, b);
               }));
  add(in_bytes("cnc_diagnoss_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * 3,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_diagnoss(h, 300, -1, i16(n), as<kv_diag>(b));
               }));
  add(in_bytes("cnc_diagnosr_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t first = 300, last = 300, length = i16(n);
                 return cnc_diagnosr(h, &first, -1, &last, &length, b);
               }));
  // One byte behind the head is enough to be accepted. With 5 to 7 bytes the 4-byte value is
  // incomplete, and its rest must not be read from behind the buffer.
  add(in_bytes("cnc_wrparam", 4, 4, 5,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrparam(h, i16(n), as<const kv_param_write>(b));
               })
          .from(bytes_of(
              kv_param_write{.number = 1422, .axis = 0, .type = 3, .data = {.longs = {12000}}})));
  // A setting's value is one byte, so 5 is both the shortest and the full length.
  add(in_bytes("cnc_wrset", 4, 1, 5,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrset(h, i16(n), as<const kv_param_write>(b));
               })
          .from(bytes_of(
              kv_param_write{.number = 0, .axis = 0, .type = 0, .data = {.bytes = {0x0a}}})));
  add(in_bytes("cnc_wrparas", 4, 4, 5,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrparas(h, i16(n), b); })
          .from(bytes_of(
              kv_param_write{.number = 1422, .axis = 0, .type = 3, .data = {.longs = {12000}}})));
  // The record is swept to a 4-byte slot although the value is one byte, so the lengths 5 to 8 all
  // count as long enough.
  add(in_bytes("cnc_wrsets", 4, 4, 5,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrsets(h, i16(n), b); })
          .from(bytes_of(
              kv_param_write{.number = 0, .axis = 0, .type = 0, .data = {.bytes = {0x0a}}})));
  // The information calls: count entries behind the 6-byte head.
  auto info_row = [](const char* name, auto call) {
    Row r =
        in_records(name, sizeof(kv_param_info_entry), [call](uint16_t h, int32_t n, uint8_t* b) {
          return call(h, 0, i16(n), as<kv_param_info>(b));
        });
    r.head = 6;
    return r;
  };
  add(info_row("cnc_rdparainfo", cnc_rdparainfo));
  add(info_row("cnc_rdsetinfo", cnc_rdsetinfo));
  add(info_row("cnc_rddiaginfo", cnc_rddiaginfo));
  // The values of count parameters through count location blocks, both exactly count long.
  add(in_records("cnc_rdhsparam", sizeof(kv_hs_param_value), [](uint16_t h, int32_t n, uint8_t* b) {
        const auto blocks = blocks_1422(h, n);
        return cnc_rdhsparam(h, n, blocks.get(), as<kv_hs_param_value>(b));
      }).down_to(INT32_MIN));
  add(in_records("cnc_rdhsparamm", sizeof(kv_hs_param_wide), [](uint16_t h, int32_t n, uint8_t* b) {
        const auto blocks = blocks_1422(h, n);
        return cnc_rdhsparamm(h, n, blocks.get(), as<kv_hs_param_wide>(b));
      }).down_to(INT32_MIN));

  // ---- NC data: tool life (groups 1 and 5 of the mill: 2 tools and 1 tool) ----
  add(in_bytes(
      "cnc_rdgrpinfo", sizeof(kv_tlife_range), sizeof(kv_tlife_grpinfo_item), 24,
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdgrpinfo(h, 1, 1, i16(n), b); }));
  // The length is checked before the option: up to 8 bytes answer 2, and 12 bytes answer the
  // missing option.
  add(in_bytes("cnc_rdgrpinfo2", sizeof(kv_tlife_range), 4, 9,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdgrpinfo2(h, 1, 1, i16(n), b); })
          .answers(KV_NO_OPTION));  // no preset has 8-digit tool numbers
  add(in_bytes("cnc_rdgrpinfo3", sizeof(kv_tlife_range), 4, 9,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdgrpinfo3(h, 1, 1, i16(n), b); })
          .answers(KV_NO_OPTION));
  add(in_bytes(
      "cnc_rdusetlno", sizeof(kv_tlife_range), 4, 12,
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdusetlno(h, 1, 1, i16(n), b); }));
  add(in_bytes(
      "cnc_rdtoolrng", sizeof(kv_tlife_range), sizeof(kv_tlife_toolrng_item), 20,
      [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdtoolrng(h, 1, 1, i16(n), b); }));
  // Group 5 has a single tool, so the head and one item are a complete answer.
  add(in_bytes("cnc_rdtoolgrp", 20, sizeof(kv_tlife_toolgrp_item), 40,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdtoolgrp(h, 5, i16(n), b); }));
  // The number read comes back in a variable of its own, while the count goes in by value.
  add(in_records("cnc_rdgrpinfo4", sizeof(kv_tlife_grpinfo4),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t read = -1;
                   return cnc_rdgrpinfo4(h, 1, 0, i16(n), &read, as<kv_tlife_grpinfo4>(b));
                 }));
  add(in_records("cnc_rdexchgtgrp", sizeof(kv_tlife_exchange),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdexchgtgrp(h, &count, as<kv_tlife_exchange>(b));
                 }));
  {
    // Group 1 alone as the range; the write rows of this block start their input with it.
    const kv_tlife_range g1{.first = 1, .dummy = 0, .last = 1, .dummy2 = 0};
    // bytes_of gives the range and zeros for the item, and the item is then copied in behind the
    // range. This leaves one record as long as the longest buffer of the sweep.
    std::vector<uint8_t> info = bytes_of(g1, sizeof g1 + sizeof(kv_tlife_grpinfo_item));
    const kv_tlife_grpinfo_item item{.tools = 2, .life = 500, .count = 10, .type = 0};
    std::memcpy(info.data() + sizeof g1, &item, sizeof item);
    add(in_bytes("cnc_wrgrpinfo", sizeof g1, sizeof item, 24,
                 [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrgrpinfo(h, i16(n), b); })
            .from(info));
    // The range and a value of 0. The call answers the missing option at the full length, so the
    // value does not matter.
    std::vector<uint8_t> extra = bytes_of(g1, sizeof g1 + 4);
    add(in_bytes("cnc_wrgrpinfo2", sizeof g1, 4, 9,
                 [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrgrpinfo2(h, i16(n), b); })
            .from(extra)
            .answers(KV_NO_OPTION));
    add(in_bytes("cnc_wrgrpinfo3", sizeof g1, 4, 9,
                 [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrgrpinfo3(h, i16(n), b); })
            .from(extra)
            .answers(KV_NO_OPTION));
    // The same build-up as for the group information, with the shorter counter item: 8 + 12 = 20
    // bytes.
    std::vector<uint8_t> counters = bytes_of(g1, sizeof g1 + sizeof(kv_tlife_toolrng_item));
    const kv_tlife_toolrng_item counter{.tools = 2, .life = 500, .count = 0};
    std::memcpy(counters.data() + sizeof g1, &counter, sizeof counter);
    add(in_bytes("cnc_wrcountr", sizeof g1, sizeof counter, 20,
                 [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrcountr(h, i16(n), b); })
            .from(counters));
  }

  // ---- NC data: custom and P-code macro variables ----
  add(in_bytes("cnc_rdmacro", 4, 6, 10, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdmacro(h, 100, i16(n), as<kv_macro>(b));
  }));
  // A length without a buffer: the value travels by value.
  add(in_bytes("cnc_wrmacro", 4, 6, 10,
               [](uint16_t h, int32_t n, uint8_t*) { return cnc_wrmacro(h, 150, i16(n), 75, 1); }));
  add(in_bytes("cnc_rdmacror", 8, 6, 14, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdmacror(h, 100, 100, i16(n), as<kv_macro_range>(b));
  }));
  {
    // One variable, 150, set to 25 with one decimal place, which stands for 2.5. The input is 16
    // bytes with the reserved word, and fill cuts it to the buffer of at most 14.
    kv_macro_range w{};
    w.first = 150;
    w.last = 150;
    w.values[0] = {.value = 25, .places = 1, .reserved = 0};
    add(in_bytes("cnc_wrmacror", 8, 6, 14, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrmacror(h, i16(n), as<const kv_macro_range>(b));
        }).from(bytes_of(w, 16)));
  }
  // The count is unsigned, so a negative n would ask for billions of values; the sweep starts at
  // 0.
  add(in_records("cnc_rdmacror2", sizeof(double), [](uint16_t h, int32_t n, uint8_t* b) {
        uint32_t count = static_cast<uint32_t>(n);
        return cnc_rdmacror2(h, 500, &count, as<double>(b));
      }).down_to(0));
  // The row has no input, so the doubles written are the zeros of the fresh buffer.
  add(in_records("cnc_wrmacror2", sizeof(double), [](uint16_t h, int32_t n, uint8_t* b) {
        uint32_t count = static_cast<uint32_t>(n);
        return cnc_wrmacror2(h, 500, &count, as<const double>(b));
      }).down_to(0));
  // The P-code range has a head of 12 bytes, 4 more than the custom macro range, and values of the
  // same 6 bytes.
  add(in_bytes("cnc_rdpmacror", 12, 6, 18, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdpmacror(h, 500, 500, i16(n), as<kv_pmacro_range>(b));
  }));
  {
    // The write goes to variable 501 while the reads use 500. The 20 bytes of input include the
    // reserved word and are cut to the 18 of the full length.
    kv_pmacro_range w{};
    w.first = 501;
    w.last = 501;
    w.values[0] = {.value = -125, .places = 0, .reserved = 0};
    add(in_bytes("cnc_wrpmacror", 12, 6, 18, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrpmacror(h, i16(n), as<kv_pmacro_range>(b));
        }).from(bytes_of(w, 20)));
  }
  // The count of the double forms is unsigned (-1 runs to the range's end): no negative counts.
  add(in_records("cnc_rdpmacror2", sizeof(double), [](uint16_t h, int32_t n, uint8_t* b) {
        int32_t count = n;
        return cnc_rdpmacror2(h, 500, &count, 0, as<double>(b));
      }).down_to(0));
  add(in_records("cnc_wrpmacror2", sizeof(double), [](uint16_t h, int32_t n, uint8_t* b) {
        int32_t count = n;
        return cnc_wrpmacror2(h, 501, &count, 0, as<const double>(b));
      }).down_to(0));

  // ---- NC data: fixture offsets (number 1, axis 1) ----
  add(in_bytes("cnc_rdfixofs", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdfixofs(h, 1, 1, 1, i16(n), as<kv_fixofs>(b));
  }));
  // 8 + 4 * 8 = 40 bytes: the offsets of all axis slots are wanted, not just those of the axes in
  // use.
  add(in_bytes("cnc_rdfixofs_all_axes", 8, 4 * KV_MAX_AXES, 8 + 4 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdfixofs(h, 1, -1, 1, i16(n), as<kv_fixofs>(b));
               }));
  {
    // One offset of one axis, so that the 12 bytes of head and first value are the whole record.
    kv_fixofs w{};
    w.first = 2;
    w.axis = 1;
    w.last = 2;
    w.data[0] = 2250;
    add(in_bytes("cnc_wrfixofs", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrfixofs(h, i16(n), as<const kv_fixofs>(b));
        }).from(bytes_of(w, 12)));
  }

  // ---- NC data: tool and work offsets, work shift, B-axis offsets, pitch error ----
  add(in_bytes("cnc_rdtofs", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdtofs(h, 1, 0, i16(n), as<kv_tool_offset>(b));
  }));
  // The value -4321 goes by value, as in cnc_wrmacro, so the buffer is not used.
  add(in_bytes("cnc_wrtofs", 4, 4, 8,
               [](uint16_t h, int32_t n, uint8_t*) { return cnc_wrtofs(h, 1, 0, i16(n), -4321); }));
  add(in_bytes("cnc_rdtofsr", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdtofsr(h, 1, 0, 1, i16(n), as<kv_tool_offsets>(b));
  }));
  {
    // A range of one number, whose single value lies right behind the 8-byte head.
    kv_tool_offsets w{};
    w.first = 1;
    w.type = 0;
    w.last = 1;
    w.data.values[0] = 1234;
    add(in_bytes("cnc_wrtofsr", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrtofsr(h, i16(n), as<const kv_tool_offsets>(b));
        }).from(bytes_of(w, 12)));
  }
  add(in_bytes("cnc_rdzofs", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdzofs(h, 1, 2, i16(n), as<kv_work_offset>(b));
  }));
  add(in_bytes("cnc_rdzofsr", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdzofsr(h, 1, 2, 1, i16(n), as<kv_work_offsets>(b));
  }));
  // All axes: a slot for each axis slot, of which the 3 controlled ones are filled.
  add(in_bytes("cnc_rdzofs_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * 3,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdzofs(h, 1, -1, i16(n), as<kv_work_offset>(b));
               }));
  // The range form wants all the slots: 8 + 32 = 40 bytes.
  add(in_bytes("cnc_rdzofsr_all_axes", 8, 4 * KV_MAX_AXES, 8 + 4 * KV_MAX_AXES,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdzofsr(h, 1, -1, 1, i16(n), as<kv_work_offsets>(b));
               }));
  // Both types of the machining centre's memory type 1: two values a number.
  add(in_bytes("cnc_rdtofsr_all_types", 8, 8, 16, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdtofsr(h, 1, -2, 1, i16(n), as<kv_tool_offsets>(b));
  }));
  // The struct has a value per axis slot; cut to 8 bytes it is the head and the value of axis 2.
  add(in_bytes("cnc_wrzofs", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_wrzofs(h, i16(n), as<const kv_work_offset>(b));
      }).from(bytes_of(kv_work_offset{.number = 1, .axis = 2, .values = {777}}, 8)));
  {
    kv_work_offsets w{};
    w.first = 1;
    w.axis = 2;
    w.last = 1;
    w.values[0] = 777;
    add(in_bytes("cnc_wrzofsr", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrzofsr(h, i16(n), as<const kv_work_offsets>(b));
        }).from(bytes_of(w, 12)));
  }
  // One shift of axis 2, used by the write rows of the lathe and by the preset call on the mill.
  // Each row takes its own copy.
  const std::vector<uint8_t> shift_axis_2 =
      bytes_of(kv_work_shift{.reserved = 0, .axis = 2, .values = {-2222}}, 8);
  // The work shift rows run on the lathe preset, which the on at the end of the chain selects; the
  // other settings of the row stay as in_bytes made them.
  add(in_bytes("cnc_rdwkcdshft", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdwkcdshft(h, 2, i16(n), as<kv_work_shift>(b));
      }).on(P::lathe));
  add(in_bytes("cnc_wrwkcdshft", 4, 4, 8,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrwkcdshft(h, i16(n), as<const kv_work_shift>(b));
               })
          .on(P::lathe)
          .from(shift_axis_2));
  add(in_bytes("cnc_rdwkcdsfms", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdwkcdsfms(h, 2, i16(n), as<kv_work_shift>(b));
      }).on(P::lathe));
  add(in_bytes("cnc_wrwkcdsfms", 4, 4, 8,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrwkcdsfms(h, i16(n), as<const kv_work_shift>(b));
               })
          .on(P::lathe)
          .from(shift_axis_2));
  // Stays on the mill, the default preset, unlike the shift rows around it.
  add(in_bytes("cnc_prstwkcd", 4, 4, 8, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_prstwkcd(h, i16(n), as<const kv_work_shift>(b));
      }).from(shift_axis_2));
  add(in_bytes("cnc_rdwkcdshft_all_axes", 4, 4 * KV_MAX_AXES, 4 + 4 * 3,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdwkcdshft(h, -1, i16(n), as<kv_work_shift>(b));
               })
          .on(P::lathe));
  // Both types at once, so two values for the one number and 16 bytes, against 12 for a single
  // type in the next row.
  add(in_bytes("cnc_rdbtofsr_both_types", 8, 8, 16, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdbtofsr(h, 1, -2, 1, i16(n), as<kv_b_offsets>(b));
      }).on(P::lathe));
  add(in_bytes("cnc_rdbtofsr", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdbtofsr(h, 1, 0, 1, i16(n), as<kv_b_offsets>(b));
      }).on(P::lathe));
  {
    // Number 9, type 1 alone: the range's first and last are the same, and one value follows the
    // 8-byte head.
    kv_b_offsets w{};
    w.first = 9;
    w.type = 1;
    w.last = 9;
    w.values[0] = -2000;
    add(in_bytes("cnc_wrbtofsr", 8, 4, 12,
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   return cnc_wrbtofsr(h, i16(n), as<const kv_b_offsets>(b));
                 })
            .on(P::lathe)
            .from(bytes_of(w, 12)));
  }
  // Pitch errors are single signed bytes, so one point needs 6 + 1 = 7 bytes.
  add(in_bytes("cnc_rdpitchr", 6, 1, 7, [](uint16_t h, int32_t n, uint8_t* b) {
    return cnc_rdpitchr(h, 5, 5, i16(n), as<kv_pitch_error>(b));
  }));
  {
    // -8 checks nothing by itself; it just gives the 7-byte record a value that is in use.
    kv_pitch_error w{};
    w.first = 5;
    w.last = 5;
    w.values[0] = -8;
    add(in_bytes("cnc_wrpitchr", 6, 1, 7, [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrpitchr(h, i16(n), as<const kv_pitch_error>(b));
        }).from(bytes_of(w, 7)));
  }

  // ---- NC data: zones, punch-press and multi-tool data (the punch press) ----
#define KELVO_PUNCH_ROW(call, record, first)                                    \
  add(in_records(#call, sizeof(record), [](uint16_t h, int32_t n, uint8_t* b) { \
        int16_t count = i16(n);                                                 \
        return call(h, first, &count, as<record>(b));                           \
      }).on(P::punch))
  // The third macro argument is the first number read; the tool data start at 5 and the others at
  // 1. #undef afterwards keeps the name free for the rest of the file.
  KELVO_PUNCH_ROW(cnc_rdsafetyzone, kv_safety_zone, 1);
  KELVO_PUNCH_ROW(cnc_rdtoolzone, kv_tool_zone, 1);
  KELVO_PUNCH_ROW(cnc_rdtooldata, kv_punch_tool, 5);
  KELVO_PUNCH_ROW(cnc_rdmultitldt, kv_multi_tool, 1);
  KELVO_PUNCH_ROW(cnc_rdmtapdata, kv_magazine_tool, 1);
#undef KELVO_PUNCH_ROW
  // The writes: each record with the valid bit or mask of its first field set.
#define KELVO_PUNCH_WRITE_ROW(call, record, first, input)              \
  add(in_records(#call, sizeof(record),                                \
                 [](uint16_t h, int32_t n, uint8_t* b) {               \
                   int16_t count = i16(n);                             \
                   return call(h, first, &count, as<const record>(b)); \
                 })                                                    \
          .on(P::punch)                                                \
          .from(bytes_of(input)))
  {
    // Marks the first value alone as valid, so the write takes one field from the record. The
    // input is one record long: at a count of 2 the second record is zeros, with nothing marked
    // valid.
    kv_safety_zone zone{};
    zone.valid = 1;
    zone.value[0] = 90000;
    KELVO_PUNCH_WRITE_ROW(cnc_wrsafetyzone, kv_safety_zone, 1, zone);
    kv_tool_zone tool_zone{};
    tool_zone.valid = 1;
    tool_zone.value[0] = 5000;
    KELVO_PUNCH_WRITE_ROW(cnc_wrtoolzone, kv_tool_zone, 1, tool_zone);
    // From here on the records carry a mask in place of the valid bit; bit 0 stands for item0.
    kv_punch_tool tool{};
    tool.mask = 1;
    tool.item0 = 150;
    KELVO_PUNCH_WRITE_ROW(cnc_wrtooldata, kv_punch_tool, 5, tool);
    kv_multi_tool multi{};
    multi.mask = 1;
    multi.item0 = 3;
    KELVO_PUNCH_WRITE_ROW(cnc_wrmultitldt, kv_multi_tool, 1, multi);
    kv_magazine_tool magazine{};
    magazine.mask = 1;
    magazine.item0 = 2;
    KELVO_PUNCH_WRITE_ROW(cnc_wrmtapdata, kv_magazine_tool, 1, magazine);
  }
#undef KELVO_PUNCH_WRITE_ROW

  // ---- NC data: tool management (tools 1 to 3, magazine entries (1, 1) to (1, 5)) ----
  // The tool and magazine calls handle *count records, none for a count of 0 or below: they
  // answer 0 then.
  add(in_records("cnc_rdtool", sizeof(kv_tool), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n);
        return cnc_rdtool(h, 1, &count, as<kv_tool>(b));
      }).short_answers(KV_OK));
  add(in_records("cnc_rdtool_f2", sizeof(kv_tool_f2), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n);
        return cnc_rdtool_f2(h, 1, &count, as<kv_tool_f2>(b));
      }).short_answers(KV_OK));
  {
    // Tool 9 is registered by the first call with a count of 1, and this is the call whose code is
    // checked. The repetition with guard bytes meets the tool already there, which is why its code
    // isn't compared.
    kv_tool tool{};
    tool.head[0] = 1009;
    tool.head[1] = 90;
    add(in_records("cnc_regtool", sizeof(kv_tool),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_regtool(h, 9, &count, as<kv_tool>(b));
                   })
            .short_answers(KV_OK)
            .from(bytes_of(tool, 2 * sizeof tool)));
    kv_tool_f2 tool2{};
    tool2.head[0] = 1009;
    tool2.head[1] = 90;
    add(in_records("cnc_regtool_f2", sizeof(kv_tool_f2),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_regtool_f2(h, 9, &count, as<kv_tool_f2>(b));
                   })
            .short_answers(KV_OK)
            .from(bytes_of(tool2, 2 * sizeof tool2)));
  }
  // A count without a buffer: tools from number 3 on.
  add(in_records("cnc_deltool", 0, [](uint16_t h, int32_t n, uint8_t*) {
        int16_t count = i16(n);
        return cnc_deltool(h, 3, &count);
      }).short_answers(KV_OK));
  {
    // The read takes the magazine and place from the records it fills, so even a read needs an
    // input. Two keys cover the longest sweep, a count of 2.
    const kv_magazine keys[2] = {{1, 1, 0}, {1, 2, 0}};
    add(in_records("cnc_rdmagazine", sizeof(kv_magazine),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_rdmagazine(h, &count, as<kv_magazine>(b));
                   })
            .short_answers(KV_OK)
            .from(bytes_of(keys)));
    // Deleting works just once an entry. The entries differ from those read above, but they would
    // not clash anyway, as each test opens its preset afresh.
    const kv_magazine_key k[2] = {{1, 4}, {1, 5}};
    add(in_records("cnc_delmagazine", sizeof(kv_magazine_key),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_delmagazine(h, &count, as<const kv_magazine_key>(b));
                   })
            .short_answers(KV_OK)
            .from(bytes_of(k)));
    // Places (2, 1) and (2, 2), the first with tool 3 and the second with 0 in its place.
    const kv_magazine m[2] = {{2, 1, 3}, {2, 2, 0}};
    add(in_records("cnc_regmagazine", sizeof(kv_magazine),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_regmagazine(h, &count, as<const kv_magazine>(b));
                   })
            .short_answers(KV_OK)
            .from(bytes_of(m)));
  }
  add(in_records("cnc_rdmgrpdata", sizeof(kv_tool_group), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdmgrpdata(h, 1, &count, as<kv_tool_group>(b));
  }));
  // The geometry is read from number 1 on; a count of 1 is the full answer and 2 shows that the
  // next record stays within the buffer.
  add(in_records("cnc_rdtoolgeom_tlm", sizeof(kv_tool_geometry),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_rdtoolgeom_tlm(h, 1, &count, as<kv_tool_geometry>(b));
                 }));
  {
    // Two complete records, so that the write with a count of 2 gets the same kind of data in
    // both.
    const kv_tool_geometry g[2] = {{{1, 0, 3, 0, 0}}, {{1, 0, 4, 0, 0}}};
    add(in_records("cnc_wrtoolgeom_tlm", sizeof(kv_tool_geometry),
                   [](uint16_t h, int32_t n, uint8_t* b) {
                     int16_t count = i16(n);
                     return cnc_wrtoolgeom_tlm(h, 1, &count, as<const kv_tool_geometry>(b));
                   })
            .from(bytes_of(g)));
  }

  // ---- NC data: PM items (item 1, machine name 1, CNC name 1) ----
  add(in_records("cnc_rdpm_mcnitem", sizeof(kv_pm_name), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdpm_mcnitem(h, 1, &count, as<kv_pm_name>(b));
  }));
  add(in_records("cnc_rdpm_cncitem", sizeof(kv_pm_name), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdpm_cncitem(h, 1, &count, as<kv_pm_name>(b));
  }));
  add(in_records("cnc_rdpm_item", sizeof(kv_pm_item), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdpm_item(h, 1, &count, as<kv_pm_item>(b));
  }));
  {
    // Five bytes copy the four letters and their zero byte; the rest of each name is zero from the
    // initialization.
    kv_pm_name names[2] = {};
    std::memcpy(names[0].name, "SPDL", 5);
    std::memcpy(names[1].name, "AXIS", 5);
    add(in_records("cnc_wrpm_mcnitem", sizeof(kv_pm_name), [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrpm_mcnitem(h, 1, i16(n), as<const kv_pm_name>(b));
        }).from(bytes_of(names)));
    // Both items are the same, since the sweep looks at the bytes read and not at what is stored.
    // The number of items goes by value here, so no local count is needed.
    kv_pm_item items[2] = {};
    std::memcpy(items[0].name, "TOOL", 5);
    items[0].kind = 1;
    items[0].value1 = 1000;
    items[0].value2 = 500;
    items[1] = items[0];
    add(in_records("cnc_wrpm_item", sizeof(kv_pm_item), [](uint16_t h, int32_t n, uint8_t* b) {
          return cnc_wrpm_item(h, 1, -1, i16(n), as<const kv_pm_item>(b));
        }).from(bytes_of(items)));
  }

  // ---- NC data: interference check sets (the two-path lathe: eight values a set) ----
  add(in_bytes("cnc_rdintchk", 8, 4, 12, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdintchk(h, 2, 1, 2, i16(n), as<kv_interference>(b));
      }).on(P::two_path));
  // Type -1 asks for all eight values of the set: 8 + 4 * 8 = 40 bytes, and a shorter buffer
  // answers 2.
  add(in_bytes("cnc_rdintchk_all_values", 8, 4 * 8, 8 + 4 * 8,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_rdintchk(h, 2, -1, 2, i16(n), as<kv_interference>(b));
               })
          .on(P::two_path));
  // The input is cut to 12 bytes, the head and one value, which is the longest this row uses.
  add(in_bytes("cnc_wrintchk", 8, 4, 12,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrintchk(h, i16(n), as<kv_interference>(b));
               })
          .on(P::two_path)
          .from(bytes_of(
              kv_interference{.first = 2, .type = 1, .last = 2, .unused = 0, .values = {-1000}},
              12)));

  // ---- programs: one record of 1 to 256 bytes (the download ring's slot size) ----
#define KELVO_TRANSFER_ROW(call, start)                                    \
  add(in_bytes(#call, 0, 256, 1,                                           \
               [](uint16_t h, int32_t n, uint8_t* b) {                     \
                 return call(h, reinterpret_cast<const char*>(b), i16(n)); \
               })                                                          \
          .after(start)                                                    \
          .then(end_transfer))
  // One transfer, opened before the sweep, takes all the lengths from 1 to 256, each one twice.
  // The text is zeros, as the row has no input. A length of 0 or below must be refused without
  // ending the transfer.
  KELVO_TRANSFER_ROW(cnc_download, start_download);
  KELVO_TRANSFER_ROW(cnc_cdownload, start_download);
  KELVO_TRANSFER_ROW(cnc_verify, start_verify);
  KELVO_TRANSFER_ROW(cnc_cverify, start_verify);
#undef KELVO_TRANSFER_ROW
  // Takes the length through a pointer in 32 bits, so it has a row of its own, with the start and
  // end of the other verifications.
  add(in_bytes("cnc_verify4", 0, 256, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_verify4(h, &length, reinterpret_cast<const char*>(b));
               })
          .after(start_verify)
          .then(end_transfer));
  // ---- programs: the typed download's data steps (*length bytes in records of at most 256;
  // three records and a part of one in the longest) ----
#define KELVO_TYPED_ROW(call)                                                           \
  add(in_bytes(#call, 0, 3 * 256 + 10, 1,                                               \
               [](uint16_t h, int32_t n, uint8_t* b) {                                  \
                 int32_t length = n;                                                    \
                 const int16_t rc = call(h, &length, reinterpret_cast<const char*>(b)); \
                 return rc == 0 && length != n ? int16_t{-100} : rc;                    \
               })                                                                       \
          .down_to(INT32_MIN)                                                           \
          .after(start_typed)                                                           \
          .then(end_typed))
  // The sweep ends at 3 * 256 + 10 = 778 bytes. The call returns the bytes it took in length: if
  // it answers 0 but took less than n, the row turns this into -100, which can't pass for the
  // KV_OK expected at the full length.
  KELVO_TYPED_ROW(cnc_download3);
  KELVO_TYPED_ROW(cnc_download3m);
  KELVO_TYPED_ROW(cnc_download4);
#undef KELVO_TYPED_ROW
  // ---- programs: the upload's data steps (a head of two words, then the text; the room is the
  // buffer less the head). The mill's program 1 is decoded by the library; the loader's 9001 is
  // sent by the CNC in one record of less than a buffer. ----
  auto upload_room = [](int32_t n) { return u16(n >= 4 ? n - 4 : 0); };
  // Accepted from 5 bytes, the head and one character. The upload is started once, and the calls
  // go on reading in it as the room grows.
  add(in_bytes("cnc_upload", 4, KV_UPLOAD_TEXT, 5,
               [upload_room](uint16_t h, int32_t n, uint8_t* b) {
                 uint16_t length = upload_room(n);
                 return cnc_upload(h, as<kv_upload>(b), &length);
               })
          .down_to(0)
          .after([](uint16_t h) { ASSERT_EQ(cnc_upstart(h, 1), 0); }));
  // The same room and limits as for cnc_upload, with the program that the CNC sends itself, so the
  // other way of filling the buffer is swept too.
  add(in_bytes("cnc_cupload", 4, KV_UPLOAD_TEXT, 5,
               [upload_room](uint16_t h, int32_t n, uint8_t* b) {
                 uint16_t length = upload_room(n);
                 return cnc_cupload(h, as<kv_upload>(b), &length);
               })
          .down_to(0)
          .on(P::loader)
          .after([](uint16_t h) { ASSERT_EQ(cnc_upstart(h, 9001), 0); }));
  // ---- programs: the data upload's steps (a room below one slot of the upload ring, 256
  // bytes on the presets, answers 2; path 1's parameters as text fit one record) ----
  const auto start_data = [](uint16_t h) { ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0); };
  const auto end_data = [](uint16_t h) { cnc_upend3(h); };
  // 256 is the shortest and the full length, so the lengths 1 to 255 must be refused and not
  // filled in part.
  add(in_bytes("cnc_upload3", 0, 256, 256,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_upload3(h, &length, as<char>(b));
               })
          .after(start_data)
          .then(end_data));
  add(in_bytes("cnc_upload4", 0, 256, 256,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_upload4(h, &length, as<char>(b));
               })
          .on(P::lathe)
          .after(start_data)
          .then(end_data));
  // ---- NC programs: DNC text (a slot of the presets' DNC ring holds 256 bytes) ----
  const auto dnc_open = [](uint16_t h) { ASSERT_EQ(cnc_dncstart(h), 0); };
  // Any length from 1 to a full slot of 256 is taken; 0 and the negative ones answer 2.
  add(in_bytes("cnc_dnc", 0, 256, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_dnc(h, as<const char>(b), i16(n));
      }).after(dnc_open));
  add(in_bytes("cnc_cdnc", 0, 256, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_cdnc(h, as<const char>(b), i16(n));
      }).after(dnc_open));
  // ---- NC programs: text lines (the buffer's size; the mill's program 1 has 13 lines) ----
  const auto read_lines = [](auto call, int32_t number) {
    return [call, number](uint16_t h, int32_t n, uint8_t* b) {
      uint32_t lines = 20;
      auto length = static_cast<uint32_t>(n);
      return call(h, number, 0, reinterpret_cast<char*>(b), &lines, &length);
    };
  };
  // A shortest length of 0 means that no length is expected to fail with a code of its own. Even
  // an empty buffer just has to bring a known code and stay untouched.
  add(in_bytes("cnc_rdprogline", 0, 64, 0, read_lines(cnc_rdprogline, 1)).down_to(0));
  add(in_bytes("cnc_rdprogline2", 0, 64, 0, read_lines(cnc_rdprogline2, 1)).down_to(0));
  add(in_bytes("cnc_rdprogdata", 0, 64, 0, read_lines(cnc_rdprogdata, 1)).down_to(0));
  // An empty text answers 5 here and not the usual 2. The length is unsigned, so 0 is the one
  // short length of the sweep.
  add(in_bytes("cnc_wrprogline", 0, 40, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrprogline(h, 1000, 1, as<const char>(b), static_cast<uint32_t>(n));
               })
          .down_to(0)
          .short_answers(5)
          .from(std::vector<uint8_t>(40, 'X')));
  add(in_bytes("cnc_dnc2", 0, 256, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_dnc2(h, &length, as<const char>(b));
               })
          .on(P::lathe)
          .after([](uint16_t h) {
            // The start call takes a buffer for a name; the row makes no use of what is in it.
            char name[KV_DNC2_NAME];
            ASSERT_EQ(cnc_dncstart2(h, name), 0);
          }));
  // ---- NC programs: the lock places (the presets keep 4) and the MDI program (1 to 500) ----
  add(in_records("cnc_rdpglockstat", 4, [](uint16_t h, int32_t n, uint8_t* b) {
        int32_t count = n;
        return cnc_rdpglockstat(h, &count, as<int32_t>(b));
      }).needs(4));
  // The text is 500 characters long, the most the program may have, and each n sends its first n
  // characters.
  add(in_bytes("cnc_wrmdiprog", 0, 500, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_wrmdiprog(h, i16(n), as<const char>(b));
      }).from(std::vector<uint8_t>(500, 'G')));
  // ---- NC programs: the program directory (texts in bytes, records by count) ----
  add(in_bytes("cnc_rdprogdir", 0, 32, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdprogdir(h, 2, 0, 9999, u16(n), as<char>(b));
      }).down_to(0));
  // This type needs 3 bytes at least, against 1 for type 2 in the row above, so the lengths 1 and
  // 2 are refused.
  add(in_bytes("cnc_rdprogdir_type1", 0, 32, 3, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdprogdir(h, 1, 0, 9999, u16(n), as<char>(b));
      }).down_to(0));
  add(in_bytes("cnc_rdprogdiro8", 0, 32, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return cnc_rdprogdiro8(h, 2, 0, 9999, u16(n), as<char>(b));
      }).down_to(0));
  // Type 0 is a binary record and needs its whole size. The text form in the next row is accepted
  // from a single byte.
  add(in_bytes("cnc_rdproginfo", 0, sizeof(kv_prog_info), sizeof(kv_prog_info),
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdproginfo(h, 0, i16(n), b); }));
  add(in_bytes("cnc_rdproginfo_text", 0, 32, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_rdproginfo(h, 1, i16(n), b); }));
  // first is written back by the call, so it starts at 0 again each time; otherwise a second call
  // would go on behind the programs already listed.
  add(in_records("cnc_rdprogdir2", sizeof(kv_prog_dir2), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t first = 0, count = i16(n);
    return cnc_rdprogdir2(h, 2, &first, &count, as<kv_prog_dir2>(b));
  }));
  add(in_records("cnc_rdprogdir2o8", sizeof(kv_prog_dir2o8), [](uint16_t h, int32_t n, uint8_t* b) {
    int32_t first = 0;
    int16_t count = i16(n);
    return cnc_rdprogdir2o8(h, 2, &first, &count, as<kv_prog_dir2o8>(b));
  }));
  add(in_records("cnc_rdprogdir3", sizeof(kv_prog_dir3), [](uint16_t h, int32_t n, uint8_t* b) {
    int32_t first = 0;
    int16_t count = i16(n);
    return cnc_rdprogdir3(h, 2, &first, &count, as<kv_prog_dir3>(b));
  }));
  add(in_records("cnc_rdprogdir4", sizeof(kv_prog_dir3), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return cnc_rdprogdir4(h, 2, 1, &count, as<kv_prog_dir3>(b));
  }));
  add(in_records("cnc_rdprgdirtime", sizeof(kv_prog_dir_time),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int32_t first = 0;
                   int16_t count = i16(n);
                   return cnc_rdprgdirtime(h, &first, &count, as<kv_prog_dir_time>(b));
                 }));
  // ---- NC programs: the folder calls (the line calls as their number forms; the listing by
  // entries wanted, where none wanted lists none) ----
  add(in_bytes("cnc_rdpdf_line", 0, 64, 0, [](uint16_t h, int32_t n, uint8_t* b) {
        uint32_t lines = 20;
        auto length = static_cast<uint32_t>(n);
        return cnc_rdpdf_line(h, "O1", 0, reinterpret_cast<char*>(b), &lines, &length);
      }).down_to(0));
  add(in_bytes("cnc_wrpdf_line", 0, 40, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return cnc_wrpdf_line(h, "O1000", 1, as<const char>(b), static_cast<uint32_t>(n));
               })
          .down_to(0)
          .short_answers(5)
          .from(std::vector<uint8_t>(40, 'X')));
  {
    // in_records sets the shortest count to 1. Here it goes back to 0, because a count of 0 or
    // below has no refusal of its own, so for these counts just the range of the code and the
    // buffer are checked.
    Row listing = in_records(
        "cnc_rdpdf_alldir", sizeof(kv_folder_entry), [](uint16_t h, int32_t n, uint8_t* b) {
          int16_t entries = i16(n);
          kv_folder_request request{};
          request.detail = 1;
          return cnc_rdpdf_alldir(h, &entries, &request, as<kv_folder_entry>(b));
        });
    listing.shortest = 0;
    add(std::move(listing));
  }
  // ---- Data-server channel: the block's bytes by length ----
  add(in_bytes("cnc_dtsvrdcram", 0, 64, 1, [](uint16_t h, int32_t n, uint8_t* b) {
    int32_t length = n;
    return cnc_dtsvrdcram(h, 0xf800, &length, b);
  }));
  // ---- Data-server commands: the listings by entries wanted ----
  add(in_records("ds_rdhdddir", sizeof(kv_hdd_dir_entry), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return ds_rdhdddir(h, nullptr, 0, &count, as<kv_hdd_dir_entry>(b));
  }));
  add(in_records("ds_rdhostdir", sizeof(kv_host_dir_entry), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    return ds_rdhostdir(h, 0, 0, &count, as<kv_host_dir_entry>(b), 0);
  }));
  // This form also returns the total number of entries, in a variable of its own that the row
  // doesn't look at.
  add(in_records("ds_rdhostdir2", sizeof(kv_host_dir_entry), [](uint16_t h, int32_t n, uint8_t* b) {
    int16_t count = i16(n);
    int32_t total = 0;
    return ds_rdhostdir2(h, 1, 0, &count, &total, as<kv_host_dir_entry>(b), 0);
  }));
  // ---- C-executor and FL-net SRAM (the two-path lathe carries both areas) ----
  add(in_bytes("cnc_rdcexesram", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_rdcexesram(h, 0, b, &length);
               })
          .on(P::two_path)
          .down_to(INT32_MIN));
  add(in_bytes("cnc_wrcexesram", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_wrcexesram(h, 0, b, &length);
               })
          .on(P::two_path)
          .down_to(INT32_MIN)
          .from(std::vector<uint8_t>(64, 'C')));
  // Unlike the C-executor calls, a length of 0 or below has no fixed code here, hence the shortest
  // length of 0.
  add(in_bytes("cnc_rdflnetsram", 0, 64, 0,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_rdflnetsram(h, 2, 0, &length, b);
               })
          .on(P::two_path)
          .down_to(INT32_MIN));
  add(in_bytes("cnc_wrflnetsram", 0, 64, 0,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_wrflnetsram(h, 1, 0, &length, b);
               })
          .on(P::two_path)
          .down_to(INT32_MIN)
          .from(std::vector<uint8_t>(64, 'F')));
  // ---- NC programs: the program transfer ring (a byte count each step) ----
  add(in_bytes("cb_download", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cb_download(h, &length, reinterpret_cast<const char*>(b));
               })
          .from(std::vector<uint8_t>(64, 'G'))
          .after([](uint16_t h) { ASSERT_EQ(cb_dwnstart(h, 1, 100000), 0); }));
  // Each step in an upload of its own, so that the CNC has sent the preset's program afresh.
  add(in_bytes("cb_upload", 0, 64, 1, [](uint16_t h, int32_t n, uint8_t* b) {
    uint32_t bytes = 0;
    uint16_t programs = 0;
    cb_upend(h);
    if (const int16_t rc = cb_upstart(h, &bytes, &programs); rc != 0) return rc;
    int32_t length = n;
    return cb_upload(h, &length, reinterpret_cast<char*>(b));
  }));
  // ---- SRAM backup and restore: the data steps by bytes moved (the loader's areas), and the
  // status texts by records wanted ----
#define KELVO_SRAM_ROW(call, buffer_type, start, name, end)                        \
  add(in_bytes(#call, 0, 64, 1,                                                    \
               [](uint16_t h, int32_t n, uint8_t* b) {                             \
                 int32_t length = n;                                               \
                 int16_t more = 0;                                                 \
                 return call(h, &more, reinterpret_cast<buffer_type>(b), &length); \
               })                                                                  \
          .down_to(INT32_MIN)                                                      \
          .on(P::loader)                                                           \
          .from(std::vector<uint8_t>(64, 0x5a))                                    \
          .after([](uint16_t h) { ASSERT_EQ(start(h, name), 0); })                 \
          .then([](uint16_t h) { end(h); }))
  // The macro's arguments are the data step, its buffer type, the start call with the area's name,
  // and the end call. All four rows share the 0x5a input: the put calls send it, while for the get
  // calls it is just what the buffer held before.
  KELVO_SRAM_ROW(cnc_sramget2, void*, cnc_sramgetstart2, "PARAM", cnc_sramgetend2);
  KELVO_SRAM_ROW(cnc_sramget, void*, cnc_sramgetstart, "LOADER", cnc_sramgetend2);
  KELVO_SRAM_ROW(cnc_sramput2, const void*, cnc_sramputstart2, "PARAM", cnc_sramputend2);
  KELVO_SRAM_ROW(cnc_sramput, const void*, cnc_sramputstart, "LOADER", cnc_sramputend2);
#undef KELVO_SRAM_ROW
  // Has a start with one argument more than the macro passes, so the row is written out.
  add(in_bytes("cnc_srambackup", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 int16_t more = 0;
                 return cnc_srambackup(h, &more, b, &length);
               })
          .down_to(INT32_MIN)
          .on(P::loader)
          .after([](uint16_t h) { ASSERT_EQ(cnc_srambkstart(h, "LOADER", 0), 0); })
          .then([](uint16_t h) { cnc_srambkend(h); }));
  // A count below 1 answers KV_NUMBER, not the length code of most counted reads.
  add(in_records("cnc_sramstatus", sizeof(kv_sram_status),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   int16_t count = i16(n);
                   return cnc_sramstatus(h, 0, &count, as<kv_sram_status>(b));
                 })
          .on(P::loader)
          .short_answers(KV_NUMBER));
  // ---- FROM files: the data steps of a save and a load on the loader's module 1 ----
  add(in_bytes("cnc_fromsave", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 int16_t more = 0;
                 return cnc_fromsave(h, &more, b, &length);
               })
          .on(P::loader)
          .after([](uint16_t h) { ASSERT_EQ(cnc_fromsvstart(h, 1, "PMCLAD01", 0), 0); })
          .then([](uint16_t h) { cnc_fromsvend(h); }));
  // The load sends the buffer's zeros, since the row has no input. There is no `more` here,
  // because the side that sends knows when it is done.
  add(in_bytes("cnc_fromload", 0, 64, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_fromload(h, b, &length);
               })
          .on(P::loader)
          .after([](uint16_t h) { ASSERT_EQ(cnc_fromldstart(h, 2, 0), 0); })
          .then([](uint16_t h) { cnc_fromldend(h); }));
  // ---- PMC: keep memory by bytes, raw memory by items ----
  add(in_bytes("pmc_rdkpm", 0, 16, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return pmc_rdkpm(h, 8, b, u16(n));
      }).down_to(0));
  add(in_bytes("pmc_rdkpm2", 0, 16, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        return pmc_rdkpm2(h, 8, b, static_cast<uint32_t>(n));
      }).down_to(0));
  // The 16-bit and 32-bit writes use different fill bytes, 0x11 and 0x22, which tells them apart
  // in the memory.
  add(in_bytes("pmc_wrkpm", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return pmc_wrkpm(h, 8, b, u16(n)); })
          .down_to(0)
          .from(std::vector<uint8_t>(16, 0x11)));
  add(in_bytes("pmc_wrkpm2", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 return pmc_wrkpm2(h, 8, b, static_cast<uint32_t>(n));
               })
          .down_to(0)
          .from(std::vector<uint8_t>(16, 0x22)));
  // ---- PMC control data: the preset's three groups ----
  add(in_bytes("pmc_rdcntldata", 6, 24, 30, [](uint16_t h, int32_t n, uint8_t* b) {
    return pmc_rdcntldata(h, 1, 3, i16(n), as<kv_pmc_control_data>(b));
  }));
  // The record is written out as little-endian bytes: the type is the second byte of a group, then
  // come its size and its start. The last group has size 0x0190 = 400 and start 0x012c = 300. The
  // three areas join without overlap: 0 to 99, 100 to 299 and 300 to 699.
  add(in_bytes("pmc_wrcntldata", 6, 24, 30, [](uint16_t h, int32_t n, uint8_t* b) {
        return pmc_wrcntldata(h, i16(n), as<kv_pmc_control_data>(b));
      }).from({1, 0, 0,    0, 3,   0,           // groups 1 to 3
               0, 0, 100,  0, 0,   0, 0, 0,     // bytes D0 on
               0, 1, 200,  0, 100, 0, 0, 0,     // words D100 on
               1, 2, 0x90, 1, 44,  1, 0, 0}));  // longs D300 on
  // The types are numbered so that 1 << type is the item's size in bytes: 1, 2 and 4. The number
  // also goes into the row's name, since three rows of one call need different names. The lambdas
  // copy type, as they run long after the loop.
  for (const int16_t type : {KV_DATA_BYTE, KV_DATA_WORD, KV_DATA_LONG}) {
    const std::string form = std::to_string(type);
    add(in_records("pmc_rdpmcmem_" + form, 1 << type, [type](uint16_t h, int32_t n, uint8_t* b) {
      return pmc_rdpmcmem(h, type, 0x400, n, b);
    }));
    add(in_records("pmc_wrpmcmem_" + form, 1 << type, [type](uint16_t h, int32_t n, uint8_t* b) {
      return pmc_wrpmcmem(h, type, 0x400, n, b);
    }));
  }
  // ---- PMC messages: the presets' ladder sends each message back, so a read finds one ----
  for (const bool wait : {false, true}) {
    const std::string form = wait ? "pmc_rdmsg" : "pmc_crdmsg";
    add(in_bytes(form, 0, 16, 16, [wait](uint16_t h, int32_t n, uint8_t* b) {
      const std::vector<uint8_t> message(16, 0x5a);
      if (pmc_wrmsg(h, 16, message.data()) != 0) return int16_t{-100};
      int16_t length = i16(n);
      return wait ? pmc_rdmsg(h, &length, b) : pmc_crdmsg(h, &length, b);
    }));
  }
  // Any length from 1 to 16 is sent, so the write must take no byte from behind the buffer. The
  // next row does the same through the other write call.
  add(in_bytes("pmc_wrmsg", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return pmc_wrmsg(h, i16(n), b); })
          .from(std::vector<uint8_t>(16, 0x33)));
  add(in_bytes("pmc_cwrmsg", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return pmc_cwrmsg(h, i16(n), b); })
          .from(std::vector<uint8_t>(16, 0x44)));
  // ---- PMC alarm messages: the mill's three, one slot a message ----
  add(in_records("pmc_rdalmmsg", sizeof(kv_pmc_alarm_text), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n), more = 0;
        return pmc_rdalmmsg(h, 1, &count, &more, as<kv_pmc_alarm_text>(b));
      }).short_answers(KV_DATA));
  // ---- PMC parameter text: each call on a transfer started afresh ----
  add(in_bytes("pmc_rdpmcparam", 0, 16, 2,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 pmc_rdprmend(h);
                 if (pmc_rdprmstart(h) != 0) return int16_t{-100};
                 int32_t length = n;
                 return pmc_rdpmcparam(h, &length, reinterpret_cast<char*>(b));
               })
          .down_to(INT32_MIN)
          .then([](uint16_t h) { pmc_rdprmend(h); }));
  // The input is a short parameter text of 16 characters, and each n sends its beginning, so the
  // call meets texts cut at any point. A new transfer for each call keeps these pieces from adding
  // up to one text.
  add(in_bytes("pmc_wrpmcparam", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 pmc_wrprmend(h);
                 if (pmc_wrprmstart(h) != 0) return int16_t{-100};
                 int32_t length = n;
                 return pmc_wrpmcparam(h, &length, reinterpret_cast<const char*>(b));
               })
          .down_to(INT32_MIN)
          .short_answers(KV_LENGTH)
          .from({'%', '\n', 'N', '6', '0', '0', '0', '2', ' ', 'P', '1', '2', '3', '4', ' ', '\n'})
          .then([](uint16_t h) { pmc_wrprmend(h); }));
  // ---- sampling: channel records by count, beta information records ----
  add(in_records("cnc_sdsetchnl", sizeof(kv_sampling_channel),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   return cnc_sdsetchnl(h, i16(n), as<kv_sampling_channel>(b));
                 })
          .short_answers(3));
  add(in_records("cnc_sdsetchnl2", sizeof(kv_sampling_channel2),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   return cnc_sdsetchnl2(h, i16(n), as<kv_sampling_channel2>(b));
                 })
          .short_answers(3));
  // The input is given as bytes, since the records consist of small numbers. It differs between
  // the channels, so a second channel doesn't repeat the first.
  add(in_records("cnc_sfbsetchnl", sizeof(kv_sfb_channel),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   return cnc_sfbsetchnl(h, i16(n), 100, as<kv_sfb_channel>(b));
                 })
          .short_answers(3)
          .from({1, 1, 0, 0, 2, 2, 0, 0}));
  add(in_records("cnc_sdtsetchnl", sizeof(kv_sdt_channel),
                 [](uint16_t h, int32_t n, uint8_t* b) {
                   return cnc_sdtsetchnl(h, i16(n), 100, as<kv_sdt_channel>(b));
                 })
          .short_answers(3)
          .from({0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0, 0}));
  add(in_records("cnc_sdbetainfo", sizeof(kv_beta_info), [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t count = i16(n);
        return cnc_sdbetainfo(h, &count, as<kv_beta_info>(b));
      }).short_answers(3));
  // ---- Waveform diagnosis: a count of samples behind the data record's head ----
  {
    // A sample has 2 bytes. The row is built as one without a head, which is then set to the
    // record's own: a count of 0 gets the bare head, and a count of 2 has room for 4 bytes of
    // samples behind it.
    Row r = in_records("cnc_rdwavedata", 2, [](uint16_t h, int32_t n, uint8_t* b) {
      int32_t count = n;
      return cnc_rdwavedata(h, 0, 1, 0, &count, as<kv_wave_data>(b));
    });
    r.head = KV_WAVE_DATA_HEAD;
    add(std::move(r));
  }
  // ---- Servo data transfer: the presets' CNC sends and takes 0x1000 bytes on channel 0 ----
  const auto start_read = [](uint16_t h) { ASSERT_EQ(cnc_svdtstartrd(h, 1), 0); };
  const auto start_write = [](uint16_t h) { ASSERT_EQ(cnc_svdtstartwr(h, 1), 0); };
  const auto stop_transfer = [](uint16_t h) { cnc_svdtstopexec(h); };
  // n is the lambda's own copy, so the call can write the moved length back through &n without
  // disturbing the sweep.
  add(in_bytes("cnc_svdtrddata", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t status = 0;
                 return cnc_svdtrddata(h, &status, &n, b);
               })
          .down_to(INT32_MIN)
          .after(start_read)
          .then(stop_transfer));
  add(in_bytes("cnc_svdtwrdata", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t status = 0;
                 return cnc_svdtwrdata(h, &status, &n, b);
               })
          .down_to(INT32_MIN)
          .from(std::vector<uint8_t>(16, 0x5c))
          .after(start_write)
          .then(stop_transfer));
  // For the second forms a length of 0 or below has no code of its own, hence the shortest length
  // of 0. The three further outputs are left out with null pointers.
  add(in_bytes("cnc_svdtrddata2", 0, 16, 0,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t status = 0;
                 return cnc_svdtrddata2(h, &status, &n, b, nullptr, nullptr, nullptr);
               })
          .down_to(INT32_MIN)
          .after(start_read)
          .then(stop_transfer));
  add(in_bytes("cnc_svdtwrdata2", 0, 16, 0,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int16_t status = 0;
                 return cnc_svdtwrdata2(h, &status, &n, b, nullptr, nullptr, nullptr);
               })
          .down_to(INT32_MIN)
          .from(std::vector<uint8_t>(16, 0x5d))
          .after(start_write)
          .then(stop_transfer));
  // ---- Graphics commands: the presets' stream of position drawing holds 40 bytes ----
  add(in_bytes("cnc_rdgrphcmd", 0, 16, 1, [](uint16_t h, int32_t n, uint8_t* b) {
        int16_t length = i16(n);
        return cnc_rdgrphcmd(h, &length, b);
      }).after([](uint16_t h) {
          ASSERT_EQ(cnc_startdrawpos(h), 0);
        }).then([](uint16_t h) { cnc_stopdrawpos(h); }));
  // ---- Remote diagnosis: the outgoing ring has room for 7680 bytes ----
  add(in_bytes("cnc_wrrmtdgn", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_wrrmtdgn(h, &n, b); })
          .down_to(INT32_MIN)
          .from(std::vector<uint8_t>(16, 0x6b))
          .after([](uint16_t h) { ASSERT_EQ(cnc_startrmtdgn(h), 0); })
          .then([](uint16_t h) { cnc_stoprmtdgn(h); }));
  // ---- Reserved channel: the data area's last 8 bytes cut a longer read ----
  const auto reserve = [](uint16_t h) { ASSERT_EQ(cnc_srcsrsvchnl(h), 0); };
  const auto release = [](uint16_t h) { ASSERT_EQ(cnc_srcsfreechnl(h), 0); };
  // From 0xfff8 there are 8 bytes up to the end of the area at 0x10000. The lengths 9 to 16
  // therefore reach past it and are cut, and still answer 0.
  add(in_bytes("cnc_srcsrdopdata", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) {
                 int32_t length = n;
                 return cnc_srcsrdopdata(h, 0xfff8, &length, b);
               })
          .after(reserve)
          .then(release));
  // Starts at 0x40, well inside the area, so the write is not cut and all n bytes are taken from
  // the buffer.
  add(in_bytes("cnc_srcswropdata", 0, 16, 1,
               [](uint16_t h, int32_t n, uint8_t* b) { return cnc_srcswropdata(h, 0x40, n, b); })
          .after(reserve)
          .then(release)
          .from(std::vector<uint8_t>(16, 0x55)));
  // ---- Laser processing conditions (the laser preset): counts in records ----
#define KELVO_LASER_ROW(call, record, first)                                    \
  add(in_records(#call, sizeof(record), [](uint16_t h, int32_t n, uint8_t* b) { \
        int16_t count = i16(n);                                                 \
        return call(h, first, &count, as<record>(b));                           \
      }).on(P::laser))
  // Each kind of condition has its own range of numbers, so the first number differs: 201, 101, 1
  // and 301. The write rows pass a const record type through the same macro, and write the zeros
  // of the fresh buffer.
  KELVO_LASER_ROW(cnc_rdpscdedge, kv_edge_condition, 201);
  KELVO_LASER_ROW(cnc_rdpscdpirc, kv_piercing_condition, 101);
  KELVO_LASER_ROW(cnc_rdpscdproc, kv_processing_condition, 1);
  KELVO_LASER_ROW(cnc_rdpscdslop, kv_slope_condition, 301);
  KELVO_LASER_ROW(cnc_wrpscdedge, const kv_edge_condition, 201);
  KELVO_LASER_ROW(cnc_wrpscdpirc, const kv_piercing_condition, 101);
  KELVO_LASER_ROW(cnc_wrpscdproc, const kv_processing_condition, 1);
  KELVO_LASER_ROW(cnc_wrpscdslop, const kv_slope_condition, 301);
#undef KELVO_LASER_ROW
  // ---- Laser histories and management times: counts in records ----
#define KELVO_LASER_COUNT_ROW(call, record)                                     \
  add(in_records(#call, sizeof(record), [](uint16_t h, int32_t n, uint8_t* b) { \
        int32_t count = n;                                                      \
        return call(h, 0, &count, as<record>(b));                               \
      }).on(P::laser))
  // These calls take a 32-bit count and start at 0, so they need a macro of their own beside the
  // one for the conditions.
  KELVO_LASER_COUNT_ROW(cnc_rdpwofsthis, kv_offset_history);
  KELVO_LASER_COUNT_ROW(cnc_rddischrgalm, kv_discharge_alarm);
  KELVO_LASER_COUNT_ROW(cnc_rdmngtime, kv_management_time);
#undef KELVO_LASER_COUNT_ROW
  // ---- Laser feedback data: counts in sets of 244 bytes, from set 0 with every value ----
  add(in_records("cnc_rdlppfbdt", sizeof(kv_feedback_data), [](uint16_t h, int32_t n, uint8_t* b) {
        kv_feedback_selection s{0, 0x0f, -1, 0, -1, 0};
        int16_t count = i16(n);
        return cnc_rdlppfbdt(h, &s, &count, as<kv_feedback_data>(b));
      }).on(P::laser));
  add(in_records("cnc_wrlppfbdt", sizeof(kv_feedback_data), [](uint16_t h, int32_t n, uint8_t* b) {
        kv_feedback_selection s{0, 0x0f, -1, 0, -1, 0};
        int16_t count = i16(n);
        return cnc_wrlppfbdt(h, &s, &count, as<const kv_feedback_data>(b));
      }).on(P::laser));
  return t;
}

// Takes the presets and the handle from the NC-data fixture, so each row runs on a CNC of its own
// and what one row writes or deletes doesn't reach another.
class LengthSweep : public ncdata::test::NcdataTest, public ::testing::WithParamInterface<Row> {};

// Just has to be long enough to catch a write slightly past the end; a write further out is left
// to the sanitizer.
constexpr size_t guard_bytes = 16;
// Differs from the zeros of fill, so a terminating zero or a cleared field behind the length shows
// as a change.
constexpr uint8_t guard = 0xa5;

// The buffer's first `size` bytes: the row's input (a write's record), zeros after it.
void fill(const Row& row, uint8_t* buffer, size_t size) {
  std::memset(buffer, 0, size);
  // The test for an empty input keeps memcpy from getting a null pointer, which is not allowed
  // even for 0 bytes.
  if (!row.input.empty()) std::memcpy(buffer, row.input.data(), std::min(size, row.input.size()));
}

// Opens the row's preset and path, prepares the call, and then makes it twice for each length:
// once with a buffer of the exact size, whose answer is checked, and once with guard bytes behind
// it.
TEST_P(LengthSweep, StaysWithinTheLength) {
  const Row& row = GetParam();
  open_preset(row.preset);
  ASSERT_NE(handle, 0);
  // Comes before row.before, so that a transfer or history opened there belongs to the row's path.
  ASSERT_EQ(cnc_setpath(handle, row.path), 0);
  if (row.before) row.before(handle);
  // A failed ASSERT in `before` leaves that function alone, so without this line the sweep would
  // go on without its transfer.
  if (HasFatalFailure()) return;

  // Ascending after the negative values, which matters for calls that change the CNC: the first
  // call at the full length meets it as the refused lengths left it. A default row gets -32768,
  // -1, 0, 1 and so on; a row with least 0 starts at 0.
  std::vector<int32_t> lengths;
  if (row.least < -1) lengths.push_back(row.least);
  if (row.least < 0) lengths.push_back(-1);
  for (int32_t n = 0; n <= row.top(); ++n) lengths.push_back(n);

  for (const int32_t n : lengths) {
    SCOPED_TRACE(row.name + " with " + std::to_string(n));
    const size_t size = row.size_for(n);
    // Exactly `size` bytes on the heap (new[] of 0 bytes is a valid pointer to nothing), so that
    // the sanitizer reports any byte touched past them.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    fill(row, exact.get(), size);
    const int16_t rc = row.call(handle, n, exact.get());
    // Holds for any length: whatever the call makes of it, the answer has to be one of the
    // library's codes and not a stray value.
    EXPECT_GE(rc, KV_BOARD_ERROR);
    EXPECT_LE(rc, KV_DATA_SERVER);
    // The short code goes first, then the full length. For a row of 4 + 4 bytes with shortest 5, n
    // = 4 must answer the short code, 5 to 7 are held to the range above alone, and 8 must answer
    // `full`.
    if (n < row.shortest) {
      EXPECT_EQ(rc, row.short_code);
    } else if (n == row.full_at()) {
      EXPECT_EQ(rc, row.full) << "at the full length";
    }
    // Again with guard bytes behind the length, for the builds without the sanitizer: none of
    // them may change.
    std::vector<uint8_t> guarded(size + guard_bytes, guard);
    // Fills the part before the guard bytes just like the exact buffer, so the second call gets
    // the same input as the first.
    fill(row, guarded.data(), size);
    // The answer is not compared, because the first call may have changed the CNC: a tool is then
    // already deleted, or a transfer has moved on.
    row.call(handle, n, guarded.data());
    EXPECT_EQ(
        std::vector<uint8_t>(guarded.begin() + static_cast<std::ptrdiff_t>(size), guarded.end()),
        std::vector<uint8_t>(guard_bytes, guard))
        << "written past the length";
  }
  // Reached even if a length failed, because the loop uses EXPECT, which lets the test go on. So a
  // transfer opened by `before` is closed in that case too.
  if (row.finish) row.finish(handle);
}

// Names the tests by their rows, so a single call can be picked with a filter and a failure names
// the call.
INSTANTIATE_TEST_SUITE_P(Calls, LengthSweep, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace kelvo::e2e
