// Installation variables and folders that a test sets up for itself and
// that are put back when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace dbtest {

// Sets or unsets environment variables for its lifetime, restoring them after.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (auto& [name, old] : m_saved) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets name to value (nullopt unsets it).
    void Set(const std::string& name, std::optional<std::string> value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// A fresh temporary folder, removed with its content at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrdb-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Returns the folder's path ("" when it could not be made).
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// Unsets every variable the database layer expands, so no test sees the machine's own.
inline void ClearInstallation(ScopedEnv& env) {
    for (const char* name :
         {"RDBMS73_CONTROL", "RDBMS72_CONTROL", "RDBMS71_CONTROL", "RDBMS71_ARCHIVE", "ZANTIR_HOME",
          "ZANTIR_SID", "QMTL", "MSHELP_TOOLS"})
        env.Set(name, std::nullopt);
}

}  // namespace dbtest
