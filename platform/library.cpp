#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/case_fold.h"
#include "platform/env.h"

namespace platform {
namespace {

bool IsPlainFile(const std::string& path) {
    struct stat st {};
    return CurrentEnv().Stat(path, st) == 0 && S_ISREG(st.st_mode);
}

// The folder's plain file whose name equals name without regard to case (the
// first in name order when there are several), as a search on a platform with
// case-blind file names finds it.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& name) {
    std::vector<std::string> names;
    if (CurrentEnv().ReadFolder(folder.empty() ? "/" : folder, names) != 0) return std::nullopt;
    const std::string wanted = CaseFold(name);
    std::vector<std::string> matches;
    for (std::string& entry : names)
        if (CaseFold(entry) == wanted) matches.push_back(std::move(entry));
    std::sort(matches.begin(), matches.end());
    for (const auto& m : matches)
        if (IsPlainFile(folder + "/" + m)) return folder + "/" + m;
    return std::nullopt;
}

}  // namespace

std::string ProgramFolder() { return CurrentEnv().ProgramFolder(); }

std::string PosixEnv::ProgramFolder() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string() : path.substr(0, slash);
}

std::vector<std::string> LibraryFolders() {
    const std::string folder = ProgramFolder();
    // The installed layout puts the program in bin/ and its libraries in a
    // folder of their own under lib/, below the same prefix.
    const std::filesystem::path installed =
        (std::filesystem::path(folder.empty() ? "/" : folder) / ZR_PROGRAM_LIBDIR_FROM_BINDIR)
            .lexically_normal();
    std::string libdir = installed.string();
    while (libdir.size() > 1 && libdir.back() == '/') libdir.pop_back();
    return {folder, libdir};
}

std::optional<std::string> FindLibrary(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        SetLastError(kErrorFileNotFound);
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        struct stat st {};
        if (CurrentEnv().Stat(name, st) != 0) {
            SetLastError(static_cast<uint32_t>(errno));
            return std::nullopt;
        }
        if (!S_ISREG(st.st_mode)) {
            SetLastError(kErrorFileNotFound);
            return std::nullopt;
        }
        return name;
    }
    // A bare name is looked for in the program's folders only: the current
    // folder is not searched, so a library planted where the program is started
    // from is never loaded. Names match without regard to case, so that
    // "rstrsUS.so" finds rstrsus.so.
    for (const std::string& folder : LibraryFolders()) {
        const std::string path = folder + "/" + name;
        if (IsPlainFile(path)) return path;
        if (auto found = FindNoCase(folder, name)) return found;
    }
    SetLastError(kErrorFileNotFound);
    return std::nullopt;
}

bool LibraryExists(const std::string& name) { return FindLibrary(name).has_value(); }

LibraryHandle LoadLibrary(const std::string& name) {
    const auto path = FindLibrary(name);
    if (!path) return nullptr;
    // dlopen says only "failed"; an open first tells an unreadable file from
    // one that is not a library.
    Env& env = CurrentEnv();
    const int fd = env.Open(*path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(static_cast<uint32_t>(errno));
        return nullptr;
    }
    env.Close(fd);
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        dlerror();
        SetLastError(kErrorBadFormat);
    }
    return handle;
}

bool FreeLibrary(LibraryHandle h) {
    if (h == nullptr || dlclose(h) != 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    return true;
}

void* LibrarySymbol(LibraryHandle h, const char* name) {
    if (h == nullptr || name == nullptr) return nullptr;
    return dlsym(h, name);
}

}  // namespace platform
