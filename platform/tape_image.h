// A tape drive that plays a tape image file in the SIMH .tap format.
//
// The image is a sequence of 32-bit little-endian words and records: a data
// record is its length L (top four bits 0; 8 marks a record with an error),
// L bytes, one pad byte when L is odd, and L again; 0 is a tape mark
// (filemark); 0x704B4D53, a private class-7 marker, is a setmark;
// 0xFFFFFFFF is the end of the medium and 0xFFFFFFFE an erase gap. The end
// of the file is the end of recorded data. Absolute block addresses count
// data records, filemarks and setmarks from 0 at the beginning.
//
// The medium reports as its block size the length of its first data record
// (0, variable-size blocks, when it has none). A sidecar text file beside the
// image, named like it with ".drive" appended, can change what the drive
// reports, one "key=value" a line:
//   load=1110,1111        results of the next loads, one per load, before they succeed
//   status=1111           results of the next status requests, likewise
//   block_size=1024       the medium's block size (0: variable-size blocks)
//   report_setmarks=1     the drive already reports setmarks (default 0)
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/tape_device.h"
#include "platform/tape_image_index.h"

namespace platform {

// The private class-7 marker word that stands for a setmark.
inline constexpr uint32_t kTapeImageSetmarkWord = 0x704B4D53;
inline constexpr uint32_t kTapeImageEndOfMediumWord = 0xFFFFFFFF;
inline constexpr uint32_t kTapeImageGapWord = 0xFFFFFFFE;

class TapeImageDevice final : public TapeDevice {
  public:
    // Opens the image exclusively; returns the device, or null with error set.
    static std::unique_ptr<TapeImageDevice> Open(const std::string& path, uint32_t& error);
    ~TapeImageDevice() override;
    TapeImageDevice(const TapeImageDevice&) = delete;
    TapeImageDevice& operator=(const TapeImageDevice&) = delete;

    [[nodiscard]] uint32_t Prepare(TapePrepareOp op, bool immediate) override;
    [[nodiscard]] uint32_t GetStatus() override;
    [[nodiscard]] uint32_t GetMediaInfo(TapeMediaInfo& info) override;
    [[nodiscard]] uint32_t SetMediaBlockSize(uint32_t blockSize) override;
    [[nodiscard]] uint32_t GetDriveInfo(TapeDriveInfo& info) override;
    [[nodiscard]] uint32_t SetDriveInfo(const TapeDriveSettings& settings) override;
    [[nodiscard]] uint32_t SetPosition(TapePositionMethod method, uint32_t partition,
                                       uint64_t offset, bool immediate) override;
    [[nodiscard]] uint32_t GetPosition(uint64_t& absoluteBlock) override;
    [[nodiscard]] uint32_t Read(std::span<char> buffer, uint32_t& bytesRead) override;

    // Returns the sidecar path of an image.
    static std::string SidecarPath(const std::string& imagePath);

  private:
    enum class RecordKind { Data, Filemark, Setmark, EndOfData, EndOfMedium, Bad };
    struct Record {
        RecordKind kind = RecordKind::Bad;
        uint64_t start = 0;    // offset of the record's first word (after any gaps)
        uint64_t next = 0;     // offset just past the record
        uint32_t length = 0;   // data length of a data record
        bool badData = false;  // a data record flagged with an error
        bool cached = false;   // the whole record was brought into the read cache
    };

    TapeImageDevice(int fd, uint64_t size);
    void ReadSidecar(const std::string& imagePath);
    Record ParseAt(uint64_t offset);
    // Returns the image's bytes [offset, offset + count) from the read cache,
    // refilling it from offset when they are not all in it (count at most the
    // cache's size); null when the image ends first or cannot be read.
    const char* CacheView(uint64_t offset, size_t count);
    // Refills the cache from offset for CacheView; returns as CacheView does.
    const char* Refill(uint64_t offset, size_t count);
    // Reads count bytes at offset into dest past the cache; returns true when all were read.
    [[nodiscard]] bool ReadDirect(uint64_t offset, char* dest, size_t count);
    void Advance(const Record& record);
    // Passes up to most data records of the block size from m_offset without
    // reading their data, where the records at the run's start, middle and
    // end stand as a run of such records puts them; returns true when it
    // moved on (the addresses passed noted), false when it found no run.
    bool SkipDataRun(uint64_t most);
    // Returns true when a data record of length bytes, unflagged, starts at
    // offset: its length word and its trailer say so.
    bool DataRecordAt(uint64_t offset, uint32_t length);
    // Returns the code that a record no read or motion passes gives (end of
    // data, end of medium, a bad record), or kTapeOk for one that is passed.
    static uint32_t StopCode(RecordKind kind);
    [[nodiscard]] uint32_t Space(RecordKind counted, uint64_t count);
    [[nodiscard]] uint32_t SeekAbsolute(uint64_t block);

    int m_fd;
    uint64_t m_fileSize;
    uint64_t m_offset = 0;    // offset of the next record
    uint64_t m_position = 0;  // absolute block address of the next record
    // Offsets of block addresses seen so far, for seeks: at most 512 KiB
    // whatever the tape's length.
    TapeImageOffsetIndex m_offsets{1024, 1 << 16};
    uint32_t m_dwBlockSize = 0;
    bool m_bReportSetmarks = false;
    std::deque<uint32_t> m_loadResults;
    std::deque<uint32_t> m_statusResults;
    std::vector<char> m_cache;
    uint64_t m_cacheStart = 0;
    size_t m_cacheLength = 0;
};

}  // namespace platform
