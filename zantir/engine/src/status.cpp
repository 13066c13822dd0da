/*
 * Builds error texts: MakeError starts a Status with its code and first line, AddLine appends
 * lines without changing that code, and QuotePath quotes paths.
 */
#include "zanengine/status.h"

#include <cstdio>

namespace zantir {

std::string ZanLine(uint16_t code, std::string_view text) {
  // Eleven characters and the terminator fit, since a 16-bit code has at most five digits.
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "ZAN-%05u: ", static_cast<unsigned>(code));
  std::string line(prefix);
  line.append(text);
  return line;
}

Status MakeError(uint16_t code, std::string_view text) {
  Status s;
  s.code = code;
  s.lines.push_back(ZanLine(code, text));
  return s;
}

void AddLine(Status& s, uint16_t code, std::string_view text) { s.lines.push_back(ZanLine(code, text)); }

std::string QuotePath(std::string_view path) {
  std::string out = "'";
  for (char c : path) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace zantir
