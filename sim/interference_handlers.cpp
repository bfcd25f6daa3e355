/*
 * Answers requests 642, 698 and 765. Request 642 writes values into table 257 in the node's
 * memory, working out the set length from that table's size and the count in table 258. The other
 * two touch no memory: 698 checks its argument, and 765 returns the two words given at
 * installation.
 */
#include "sim/interference_handlers.h"

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"

namespace kelvo::sim {

void install_interference_handlers(CncServer& server, BusMemory& mem,
                                   std::array<uint16_t, 2> words) {
  BusMemory* m = &mem;
  server.on(642, [m](const ReceivedRequest& r) {
    const DirectoryEntry values = table_entry_in(*m, r.ring_path, 257);
    const DirectoryEntry count = table_entry_in(*m, r.ring_path, 258);
    if (values.size == 0 || count.size == 0) return Answer::fail(2);
    const uint16_t sets = static_cast<uint16_t>(table_long_in(*m, count, 0) & 0xffff);
    const int16_t first = static_cast<int16_t>(r.arguments[0]);
    const int16_t type = static_cast<int16_t>(r.arguments[1]);
    const int16_t last = static_cast<int16_t>(r.arguments[2]);
    if (sets == 0 || first < 1 || last < first || last > sets) return Answer::fail(3);
    // sets is known to be nonzero here. 128 bytes in 4 sets give v = 8.
    const uint32_t v = values.size / (4u * sets);
    const uint32_t per_set = type == -1 ? v : 1;
    if (type >= static_cast<int32_t>(v) || r.data.size() < 4u * per_set * (last - first + 1))
      return Answer::fail(2);
    size_t at = 0;
    for (int32_t n = first; n <= last; ++n)
      for (uint32_t k = 0; k < per_set; ++k, at += 4) {
        // Type 3 of set 2 with v = 8 is value 1 * 8 + 3 = 11, at byte 44; type -1 walks through
        // the whole set.
        const uint32_t index = (n - 1) * v + (type == -1 ? k : static_cast<uint32_t>(type));
        set_table_long_in(*m, values, 4 * index, r.data_long(at));
      }
    return Answer::ok();
  });
  server.on(698, [](const ReceivedRequest& r) {
    return r.arguments[0] <= 1 ? Answer::ok() : Answer::fail(5);
  });
  server.on(765, [words](const ReceivedRequest&) {
    return Answer::ok({0, 0, static_cast<uint8_t>(words[0]), static_cast<uint8_t>(words[0] >> 8),
                       static_cast<uint8_t>(words[1]), static_cast<uint8_t>(words[1] >> 8)});
  });
}

}  // namespace kelvo::sim
