// Feeds the engine's reader of control files: the input is a control file
// image (checksums put right unless stored as 0xFFFFFFFF), decoded in memory
// and read from disk alone and beside a copy of itself.
#include "control_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine_seals.h"
#include "fuzz_check.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fuzzing::SealHeader(bytes);
    fuzzing::SealControlBody(bytes);

    zantir::ControlData decoded;
    const bool good = zantir::DecodeControlFile(bytes, &decoded);
    if (good) {
        // What decodes encodes to bytes that decode to the same again.
        const std::vector<uint8_t> encoded = zantir::EncodeControlFile(decoded);
        zantir::ControlData again;
        FUZZ_CHECK(zantir::DecodeControlFile(encoded, &again));
        FUZZ_CHECK(zantir::EncodeControlFile(again) == encoded);
    }

    const std::string first = fuzzing::WriteTempFile("ctl1.zan", bytes.data(), bytes.size());
    const std::string second = fuzzing::WriteTempFile("ctl2.zan", bytes.data(), bytes.size());
    zantir::ControlData read;
    const zantir::ErrorStack alone = zantir::ReadControlFiles({first}, &read);
    FUZZ_CHECK(alone.ok() == (good && size <= zantir::kMaxControlFileBytes));
    FUZZ_CHECK(alone.ok() || !alone.lines.empty());
    const zantir::ErrorStack both = zantir::ReadControlFiles({first, second}, &read);
    FUZZ_CHECK(both.ok() == alone.ok());
    return 0;
}
