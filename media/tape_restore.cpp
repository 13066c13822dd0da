// Restoring files from a backup tape: the files are streamed block by block
// from the tape to a new file beside the target, checksummed as they pass,
// which replaces the target only once it is complete, matches its sum block
// and is on disk; on a disk without room for it an existing target is written
// over instead.
#include <algorithm>
#include <cerrno>

#include "media/tape_drive.h"
#include "media/tape_file_header.h"
#include "platform/atomic_file.h"
#include "platform/case_fold.h"
#include "platform/files.h"
#include "zanchecksum/saved_sum.h"

namespace media {
namespace {

using platform::TapePositionMethod;

// Data are gathered into writes of this size rather than one per block.
constexpr size_t kWriteChunk = 1 << 20;
// Restored database files are readable by their owner only, unless the file
// being replaced says otherwise.
constexpr mode_t kRestoredFileMode = 0600;

}  // namespace

uint32_t CTapeDrive::MoveToListedBackup(std::string_view date) {
    if (!m_bTapeApi) return kTapeNoInterface;
    const auto found = std::find(m_arrDates.begin(), m_arrDates.end(), date);
    if (found == m_arrDates.end()) return kTapeDateNotListed;
    if (!m_bOpen) return platform::kTapeInvalidParameter;
    const size_t i = static_cast<size_t>(found - m_arrDates.begin());
    const uint64_t address = static_cast<uint64_t>(m_arrBlockHigh[i]) << 32 | m_arrBlockLow[i];
    return m_hDevice->SetPosition(TapePositionMethod::AbsoluteBlock, 0, address,
                                  HighFeature(platform::TAPE_DRIVE_ABS_BLK_IMMED));
}

uint32_t CTapeDrive::RestoreBackup(TapeBackupKind kind, std::string_view date,
                                   const std::vector<std::string>* copies) {
    if (const uint32_t rc = MoveToListedBackup(date); rc != 0) return rc;
    if (kind == KindControlFile) return RestoreFile(copies);
    if (kind == KindDataFile) return RestoreFile(nullptr);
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
    for (const std::string& copy : copies) {
        if (platform::EqualsNoCase(copy, path)) continue;
        if (const int rc = platform::CopyFileReplace(path, copy); rc != 0)
            return platform::FileErrorCode(rc);
    }
    return 0;
}

uint32_t CTapeDrive::RestoreFile(const std::vector<std::string>* copies) {
    if (!m_bTapeApi) return kTapeNoInterface;
    m_dwMarkPassed = 0;
    std::vector<char> block(m_dwBlockSize);
    if (const uint32_t rc = ReadBlock(block); rc != 0) return rc;
    const auto header = ReadTapeFileHeader(block);
    // Only a full path is restored; anything else is not a file header.
    if (!header || header->path.front() != '/') return platform::kTapeInvalidData;
    if (const uint32_t rc = CheckFileFits(header->size); rc != 0) return rc;
    std::string target = header->path;
    if (m_fnTarget) {
        std::optional<std::string> allowed = m_fnTarget(header->path);
        if (!allowed) return platform::kTapeInvalidData;
        target = std::move(*allowed);
    }
    m_strLastFile = target;

    platform::AtomicFileWriter writer(target, kRestoredFileMode,
                                      platform::WhenDiskFull::kReplaceInPlace);
    writer.ExpectLength(header->size);
    if (const int rc = writer.Open(); rc != 0) return platform::FileErrorCode(rc);
    // The data blocks are read straight into the write buffer, whose size is a
    // whole number of blocks: a block's bytes past the file's end (the last
    // block's padding) are left out of the count and never written.
    const uint64_t blocks = header->size / m_dwBlockSize + 1;
    const size_t chunkBlocks = std::max<size_t>(kWriteChunk / m_dwBlockSize, 1);
    std::vector<char> pending(
        static_cast<size_t>(std::min<uint64_t>(chunkBlocks, blocks) * m_dwBlockSize));
    size_t used = 0;
    uint64_t written = 0;
    zantir::SavedSum sum;
    const auto flush = [&]() -> uint32_t {
        sum.Add(std::span<const char>(pending.data(), used));
        if (const int rc = writer.Write(std::span<const char>(pending.data(), used)); rc != 0)
            return platform::FileErrorCode(rc);
        writer.StartWriteBack();
        written += used;
        used = 0;
        if (m_fnProgress) m_fnProgress(written, header->size);
        return 0;
    };
    uint64_t remaining = header->size;
    for (;;) {
        if (used == pending.size()) {
            if (const uint32_t rc = flush(); rc != 0) return rc;
        }
        if (const uint32_t rc = ReadBlock(std::span<char>(pending.data() + used, m_dwBlockSize));
            rc != 0)
            return rc;
        used += static_cast<size_t>(std::min<uint64_t>(m_dwBlockSize, remaining));
        if (remaining < m_dwBlockSize) break;
        remaining -= m_dwBlockSize;
    }
    if (used > 0) {
        if (const uint32_t rc = flush(); rc != 0) return rc;
    }
    // After the data: the file's sum block, or on a tape written before sums
    // the mark that ends the file, which is then passed already.
    if (const uint32_t rc = ReadBlock(block);
        rc == platform::kTapeFilemarkDetected || rc == platform::kTapeSetmarkDetected) {
        m_dwMarkPassed = rc;
        ++m_nUncheckedFiles;
    } else if (rc != 0) {
        return rc;
    } else if (const auto recorded = zantir::ParseTapeSumBlock(block);
               !recorded || *recorded != sum || sum.length != header->size) {
        return kTapeCopyDamaged;  // the writer discards what it wrote
    }
    if (const int rc = writer.Commit(); rc != 0) return platform::FileErrorCode(rc);

    if (copies == nullptr) return 0;
    return CopyOverOthers(target, *copies);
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
    const uint32_t rc = m_hDevice->SetPosition(TapePositionMethod::SpaceFilemarks, 0, 1,
                                               HighFeature(platform::TAPE_DRIVE_SPACE_IMMEDIATE));
    if (rc == platform::kTapeSetmarkDetected) return 0;  // that was the backup's last file
    if (rc != 0) return rc;
    end = false;
    return 0;
}

}  // namespace media
