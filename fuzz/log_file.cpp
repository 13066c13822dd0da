// Feeds the engine's readers of online and archived logs: the input is a log
// image (header and record checksums put right unless stored as 0xFFFFFFFF),
// read as recovery reads it (checked, then its records handed out) and copied
// out; both readings agree.
#include <cstdint>
#include <string>
#include <vector>

#include "engine_seals.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "redo_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fuzzing::SealHeader(bytes);
    fuzzing::SealLogRecords(bytes);
    const std::string path = fuzzing::WriteTempFile("log1.zan", bytes.data(), bytes.size());

    zantir::LogReader reader;
    int readerError = 0;
    const zantir::LogRead streamed = reader.Open(path, &readerError);
    zantir::LogContents contents;
    int error = 0;
    const zantir::LogRead copied = zantir::ReadLogFile(path, &contents, &error);
    FUZZ_CHECK(streamed == copied);
    // A log whose records are damaged is refused whole when copied out.
    if (copied != zantir::LogRead::Ok) return 0;
    FUZZ_CHECK(reader.Records() == contents.records.size());
    FUZZ_CHECK(reader.EndOffset() == contents.endOffset);
    FUZZ_CHECK(contents.endOffset <= size);
    size_t i = 0;
    FUZZ_CHECK(reader.ForEachRecord([&](uint64_t scn, std::span<const uint8_t> payload) {
        FUZZ_CHECK(i < contents.records.size());
        size_t changes = 0;
        FUZZ_CHECK(zantir::ForEachChange(payload, [&](const zantir::ChangeRef&) { ++changes; }));
        FUZZ_CHECK(changes == contents.records[i].changes.size());
        FUZZ_CHECK(scn == contents.records[i].scn);
        ++i;
        return true;
    }) == 0);
    FUZZ_CHECK(i == contents.records.size());
    return 0;
}
