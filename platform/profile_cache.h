// Parsed initialisation files kept by path while the file stays the same.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/profile_document.h"

namespace platform {

// What reading a whole file found.
enum class FileReadStatus { kOk, kMissing, kError };

// Largest profile file read; anything bigger is treated as unreadable.
inline constexpr uint64_t kMaxProfileFileSize = 64ull << 20;

// Returns the status of reading the whole file at path into text; with
// kError, errno tells why (EFBIG: larger than kMaxProfileFileSize).
FileReadStatus ReadWholeFile(const std::string& path, std::string& text, struct stat* st = nullptr);

// Parsed profile files by path. An entry is used again only while the file
// has the same device, inode, size, modification and change times; and since
// a file rewritten in place within one tick of the file system's clock keeps
// its times, an entry read within kRacyWindow of the file's last change is
// not trusted and the file is read again.
class ProfileCache {
  public:
    // Returns the parsed file, or null when it is missing or unreadable;
    // error, when given, gets 0 or why a file that is there was not read.
    std::shared_ptr<const ProfileDocument> Load(const std::string& path, int* error = nullptr);
    // Drops what is known of the file at path.
    void Forget(const std::string& path);

    // Returns the program-wide cache.
    static ProfileCache& Instance();

  private:
    struct FileKey {
        dev_t dev;
        ino_t ino;
        off_t size;
        timespec mtime;
        timespec ctime;
        bool operator==(const FileKey& o) const;
    };
    struct Entry {
        FileKey key;
        bool trusted;
        std::shared_ptr<const ProfileDocument> doc;
    };
    static FileKey KeyOf(const struct stat& st);

    static constexpr size_t kMaxEntries = 32;
    static constexpr int64_t kRacyWindowNs = 2'000'000'000;  // coarsest common time stamps: 2 s

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_mapEntries;
};

}  // namespace platform
