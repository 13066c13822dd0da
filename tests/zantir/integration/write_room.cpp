/*
 * Keeps each file's room and the failing syncs in memory and rewrites the whole list from them on
 * every change, so the list on disk shows the full current state and not a log of edits.
 */
#include "write_room.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "zancommon/file_util.h"

namespace zantir::testing {

WriteRoom::WriteRoom(std::string list) : m_strList(std::move(list)) {
    Write();
    ::setenv("ZANTIR_TEST_WRITE_FAULTS", m_strList.c_str(), 1);
}

WriteRoom::~WriteRoom() {
    ::unsetenv("ZANTIR_TEST_WRITE_FAULTS");
    // The overload with an error code reports failure without throwing, as a destructor needs.
    std::error_code ec;
    std::filesystem::remove(m_strList, ec);
}

bool WriteRoom::Built() { return ZANTIR_TEST_HOOKS != 0; }

bool WriteRoom::Limit(const std::string& file, size_t bytes) {
    m_mapRoom[file] = bytes;
    return Write();
}

bool WriteRoom::Unlimit(const std::string& file) {
    m_mapRoom.erase(file);
    return Write();
}

bool WriteRoom::FailSyncs(const std::string& file, bool failing) {
    if (failing)
        m_setFailingSyncs.insert(file);
    else
        m_setFailingSyncs.erase(file);
    return Write();
}

bool WriteRoom::Write() {
    std::string text;
    // Room of 4096 bytes for /d/a gives the line "4096 /d/a".
    for (const auto& [file, bytes] : m_mapRoom) text += std::to_string(bytes) + " " + file + "\n";
    for (const auto& file : m_setFailingSyncs) text += "sync " + file + "\n";
    // Replaced whole, so a server never reads half a list.
    return common::WriteFileAtomic(m_strList, text, 0600).ok();
}

}  // namespace zantir::testing
