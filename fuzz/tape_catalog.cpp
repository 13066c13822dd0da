// Feeds the tape catalog scan: the input is a whole tape image, opened as a
// drive, prepared, its label checked and its catalog read for each kind of
// backup; the first backup listed of each kind is then restored, every file
// the tape names written to one file of the temporary folder, which a file
// failing its sum block leaves as it was.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "media/tape_drive.h"
#include "platform/tape_image.h"

namespace {

using namespace media;

// Bounds the files restored from one backup.
constexpr int kMaxFiles = 8;

std::string g_tapePath;
std::string g_restored;
const std::vector<std::string> kCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};

std::unique_ptr<platform::TapeDevice> OpenImage(std::string_view, uint32_t& error) {
    return platform::TapeImageDevice::Open(g_tapePath, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_restored = fuzzing::TempPath("restored");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_tapePath = fuzzing::WriteTempFile("tape.tap", data, size);
    CTapeDrive drive("\\\\.\\TAPE0", OpenImage);
    drive.m_fnTarget = [](const std::string&) -> std::optional<std::string> { return g_restored; };
    if (drive.Open() != 0 || drive.Prepare() != 0) return 0;
    (void)drive.HasBackupLabel();
    const std::vector<std::string> copies = {g_restored, fuzzing::TempPath("copy")};
    for (TapeBackupKind kind : {kFullBackup, kDataFileBackup, kControlFileBackup}) {
        const uint32_t scanned = drive.ReadCatalog(kind, "/db/sys1.zan", &kCtlFiles);
        // A scan that meets damage keeps what it passed whole before it.
        FUZZ_CHECK(drive.m_arrDates.size() == drive.m_arrBlockLow.size());
        FUZZ_CHECK(drive.m_arrDates.size() == drive.m_arrBlockHigh.size());
        if (drive.m_arrDates.empty()) continue;
        // What a restore checks first: every file's header and first block, nothing written.
        std::vector<media::TapeBackupFile> files;
        (void)drive.ReadBackupFiles(drive.m_arrDates.back(), files);  // any end is an answer
        for (const media::TapeBackupFile& file : files) {
            FUZZ_CHECK(!file.path.empty() && file.path.front() == '/');
            FUZZ_CHECK(file.start.size() <= file.size && file.start.size() <= drive.m_dwBlockSize);
        }
        if (scanned != 0) continue;
        fuzzing::WriteTempFile("restored", "before");
        const uint32_t rc = drive.RestoreBackup(kind, drive.m_arrDates.front(), &copies);
        if (rc == kTapeCopyDamaged) FUZZ_CHECK(fuzzing::ReadTempFile("restored") == "before");
        if (rc != 0 || kind != kFullBackup) continue;
        bool end = false;
        for (int i = 0; i < kMaxFiles && !end; ++i) {
            fuzzing::WriteTempFile("restored", "before");
            const uint32_t next = drive.RestoreNextFile(end, &copies);
            if (next == kTapeCopyDamaged) FUZZ_CHECK(fuzzing::ReadTempFile("restored") == "before");
            if (next != 0) break;
        }
    }
    FUZZ_CHECK(drive.RestoreBackup(kFullBackup, "no such date", nullptr) != 0);
    return 0;
}
