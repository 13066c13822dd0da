// The backup lists both front ends stand on, where the medium is damaged: a
// tape cut after some backups offers those and says the tape is damaged
// after them; a catalog that cannot be read whole says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>

#include "recovery/backup_choices.h"
#include "tests/media/tape_image_builder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

using mediatest::TapeImageBuilder;

TEST(BackupLists, ATapeCutAfterSomeBackupsOffersThoseAndSaysSo) {
    testsupport::TempFolder folder;
    testsupport::ScopedEnv env;
    TapeImageBuilder tape;
    tape.Label();
    for (const uint16_t year : std::initializer_list<uint16_t>{1997, 1999, 1998})
        tape.BackupHeader(media::kFullBackup, year, 1, 1, 0, 0, 0)
            .File("/db/sys1.zan", std::string(3000, 's'))
            .Setmark();
    const std::string whole = tape.Image();
    struct Case {
        const char* what;
        std::string image;
        unsigned message;
        std::vector<std::string> dates;  // newest first
        std::string last;                // the last read whole, in tape order
    };
    const std::vector<Case> cases = {
        {"whole", whole, 0u, {"1999-1-1,0:0:0", "1998-1-1,0:0:0", "1997-1-1,0:0:0"}, ""},
        {"cut in the third backup",
         whole.substr(0, whole.size() - 700),
         ids::kMsgTapeDamagedAfter,
         {"1999-1-1,0:0:0", "1997-1-1,0:0:0"},
         "1999-1-1,0:0:0"},
        {"cut in the first backup", whole.substr(0, 1500), ids::kMsgTapeCatalogFailed, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", c.image));
        media::CTapeDrive drive("\\\\.\\TAPE0");
        std::vector<std::string> dates;
        EXPECT_EQ(recovery::ListTapeBackups(drive, "TAPE0", {}, dates), c.message);
        EXPECT_EQ(dates, c.dates);
        if (!c.last.empty()) {
            ASSERT_FALSE(drive.m_arrDates.empty());
            EXPECT_EQ(drive.m_arrDates.back(), c.last);
        }
    }
}

TEST(BackupLists, ACatalogThatCannotBeReadWholeSaysWhy) {
    testsupport::TempFolder folder;
    EXPECT_EQ(recovery::FolderCatalogReadError(folder.Path()), 0) << "no catalog is no error";
    folder.Write("vsbackup.ini", "[BACKUP]\n");
    EXPECT_EQ(recovery::FolderCatalogReadError(folder.Path()), 0);
    std::filesystem::resize_file(folder.File("vsbackup.ini"), (64ull << 20) + 1);
    EXPECT_EQ(recovery::FolderCatalogReadError(folder.Path()), EFBIG);
    EXPECT_TRUE(recovery::ListFolderBackups(folder.Path(), {}).empty());
}

}  // namespace
