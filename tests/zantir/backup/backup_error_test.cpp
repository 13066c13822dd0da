// zanbackup's failures: the platform's error stack, told without its code.
#include "zanbackup/backup_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zantir::ErrorStack;
using namespace zantir::backup;

TEST(BackupError, CarriesTheBackupCodeAndTellsItsMessage) {
    // One text becomes one line, with the code put before it as ZAN-09307. The stack is then no
    // longer ok.
    const ErrorStack made = BackupError("nothing to save");
    EXPECT_EQ(made.code, zantir::err::kBackupFailed);
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.lines, std::vector<std::string>{"ZAN-09307: nothing to save"});

    // The lines added afterwards carry codes of their own, which tell the cause below the backup's
    // own message.
    ErrorStack explained = BackupError("cannot read the control files:");
    zantir::AddLine(explained, zantir::err::kControlFileIdentify, "error in identifying");
    zantir::AddLine(explained, zantir::err::kControlFileName, "control file: '/c'");
    // BackupMessage drops the code from the first line only, whichever code it is. The explained
    // stack therefore begins with plain words and keeps ZAN-00205 and ZAN-00202 below. Success has
    // no lines and gives an empty text.
    struct Case {
        const char* name;
        ErrorStack status;
        std::string told;
    } cases[] = {
        {"success", ErrorStack{}, ""},
        {"one line", made, "nothing to save"},
        {"explained", explained,
         "cannot read the control files:\nZAN-00205: error in identifying\n"
         "ZAN-00202: control file: '/c'"},
        {"another code's", zantir::MakeError(zantir::err::kOsError, "disk full"), "disk full"},
    };
    for (const Case& c : cases) EXPECT_EQ(BackupMessage(c.status), c.told) << c.name;
}

}  // namespace
