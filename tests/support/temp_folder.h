// A temporary folder for one test, removed with everything in it afterwards,
// and the small file helpers the tests use on what they put there.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testsupport {

// Writes content (binary, as given) to path, replacing what was there; returns path.
inline std::string WriteFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

// Returns the whole content of path, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the whole content of path ("" when it is missing).
inline std::string ReadAll(const std::string& path) { return ReadFile(path).value_or(""); }

// Returns the permission bits of path (0 when it cannot be examined).
inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "cannot create a temporary folder";
    }
    ~TempFolder() {
        if (m_path.empty()) return;
        // A test may have taken write access away to make writes fail.
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Returns the folder's path ("" when it could not be made).
    const std::string& Path() const { return m_path; }
    // Returns the full path of name (which may hold subfolders) inside the folder; "" when the
    // folder could not be made, so that nothing lands in the root folder instead.
    std::string File(std::string_view name) const {
        return m_path.empty() ? std::string() : m_path + "/" + std::string(name);
    }
    // Writes content to name; returns its full path.
    std::string Write(std::string_view name, std::string_view content) const {
        return WriteFile(File(name), content);
    }
    // Returns the whole content of name ("" when it is missing).
    std::string Read(std::string_view name) const { return ReadAll(File(name)); }
    // Returns the names of the folder's entries, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string m_path;
};

}  // namespace testsupport
