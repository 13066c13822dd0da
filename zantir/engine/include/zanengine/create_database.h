// Laying out the files of a new database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zancommon/error_stack.h"

namespace zantir {

// Size of every block of data files and the unit of the other files.
inline constexpr uint32_t kBlockSize = 4096;

// What `zanadm create` asks for.
struct CreateOptions {
    std::string dbName;                     // at most 30 bytes
    uint32_t dbId = 0;                      // 0: chosen from the clock
    std::vector<std::string> controlFiles;  // every copy
    struct DataFile {
        std::string path;
        std::string tablespace;     // SYSTEM, RBS, USERS, TEMP
        uint32_t sizeBlocks = 128;  // blocks of kBlockSize, header block included
    };
    std::vector<DataFile> dataFiles;  // numbered 1.. in this order; needs SYSTEM and USERS
    struct LogGroup {
        uint32_t group = 0;
        std::vector<std::string> members;
        uint64_t sizeBytes = 256 * 1024;  // rounded up to whole blocks
    };
    std::vector<LogGroup> logGroups;  // at least two
    bool archiveLog = false;
};

// Lays out all files of a new, cleanly closed database; refuses (kCreateFailed with the cause) when
// any of its files exists already or the layout is incomplete.
ErrorStack CreateDatabase(const CreateOptions& options);

}  // namespace zantir
