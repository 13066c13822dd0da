// The open data files of the database, addressed by file number.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "control_file.h"
#include "data_block.h"
#include "file_header.h"
#include "file_io.h"
#include "zancommon/error_stack.h"

namespace zantir {

class DataFileSet {
  public:
    // Adds an open, checked data file with the header read from it.
    void Add(const DataFileEntry& entry, const FileHeader& header, File file);
    // Returns the file with number, or nullptr.
    const DataFileEntry* Find(uint32_t number) const;
    // Reads and checks one block: kBlockCorrupted + kDataFileName when damaged (all zeros counts as
    // damage below the header's used blocks), kReadError on a read error.
    ErrorStack ReadBlock(uint32_t number, uint32_t block, BlockImage* out);
    // Reads one block into out (kBlockSize bytes) in its on-disk form and
    // checks it there, setting *scn; returns as ReadBlock does.
    ErrorStack ReadSealed(uint32_t number, uint32_t block, std::span<uint8_t> out, uint64_t* scn);
    // Reads and checks every block the header of file number counts as used. Returns
    // kBlockCorrupted
    // + kDataFileName for the first damaged one, kReadError on a read error.
    ErrorStack VerifyBlocks(uint32_t number);
    // Writes one block (not synced).
    ErrorStack WriteBlock(uint32_t number, uint32_t block, const BlockImage& image);
    // Writes images to the consecutive blocks from first on with one call (not
    // synced); returns a write error.
    ErrorStack WriteBlocks(uint32_t number, uint32_t first,
                           std::span<const BlockImage* const> images);
    // Writes blocks already in their on-disk form to the consecutive blocks
    // from first on (not synced); returns a write error.
    ErrorStack WriteSealed(uint32_t number, uint32_t first,
                           std::span<const std::span<const uint8_t>> blocks);
    // Syncs every file; the blocks written so far then count as used at the
    // next header written.
    ErrorStack SyncAll();
    // Starts writing every file's changed data to the disk, not waiting for it.
    void StartWriteBack();
    // Records checkpointScn and the log sequence current at it in the header of
    // every file but the frozen ones (in backup mode), and syncs each.
    ErrorStack WriteCheckpoint(uint64_t checkpointScn, uint64_t sequence,
                               const std::set<uint32_t>& frozen = {});
    // Returns the header read from file number, or nullptr.
    const FileHeader* Header(uint32_t number) const;
    // Replaces the header of file number with h (its used blocks raised to
    // what is synced) and syncs the file.
    ErrorStack RewriteHeader(uint32_t number, const FileHeader& h);
    // Returns the numbers of the files held, in the order added.
    std::vector<uint32_t> Numbers() const;
    // Closes every file.
    void Clear() { m_arrFiles.clear(); }

  private:
    struct Open {
        DataFileEntry entry;
        FileHeader header;
        File file;
        uint32_t writtenBlocks = 0;  // past the highest block written through this set
        uint32_t syncedBlocks = 0;   // as far as that was when the file was last synced
    };
    Open* Lookup(uint32_t number);
    ErrorStack IoError(uint16_t code, const Open& f, int error) const;
    ErrorStack Corrupted(const Open& f, uint32_t block) const;
    // Writes f's header with its used blocks raised to what is synced, and syncs.
    [[nodiscard]] int WriteHeader(Open* f);
    std::vector<std::unique_ptr<Open>> m_arrFiles;
    std::vector<uint8_t> m_arrWriteBuffer;  // sealed blocks of one WriteBlocks
};

// Returns kDataFileName's text for a data file.
std::string DataFileLine(uint32_t number, const std::string& path);

}  // namespace zantir
