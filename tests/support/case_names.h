// Short stable names of parameterised test cases, built from the values that tell the cases
// apart (test names hold letters, digits and '_' only).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kelvo::case_names {

// A whole number: "m" stands for the minus sign ("m225").
inline std::string number(int64_t v) {
  return v < 0 ? "m" + std::to_string(-static_cast<uint64_t>(v)) : std::to_string(v);
}
// A number in hexadecimal, after an "x" ("x1f").
inline std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "x%llx", static_cast<unsigned long long>(v));
  return text;
}
// A text with every character other than a letter or a digit as '_' ("two-path": "two_path").
inline std::string text(std::string_view s) {
  std::string name(s);
  for (char& ch : name)
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
  return name;
}
// A double as "%g" with "p" for the point and "m" for a minus sign ("-1.5": "m1p5").
inline std::string real(double v) {
  char printed[32];
  std::snprintf(printed, sizeof printed, "%g", v);
  std::string name;
  for (const char* p = printed; *p != '\0'; ++p) {
    if (*p == '.')
      name += 'p';
    else if (*p == '-')
      name += 'm';
    else if (*p != '+')
      name += *p;
  }
  return name;
}

}  // namespace kelvo::case_names
