#include "core/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/bus.h"
#include "core/directory.h"
#include "core/frame.h"
#include "kelvo32.h"

namespace kelvo::core {

// ----- Float primitives -----

nc_float nc_float_normalize(nc_float f) {
  if (f.mantissa == 0) return {0, 0};
  uint32_t bits = static_cast<uint32_t>(f.mantissa);
  int32_t exponent = f.exponent;
  // Shift while bits 31 and 30 agree: one more shift keeps the sign.
  while (((bits ^ (bits << 1)) & 0x80000000u) == 0) {
    bits <<= 1;
    ++exponent;
  }
  return {static_cast<int32_t>(bits), exponent};
}

nc_float nc_float_multiply(nc_float a, nc_float b) {
  const int64_t product = static_cast<int64_t>(a.mantissa) * b.mantissa;
  if (product == 0) return {0, 0};
  uint64_t bits = static_cast<uint64_t>(product);
  int32_t exponent = a.exponent + b.exponent - 32;
  while (((bits ^ (bits << 1)) & 0x8000000000000000u) == 0) {
    bits <<= 1;
    ++exponent;
  }
  return {static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)), exponent};
}

nc_float nc_float_divide(nc_float a, nc_float b) {
  if (b.mantissa == 0) return a;
  if (a.mantissa == 0) return {0, 0};
  // The dividend moves 31 bits up, or 30 when it is not smaller than the divisor, so that the
  // quotient of normalised mantissas fits 32 bits.
  const bool not_smaller = std::llabs(a.mantissa) >= std::llabs(b.mantissa);
  const int shift = not_smaller ? 30 : 31;
  int64_t quotient = static_cast<int64_t>(a.mantissa) * (int64_t{1} << shift) / b.mantissa;
  int32_t exponent = a.exponent - b.exponent + shift;
  // Mantissas that are not normalised can give a wider quotient: drop its low bits.
  while (quotient > INT32_MAX || quotient < INT32_MIN) {
    quotient >>= 1;
    --exponent;
  }
  return nc_float_normalize({static_cast<int32_t>(quotient), exponent});
}

nc_float nc_float_from_int(int32_t value) { return nc_float_normalize({value, 0}); }

// ----- Floats and scaled decimals -----

namespace {

constexpr nc_float ten_to_9 = {0x77359400, 1};         // 10^9
constexpr nc_float ten_to_minus_9 = {0x44b82fa0, 60};  // 10^-9

// The normalised 10^places, 0 <= places <= 9.
nc_float power_of_ten(int places) {
  return nc_float_from_int(static_cast<int32_t>(powers_of_ten[places]));
}

// d rounded to `digits` significant decimal digits (1..17): the digits as an integer t and the
// position k of the decimal point, d = 0.t x 10^k. Zero gives t = 0 and k = 0.
struct rounded_decimal {
  int64_t digits;
  int32_t point;
};

rounded_decimal round_significant(double d, int digits) {
  if (d == 0) return {0, 0};
  // "%.*e" rounds correctly; the digits are ASCII whatever the locale's decimal point is.
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, std::fabs(d));
  int64_t t = 0;
  const char* p = text;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') t = t * 10 + (*p - '0');
  }
  const int32_t exponent = *p == 'e' ? static_cast<int32_t>(std::strtol(p + 1, nullptr, 10)) : 0;
  return {t, exponent + 1};
}

}  // namespace

int16_t decimal_to_nc_float(int32_t value, int16_t places, int32_t& mantissa, int8_t& exponent) {
  nc_float f = nc_float_from_int(value);
  int32_t p = places;
  if (f.mantissa != 0 && p != 0) {
    if (p >= 1 && p <= 9) {
      f = nc_float_divide(f, power_of_ten(p));
    } else {
      while (p < -9) {
        f = nc_float_multiply(f, ten_to_9);
        p += 9;
      }
      while (p >= 0) {
        f = nc_float_multiply(f, ten_to_minus_9);
        p -= 9;
      }
      f = nc_float_multiply(f, power_of_ten(-p));
    }
  }
  if (f.exponent < nc_exponent_min || f.exponent > nc_exponent_max) return KV_DATA;
  mantissa = f.mantissa;
  exponent = static_cast<int8_t>(f.exponent);
  return KV_OK;
}

int16_t nc_float_to_decimal(int32_t mantissa, int16_t exponent, int32_t& value, int16_t& places) {
  if (exponent < nc_exponent_min || exponent > nc_exponent_max) return KV_DATA;
  // The scaling below rounds |m| x 2^xf to an integer: a mantissa that is not normalised would
  // lose its digits there (1 x 2^0 would read as 0.8388608), so it is normalised first, which
  // leaves the number as it is.
  const nc_float f = nc_float_normalize({mantissa, exponent});
  const double magnitude = static_cast<double>(std::llabs(f.mantissa));
  const double d = std::ldexp(magnitude, -f.exponent);
  const int sign = mantissa < 0 ? -1 : 1;

  if (d < 1) {
    // Seven significant digits, then two zeros.
    const rounded_decimal r = round_significant(d, 7);
    if (r.digits == 0) {
      value = 0;
      places = static_cast<int16_t>(7 - r.point);
    } else {
      value = static_cast<int32_t>(sign * r.digits * 100);
      places = static_cast<int16_t>(7 - r.point + 2);
    }
    return KV_OK;
  }

  // Eight significant digits: scale by 10^-s as a power of two, s = floor(log10 d) - 7.
  const int32_t s = static_cast<int32_t>(std::floor(std::log10(d))) - 7;
  const double x = -s * std::log2(10.0);
  double whole = std::floor(x);
  const double fraction = x - whole;
  double y = std::floor(magnitude * std::exp2(fraction) + 0.5);
  if (y > 2147483647.0) {
    y /= 2;
    whole += 1;
  }
  double z = std::ldexp(y, static_cast<int>(whole) - f.exponent);
  if (mantissa < 0) z = -z;
  // |z| is about 10^7 to 10^8, far inside 32 bits.
  const int64_t r = static_cast<int64_t>(std::floor(z + 0.5));
  if (std::llabs(r) < 100000000) {
    value = static_cast<int32_t>(10 * r);
    places = static_cast<int16_t>(1 - s);
  } else {
    value = static_cast<int32_t>(r);
    places = static_cast<int16_t>(-s);
  }
  return KV_OK;
}

int16_t double_to_scaled_decimal(double d, int32_t digits, int32_t& value, int16_t& places) {
  if (!std::isfinite(d)) return KV_DATA;
  const int g = digits < 1 ? 1 : digits > 9 ? 9 : static_cast<int>(digits);
  const rounded_decimal r = round_significant(d, g);
  const int64_t magnitude = r.digits * powers_of_ten[9 - g];
  value = static_cast<int32_t>(d < 0 ? -magnitude : magnitude);
  places = static_cast<int16_t>(9 - r.point);
  return KV_OK;
}

// ----- Character codes -----

uint16_t jis_to_sjis(uint16_t jis) {
  const uint32_t high = jis >> 8;
  const uint32_t low = jis & 0xff;
  const uint32_t lead = ((high + (high < 0x5f ? 0xe1 : 0x161)) / 2) & 0xff;
  uint32_t trail;
  if ((high & 1) != 0)
    trail = low < 0x60 ? low + 0x1f : low + 0x20;
  else
    trail = low + 0x7e;
  return static_cast<uint16_t>((lead << 8) | (trail & 0xff));
}

namespace {

enum class range_kind : uint8_t { formula, table_a, table_b, greek };

// Even CNC codes first..last. A formula range gives the JIS code c / 2 + add; a table range the
// u16 at byte offset c - add of its table.
struct code_range {
  uint16_t first;
  uint16_t last;
  range_kind kind;
  int32_t add;
};

constexpr code_range code_ranges[] = {
    {512, 668, range_kind::formula, 9249 - 256},  // (c - 512) / 2 + 9249
    {670, 3954, range_kind::table_a, 670},       {4096, 4146, range_kind::formula, 6977},
    {4148, 4198, range_kind::formula, 6983},     {4208, 4224, range_kind::greek, 4208},
    {4272, 4428, range_kind::formula, 7369},     {4430, 4438, range_kind::formula, 7371},
    {4448, 4634, range_kind::formula, 6257},     {4636, 4662, range_kind::formula, 6419},
    {4736, 5628, range_kind::table_b, 4096},     {7472, 7490, range_kind::formula, 5272},
};

constexpr uint16_t greek_codes[] = {0x2643, 0x2645, 0x264c, 0x2650, 0x2655,
                                    0x2658, 0x2624, 0x2632, 0x2638};

// The u16 at byte `offset` of a table, when the table's size covers it; else the code itself.
uint16_t table_word(const table_directory_entry& table, uint32_t offset, uint16_t code) {
  if (table.address == 0 || uint32_t{offset} + 2 > table.size) return code;
  return bus_read_word(table.space, table.address + offset);
}

void load_tables(sjis_tables& tables) {
  if (tables.loaded) return;
  // A table the directory does not reach comes back cleared: size 0, nothing looked up.
  get_table_entry(jis_table_a, tables.a);
  get_table_entry(jis_table_b, tables.b);
  tables.loaded = true;
}

// The JIS code of a CNC code; the last range (7472 to 7490) only when `all_ranges` is set.
uint16_t range_to_jis(uint16_t code, sjis_tables& tables, bool all_ranges) {
  if ((code & 1) != 0) return code;
  for (const code_range& range : code_ranges) {
    if (!all_ranges && &range == &code_ranges[std::size(code_ranges) - 1]) break;
    if (code < range.first || code > range.last) continue;
    switch (range.kind) {
      case range_kind::formula:
        return static_cast<uint16_t>(code / 2 + range.add);
      case range_kind::greek:
        return greek_codes[(code - range.first) / 2];
      case range_kind::table_a:
        load_tables(tables);
        return table_word(tables.a, static_cast<uint32_t>(code - range.add), code);
      case range_kind::table_b:
        load_tables(tables);
        return table_word(tables.b, static_cast<uint32_t>(code - range.add), code);
    }
  }
  return code;
}

}  // namespace

uint16_t nc_code_to_jis(uint16_t code, sjis_tables& tables) {
  return range_to_jis(code, tables, false);
}

uint16_t nc_code_to_sjis(uint16_t code, sjis_tables& tables) {
  return jis_to_sjis(range_to_jis(code, tables, true));
}

uint16_t nc_code_to_sjis(uint16_t code) {
  sjis_tables tables;
  return nc_code_to_sjis(code, tables);
}

int16_t nc_text_to_sjis(uint16_t handle, const char* source, char* destination) {
  const int16_t entry = check_call_entry(handle);
  if (entry != 0) return entry;
  const auto* in = reinterpret_cast<const uint8_t*>(source);
  auto* out = reinterpret_cast<uint8_t*>(destination);
  // A one-byte character gives one output byte and a two-byte code two, so the write position
  // never passes the read position: the text with its zero byte fits the room of the source.
  // The text ends at its first zero byte, also when that byte follows a lead byte: reading on
  // would run past the end of the caller's text.
  std::size_t read = 0;
  std::size_t written = 0;
  sjis_tables tables;
  while (in[read] != 0) {
    const uint8_t first = in[read];
    if (first >= 0x20) {
      out[written++] = first;
      ++read;
      continue;
    }
    const uint8_t second = in[read + 1];
    if (second == 0) break;
    const uint16_t sjis = nc_code_to_sjis(static_cast<uint16_t>((first << 8) | second), tables);
    out[written++] = static_cast<uint8_t>(sjis >> 8);
    out[written++] = static_cast<uint8_t>(sjis & 0xff);
    read += 2;
  }
  out[written] = 0;
  return check_link_after(0);
}

}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_conversions KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
