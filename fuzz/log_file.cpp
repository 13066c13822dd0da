// Feeds the engine's readers of online and archived logs: the input is a log
// image (header and record checksums put right unless stored as 0xFFFFFFFF),
// read in place and copied out; both readings agree.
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

    zantir::LogImage image;
    int imageError = 0;
    const zantir::LogRead inPlace = zantir::ReadLogImage(path, &image, &imageError);
    zantir::LogContents contents;
    int error = 0;
    const zantir::LogRead copied = zantir::ReadLogFile(path, &contents, &error);
    FUZZ_CHECK(inPlace == copied);
    // A log whose records are damaged is refused whole when copied out.
    if (copied != zantir::LogRead::Ok) return 0;
    FUZZ_CHECK(image.records.size() == contents.records.size());
    FUZZ_CHECK(image.endOffset == contents.endOffset);
    FUZZ_CHECK(contents.endOffset <= size);
    for (size_t i = 0; i < image.records.size(); ++i) {
        size_t changes = 0;
        FUZZ_CHECK(zantir::ForEachChange(image.Payload(image.records[i]),
                                         [&](const zantir::ChangeRef&) { ++changes; }));
        FUZZ_CHECK(changes == contents.records[i].changes.size());
        FUZZ_CHECK(image.records[i].scn == contents.records[i].scn);
    }
    return 0;
}
