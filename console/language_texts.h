// The language resource library as the console reads it: the numbered
// strings, and the labels of a template's controls (the main window's modes,
// the selection dialogs' sources), so that the console speaks the language
// the window would. Only Qt's core reads the library's resources.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/library.h"
#include "ui/string_table.h"

namespace console {

class LanguageTexts {
  public:
    LanguageTexts() = default;
    ~LanguageTexts();
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;

    // Loads rstrs + language + ".so" beside the program, else rstrsus.so, reads its
    // strings and labels and lets it go; returns true when one loaded.
    [[nodiscard]] bool Load(const std::string& language);
    // Reads the library at path as Load does; returns true when it loaded.
    [[nodiscard]] bool LoadFrom(const std::string& path);

    // Returns string id, "" when absent.
    std::string String(unsigned id) const;
    // Returns string id formatted with insertions, "" when absent.
    std::string Format(unsigned id, const std::vector<std::string>& insertions) const;
    // Returns the label of control ctlId of template templateId (0: its title),
    // accelerator marks removed, or fallback when the library has no such control.
    std::string Label(int templateId, int ctlId, const std::string& fallback) const;

  private:
    ui::StringTable m_strings;
    std::map<int, std::map<int, std::string>> m_labels;  // template -> control -> label
};

}  // namespace console
