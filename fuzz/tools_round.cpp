// The tools round: tool life management (groups, tools, ranges, writes and deletions), safety
// and tool zones, punch-press tool, multi-tool, magazine and tool-life control data, tool
// management, interference check data, cutting-condition selection, A/D conversion,
// communication settings and PM items. Reads take whole ranges, one item, bad numbers and
// counts beyond the data; output buffers are heap blocks of exactly the size the call is told.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {
namespace {

// Runs tool data and related NC data calls through grids of start numbers and buffer rooms, on one
// handle that tools_round passes from step to step. A range read takes its bounds and its item
// count from the same Range, and the count alone sets the buffer length, so an entry can offer
// less room than its bounds need. Writes follow the reads of the same data, and several send back
// a record just read. Entries that a step registers or inserts are deleted later in that step, so
// the order of those calls matters.
struct Range {
  int16_t first;
  int16_t last;
  int16_t items;  // the items the record holds
};

// Every group, one group, a range past the maximum, group 0 and a reversed range.
constexpr Range group_ranges[] = {{1, 16, 16}, {10, 40, 31}, {0, 2, 3}, {1, 8, 2}};

void tool_life_reads(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdmaxgrp, h, out<kv_tlife_size>().get());
  KELVO_FUZZ_CALL(cnc_rdmaxtool, h, out<kv_tlife_size>().get());
  KELVO_FUZZ_CALL(cnc_rdngrp, h, out<kv_tlife_ngrp>().get());
  KELVO_FUZZ_CALL(cnc_rdusegrpid, h, out<kv_tlife_usegrp>().get());
  // These numbers go through the call with a 16-bit tool number; 9999 is the highest number in the
  // 4-digit scheme and 0 is below the valid range.
  for (int16_t tool : {12, 7, 101, 0, 9999})
    KELVO_FUZZ_CALL(cnc_rdgrpid, h, tool, out<kv_tlife_value>().get());
  // This call takes a 32-bit number, so the largest 8-digit tool number, 99999999, can be passed
  // here.
  for (int32_t tool : {12, 303, 99999999})
    KELVO_FUZZ_CALL(cnc_rdgrpid2, h, tool, out<kv_tlife_grpid2>().get());
  for (int16_t group : {-1, 5, 16}) {
    KELVO_FUZZ_CALL(cnc_rdntool, h, group, out<kv_tlife_value>().get());
    KELVO_FUZZ_CALL(cnc_rdlife, h, group, out<kv_tlife_value>().get());
  }
  // Group 0 stands for the group in use, so it is a valid request and not an error case. When no
  // group is in use the reads answer 0 with zero values.
  for (int16_t group : {0, 1, 2, 17}) {
    KELVO_FUZZ_CALL(cnc_rdntool, h, group, out<kv_tlife_value>().get());
    KELVO_FUZZ_CALL(cnc_rdlife, h, group, out<kv_tlife_value>().get());
    KELVO_FUZZ_CALL(cnc_rdcount, h, group, out<kv_tlife_value>().get());
    for (int16_t tool : {12, 0}) {
      KELVO_FUZZ_CALL(cnc_rd1length, h, group, tool, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_rd1radius, h, group, tool, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_t1info, h, group, tool, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_rd1tlifedata, h, group, tool, out<kv_tlife_tool>().get());
      KELVO_FUZZ_CALL(cnc_rd1tlifedat2, h, group, tool, out<kv_tlife_tool2>().get());
    }
    // The calls below address a tool by its place in the group's list, where the loop above uses
    // the tool number.
    for (int16_t index : {1, 4}) {
      KELVO_FUZZ_CALL(cnc_rd2length, h, group, index, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_rd2radius, h, group, index, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_t2info, h, group, index, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_toolnum, h, group, index, out<kv_tlife_value>().get());
      KELVO_FUZZ_CALL(cnc_rd2tlifedata, h, group, index, out<kv_tlife_tool>().get());
    }
    for (int16_t tools : {1, 8}) {
      // 20 bytes of head plus 20 per tool: one tool gives 40 bytes, eight give 180. A group with
      // more tools than that has to be refused for its length and not written past the block.
      const auto length = static_cast<int16_t>(20 + 20 * tools);
      Block<> record(static_cast<size_t>(length));
      KELVO_FUZZ_CALL(cnc_rdtoolgrp, h, group, length, record.get());
    }
  }
}

// Reads each kind of range record with each entry of group_ranges. The records differ only in the
// bytes per group, so the readers share a signature with an untyped buffer.
void tool_life_ranges(uint16_t h) {
  using Read = int16_t (*)(uint16_t, int16_t, int16_t, int16_t, void*);
  struct Kind {
    Read read;
    // Bytes one group takes behind the 8-byte range head. It must match the record of the reader
    // beside it, since the buffer length is computed from it.
    int16_t item;
  };
  for (const Kind k : {Kind{cnc_rdgrpinfo, 16}, Kind{cnc_rdgrpinfo2, 4}, Kind{cnc_rdgrpinfo3, 4},
                       Kind{cnc_rdusetlno, 4}, Kind{cnc_rdtoolrng, 12}})
    for (const Range r : group_ranges) {
      // For 16-byte items, groups 1 to 16 give 8 + 16 * 16 = 264 bytes. The entry {1, 8, 2} gives
      // 40 bytes for eight groups that need 136, which exercises the length check.
      const auto length = static_cast<int16_t>(8 + k.item * r.items);
      Block<> record(static_cast<size_t>(length));
      KELVO_FUZZ_CALL(k.read, h, r.first, r.last, length, record.get());
    }
  // Direction 0 walks up and 1 walks down, so start 16 with 0 and start 1 with 1 begin at or near
  // an end of the groups. Direction -1 is refused with 4.
  for (int16_t direction : {0, 1, -1})
    for (int16_t start : {1, 16}) {
      for (int16_t count : {1, 20}) {
        int16_t read = 0;
        std::vector<kv_tlife_grpinfo4> records(static_cast<size_t>(count));
        KELVO_FUZZ_CALL(cnc_rdgrpinfo4, h, start, direction, count, &read, records.data());
      }
    }
  for (int16_t room : {1, 4, 40}) {
    // room stays unchanged to size the vector, because the call overwrites count with the records
    // it filled.
    int16_t count = room;
    std::vector<kv_tlife_exchange> records(static_cast<size_t>(room));
    KELVO_FUZZ_CALL(cnc_rdexchgtgrp, h, &count, records.data());
  }
}

void tool_life_writes(uint16_t h) {
  auto tool = out<kv_tlife_tool>();
  *tool = {1, 12, 12, 14, 34, 1};
  KELVO_FUZZ_CALL(cnc_wr1tlifedata, h, tool.get());
  // The same field is the tool number for the first write and the place in the group for this one,
  // so the record now means the second tool of group 1.
  tool->tool = 2;
  KELVO_FUZZ_CALL(cnc_wr2tlifedata, h, tool.get());
  auto tool2 = out<kv_tlife_tool2>();
  *tool2 = {2, 0, 7, 7, 8, 9, 1};
  KELVO_FUZZ_CALL(cnc_wr1tlifedat2, h, tool2.get());
  // Adds to group 5, which the last two calls of this function empty again: first the entry at
  // index 1, then the whole group. Moving the deletions up would leave the inserted entry behind.
  auto insert = out<kv_tlife_value>();
  *insert = {5, 1, 41};
  KELVO_FUZZ_CALL(cnc_instlifedt, h, insert.get());
  // Range writes of two groups.
  std::vector<uint8_t> grpinfo(8 + 2 * 16), longs(8 + 2 * 4);
  // One head serves the four range writes below: groups 1 to 2, hence two items in every buffer.
  // Changing the range means resizing all three vectors.
  const kv_tlife_range head{1, 0, 2, 0};
  // Head and items are copied as bytes because the calls take one untyped record: the head fills
  // bytes 0 to 7 and the items start at byte 8. In longs the two values stay 0, since the vector
  // starts out zeroed.
  std::memcpy(grpinfo.data(), &head, sizeof head);
  std::memcpy(longs.data(), &head, sizeof head);
  const kv_tlife_grpinfo_item items[2] = {{1, 100, 5, 0}, {2, 200, 0, 1}};
  std::memcpy(grpinfo.data() + 8, items, sizeof items);
  KELVO_FUZZ_CALL(cnc_wrgrpinfo, h, static_cast<int16_t>(grpinfo.size()), grpinfo.data());
  KELVO_FUZZ_CALL(cnc_wrgrpinfo2, h, static_cast<int16_t>(longs.size()), longs.data());
  KELVO_FUZZ_CALL(cnc_wrgrpinfo3, h, static_cast<int16_t>(longs.size()), longs.data());
  std::vector<uint8_t> counters(8 + 2 * 12);
  std::memcpy(counters.data(), &head, sizeof head);
  const kv_tlife_toolrng_item counts[2] = {{1, 100, 3}, {2, 200, 0}};
  std::memcpy(counters.data() + 8, counts, sizeof counts);
  KELVO_FUZZ_CALL(cnc_wrcountr, h, static_cast<int16_t>(counters.size()), counters.data());
  // Clears the counters of groups 1 and 2, which cnc_wrcountr has just set, so the clear has a
  // nonzero count to act on if that write succeeded.
  KELVO_FUZZ_CALL(cnc_clrcntinfo, h, 1, 2);
  KELVO_FUZZ_CALL(cnc_deltlifedt, h, 5, 1);
  KELVO_FUZZ_CALL(cnc_deltlifegrp, h, 5);
}

// Reads of `first` on with room for `room` records, then a write of the first one read.
template <class T, class Read, class Write>
void counted(uint16_t h, Read read, Write write, std::initializer_list<int16_t> firsts,
             std::initializer_list<int16_t> rooms) {
  // count is copied from room for each read because the call replaces it with the records
  // delivered, while the vector keeps its size of room records.
  for (int16_t first : firsts)
    for (int16_t room : rooms) {
      int16_t count = room;
      std::vector<T> records(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(read, h, first, &count, records.data());
    }
  int16_t count = 1;
  std::vector<T> records(1);
  // Writes back only a record that was really read. After a failed read, or one that delivered
  // nothing, the buffer would hold no data of the CNC and the write would send that instead.
  if (KELVO_FUZZ_CALL(read, h, 1, &count, records.data()) == 0 && count == 1)
    KELVO_FUZZ_CALL(write, h, 1, &count, records.data());
}

void punch(uint16_t h) {
  counted<kv_safety_zone>(h, cnc_rdsafetyzone, cnc_wrsafetyzone, {1, 3, 0}, {1, 4, 20});
  counted<kv_tool_zone>(h, cnc_rdtoolzone, cnc_wrtoolzone, {1, 3, 0}, {1, 4, 20});
  KELVO_FUZZ_CALL(cnc_rdacttlzone, h, out<kv_active_tool_zone>().get());
  KELVO_FUZZ_CALL(cnc_rdsetzone, h, out<int16_t>().get());
  KELVO_FUZZ_CALL(cnc_wrsetzone, h, 2);
  KELVO_FUZZ_CALL(cnc_rdtoolinfo, h, out<kv_punch_tool_info>().get());
  counted<kv_punch_tool>(h, cnc_rdtooldata, cnc_wrtooldata, {1, 10, 0}, {1, 10, 40});
  counted<kv_multi_tool>(h, cnc_rdmultitldt, cnc_wrmultitldt, {1, 8, 0}, {1, 8, 40});
  counted<kv_magazine_tool>(h, cnc_rdmtapdata, cnc_wrmtapdata, {1, 4, 0}, {1, 4, 40});
  auto control = out<kv_tool_life_control>();
  // Sends back the record just read, mask included, so the write names the items the CNC reported.
  if (KELVO_FUZZ_CALL(cnc_rdtlctldata, h, control.get()) == 0)
    KELVO_FUZZ_CALL(cnc_wrtlctldata, h, control.get());
}

void tool_management(uint16_t h) {
  for (int16_t number : {1, 3, 0})
    for (int16_t room : {1, 3, 20}) {
      // One count serves both reads, so it is set back to room before the second. The two record
      // types differ in size, 140 and 220 bytes, hence a vector for each.
      int16_t count = room;
      std::vector<kv_tool> tools(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdtool, h, number, &count, tools.data());
      count = room;
      std::vector<kv_tool_f2> tools2(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdtool_f2, h, number, &count, tools2.data());
    }
  auto tool = out<kv_tool>();
  tool->head[0] = 1004;
  int16_t count = 1;
  KELVO_FUZZ_CALL(cnc_regtool, h, 4, &count, tool.get());
  KELVO_FUZZ_CALL(cnc_wrtool, h, 4, tool.get());
  auto tool2 = out<kv_tool_f2>();
  count = 1;
  KELVO_FUZZ_CALL(cnc_regtool_f2, h, 5, &count, tool2.get());
  KELVO_FUZZ_CALL(cnc_wrtool_f2, h, 5, tool2.get());
  // Kind 5 carries only the low byte of the value, so 0x1ff goes out as 0xff; the extra bit
  // exercises that cut.
  const kv_tool_item item{5, 0, 0x1ff};
  KELVO_FUZZ_CALL(cnc_wrtool2, h, 4, &item);
  // Two tools from number 4 on: the ones registered above as 4 and 5.
  count = 2;
  KELVO_FUZZ_CALL(cnc_deltool, h, 4, &count);

  for (int16_t room : {1, 5, 20}) {
    count = room;
    std::vector<kv_magazine> records(static_cast<size_t>(room));
    // The records are input as well as output: the first two fields name the entry wanted and the
    // third receives its value. With room 5 the keys run from {1, 1} to {1, 5}. The cast is needed
    // because i + 1 is an int, which braces do not narrow to int16_t.
    for (int16_t i = 0; i < room; ++i) records[static_cast<size_t>(i)] = {1, int16_t(i + 1), 0};
    KELVO_FUZZ_CALL(cnc_rdmagazine, h, &count, records.data());
  }
  // Entry {1, 4} is registered with value 2, changed to 3 by cnc_wrmagazine and then deleted by
  // its key, so the three calls depend on this order.
  const kv_magazine pot{1, 4, 2};
  count = 1;
  KELVO_FUZZ_CALL(cnc_regmagazine, h, &count, &pot);
  KELVO_FUZZ_CALL(cnc_wrmagazine, h, 1, 4, 3);
  const kv_magazine_key key{1, 4};
  count = 1;
  KELVO_FUZZ_CALL(cnc_delmagazine, h, &count, &key);
  for (int16_t first : {1, 3, 0})
    for (int16_t room : {1, 3, 20}) {
      count = room;
      std::vector<kv_tool_group> groups(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdmgrpdata, h, first, &count, groups.data());
      count = room;
      std::vector<kv_tool_geometry> geometry(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdtoolgeom_tlm, h, first, &count, geometry.data());
    }
  auto groups = out<kv_tool_group_write>();
  // The values belong to consecutive data numbers: number 1 gets 3 and number 2 gets 4. The count
  // is in the record, so this call takes no separate count.
  groups->first = 1, groups->count = 2, groups->values[0] = 3, groups->values[1] = 4;
  KELVO_FUZZ_CALL(cnc_wrmgrpdata, h, groups.get());
  const kv_tool_geometry geometry{{1, 2, 3, 4, 5}};
  count = 1;
  KELVO_FUZZ_CALL(cnc_wrtoolgeom_tlm, h, 2, &count, &geometry);
  KELVO_FUZZ_CALL(cnc_btlfpotsrh, h, 1, 1, 0, out<int16_t>().get());
}

void interference(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdintinfo, h, out<uint16_t>().get());
  KELVO_FUZZ_CALL(cnc_rdinterference, h, out<kv_interference_answer>().get());
  // Type -1 asks for every value of a set, other types for one value per set, yet the same buffers
  // serve both.
  for (int16_t type : {-1, 0, 7, 8})
    for (const Range r :
         {Range{1, 4, 32}, Range{1, 1, 8}, Range{2, 10, 72}, Range{0, 1, 8}, Range{1, 4, 2}}) {
      // Here items counts 4-byte values, not sets. Sets 2 to 10 at eight values each make 72
      // values and 296 bytes. The entry {1, 4, 2} has 16 bytes, too few for four sets even at one
      // value each.
      const auto length = static_cast<int16_t>(8 + 4 * r.items);
      Block<> record(static_cast<size_t>(length));
      KELVO_FUZZ_CALL(cnc_rdintchk, h, r.first, type, r.last, length,
                      static_cast<kv_interference*>(record.get()));
    }
  auto write = out<kv_interference>();
  *write = {1, 0, 1, 0, {500}};
  // 12 bytes are the 8-byte head and one value, matching the single set and single type in the
  // record; the remaining values are not covered by the length.
  KELVO_FUZZ_CALL(cnc_wrintchk, h, 12, write.get());
}

void other_data(uint16_t h) {
  for (int16_t type : {0, 1, 2, -1}) {
    // Selects all eleven parts of the record: bits 0 to 8 the plain values, 0x200 and 0x400 the
    // two parameter records. It is passed by pointer, so it is set again before the second call.
    int16_t mask = 0x7ff;
    KELVO_FUZZ_CALL(cnc_rdcdslctprm, h, type, &mask, out<kv_cutting_conditions>().get());
    mask = 0x7ff;
    KELVO_FUZZ_CALL(cnc_rdcdslctprmm, h, type, &mask, out<kv_cutting_conditions_m>().get());
  }
  KELVO_FUZZ_CALL(cnc_cdautoset, h, 1, 1);
  struct Channel {
    int16_t type;
    int16_t channel;
  };
  for (const Channel c : {Channel{0, 0}, Channel{0, 3}, Channel{0, 4}, Channel{2, 1}, Channel{2, 8},
                          Channel{1, 0}, Channel{2, 0}})
    KELVO_FUZZ_CALL(cnc_adcnv, h, c.type, c.channel, out<kv_ad_value>().get());
  auto comm = out<kv_comm_param>();
  // The settings go back only after a successful read, so the write repeats what the CNC reported
  // and does not send an unfilled record.
  if (KELVO_FUZZ_CALL(cnc_rdcomparam, h, comm.get()) == 0)
    KELVO_FUZZ_CALL(cnc_wrcomparam, h, comm.get());
  // Starting at 10 with room for 10 asks for items up to 19, while 0 lies below the first number.
  // Each read gets its own vector and a fresh count.
  for (int16_t first : {1, 0, 10})
    for (int16_t room : {1, 10}) {
      int16_t count = room;
      std::vector<kv_pm_name> names(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdpm_mcnitem, h, first, &count, names.data());
      count = room;
      std::vector<kv_pm_name> cnc_names(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdpm_cncitem, h, first, &count, cnc_names.data());
      count = room;
      std::vector<kv_pm_item> items(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdpm_item, h, first, &count, items.data());
    }
  const kv_pm_name name{"SPINDLE"};
  KELVO_FUZZ_CALL(cnc_wrpm_mcnitem, h, 1, 1, &name);
  // The initialiser fills the fields in order: name, kind 1, the values 600 and 1000, and the
  // reserved word 0. The rest of the name array is zeroed, which supplies the terminating NUL.
  const kv_pm_item item{"TOOL", 1, 600, 1000, 0};
  for (int16_t selector : {0, 3}) KELVO_FUZZ_CALL(cnc_wrpm_item, h, 1, selector, 1, &item);
}

}  // namespace

// Needs external linkage, as fuzz/target.cpp refers to the selected round by name. Tool-life reads
// and range reads run before the tool-life writes, so they see the groups before this round edits
// or deletes them.
void tools_round(uint16_t h) {
  tool_life_reads(h);
  tool_life_ranges(h);
  tool_life_writes(h);
  punch(h);
  tool_management(h);
  interference(h);
  other_data(h);
}

}  // namespace kelvo::fuzz
