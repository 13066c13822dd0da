// Reading what a tape backup holds without writing anything: the header of
// each of its files and the start of the file's data, so that a restore can
// check the whole backup before the first file is put back.
#include <algorithm>

#include "media/tape_drive.h"
#include "media/tape_file_header.h"

namespace media {

uint32_t CTapeDrive::ReadBackupFiles(std::string_view date, std::vector<TapeBackupFile>& files) {
    files.clear();
    if (const uint32_t rc = MoveToListedBackup(date); rc != 0) return rc;
    std::vector<char> block(m_dwBlockSize);
    for (;;) {
        if (const uint32_t rc = ReadBlock(block); rc != 0) return rc;
        const auto header = ReadTapeFileHeader(block);
        if (!header || header->path.front() != '/') return platform::kTapeInvalidData;
        TapeBackupFile file{header->path, header->size, {}};
        // Every file has at least one data block, the last one padded.
        if (const uint32_t rc = ReadBlock(block); rc != 0) return rc;
        file.start.assign(block.data(), std::min<size_t>(header->size, block.size()));
        files.push_back(std::move(file));
        const uint32_t rc =
            m_hDevice->SetPosition(platform::TapePositionMethod::kSpaceFilemarks, 0, 1,
                                   HighFeature(platform::TAPE_DRIVE_SPACE_IMMEDIATE));
        if (rc == platform::kTapeSetmarkDetected) return 0;  // the backup's last file
        if (rc != 0) return rc;
    }
}

}  // namespace media
