// Restoring files from a backup tape: the files are streamed block by block
// from the tape to a new file beside the target, checksummed as they pass,
// which replaces the target only once it is complete, matches its sum block
// and is on disk (or, for a full restore, once every file of the backup is
// staged so). On a disk without room for it an existing target is written
// over instead, but only after the file was read through and found whole.
#include <algorithm>
#include <cerrno>
#include <memory>

#include "media/tape_drive.h"
#include "media/tape_file_header.h"
#include "platform/atomic_file.h"
#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/staged_files.h"
#include "zanchecksum/saved_sum.h"

namespace media {
namespace {

using platform::TapePositionMethod;

// Data are gathered into writes of this size rather than one per block.
constexpr size_t kWriteChunk = 1 << 20;
// Restored database files are readable by their owner only, unless the file
// being replaced says otherwise.
constexpr mode_t kRestoredFileMode = 0600;

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

uint32_t CTapeDrive::MoveToListedBackup(std::string_view date) {
    if (!m_bTapeApi) return kTapeNoInterface;
    const auto found = std::find(m_arrDates.begin(), m_arrDates.end(), date);
    if (found == m_arrDates.end()) return kTapeDateNotListed;
    if (!m_bOpen) return platform::kTapeInvalidParameter;
    const size_t i = static_cast<size_t>(found - m_arrDates.begin());
    const uint64_t address = static_cast<uint64_t>(m_arrBlockHigh[i]) << 32 | m_arrBlockLow[i];
    return m_hDevice->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, address,
                                  HighFeature(platform::TAPE_DRIVE_ABS_BLK_IMMED));
}

uint32_t CTapeDrive::RestoreBackup(TapeBackupKind kind, std::string_view date,
                                   const std::vector<std::string>* copies) {
    if (const uint32_t rc = MoveToListedBackup(date); rc != 0) return rc;
    if (kind == kControlFileBackup) return RestoreFile(copies);
    if (kind == kDataFileBackup) return RestoreFile(nullptr);
    return 0;
}

uint32_t CTapeDrive::CheckFileFits(uint32_t size) {
    platform::TapeMediaInfo media;
    if (m_hDevice->GetMediaInfo(media) != 0) return 0;  // the read loop finds out
    const uint64_t needed = (static_cast<uint64_t>(size) / m_dwBlockSize + 1) * m_dwBlockSize;
    return needed <= media.remaining ? 0 : platform::kTapeInvalidData;
}

uint32_t CTapeDrive::CopyOverOthers(const std::string& path,
                                    const std::vector<std::string>& copies) {
    const bool inList = std::any_of(copies.begin(), copies.end(), [&](const std::string& c) {
        return platform::EqualsNoCase(c, path);
    });
    if (!inList) return 0;
    // A staged file is copied from where it is staged, and its copies are staged too.
    const std::string source = m_pStaging ? m_pStaging->StagedPathOf(path).value_or(path) : path;
    for (const std::string& copy : copies) {
        if (platform::EqualsNoCase(copy, path)) continue;
        int rc = 0;
        if (m_pStaging) {
            std::unique_ptr<platform::AtomicFileWriter> staged;
            rc = platform::StageFileCopy(source, copy, {}, std::nullopt, staged);
            if (rc == 0) m_pStaging->Add(std::move(staged));
        } else {
            rc = platform::CopyFileReplace(source, copy);
        }
        if (rc != 0) return platform::FileErrorCode(rc);
    }
    return 0;
}

uint32_t CTapeDrive::ReadFileHeader(std::span<char> block, TapeFileHeader& header,
                                    std::string& target) {
    if (const uint32_t rc = ReadBlock(block); rc != 0) return rc;
    const auto read = ReadTapeFileHeader(block);
    // Only a full path is restored; anything else is not a file header.
    if (!read || read->path.front() != '/') return platform::kTapeInvalidData;
    if (const uint32_t rc = CheckFileFits(read->size); rc != 0) return rc;
    header = *read;
    target = header.path;
    if (m_fnTarget) {
        std::optional<std::string> allowed = m_fnTarget(header.path);
        if (!allowed) return platform::kTapeInvalidData;
        target = std::move(*allowed);
    }
    return 0;
}

uint32_t CTapeDrive::StreamFileData(uint64_t size, platform::AtomicFileWriter* writer,
                                    zantir::SavedSum& sum, int& writeError) {
    // The data blocks are read straight into the write buffer, whose size is a
    // whole number of blocks: a block's bytes past the file's end (the last
    // block's padding) are left out of the count and never written.
    const uint64_t blocks = size / m_dwBlockSize + 1;
    const size_t chunkBlocks = std::max<size_t>(kWriteChunk / m_dwBlockSize, 1);
    std::vector<char> pending(
        static_cast<size_t>(std::min<uint64_t>(chunkBlocks, blocks) * m_dwBlockSize));
    size_t used = 0;
    writeError = 0;
    const auto flush = [&] {
        const std::span<const char> bytes(pending.data(), used);
        sum.Add(bytes);
        // After a failed write the rest is only read and summed.
        if (writer && writeError == 0) {
            writeError = writer->Write(bytes);
            if (writeError == 0) writer->StartWriteBack();
        }
        used = 0;
        if (m_fnProgress && writer) m_fnProgress(sum.length, size);
    };
    for (uint64_t remaining = size;;) {
        if (used == pending.size()) flush();
        if (const uint32_t rc = ReadBlock(std::span<char>(pending.data() + used, m_dwBlockSize));
            rc != 0)
            return rc;
        used += static_cast<size_t>(std::min<uint64_t>(m_dwBlockSize, remaining));
        if (remaining < m_dwBlockSize) break;
        remaining -= m_dwBlockSize;
    }
    if (used > 0) flush();
    return 0;
}

uint32_t CTapeDrive::CheckFileSum(std::span<char> block, const zantir::SavedSum& sum,
                                  uint64_t size) {
    // After the data: the file's sum block, or on a tape written before sums
    // the mark that ends the file, which is then passed already.
    const uint32_t rc = ReadBlock(block);
    if (rc == platform::kTapeFilemarkDetected || rc == platform::kTapeSetmarkDetected) {
        m_dwMarkPassed = rc;
        ++m_nUncheckedFiles;
        return 0;
    }
    if (rc != 0) return rc;
    const auto recorded = zantir::ParseTapeSumBlock(block);
    return recorded && *recorded == sum && sum.length == size ? 0 : kTapeCopyDamaged;
}

uint32_t CTapeDrive::RestoreFileOnce(const std::vector<std::string>* copies,
                                     platform::WhenDiskFull whenFull, bool& noRoom) {
    noRoom = false;
    m_dwMarkPassed = 0;
    std::vector<char> block(m_dwBlockSize);
    TapeFileHeader header;
    std::string target;
    if (const uint32_t rc = ReadFileHeader(block, header, target); rc != 0) return rc;
    m_strLastFile = target;
    auto writer = std::make_unique<platform::AtomicFileWriter>(target, kRestoredFileMode, whenFull);
    writer->ExpectLength(header.size);
    int writeError = writer->Open();
    noRoom = IsDiskFull(writeError);
    if (writeError != 0 && !noRoom) return platform::FileErrorCode(writeError);
    zantir::SavedSum sum;
    if (const uint32_t rc =
            StreamFileData(header.size, writeError == 0 ? writer.get() : nullptr, sum, writeError);
        rc != 0)
        return rc;
    if (writeError != 0) {
        noRoom = IsDiskFull(writeError);
        if (!noRoom) return platform::FileErrorCode(writeError);
    }
    // Without room the file was read through all the same: what was written
    // beside the target goes, and the sum tells whether the file is whole.
    if (noRoom) writer.reset();
    if (const uint32_t rc = CheckFileSum(block, sum, header.size); rc != 0) return rc;
    if (noRoom) return platform::FileErrorCode(ENOSPC);
    if (m_pStaging) {
        if (const int rc = writer->Stage(); rc != 0) return platform::FileErrorCode(rc);
        m_pStaging->Add(std::move(writer));
    } else if (const int rc = writer->Commit(); rc != 0) {
        return platform::FileErrorCode(rc);
    }
    if (copies == nullptr) return 0;
    return CopyOverOthers(target, *copies);
}

uint32_t CTapeDrive::RestoreFile(const std::vector<std::string>* copies) {
    if (!m_bTapeApi) return kTapeNoInterface;
    uint64_t start = 0;
    const bool canReturn = m_hDevice->GetPosition(start) == 0;
    const uint32_t unchecked = m_nUncheckedFiles;
    bool noRoom = false;
    const uint32_t rc = RestoreFileOnce(copies, platform::WhenDiskFull::kFail, noRoom);
    // Without room beside the target, the file was read through and found
    // whole by its sum block (or the tape has none): only then is the target
    // written over in place, from the file read again. Staged files never go
    // in place; a drive that cannot go back leaves the target as it was.
    if (!noRoom || rc != platform::FileErrorCode(ENOSPC) || m_pStaging || !canReturn) return rc;
    if (m_hDevice->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, start,
                               HighFeature(platform::TAPE_DRIVE_ABS_BLK_IMMED)) != 0)
        return rc;
    m_nUncheckedFiles = unchecked;
    return RestoreFileOnce(copies, platform::WhenDiskFull::kReplaceInPlace, noRoom);
}

uint32_t CTapeDrive::RestoreNextFile(bool& end, const std::vector<std::string>* copies) {
    end = true;
    if (!m_bTapeApi) return kTapeNoInterface;
    if (const uint32_t rc = RestoreFile(copies); rc != 0) return rc;
    if (m_dwMarkPassed == platform::kTapeSetmarkDetected) return 0;  // the backup's last file
    if (m_dwMarkPassed == platform::kTapeFilemarkDetected) {
        end = false;
        return 0;
    }
    const uint32_t rc = m_hDevice->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1,
                                               HighFeature(platform::TAPE_DRIVE_SPACE_IMMEDIATE));
    if (rc == platform::kTapeSetmarkDetected) return 0;  // that was the backup's last file
    if (rc != 0) return rc;
    end = false;
    return 0;
}

}  // namespace media
