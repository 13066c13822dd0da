/*
 * Undoes the shell quoting of each export line, keeping file order and repeated names, while lines
 * without the prefix or an equals sign are skipped and a file that cannot be opened gives an empty
 * list.
 */
#include "tests/support/environment_file.h"

#include <fstream>

namespace testsupport {

std::vector<std::pair<std::string, std::string>> ReadEnvironmentFile(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> vars;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::string prefix = "export ";
        if (line.rfind(prefix, 0) != 0) continue;
        line.erase(0, prefix.size());
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        std::string quoted = line.substr(eq + 1);
        // Shell single quotes: a quote inside the value is written '\''.
        std::string value;
        bool inQuote = false;
        // Quotes switch inQuote and are dropped; a backslash counts as an escape only outside
        // them. For 'it'\''s' the second quote closes, \' adds a plain quote and the next one
        // reopens, giving it's.
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            const char c = quoted[i];
            if (c == '\'') {
                inQuote = !inQuote;
            } else if (c == '\\' && !inQuote && i + 1 < quoted.size()) {
                value += quoted[++i];
            } else {
                value += c;
            }
        }
        vars.emplace_back(std::move(name), std::move(value));
    }
    return vars;
}

}  // namespace testsupport
