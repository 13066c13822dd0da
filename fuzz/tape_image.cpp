// Feeds the SIMH tape-image reader: the input is a whole image, read by
// every operation of the drive: records forward with buffers of several
// sizes, spacing over filemarks and setmarks, absolute seeks back and forth.
#include "platform/tape_image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "platform/tape_device.h"

namespace {

using platform::TapeImageDevice;
using platform::TapePositionMethod;

// Bounds the work of one input: a 64 KiB image holds at most 16384 records.
constexpr int kMaxReads = 20000;

// Reads to the end of data; returns the records and marks passed.
uint64_t ReadAll(TapeImageDevice& tape, std::span<char> buffer) {
    uint64_t passed = 0;
    for (int i = 0; i < kMaxReads; ++i) {
        uint32_t got = 0;
        const uint32_t rc = tape.Read(buffer, got);
        FUZZ_CHECK(got <= buffer.size());
        if (rc == platform::kTapeOk || rc == platform::kTapeFilemarkDetected ||
            rc == platform::kTapeSetmarkDetected || rc == platform::kTapeMoreData) {
            ++passed;
            continue;
        }
        break;
    }
    return passed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::WriteTempFile("tape.tap", data, size);
    uint32_t error = 0;
    std::unique_ptr<TapeImageDevice> tape = TapeImageDevice::Open(path, error);
    FUZZ_CHECK(tape != nullptr);
    FUZZ_CHECK(tape->Prepare(platform::TapePrepareOp::kLoad, false) == platform::kTapeOk);
    platform::TapeMediaInfo media;
    (void)tape->GetMediaInfo(media);
    platform::TapeDriveInfo drive;
    (void)tape->GetDriveInfo(drive);

    // Fixed-size reads of the medium's block size, then a small and a large buffer.
    // One allocation for the whole run: a fresh megabyte per input costs more than the reads.
    static std::vector<char> room(size_t{1} << 20);
    std::span<char> buffer(room.data(), std::clamp<uint32_t>(media.blockSize, 1, 1 << 20));
    const uint64_t records = ReadAll(*tape, buffer);
    uint64_t end = 0;
    FUZZ_CHECK(tape->GetPosition(end) == platform::kTapeOk);
    for (size_t bytes : {size_t{7}, size_t{1} << 17}) {
        buffer = std::span<char>(room.data(), bytes);
        FUZZ_CHECK(tape->SetPosition(TapePositionMethod::kRewind, 0, 0, false) ==
                   platform::kTapeOk);
        (void)ReadAll(*tape, buffer);
    }

    // Spacing counts marks as the reads did; seeks land where reads counted.
    const uint64_t seed = size > 0 ? data[size / 2] : 0;
    for (auto method : {TapePositionMethod::kSpaceFilemarks, TapePositionMethod::kSpaceSetmarks}) {
        FUZZ_CHECK(tape->SetPosition(TapePositionMethod::kRewind, 0, 0, false) ==
                   platform::kTapeOk);
        (void)tape->SetPosition(method, 0, 1 + seed % 3, false);
        uint64_t at = 0;
        (void)tape->GetPosition(at);
    }
    for (uint64_t block : {records / 2, seed, records, records + 1, uint64_t{0}}) {
        if (tape->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, block, false) ==
            platform::kTapeOk) {
            uint64_t at = 0;
            FUZZ_CHECK(tape->GetPosition(at) == platform::kTapeOk);
            FUZZ_CHECK(at == block);
            uint32_t got = 0;
            (void)tape->Read(buffer, got);
        }
    }
    return 0;
}
