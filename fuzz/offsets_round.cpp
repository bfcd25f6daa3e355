// The offsets round: tool and work zero offsets, work shift and preset, B-axis offsets, pitch
// error data, custom and P-code macro variables and fixture offsets, read for whole ranges, one
// number, ranges past the data and lengths too short, and written back. Output buffers are heap
// blocks of exactly the size the call is told.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {
namespace {

// A range serves twice: length is what the call is told and also the size of the block it writes
// to.
struct Range {
  int16_t first;
  int16_t last;
  int16_t length;  // bytes of the record, head included
};

void tool_offsets(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdtofsinfo, h, out<kv_tool_offset_info>().get());
  for (int16_t type : {0, 1, 3, 9})
    for (int16_t number : {1, 0, 64, 200, 201}) {
      auto one = out<kv_tool_offset>();
      KELVO_FUZZ_CALL(cnc_rdtofs, h, number, type, 8, one.get());
    }
  constexpr int16_t whole = sizeof(kv_tool_offsets);
  // The head is 8 bytes and a value 4, so {1, 1, 12} fits one number exactly. {1, 5, 10} has not
  // even room for one value where five need 28 bytes, and {5, 1} runs backwards.
  const Range ranges[] = {{1, 5, whole}, {1, 1, 8 + 4}, {198, 300, whole}, {60, 70, whole},
                          {0, 2, whole}, {1, 5, 8 + 2}, {5, 1, whole}};
  for (int16_t type : {-3, -2, -1, 0, 1, 3, 8, 9})
    for (const Range r : ranges) {
      // Allocated at exactly the told length, so that a sanitizer sees a write one byte beyond it.
      // The block can be shorter than kv_tool_offsets, so its fields are not touched here.
      Block<kv_tool_offsets> record(static_cast<size_t>(r.length));
      KELVO_FUZZ_CALL(cnc_rdtofsr, h, r.first, type, r.last, r.length, record.get());
    }
  KELVO_FUZZ_CALL(cnc_wrtofs, h, 1, 0, 8, 12500);
  auto write = out<kv_tool_offsets>();
  write->first = 1, write->type = 1, write->last = 2;
  write->data.values[0] = 100, write->data.values[1] = -100;
  KELVO_FUZZ_CALL(cnc_wrtofsr, h, 8 + 8, write.get());
}

void work_offsets(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdzofsinfo, h, out<kv_work_offset_info>().get());
  constexpr int16_t one = 4 + 4, all = sizeof(kv_work_offset);
  for (int16_t number : {0, 1, 6, 54, 55})
    for (int16_t axis : {-1, 1, 3, 9}) {
      // Axis -1 asks for all axes and needs the whole record; a single axis, 9 included, gets 4
      // bytes of head and one 4-byte value.
      const int16_t length = axis == -1 ? all : one;
      Block<kv_work_offset> offset(static_cast<size_t>(length));
      KELVO_FUZZ_CALL(cnc_rdzofs, h, number, axis, length, offset.get());
    }
  constexpr int16_t whole = sizeof(kv_work_offsets);
  // The second range holds one offset with a value for each of KV_MAX_AXES axes. The fourth asks
  // for seven offsets, 0 to 6, with room for one value, and the last runs backwards.
  const Range ranges[] = {
      {0, 6, whole}, {1, 1, 8 + 4 * KV_MAX_AXES}, {50, 70, whole}, {0, 6, 8 + 4}, {6, 0, whole}};
  for (int16_t axis : {-1, 1, 2})
    for (const Range r : ranges) {
      Block<kv_work_offsets> record(static_cast<size_t>(r.length));
      KELVO_FUZZ_CALL(cnc_rdzofsr, h, r.first, axis, r.last, r.length, record.get());
    }
  auto write = out<kv_work_offset>();
  write->number = 1, write->axis = 1, write->values[0] = 5000;
  KELVO_FUZZ_CALL(cnc_wrzofs, h, one, write.get());
  auto writes = out<kv_work_offsets>();
  writes->first = 1, writes->axis = -1, writes->last = 2;
  // Two offsets of KV_MAX_AXES 4-byte values after the head. The values were not set, so zeros are
  // sent, as out value-initialises the record.
  KELVO_FUZZ_CALL(cnc_wrzofsr, h, 8 + 2 * 4 * KV_MAX_AXES, writes.get());
}

void work_shift(uint16_t h) {
  constexpr int16_t all = sizeof(kv_work_shift);
  for (int16_t axis : {-1, 1, 9}) {
    const int16_t length = axis == -1 ? all : 4 + 4;
    Block<kv_work_shift> shift(static_cast<size_t>(length));
    KELVO_FUZZ_CALL(cnc_rdwkcdshft, h, axis, length, shift.get());
    Block<kv_work_shift> measured(static_cast<size_t>(length));
    KELVO_FUZZ_CALL(cnc_rdwkcdsfms, h, axis, length, measured.get());
  }
  auto write = out<kv_work_shift>();
  write->axis = 1, write->values[0] = 250;
  KELVO_FUZZ_CALL(cnc_wrwkcdshft, h, 8, write.get());
  KELVO_FUZZ_CALL(cnc_wrwkcdsfms, h, 8, write.get());
  // The same record, now for all axes: values[0] is still 250 and the others are 0 from out. The
  // length has to grow from 8 to the full record to match.
  write->axis = -1;
  KELVO_FUZZ_CALL(cnc_prstwkcd, h, all, write.get());
  KELVO_FUZZ_CALL(cnc_rdcoordnum, h, out<uint16_t>().get());
}

void b_offsets(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdbtofsinfo, h, out<kv_b_offset_info>().get());
  constexpr int16_t whole = sizeof(kv_b_offsets);
  const Range ranges[] = {{1, 9, whole}, {1, 1, 8 + 4}, {5, 20, whole}, {0, 3, whole}};
  for (int16_t type : {-2, -1, 0, 1})
    for (const Range r : ranges) {
      Block<kv_b_offsets> record(static_cast<size_t>(r.length));
      KELVO_FUZZ_CALL(cnc_rdbtofsr, h, r.first, type, r.last, r.length, record.get());
    }
  auto write = out<kv_b_offsets>();
  write->first = 1, write->type = 0, write->last = 1, write->values[0] = 75;
  KELVO_FUZZ_CALL(cnc_wrbtofsr, h, 8 + 4, write.get());
}

void pitch_error(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdpitchinfo, h, out<uint16_t>().get());
  constexpr int16_t whole = sizeof(kv_pitch_error);
  // The head is 6 bytes here and a value is one byte, so {0, 0, 7} is one point exactly. {0, 127,
  // 22} asks for 128 points with room for 16, and the last range starts below zero.
  const Range ranges[] = {{0, 127, whole},       {0, 0, 6 + 1},       {1000, 1100, whole},
                          {3000, 3127, whole},   {2990, 3010, whole}, {0, 127, 6 + 16},
                          {30000, 30010, whole}, {-5, 5, whole}};
  for (const Range r : ranges) {
    Block<kv_pitch_error> record(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rdpitchr, h, r.first, r.last, r.length, record.get());
  }
  auto write = out<kv_pitch_error>();
  write->first = 0, write->last = 1, write->values[0] = 3, write->values[1] = -2;
  KELVO_FUZZ_CALL(cnc_wrpitchr, h, 6 + 2, write.get());
}

void macros(uint16_t h) {
  for (int16_t number : {1, 33, 100, 102, 500, 999, 1000, 3901, 5221, 10999, 0, -1})
    KELVO_FUZZ_CALL(cnc_rdmacro, h, number, 10, out<kv_macro>().get());
  KELVO_FUZZ_CALL(cnc_wrmacro, h, 100, 10, 1234, 3);
  constexpr int16_t whole = sizeof(kv_macro_range);
  // A variable takes 8 bytes after the 8-byte head. The last range asks for thirty variables, 100
  // to 129, with room for three.
  const Range ranges[] = {{100, 129, whole}, {1, 1, 8 + 8},      {500, 999, whole},
                          {1, 33, whole},    {990, 1010, whole}, {100, 129, 8 + 8 * 3}};
  for (const Range r : ranges) {
    Block<kv_macro_range> record(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rdmacror, h, r.first, r.last, r.length, record.get());
  }
  auto write = out<kv_macro_range>();
  write->first = 100, write->last = 101;
  write->values[0] = {125, 1, 0};
  write->values[1] = {0, -1, 0};
  KELVO_FUZZ_CALL(cnc_wrmacror, h, 8 + 8 * 2, write.get());
  for (int16_t first : {1, 100, 990, 5221}) {
    for (uint32_t room : {1u, 600u}) {
      // A fresh copy for each call, as the call gets its address and may change it. values has
      // exactly room elements, so a write beyond the count is caught.
      uint32_t count = room;
      std::vector<double> values(room);
      KELVO_FUZZ_CALL(cnc_rdmacror2, h, first, &count, values.data());
    }
  }
  uint32_t count = 2;
  const double doubles[] = {1.5, -0.25};
  KELVO_FUZZ_CALL(cnc_wrmacror2, h, 100, &count, doubles);
  KELVO_FUZZ_CALL(cnc_rdmacroinfo, h, out<kv_macro_info>().get());
  KELVO_FUZZ_CALL(cnc_getexemacstat, h, out<uint16_t>().get());
  // Type 1 is set for the read and the query that follow, and 0 is set again at the end so that it
  // does not carry over into later groups.
  KELVO_FUZZ_CALL(cnc_setmactype, h, 1);
  KELVO_FUZZ_CALL(cnc_rdmacro, h, 100, 10, out<kv_macro>().get());
  KELVO_FUZZ_CALL(cnc_getmactype, h, out<uint16_t>().get());
  KELVO_FUZZ_CALL(cnc_setmactype, h, 0);
}

void pcode_macros(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdpmacroinfo, h, out<kv_pmacro_info>().get());
  KELVO_FUZZ_CALL(cnc_rdpmacroinfo2, h, out<kv_pmacro_info2>().get());
  // Numbers up to 200000 do not fit in 16 bits, so they are int32_t here and in Wide below.
  for (int32_t number : {1, 100, 500, 1000, 1099, 10000, 10099, 10100, 20000, 20099, 200000, 0})
    KELVO_FUZZ_CALL(cnc_rdpmacro, h, number, out<kv_pmacro>().get());
  KELVO_FUZZ_CALL(cnc_wrpmacro, h, 10000, 42, 0);
  struct Wide {
    int32_t first;
    int32_t last;
    int16_t length;
  };
  constexpr int16_t whole = sizeof(kv_pmacro_range);
  // The head is 12 bytes in this record, not 8. {1000, 1029, 28} asks for thirty variables with
  // room for two.
  for (const Wide r : {Wide{10000, 10029, whole}, Wide{500, 500, 12 + 8}, Wide{20090, 20200, whole},
                       Wide{1000, 1029, 12 + 8 * 2}, Wide{99, 101, whole}}) {
    Block<kv_pmacro_range> record(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rdpmacror, h, r.first, r.last, r.length, record.get());
  }
  auto write = out<kv_pmacro_range>();
  write->first = 10000, write->last = 10001;
  write->values[0] = {5, 0, 0};
  write->values[1] = {-5, 1, 0};
  KELVO_FUZZ_CALL(cnc_wrpmacror, h, 12 + 8 * 2, write.get());
  for (int16_t kind : {0, 2})
    for (int32_t first : {500, 10000, 20090}) {
      for (int32_t room : {1, 300}) {
        int32_t count = room;
        std::vector<double> values(static_cast<size_t>(room));
        KELVO_FUZZ_CALL(cnc_rdpmacror2, h, first, &count, kind, values.data());
      }
    }
  int32_t count = 2;
  const double doubles[] = {2.5, -1.0};
  KELVO_FUZZ_CALL(cnc_wrpmacror2, h, 10000, &count, 0, doubles);
  KELVO_FUZZ_CALL(cnc_getpmactype, h, out<uint16_t>().get());
  KELVO_FUZZ_CALL(cnc_setpmactype, h, 1);
  KELVO_FUZZ_CALL(cnc_rdpmacro, h, 10000, out<kv_pmacro>().get());
  KELVO_FUZZ_CALL(cnc_setpmactype, h, 0);
}

void fixture_offsets(uint16_t h) {
  for (int16_t number : {0, 1, 8, 9})
    for (int16_t axis : {-1, 1, 9}) {
      // The call is told no length, so the buffer has to follow from the axis: KV_FIXOFS_AXES
      // values for -1, one otherwise, even for axis 9.
      std::vector<kv_fixoffs_value> values(axis == -1 ? KV_FIXOFS_AXES : 1);
      KELVO_FUZZ_CALL(cnc_rdfixoffs, h, number, axis, values.data());
    }
  const kv_fixoffs_value value{1000, 3, 0};
  KELVO_FUZZ_CALL(cnc_wrfixoffs, h, 1, 1, &value);
  constexpr int16_t whole = sizeof(kv_fixofs);
  // The last length, 40 bytes, fits eight numbers of one axis at 4 bytes each; it is also tried
  // with axis -1, which asks for all axes.
  const Range ranges[] = {{1, 8, whole}, {2, 9, whole}, {1, 8, 8 + 4 * 8}};
  for (int16_t axis : {-1, 1})
    for (const Range r : ranges) {
      Block<kv_fixofs> record(static_cast<size_t>(r.length));
      KELVO_FUZZ_CALL(cnc_rdfixofs, h, r.first, axis, r.last, r.length, record.get());
    }
  auto write = out<kv_fixofs>();
  write->first = 1, write->axis = 1, write->last = 2;
  write->data[0] = 100, write->data[1] = 200;
  KELVO_FUZZ_CALL(cnc_wrfixofs, h, 8 + 8, write.get());
  for (int16_t axis : {-1, 1, 9})
    KELVO_FUZZ_CALL(cnc_rdactfixofs, h, axis, out<kv_actfixofs>().get());
}

}  // namespace

// The groups share nothing but the handle, and no answer is looked at, so a call that fails does
// not stop the ones after it.
void offsets_round(uint16_t h) {
  tool_offsets(h);
  work_offsets(h);
  work_shift(h);
  b_offsets(h);
  pitch_error(h);
  macros(h);
  pcode_macros(h);
  fixture_offsets(h);
}

}  // namespace kelvo::fuzz
