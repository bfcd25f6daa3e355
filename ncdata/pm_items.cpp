// PM items: ten items (kind and two values with a name) in table 481, ten machine item names in
// table 482 and ten CNC item names in table 483. Names of 481 and 482 are stored as one-byte
// character codes, with "*" switching to four hexadecimal digits per double-byte character;
// they are converted to and from Shift-JIS here. Items and machine item names are written by
// requests 769 and 770.
#include <cstddef>
#include <cstring>

#include "core/connection.h"
#include "core/conversions.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"

namespace kelvo::ncdata {
namespace {

static_assert(sizeof(kv_pm_name) == 62);
static_assert(sizeof(kv_pm_item) == 80);
static_assert(offsetof(kv_pm_item, kind) == 64);
static_assert(offsetof(kv_pm_item, reserved) == 76);

constexpr uint16_t item_table = 481, machine_name_table = 482, cnc_name_table = 483;
constexpr uint32_t item_size = 62, machine_name_size = 53, cnc_name_size = 25;
// Byte offsets in the records of tables 481 and 482 (byte 0 of each is not read).
constexpr uint32_t item_kind = 1, item_codes = 2, item_length = 53, item_value1 = 54,
                   item_value2 = 56;
constexpr uint32_t name_codes = 1, name_length = 52;
constexpr uint16_t write_item_request = 769, write_machine_name_request = 770;
constexpr int16_t item_count = 10;
constexpr uint32_t max_codes = 50;
constexpr uint32_t text_limit = 62;
constexpr uint8_t hex_switch = 57;

// Character of each one-byte CNC code; 0 where the code has no character.
constexpr char nc_char_table[64] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8',  '9', '-', '.', 'O', 'N', 'G', 'X',
    'Y', 'Z', 'U', 'V', 'W', 'E', 'F', 'S', 'T',  'M', 'I', 'J', 'K', 'R', 'L', 'D',
    'H', 'P', 'Q', 'A', 'B', 'C', 'O', ';', '%',  '/', '(', ')', '#', ' ', 0,   ',',
    0,   0,   '+', '[', ']', '"', '$', '&', '\'', '*', ';', '<', '@', '>', '?', '='};

// The code of a character from blank to "]"; -1 for one without ("!", ":", "\", and every
// character outside that range).
int code_of(uint8_t ch) {
  if (ch == 'O') return 12;
  if (ch == ';') return 39;
  if (ch < ' ' || ch > ']' || ch == '!' || ch == ':' || ch == '\\') return -1;
  for (int i = 0; i < 64; ++i)
    if (static_cast<uint8_t>(nc_char_table[i]) == ch) return i;
  return -1;
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Decodes `length` text bytes from at most 50 codes into out (room bytes, NUL included). A code
// of 64 or above has no character and ends the text.
void decode_name(const uint8_t* codes, uint8_t length, char* out, size_t room,
                 core::sjis_tables& tables) {
  size_t w = 0;
  bool hex = false;
  uint16_t word = 0;
  int digits = 0;
  int n = length;
  auto put = [&](char ch) {
    if (w + 1 < room) out[w++] = ch;
  };
  for (uint32_t i = 0; i < max_codes && n > 0; ++i) {
    if (codes[i] >= 64) break;
    const char ch = nc_char_table[codes[i]];
    if (ch == '\0') break;
    if (codes[i] == hex_switch) {
      hex = !hex;
      digits = 0;
      word = 0;
      continue;
    }
    if (hex && hex_value(ch) >= 0) {
      word = static_cast<uint16_t>(word << 4 | hex_value(ch));
      if (++digits == 4) {
        const uint16_t sjis = core::nc_code_to_sjis(word, tables);
        put(static_cast<char>(sjis >> 8));
        put(static_cast<char>(sjis & 0xff));
        n -= 2;
        digits = 0;
        word = 0;
      }
      continue;
    }
    put(ch);
    --n;
  }
  out[w] = '\0';
}

// The codes whose JIS codes are the words of tables 74 and 75.
bool table_code(uint32_t code) {
  return (code >= 670 && code <= 3954) || (code >= 4736 && code <= 5628);
}

// The CNC code of a Shift-JIS character: the two-byte code whose conversion gives it, the fixed
// ranges searched before the words of tables 74 and 75; 0 when none does. Codes no range
// converts are skipped.
uint16_t nc_code_of_sjis(uint16_t sjis, core::sjis_tables& tables) {
  for (const bool from_tables : {false, true})
    for (uint32_t code = 0x0100; code <= 0x1ffe; code += 2) {
      if (table_code(code) != from_tables) continue;
      const auto c = static_cast<uint16_t>(code);
      const uint16_t converted = core::nc_code_to_sjis(c, tables);
      if (converted == sjis && converted != core::jis_to_sjis(c)) return c;
    }
  return 0;
}

constexpr int16_t refused = 5, too_long = 51;

// Codes of the text (ended by its NUL or after 62 characters): 0, 5 for a character without a
// code, 51 when more than 50 codes are needed.
int16_t encode_pm_name(const char* text, uint8_t (&codes)[max_codes], uint8_t& count) {
  core::sjis_tables tables;
  uint32_t n = 0;
  bool hex = false;
  auto put = [&](int code) {
    if (n >= max_codes) return false;
    codes[n++] = static_cast<uint8_t>(code);
    return true;
  };
  static constexpr char digits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < text_limit && text[i] != '\0'; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x81) {
      const int code = code_of(b);
      if (code < 0) return refused;
      if (hex && !put(hex_switch)) return too_long;
      hex = false;
      if (!put(code)) return too_long;
      continue;
    }
    if (i + 1 >= text_limit || text[i + 1] == '\0') break;
    const uint16_t sjis = static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[++i]));
    const uint16_t code = nc_code_of_sjis(sjis, tables);
    if (code == 0) continue;  // no CNC code: dropped
    if (!hex && !put(hex_switch)) return too_long;
    hex = true;
    for (int shift = 12; shift >= 0; shift -= 4)
      if (!put(code_of(static_cast<uint8_t>(digits[(code >> shift) & 0xf])))) return too_long;
  }
  if (hex && !put(hex_switch)) return too_long;
  count = static_cast<uint8_t>(n);
  return 0;
}

// First number 1 to 10 (else 3), count at least 1 (else 2), cut to what remains.
int16_t check_range(int16_t first, int16_t& count) {
  if (first < 1 || first > item_count) return 3;
  if (count < 1) return 2;
  if (count > item_count + 1 - first) count = static_cast<int16_t>(item_count + 1 - first);
  return 0;
}

template <class Body>
int16_t read_table(uint16_t handle, uint16_t table, int16_t first, int16_t* count, Body body) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t n = *count;
  if (const int16_t rc = check_range(first, n); rc != 0) return core::check_link_after(rc);
  core::table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(table, e); rc != 0)
    return core::check_link_after(rc);
  *count = n;
  core::sjis_tables tables;
  for (int16_t i = 0; i < n; ++i) body(e, static_cast<uint32_t>(first - 1 + i), i, tables);
  return core::check_link_after(0);
}

void read_bytes(const core::table_directory_entry& e, uint32_t offset, uint8_t* out, uint32_t n) {
  core::read_space_block(e.space, e.address + offset, out, n);
}

int16_t read_machine_names(uint16_t handle, int16_t first, int16_t* count, kv_pm_name* names) {
  return read_table(handle, machine_name_table, first, count,
                    [&](const core::table_directory_entry& e, uint32_t index, int16_t i,
                        core::sjis_tables& tables) {
                      uint8_t r[machine_name_size];
                      read_bytes(e, index * machine_name_size, r, machine_name_size);
                      if (r[name_length] != 0)
                        decode_name(r + name_codes, r[name_length], names[i].name,
                                    sizeof names[i].name, tables);
                    });
}

int16_t read_items(uint16_t handle, int16_t first, int16_t* count, kv_pm_item* items) {
  return read_table(handle, item_table, first, count,
                    [&](const core::table_directory_entry& e, uint32_t index, int16_t i,
                        core::sjis_tables& tables) {
                      uint8_t r[item_size];
                      read_bytes(e, index * item_size, r, item_size);
                      kv_pm_item& out = items[i];
                      if (r[item_length] == 0) {  // no name: the rest of the name field is left
                        out.name[0] = '\0';
                        out.kind = out.value1 = out.value2 = out.reserved = 0;
                        return;
                      }
                      std::memset(&out, 0, sizeof out);
                      decode_name(r + item_codes, r[item_length], out.name, sizeof out.name,
                                  tables);
                      out.kind = r[item_kind] & 0x3f;
                      int32_t v1 = static_cast<int16_t>(r[item_value1] | r[item_value1 + 1] << 8);
                      int32_t v2 = static_cast<int16_t>(r[item_value2] | r[item_value2 + 1] << 8);
                      if ((r[item_kind] & 0x80) != 0) {
                        if (v1 > 0) v1 = -v1;
                        if (v2 > 0) v2 = -v2;
                      }
                      out.value1 = v1;
                      out.value2 = v2;
                    });
}

int16_t read_cnc_names(uint16_t handle, int16_t first, int16_t* count, kv_pm_name* names) {
  bool system_read = false;
  uint8_t charset = 0;
  return read_table(
      handle, cnc_name_table, first, count,
      [&](const core::table_directory_entry& e, uint32_t index, int16_t i, core::sjis_tables& t) {
        if (!system_read) {
          charset = static_cast<uint8_t>(read_cnc_language());
          system_read = true;
        }
        uint8_t r[cnc_name_size + 1] = {};
        read_bytes(e, index * cnc_name_size, r, cnc_name_size);
        char* out = names[i].name;
        size_t w = 0;
        for (uint32_t u = 0; u < cnc_name_size && r[u] != '!';) {
          const uint16_t word = static_cast<uint16_t>(r[u] << 8 | r[u + 1]);
          if (u + 1 < cnc_name_size && charset == 15 && (word & 0xc000) == 0xc000) {
            const uint16_t low = word & 0x3fff;
            out[w++] = static_cast<char>(low / 100 + 0xa0);
            out[w++] = static_cast<char>(low % 100 + 0xa0);
            u += 2;
          } else if (u + 1 < cnc_name_size && word >= 0x200 && word <= 0x1ffe) {
            const uint16_t sjis = core::nc_code_to_sjis(word, t);
            out[w++] = static_cast<char>(sjis >> 8);
            out[w++] = static_cast<char>(sjis & 0xff);
            u += 2;
          } else {
            out[w++] = static_cast<char>(r[u]);
            if (r[u] == 0) return;
            ++u;
          }
        }
        out[w] = '\0';
      });
}

// One request under the request lock, its path word 0: the CNC's status as it came (with its
// detail words), or -6 when the lock is held.
int16_t send_one(uint16_t code, uint16_t number, uint16_t flags, const uint8_t* data, uint32_t n) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    core::fill_request_12(slot, c, number, flags, 0, data, n);
    core::write_window_word(core::slot_buffer(slot) + 2, 0);
    ++item;
    return 0;
  });
}

int16_t fail_detail(uint16_t field, int32_t k) {
  core::set_detail_number(field);
  core::set_detail_data(static_cast<uint16_t>(k));
  return 5;
}

int16_t write_machine_names(uint16_t handle, int16_t first, int16_t count,
                            const kv_pm_name* names) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_range(first, count); rc != 0) return core::check_link_after(rc);
  for (int16_t i = 0; i < count; ++i) {
    const int32_t k = first + i;
    uint8_t data[1 + max_codes] = {};
    uint8_t codes[max_codes] = {};
    if (encode_pm_name(names[i].name, codes, data[0]) != 0)
      return core::check_link_after(fail_detail(1, k));
    std::memcpy(data + 1, codes, max_codes);
    // A slot too small for the request answers 2 rather than sending it cut.
    if (core::request_room(12) < sizeof data) return core::check_link_after(2);
    const int16_t rc =
        send_one(write_machine_name_request, static_cast<uint16_t>(k), 1, data, sizeof data);
    if (rc == 2) return core::check_link_after(fail_detail(1, k));
    if (rc != 0) return core::check_link_after(rc);
  }
  return core::check_link_after(0);
}

enum : uint16_t { field_name = 1, field_value1 = 2, field_value2 = 4, field_kind = 8 };

int16_t write_items(uint16_t handle, int16_t first, int16_t selector, int16_t count,
                    const kv_pm_item* items) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_range(first, count); rc != 0) return core::check_link_after(rc);
  uint16_t flags = 0;
  switch (selector) {
    case 0:
      break;
    case 1:
      flags = field_name;
      break;
    case 2:
      flags = field_kind;
      break;
    case 3:
      flags = field_value1;
      break;
    case 4:
      flags = field_value2;
      break;
    case -1:
      flags = field_name | field_kind | field_value1 | field_value2;
      break;
    default:
      return core::check_link_after(4);
  }
  for (int16_t i = 0; i < count; ++i) {
    const int32_t k = first + i;
    const kv_pm_item& item = items[i];
    uint8_t data[56] = {};
    if ((flags & field_name) != 0) {
      uint8_t codes[max_codes] = {};
      if (encode_pm_name(item.name, codes, data[0]) != 0)
        return core::check_link_after(fail_detail(1, k));
      std::memcpy(data + 1, codes, max_codes);
    }
    if ((flags & field_kind) != 0 && (item.kind < 0 || item.kind > 4))
      return core::check_link_after(fail_detail(2, k));
    if ((flags & field_value2) != 0 && (item.value2 < 0 || item.value2 > 0xffff))
      return core::check_link_after(fail_detail(4, k));
    if ((flags & field_value1) != 0 && (item.value1 < 0 || item.value1 > 0xffff))
      return core::check_link_after(fail_detail(3, k));
    if ((flags & field_name) != 0 && item.value1 < item.value2)
      return core::check_link_after(fail_detail(4, k));
    data[51] = static_cast<uint8_t>(item.value1);
    data[52] = static_cast<uint8_t>(item.value1 >> 8);
    data[53] = static_cast<uint8_t>(item.value2);
    data[54] = static_cast<uint8_t>(item.value2 >> 8);
    data[55] = static_cast<uint8_t>(item.kind);
    // A slot too small for the request answers 2 rather than sending it cut.
    if (core::request_room(12) < sizeof data) return core::check_link_after(2);
    const int16_t rc =
        send_one(write_item_request, static_cast<uint16_t>(k), flags, data, sizeof data);
    if (rc == 2) return core::check_link_after(fail_detail(1, k));
    if (rc == 5) {
      const uint16_t cnc = core::current_connection()->detail_words[0];
      return core::check_link_after(fail_detail(cnc == 2   ? 3
                                                : cnc == 3 ? 4
                                                : cnc == 4 ? 2
                                                           : cnc,
                                                k));
    }
    if (rc != 0) return core::check_link_after(rc);
  }
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_pm_items KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
