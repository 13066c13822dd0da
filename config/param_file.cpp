/*
 * Loads the parameter definitions, parses the parameter file into a name-to-value map and merges
 * that map into the definitions. Load runs these steps in this order, because Merge looks up each
 * name among the definitions and adds those it does not find. CollectSettings then gathers the
 * parameters that have a value.
 */
#include "config/param_file.h"

#include <cerrno>

#include "config/config_messages.h"
#include "config/param_line_parser.h"
#include "config/text_line_reader.h"
#include "platform/case_fold.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace config {
namespace {

constexpr size_t kParamPieceChars = 1999;
constexpr size_t kDefinitionPieceChars = 199;

}  // namespace

int32_t TypeOfValue(std::string_view value) {
    if (platform::EqualsNoCase(value, "TRUE") || platform::EqualsNoCase(value, "FALSE"))
        return kTypeBoolean;
    // Only a pure digit run is a number: "150" is one, while "-5", "1.5", "10K" and an empty value
    // are text.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos) {
        return kTypeNumber;
    }
    return kTypeText;
}

CParamFile::CParamFile() {
    if (ui::AppContext* app = ui::CurrentApp()) m_strDefsFile = app->ParamDefsFile();
}

bool CParamFile::Load(const std::string& path, bool showErrors) {
    // Values are parsed into a local map, so a parameter file that cannot be opened leaves no
    // value merged.
    CMapStringToString parsed;
    if (m_bLoaded) Reset();
    if (ReadDefinitions(showErrors) != 0) return false;
    if (!ParseFile(parsed, path, showErrors)) return false;
    Merge(m_definitions, parsed);
    m_bLoaded = true;
    return true;
}

bool CParamFile::ParseFile(CMapStringToString& m, const std::string& path, bool showErrors) {
    CTextLineReader reader;
    if (reader.Open(path) != 0) {
        if (showErrors) {
            if (ui::UserPort* user = ui::CurrentUser()) {
                user->ShowMessage(nullptr, ids::kMsgParamFileOpen, ui::kMbIconExclamation, {path});
            }
        }
        return false;
    }
    std::string piece;
    while (reader.ReadPiece(piece, kParamPieceChars)) {
        ParamLine line = ParseParamLine(LineText(piece));
        if (showErrors) {
            if (ui::UserPort* user = ui::CurrentUser()) {
                for (const std::string& name : line.unclosed) {
                    user->ShowMessage(nullptr, ids::kMsgParamValueUnclosed, ui::kMbIconExclamation,
                                      {name, path});
                }
            }
        }
        // A later setting replaces an earlier one of the same spelling. Spellings that differ in
        // case stay separate until Merge.
        for (auto& [name, value] : line.settings) m[name] = std::move(value);
    }
    return true;
}

void CParamFile::Merge(CParamDefList& defs, const CMapStringToString& m) {
    // The map runs in byte order of the names, not file order: with both "ABC" and "Abc" present,
    // "Abc" comes later and its value stays, since Find ignores case.
    for (const auto& [name, value] : m) {
        int index = defs.Find(name);
        if (index >= 0) {
            defs.At(index).SetValue(value, kFromParamFile);
            continue;
        }
        index = defs.AddDefinition(name, TypeOfValue(value), std::string());
        // AddDefinition marks a parameter as added only for a non-empty value. Setting the value
        // here instead makes a parameter with an empty value count as set too, so Collect includes
        // it.
        if (index >= 0) defs.At(index).SetValue(value, kAdded);
    }
}

// The returned reference is to the member map, which the next call refills and Reset empties.
CMapStringToString& CParamFile::CollectSettings() {
    m_mapSettings.clear();
    return m_definitions.Collect(m_mapSettings);
}

void CParamFile::Reset() {
    m_bLoaded = false;
    m_mapSettings.clear();
    m_definitions.DeleteAll();
}

// Returns 0, the reader's open error or ENOMEM; Load goes on only with 0.
int CParamFile::ReadDefinitions(bool showErrors) {
    // Load calls Reset only after a successful load, so definitions left by a failed one are
    // removed here; otherwise they would be appended a second time.
    if (m_definitions.m_nCount > 0) m_definitions.DeleteAll();
    CTextLineReader reader;
    if (const int cause = reader.Open(m_strDefsFile); cause != 0) {
        if (showErrors) {
            if (ui::UserPort* user = ui::CurrentUser()) {
                user->ShowMessage(nullptr, ids::kMsgParamDefsOpen, ui::kMbIconExclamation);
            }
        }
        return cause;
    }
    std::string piece;
    while (reader.ReadPiece(piece, kDefinitionPieceChars)) {
        std::optional<CParamDef> def = CParamDef::FromDefinitionLine(LineText(piece));
        // Lines with fewer than two tokens, such as blank ones, are skipped without a message.
        if (!def) continue;
        // A broken type code is reported whatever showErrors says, and the definition kept.
        if (def->m_nParamType == kTypeInvalid) {
            if (ui::UserPort* user = ui::CurrentUser()) {
                user->ShowText(nullptr, kTextParamDefsError, ui::kMbIconExclamation);
            }
        }
        // A definition that cannot be kept fails the reading, never shortens the list unseen.
        if (m_definitions.Append(std::move(*def)) < 0) return ENOMEM;
    }
    return 0;
}

}  // namespace config
