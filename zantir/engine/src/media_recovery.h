// Media recovery of data files: their own copies of the blocks, brought
// forward with the redo of one log after another.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "control_file.h"
#include "data_file_set.h"
#include "file_header.h"
#include "file_io.h"
#include "recovery_blocks.h"
#include "redo_log.h"
#include "zancommon/error_stack.h"

namespace zantir {

// Blocks kept in memory before they are written out during a long recovery
// (8 MiB: written out, they are read back from the page cache when changed again).
inline constexpr size_t kRecoveryCacheBlocks = 2048;

// The data files under recovery. Each takes the changes after the checkpoint
// its header records; the others' changes in the same logs are passed over.
class RecoveryRun {
  public:
    // cacheBlocks: recovered blocks held in memory before they are written out.
    explicit RecoveryRun(size_t cacheBlocks = kRecoveryCacheBlocks);
    // Adds an opened data file with the header read from it.
    void AddFile(const DataFileEntry& entry, const FileHeader& header, File file);
    // Returns true when no file was added.
    bool Empty() const { return m_mapStart.empty(); }
    // Returns the sequence of the first log the files need.
    uint64_t FirstSequence() const;
    // Returns the highest SCN every file is recovered to (the changes applied,
    // or the file's own checkpoint when later).
    uint64_t AppliedScn() const { return m_nAppliedScn; }
    // Returns the highest checkpoint SCN among the files' headers.
    uint64_t NewestStart() const;
    // Returns the numbers of the files, in the order added.
    std::vector<uint32_t> Files() const { return m_files.Numbers(); }
    // Returns the header of file number as read when it was added.
    const FileHeader* Header(uint32_t number) const { return m_files.Header(number); }
    // Applies the records of one checked log as they are read and starts writing the blocks
    // they changed. Returns kBlockCorrupted + kDataFileName for a damaged block; *readError is
    // set (and the records after it left) when the log can no longer be read as checked.
    ErrorStack Apply(LogReader* log, int* readError);
    // Applies the records of a log opened with OpenHeader as they are checked,
    // reading it once, and starts writing the blocks they changed; *read and
    // *readError tell how the check ended (the records before damage in the
    // middle are applied). Returns kBlockCorrupted + kDataFileName for a
    // damaged block.
    ErrorStack ApplyChecked(LogReader* log, LogRead* read, int* readError);
    // Applies the records of one log read into memory; returns as above.
    ErrorStack Apply(const LogContents& log);
    // Writes the recovered blocks and then the header of every file: its
    // checkpoint becomes what set returns for it. Returns a write error.
    template <typename SetHeader>
    ErrorStack Finish(SetHeader set) {
        ErrorStack s = Flush();
        if (!s.ok()) return s;
        for (uint32_t number : m_files.Numbers()) {
            FileHeader h = *m_files.Header(number);
            h.flags &= ~kHeaderFuzzy;
            set(number, &h);
            s = m_files.RewriteHeader(number, h);
            if (!s.ok()) return s;
        }
        return ErrorStack{};
    }
    // Returns the SCN file number starts from.
    uint64_t StartScn(uint32_t number) const;

  private:
    // Applies the changes of one record and counts it; returns false with *s
    // set when one fails.
    bool ApplyRecord(uint64_t scn, std::span<const uint8_t> payload, ErrorStack* s);
    // Applies c of the record stamped scn when its file is under recovery and
    // the record is after the file's start.
    ErrorStack ApplyOne(uint64_t scn, const ChangeRef& c);
    // Counts the record stamped scn as applied, writing out a full cache.
    ErrorStack EndRecord(uint64_t scn);
    // Writes out the recovered blocks and forgets them (not synced).
    ErrorStack Evict();
    // Writes out the recovered blocks, keeping them, and lets the disk start on
    // them while the next log is read.
    ErrorStack WriteBehind();
    // Writes out the recovered blocks, syncs the files and forgets the blocks.
    ErrorStack Flush();
    // Marks every file fuzzy in its header (once).
    ErrorStack MarkFuzzy();
    DataFileSet m_files;
    bool m_bFuzzy = false;
    size_t m_nCacheBlocks;
    std::unique_ptr<RecoveryBlocks> m_pBlocks;
    std::map<uint32_t, uint64_t> m_mapStart;
    std::map<uint32_t, uint64_t> m_mapSequence;
    uint64_t m_nAppliedScn = 0;
};

}  // namespace zantir
