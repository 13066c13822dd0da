// What the window tests share: the real language library installed, an
// application object with a scripted user, a watchdog for dialogs left open,
// and, for the main window, a temporary installation made by zanadm whose
// environment is set for the test's life.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/dialog_harness.h"
#include "tests/support/language_module.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zanadm_installation.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace apptest {

using testsupport::LanguageModule;

// Runs the event loop in rounds of a few milliseconds until done() holds, at most rounds
// times; returns done().
template <class Done>
bool SpinUntil(Done done, int rounds = 4000) {
    for (int i = 0; i < rounds && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A fresh installation (instance idle) made by zanadm with its environment set, and the
// program's paths into it; the instance is aborted at the end, whoever started it.
class Installation : public testsupport::ZanadmInstallation {
  public:
    explicit Installation(testsupport::ScopedEnv& env) : ZanadmInstallation(env, ZR_ZANADM, 'W') {}

    // Replaces the settings file's content.
    void WriteSettings(const std::string& content) const {
        testsupport::WriteFile(Settings() + "/qmtl.ini", content);
    }
};

}  // namespace apptest
