// One instance parameter known to the product family (a line of params1.dat),
// or one the parameter file sets without such a definition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// Where a parameter value came from.
enum ParamSource : int { kFromParamFile = 1, kAdded = 3 };

// Type codes of the definitions file; 0 marks a broken type code.
enum ParamType : int32_t { kTypeInvalid = 0, kTypeBoolean = 1, kTypeText = 2, kTypeNumber = 3 };

class CParamDef {
  public:
    std::string m_strName;
    std::string m_strValue;
    int32_t m_nParamType = 0;
    int32_t m_bNoChange = 0;
    int32_t m_bFromFile = 0;
    int32_t m_bAdded = 0;

    // Returns a definition with name, the type code read from typeText as a
    // base-10 integer (0 when it is not a number) and the no-change mark of classWord.
    static CParamDef Create(std::string_view name, std::string_view typeText,
                            std::string_view classWord);
    // Returns the definition of one line of the definitions file, or nullopt when
    // the line holds fewer than two tokens (name and type code).
    static std::optional<CParamDef> FromDefinitionLine(std::string_view line);

    // Sets the value and marks its source (kFromParamFile or kAdded).
    void SetValue(const std::string& value, int source);
    // Returns true when a value was set from the parameter file or with an added parameter.
    bool IsSet() const { return m_bFromFile != 0 || m_bAdded != 0; }
};

// Returns text read as the standard base-10 string-to-long conversion reads it:
// leading blanks and a sign allowed, stopping at the first non-digit, 0 when no
// digit comes; clamped to the 32-bit range.
int32_t ReadTypeCode(std::string_view text);

}  // namespace config
