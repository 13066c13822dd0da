/*
 * Turns variables into shell export lines and reads such lines back without running a shell.
 * ReadEnvironmentFile loads a text of limited size and hands it to ParseEnvironmentText, which
 * checks the names and has Unquote undo the quoting that ExportLine applies. Lines that do not fit
 * are skipped, not reported.
 */
#include "zancommon/environment_file.h"

#include "zancommon/file_util.h"

namespace zantir::common {
namespace {

constexpr size_t kMaxEnvironmentFile = 64 * 1024;

bool IsShellName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Returns the value that the shell word quoted stands for: quotes removed,
// a backslash outside quotes keeping the next character; nullopt for a quote
// left open.
std::optional<std::string> Unquote(std::string_view quoted) {
    std::string value;
    bool inQuote = false;
    for (size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '\'') {
            inQuote = !inQuote;
        } else if (c == '\\' && !inQuote && i + 1 < quoted.size()) {
            value += quoted[++i];
        } else {
            value += c;
        }
    }
    if (inQuote) return std::nullopt;
    return value;
}

}  // namespace

std::string ExportLine(std::string_view name, std::string_view value) {
    std::string line = "export ";
    line.append(name);
    line += "='";
    for (char c : value) {
        // A single-quoted shell text cannot hold a quote, so the text is closed, an escaped quote
        // added and the text reopened: a'b is written as 'a'\''b'.
        if (c == '\'')
            line += "'\\''";
        else
            line += c;
    }
    line += "'\n";
    return line;
}

EnvironmentVariables ParseEnvironmentText(std::string_view text) {
    EnvironmentVariables vars;
    constexpr std::string_view kExport = "export ";
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // On a last line without a line feed, eol + 1 would wrap to 0, remove nothing and keep the
        // loop running forever.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.starts_with(kExport)) continue;
        line.remove_prefix(kExport.size());
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || !IsShellName(line.substr(0, eq))) continue;
        if (auto value = Unquote(line.substr(eq + 1)))
            vars.emplace_back(std::string(line.substr(0, eq)), std::move(*value));
    }
    return vars;
}

std::optional<EnvironmentVariables> ReadEnvironmentFile(const std::string& path) {
    const auto text = ReadSmallFile(path, kMaxEnvironmentFile);
    // A missing, unreadable or oversized file gives nullopt, while a readable file without exports
    // gives an empty list.
    if (!text) return std::nullopt;
    return ParseEnvironmentText(*text);
}

}  // namespace zantir::common
