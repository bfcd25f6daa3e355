// The history round: the alarm, operator message and operation histories read whole, one
// entry, past their ends and into buffers that hold fewer records than asked for; the signal
// history settings read and written; a key recorded and the histories cleared. Output buffers
// are heap blocks of exactly the size the call is told.
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {
namespace {

struct Range {
  uint16_t first;
  uint16_t last;
  uint16_t records;  // the records the buffer holds
};

// Whole lists, one entry, a range past the end and buffers too small for the range.
constexpr Range ranges[] = {{1, 10, 10}, {1, 1, 1}, {2, 3, 2}, {3, 200, 4}, {0, 2, 2}, {1, 3, 1}};

void alarm_history(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_stopophis, h);
  KELVO_FUZZ_CALL(cnc_rdalmhisno, h, out<uint16_t>().get());
  for (const Range r : ranges) {
    const uint16_t length = static_cast<uint16_t>(sizeof(kv_almhis_head) + 48 * r.records);
    std::vector<uint8_t> buffer(length);
    KELVO_FUZZ_CALL(cnc_rdalmhistry, h, r.first, r.last, length, buffer.data());
    const uint16_t length3 = static_cast<uint16_t>(sizeof(kv_almhis_head) + 52 * r.records);
    std::vector<uint8_t> buffer3(length3);
    KELVO_FUZZ_CALL(cnc_rdalmhistry3, h, r.first, r.last, length3, buffer3.data());
  }
}

void operation_history(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdophisno, h, out<uint16_t>().get());
  for (const Range r : ranges) {
    const uint16_t length = static_cast<uint16_t>(6 + sizeof(kv_ophis) * r.records);
    std::vector<uint8_t> buffer(length);
    KELVO_FUZZ_CALL(cnc_rdophistry, h, r.first, r.last, length, buffer.data());
  }
  KELVO_FUZZ_CALL(cnc_startophis, h);
}

void message_history(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_stopomhis, h);
  KELVO_FUZZ_CALL(cnc_rdomhisinfo, h, out<kv_omhisinfo>().get());
  KELVO_FUZZ_CALL(cnc_rdomhisno, h, out<uint16_t>().get());
  for (const Range r : ranges) {
    int16_t count = static_cast<int16_t>(r.records);
    std::vector<kv_omhis> records(r.records);
    KELVO_FUZZ_CALL(cnc_rdomhistry, h, static_cast<uint16_t>(r.first - 1), &count, records.data());
    const uint16_t length =
        static_cast<uint16_t>(sizeof(kv_omhis2_head) + sizeof(kv_omhis2) * r.records);
    std::vector<uint8_t> buffer(length);
    KELVO_FUZZ_CALL(cnc_rdomhistry2, h, r.first, r.last, length, buffer.data());
  }
  KELVO_FUZZ_CALL(cnc_startomhis, h);
}

void signals(uint16_t h) {
  auto one = out<kv_hissgnl>();
  auto two = out<kv_hissgnl2>();
  auto three = out<kv_hissgnl3>();
  KELVO_FUZZ_CALL(cnc_rdhissgnl, h, one.get());
  KELVO_FUZZ_CALL(cnc_rdhissgnl2, h, two.get());
  KELVO_FUZZ_CALL(cnc_rdhissgnl3, h, three.get());
  // Writes of what was read, and of counts beyond the records.
  one->count = 2;
  KELVO_FUZZ_CALL(cnc_wrhissgnl, h, one.get());
  two->count = KV_HISSGNL2_SIGNALS + 1;
  KELVO_FUZZ_CALL(cnc_wrhissgnl2, h, two.get());
  two->count = 2;
  KELVO_FUZZ_CALL(cnc_wrhissgnl2, h, two.get());
  three->count = 1;
  three->signals[0] = {1, 0, 12, 1, 3};
  KELVO_FUZZ_CALL(cnc_wrhissgnl3, h, three.get());
  KELVO_FUZZ_CALL(cnc_wrkeyhistry, h, 0x41);
  KELVO_FUZZ_CALL(cnc_clearophis, h, 1);
  KELVO_FUZZ_CALL(cnc_clearomhis, h);
}

}  // namespace

void history_round(uint16_t h) {
  alarm_history(h);
  operation_history(h);
  message_history(h);
  signals(h);
}

}  // namespace kelvo::fuzz
