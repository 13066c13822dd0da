// Every code the engine, the server and the client library return has a
// one-line catalogue text, so error text for another session's code never
// falls back to "Message N not found". The codes are read from the headers
// that define them, so a code added there without a text fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "zancommon/error_stack.h"

namespace zantir::common {
namespace {

// Returns the constants of the namespace block `name` in the header at path,
// by name; empty when the file or the block is missing.
std::map<std::string, int> CodesOf(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t begin = text.find("namespace " + name + " {");
  const size_t end = text.find("}  // namespace " + name, begin);
  if (begin == std::string::npos || end == std::string::npos) return {};
  const std::string block = text.substr(begin, end - begin);
  std::map<std::string, int> codes;
  const std::string lead = "inline constexpr uint16_t ";
  for (size_t at = block.find(lead); at != std::string::npos; at = block.find(lead, at + 1)) {
    const size_t nameStart = at + lead.size();
    const size_t eq = block.find(" = ", nameStart);
    const size_t semi = block.find(';', nameStart);
    if (eq == std::string::npos || semi == std::string::npos || eq > semi) continue;
    const std::string value = block.substr(eq + 3, semi - eq - 3);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) continue;
    codes[block.substr(nameStart, eq - nameStart)] = std::stoi(value);
  }
  return codes;
}

struct CodeHeader {
  const char* path;
  const char* ns;
  const char* known;  // one constant the block is known to define
};

TEST(ErrorCatalogue, EveryDefinedCodeHasACatalogueText) {
  const CodeHeader kHeaders[] = {
      {ZR_ENGINE_STATUS_HEADER, "err", "kAlreadyInBackup"},
      {ZR_COMMON_ERROR_HEADER, "code", "kEndOfChannel"},
  };
  for (const CodeHeader& h : kHeaders) {
    SCOPED_TRACE(h.path);
    const std::map<std::string, int> codes = CodesOf(h.path, h.ns);
    ASSERT_TRUE(codes.contains(h.known)) << "the header was not read";
    for (const auto& [name, code] : codes) {
      ASSERT_GT(code, 0) << name;
      ASSERT_LE(code, 0xFFFF) << name;
      EXPECT_TRUE(CatalogText(static_cast<uint16_t>(code)).has_value()) << name << " = " << code;
    }
  }
}

}  // namespace
}  // namespace zantir::common
