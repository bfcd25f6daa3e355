/*
 * Turns a one-value write into an address in the simulated memory and stores the value there.
 * serve_item picks the table from the range of the first argument, a kind function maps the kind
 * to an item and a place in its element, and the item's descriptor in the table gives the address.
 * The store comes after all the checks, so a refused request leaves the tables as they were.
 */
#include "sim/punch_handlers.h"

#include <optional>

#include "sim/machine_state_handlers.h"

namespace kelvo::sim {
namespace {

// Where a kind's value lies in its item's element.
struct KindPlace {
  uint16_t item;
  uint8_t part;   // byte offset in the element
  uint8_t width;  // 0: the element's size
};

std::optional<KindPlace> tool_kind(uint16_t kind) {
  if (kind <= 6) return KindPlace{kind, 0, 0};
  if (kind == 7) return KindPlace{7, 0, 1};
  // Kinds 8, 9 and 10 are the longs behind the leading byte of item 7's element, at offsets 1, 5
  // and 9.
  if (kind <= 10) return KindPlace{7, static_cast<uint8_t>(1 + 4 * (kind - 8)), 4};
  if (kind == 11) return KindPlace{8, 0, 0};
  if (kind == 12) return KindPlace{9, 0, 0};
  return std::nullopt;
}

std::optional<KindPlace> multi_tool_kind(uint16_t kind) {
  if (kind <= 2) return KindPlace{kind, 0, 0};
  if (kind == 3) return KindPlace{3, 0, 1};
  if (kind <= 6) return KindPlace{3, static_cast<uint8_t>(1 + 4 * (kind - 4)), 4};
  if (kind == 7) return KindPlace{4, 0, 0};
  if (kind == 8) return KindPlace{5, 0, 0};
  return std::nullopt;
}

// Kinds 2 to 5 have no place here and the items close up behind the gap, so kind 6 lands in item
// 2.
std::optional<KindPlace> magazine_kind(uint16_t kind) {
  switch (kind) {
    case 0:
      return KindPlace{0, 0, 0};
    case 1:
      return KindPlace{1, 0, 0};
    case 6:
      return KindPlace{2, 0, 0};
    case 7:
      return KindPlace{3, 0, 0};
    case 8:
      return KindPlace{4, 0, 0};
    default:
      return std::nullopt;
  }
}

// A value of n bytes (little-endian, signed) fits `width` bytes taken signed or unsigned.
bool fits(int64_t v, uint32_t width) {
  // From 8 bytes on any int64_t fits, and the shift for the upper bound would be by 64 bits or
  // more. Width 2 accepts -32768 to 65535. Callers rule out width 0.
  if (width >= 8) return true;
  const int64_t low = -(int64_t{1} << (8 * width - 1));
  const int64_t high = (int64_t{1} << (8 * width)) - 1;
  return v >= low && v <= high;
}

// Callers pass the first argument with its family offset still in it, so multi-tool entry 30 is
// reported as 230.
Answer rejected(uint16_t kind, uint16_t entry) {
  return Answer::fail(
      5, {static_cast<uint8_t>((kind + 1) & 0xff), static_cast<uint8_t>((kind + 1) >> 8),
          static_cast<uint8_t>(entry & 0xff), static_cast<uint8_t>(entry >> 8)});
}

void store(BusMemory& mem, uint8_t space, uint32_t address, int64_t v, uint32_t width) {
  for (uint32_t b = 0; b < width; ++b)
    mem.poke8(space, address + b, static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
}

Answer serve_item(BusMemory& mem, const ReceivedRequest& r) {
  const uint16_t first = r.arguments[0];
  const uint16_t kind = r.arguments[1];
  if (first != r.arguments[2]) return Answer::fail(3);
  const uint16_t n = r.length;
  if ((n != 1 && n != 2 && n != 4 && n != 8) || r.data.size() < n) return Answer::fail(2);
  int64_t value = 0;
  for (uint16_t b = 0; b < n; ++b) value |= int64_t{r.data[b]} << (8 * b);
  // Sign-extends a short value: the single byte 0xff becomes -1 and fills a 4-byte item with 0xff
  // bytes. Eight bytes already carry their sign.
  if (n < 8 && (r.data[n - 1] & 0x80) != 0) value -= int64_t{1} << (8 * n);

  const bool control = first == 0;
  // The ranges are tested from the highest down; with 400 tested first, 5001 would be taken for
  // magazine entry 4601.
  uint16_t table = 240, entry = 0;
  std::optional<KindPlace> place;
  if (control) {
    if (kind <= 4) place = KindPlace{kind, 0, 0};
  } else if (first >= 5000) {
    table = 242, entry = static_cast<uint16_t>(first - 5000), place = multi_tool_kind(kind);
  } else if (first >= 400) {
    table = 243, entry = static_cast<uint16_t>(first - 400), place = magazine_kind(kind);
  } else if (first >= 200) {
    table = 242, entry = static_cast<uint16_t>(first - 200), place = multi_tool_kind(kind);
  } else {
    table = 241, entry = first, place = tool_kind(kind);
  }
  const DirectoryEntry e = table_entry_in(mem, r.path, table);
  // Tested before the kind, so a missing table answers 6 even for an unknown kind.
  if (e.size == 0 || e.address == 0) return Answer::fail(6);
  if (!place) return Answer::fail(4);
  const uint8_t space = entry_bus_space(e);
  const uint32_t base = mem.peek32(space, entry_bus_address(e, 0));

  uint32_t address = 0, width = 0;
  if (control) {
    const uint32_t at = 4u + 4u * place->item;
    if (at + 4 > e.size) return Answer::fail(6);
    width = mem.peek16(space, entry_bus_address(e, at));
    if (width == 0) return Answer::fail(6);
    address = base + mem.peek16(space, entry_bus_address(e, at + 2));
  } else {
    const uint32_t at = 4u + 6u * place->item;
    if (at + 6 > e.size) return Answer::fail(6);
    const uint16_t total = mem.peek16(space, entry_bus_address(e, at));
    // The offset is signed, so an item's data may lie below the base address; the unsigned sum
    // wraps to the right address.
    const auto offset = static_cast<int16_t>(mem.peek16(space, entry_bus_address(e, at + 2)));
    const uint16_t size = mem.peek16(space, entry_bus_address(e, at + 4));
    if (size == 0) return Answer::fail(6);
    // The total counts bytes: 20 bytes of 2-byte elements hold entries 1 to 10.
    if (entry < 1 || entry > total / size) return rejected(kind, first);
    width = place->width != 0 ? place->width : size;
    if (place->part + width > size) return rejected(kind, first);
    // For kind 9, entry 2 and 13-byte elements this is base + offset + 13 + 5.
    address = base + static_cast<uint32_t>(offset) + (entry - 1u) * size + place->part;
  }
  if (!fits(value, width)) return rejected(kind, first);
  store(mem, space, entry_bus_address(e, address - e.address), value, width);
  return Answer::ok();
}

}  // namespace

// The handler keeps a reference to mem, which must outlive the server's use of it.
void install_punch_handlers(CncServer& server, BusMemory& mem) {
  server.on(punch_item_request, [&mem](const ReceivedRequest& r) { return serve_item(mem, r); });
}

}  // namespace kelvo::sim
