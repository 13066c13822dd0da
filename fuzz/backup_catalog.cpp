// Feeds the selection rules of a backup folder's catalog (vsbackup.ini) and
// the checksums of its section CHECKSUMS. The input is the catalog, with
// every '$' standing for the backup folder, which holds the saved copies S1,
// U1, L1, C1 and C2; each copy a rule offers is also put back, checked
// against what the catalog records for it.
#include "media/backup_catalog.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "media/saved_copy_check.h"
#include "platform/profile.h"
#include "zanchecksum/saved_sum.h"

namespace {

const std::vector<std::string> kDataFiles = {"/db/sys1.zan", "/db/usr1.zan"};
const std::vector<std::string> kLogFiles = {"/db/log1.zan"};
const std::vector<std::string> kCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Puts copy back over a file of the temporary folder: a copy whose record it
// does not match leaves that file as it was, and a record reads back as written.
void CheckRestore(const std::string& copy) {
    const std::string target = fuzzing::WriteTempFile("restored", "before");
    const media::SavedCopyResult result = media::RestoreSavedCopy(copy, target);
    if (result.Damaged()) FUZZ_CHECK(fuzzing::ReadTempFile("restored") == "before");
    if (const auto recorded = media::RecordedContent(copy)) {
        FUZZ_CHECK(result.checked);
        FUZZ_CHECK(zantir::ParseCatalogSum(zantir::FormatCatalogSum(*recorded)) == recorded);
    } else {
        FUZZ_CHECK(!result.checked);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"S1", "U1", "L1", "C1", "C2"}) fuzzing::WriteTempFile(name, name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& folder = fuzzing::TempFolder();
    for (size_t at = 0; (at = text.find('$', at)) != std::string::npos; at += folder.size())
        text.replace(at, 1, folder);
    fuzzing::WriteTempFile("vsbackup.ini", text);

    const media::CBackupCatalog catalog(folder + "  ");
    if (!catalog.Exists()) return 0;
    // One rule an input, chosen by its length: each selection reads the catalog afresh.
    const size_t rule = size % 3;
    if (rule == 0) {
        for (const media::CBackupEntry& e :
             catalog.SelectFullBackups(kDataFiles, kLogFiles, kCtlFiles))
            for (const std::string& file : kDataFiles) {
                const std::string copy = catalog.GetSavedCopy(e.m_strKey, file);
                FUZZ_CHECK(Exists(copy));
                CheckRestore(copy);
            }
    } else if (rule == 1) {
        for (const media::CBackupEntry& e : catalog.SelectControlFileBackups(kCtlFiles)) {
            FUZZ_CHECK(e.m_arrSavedFiles.size() <= kCtlFiles.size());
            for (const std::string& copy : e.m_arrSavedFiles)
                FUZZ_CHECK(copy.empty() || Exists(copy));
        }
    } else {
        const std::string& file = kDataFiles[size / 3 % kDataFiles.size()];
        for (const media::CBackupEntry& e : catalog.SelectDataFileBackups(file)) {
            FUZZ_CHECK(e.m_arrSavedFiles.size() == 1);
            FUZZ_CHECK(Exists(e.m_arrSavedFiles[0]));
            CheckRestore(e.m_arrSavedFiles[0]);
            FUZZ_CHECK(catalog.GetSavedCopy(e.m_strKey, file).size() <= 510);
        }
    }
    return 0;
}
