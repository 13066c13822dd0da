// A temporary program folder with the test resource modules copied in under
// the names the start-up looks for, and the platform overrides the start-up
// reads; everything is put back when it goes.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "platform/language.h"
#include "platform/library.h"
#include "platform/version.h"
#include "tests/support/scoped_env.h"

namespace apptest {

// Which test module a name in the program folder holds.
enum class Module { kUs, kFr, kNoMainWindow, kGarbage };

class AppTestEnv {
  public:
    AppTestEnv() {
        platform::SetProgramFolderForTesting(m_dir.path().toStdString());
        platform::SetVersionInfoForTesting(std::make_optional(std::optional<platform::VersionInfo>(
            platform::VersionInfo{6, 1, 0, platform::kPlatformNt})));
        for (const char* name : {"MSHELP_TOOLS", "QMTL"}) SetEnv(name, std::nullopt);
    }
    ~AppTestEnv() {
        platform::SetProgramFolderForTesting(std::nullopt);
        platform::SetLanguageCodeForTesting(std::nullopt);
        platform::SetVersionInfoForTesting(std::nullopt);
    }
    AppTestEnv(const AppTestEnv&) = delete;
    AppTestEnv& operator=(const AppTestEnv&) = delete;

    // Puts module under name into the program folder.
    void Place(const std::string& name, Module module) {
        QString target = m_dir.filePath(QString::fromStdString(name));
        QFile::remove(target);
        if (module == Module::kGarbage) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a shared library");
            return;
        }
        const char* source = module == Module::kUs   ? ZR_TEST_MODULE_US
                             : module == Module::kFr ? ZR_TEST_MODULE_FR
                                                     : ZR_TEST_MODULE_NO_MAIN;
        ASSERT_TRUE(QFile::copy(source, target));
    }
    // Sets (or with nullopt unsets) an installation variable for the test's life.
    void SetEnv(const std::string& name, std::optional<std::string> value) {
        m_env.Set(name, value);
    }
    void SetLanguage(const std::string& code) { platform::SetLanguageCodeForTesting(code); }
    void SetVersion(std::optional<platform::VersionInfo> version) {
        platform::SetVersionInfoForTesting(std::make_optional(version));
    }

  private:
    QTemporaryDir m_dir;
    testsupport::ScopedEnv m_env;
};

}  // namespace apptest
