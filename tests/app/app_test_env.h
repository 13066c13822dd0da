// A temporary program folder with the test resource modules copied in under
// the names the start-up looks for, and a platform Env that answers what the
// start-up reads (program folder, version, language); everything is put back
// when it goes.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "platform/version.h"
#include "tests/support/fault_env.h"
#include "tests/support/scoped_env.h"

namespace apptest {

// Which test module a name in the program folder holds.
enum class Module { kUs, kFr, kNoMainWindow, kGarbage };

class AppTestEnv {
  public:
    AppTestEnv() {
        m_platform.SetProgramFolder(m_dir.path().toStdString());
        m_platform.SetVersionInfo(platform::VersionInfo{6, 1, 0, platform::kPlatformNt});
        for (const char* name : {"MSHELP_TOOLS", "QMTL"}) SetEnv(name, std::nullopt);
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
    // Makes the start-up read code as the user's language.
    void SetLanguage(const std::string& code) { m_platform.SetLanguageCode(code); }
    // Makes the start-up read version (nullopt: the system does not tell).
    void SetVersion(std::optional<platform::VersionInfo> version) {
        m_platform.SetVersionInfo(version);
    }
    // Returns the platform's Env for the test's life, to inject failures.
    testsupport::FaultEnv& Platform() { return m_platform; }

  private:
    QTemporaryDir m_dir;
    testsupport::ScopedEnv m_env;
    testsupport::FaultEnv m_platform;
};

}  // namespace apptest
