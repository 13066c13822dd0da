// Files of an installation given little room, as on a file system that fills
// up: the list the engine's write-fault hook of test builds reads
// (zantir/engine/src/write_faults.h), named in this process's environment so
// that the servers it starts read it too.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace zantir::testing {

class WriteRoom {
  public:
    // Names list (created empty) in ZANTIR_TEST_WRITE_FAULTS.
    explicit WriteRoom(std::string list);
    // Takes the list away again: every file has room.
    ~WriteRoom();
    WriteRoom(const WriteRoom&) = delete;
    WriteRoom& operator=(const WriteRoom&) = delete;

    // Returns true when this build's servers honour the list.
    static bool Built();
    // Lets file take bytes more of the disk from now on. Returns false when
    // the list cannot be written.
    bool Limit(const std::string& file, size_t bytes);
    // Gives file room again. Returns false when the list cannot be written.
    bool Unlimit(const std::string& file);
    // Makes every sync of file fail (EIO) while failing is set. Returns false
    // when the list cannot be written.
    bool FailSyncs(const std::string& file, bool failing);

  private:
    bool Write();
    std::string m_strList;
    std::map<std::string, size_t> m_mapRoom;
    std::set<std::string> m_setFailingSyncs;
};

}  // namespace zantir::testing
