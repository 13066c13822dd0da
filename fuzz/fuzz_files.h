// A temporary folder of the fuzzing process, for the readers that take a
// path: every input is written to a file there before it is read.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// Returns the process's own folder, made on first use and removed at exit:
// under TMPDIR, else in memory (/dev/shm), where the writers' syncs cost nothing.
inline const std::string& TempFolder() {
    // Never destroyed: the exit handler that removes the folder needs its name.
    static const std::string* folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string root = base && *base ? base : "/dev/shm";
        if (::access(root.c_str(), W_OK) != 0) root = "/tmp";
        auto* pattern = new std::string(root + "/zr-fuzz-XXXXXX");
        if (::mkdtemp(pattern->data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(TempFolder()); });
        return pattern;
    }();
    return *folder;
}

// Returns the path of name in the temporary folder.
inline std::string TempPath(std::string_view name) {
    return TempFolder() + "/" + std::string(name);
}

// Replaces the file name in the temporary folder with the bytes; returns its path.
inline std::string WriteTempFile(std::string_view name, const void* data, size_t size) {
    std::string path = TempPath(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0) std::abort();
        p += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

inline std::string WriteTempFile(std::string_view name, std::string_view text) {
    return WriteTempFile(name, text.data(), text.size());
}

// Returns the content of the file name in the temporary folder ("" when it cannot be read).
inline std::string ReadTempFile(std::string_view name) {
    std::string content;
    const int fd = ::open(TempPath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return content;
}

}  // namespace fuzzing
