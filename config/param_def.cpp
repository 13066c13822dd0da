/*
 * Turns one line of the definitions file into a parameter definition and later records the value
 * given to it. A line is cut into tokens from left to right, and the first three become name, type
 * code and change class; further tokens are ignored.
 */
#include "config/param_def.h"

#include <cstdint>
#include <limits>

#include "platform/case_fold.h"

namespace config {
namespace {

constexpr std::string_view kDefinitionSeparators = " \r\n\t";

// Returns the next token of line after pos, moving pos past it; empty at the end.
std::string_view NextToken(std::string_view line, size_t& pos) {
    const size_t start = line.find_first_not_of(kDefinitionSeparators, pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    size_t end = line.find_first_of(kDefinitionSeparators, start);
    if (end == std::string_view::npos) end = line.size();
    pos = end;
    return line.substr(start, end - start);
}

}  // namespace

int32_t ReadTypeCode(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // The limit is 2147483648, one above the largest int32_t, because the negative range reaches
    // that far. Holding value there after each digit also keeps value * 10 from overflowing,
    // however long the digit run.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<int32_t>(-value);
    // "2147483648" gives 2147483647 here, while "-2147483648" has already returned exactly the
    // smallest int32_t.
    return static_cast<int32_t>(value >= kLimit ? kLimit - 1 : value);
}

CParamDef CParamDef::Create(std::string_view name, std::string_view typeText,
                            std::string_view classWord) {
    CParamDef def;
    def.m_strName = std::string(name);
    def.m_nParamType = ReadTypeCode(typeText);
    def.m_bNoChange = platform::EqualsNoCase(classWord, "NOCHG") ? 1 : 0;
    return def;
}

std::optional<CParamDef> CParamDef::FromDefinitionLine(std::string_view line) {
    size_t pos = 0;
    const std::string_view name = NextToken(line, pos);
    const std::string_view type = NextToken(line, pos);
    if (name.empty() || type.empty()) return std::nullopt;
    std::string_view classWord = NextToken(line, pos);
    // Any word but NOCHG leaves the parameter changeable, so a line without a third token does
    // too.
    if (classWord.empty()) classWord = "NULL";
    return Create(name, type, classWord);
}

// The marks add up and are never cleared here, and an empty value still counts as set.
void CParamDef::SetValue(const std::string& value, int source) {
    if (source == kFromParamFile) m_bFromFile = 1;
    if (source == kAdded) m_bAdded = 1;
    m_strValue = value;
}

}  // namespace config
