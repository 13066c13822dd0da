// The instance parameter file (init<SID>.zan): read loosely, merged with the
// parameter definitions, and handed to instance start-up as a settings map.
#pragma once

#include <cstdint>
#include <string>

#include "config/param_def_list.h"

namespace config {

class CParamFile {
  public:
    // Takes the definitions file path from the application object when one is installed.
    CParamFile();
    CParamFile(const CParamFile&) = delete;
    CParamFile& operator=(const CParamFile&) = delete;

    // Returns true when the definitions and the file at path were read and merged.
    [[nodiscard]] bool Load(const std::string& path, bool showErrors);
    // Returns true with the settings of the file at path added to m, false when it cannot be
    // opened.
    [[nodiscard]] bool ParseFile(CMapStringToString& m, const std::string& path, bool showErrors);
    // Sets m's values on the matching definitions, adding the others.
    void Merge(CParamDefList& defs, const CMapStringToString& m);
    // Returns m_mapSettings rebuilt from the definitions that have a value.
    CMapStringToString& CollectSettings();
    // Forgets the settings and definitions.
    void Reset();
    // Returns 0 when the definitions file was read into m_definitions, else the file error's cause
    // (ENOMEM when a definition could not be kept).
    [[nodiscard]] int ReadDefinitions(bool showErrors);

    CMapStringToString m_mapSettings;
    bool m_bLoaded = false;
    std::string m_strDefsFile;
    CParamDefList m_definitions;
};

// Returns the type code given to a parameter that has no definition, from its value:
// 1 for TRUE or FALSE in any case, 3 for digits only, 2 otherwise.
int32_t TypeOfValue(std::string_view value);

}  // namespace config
