// A test fixture with the application started on the US test module, for
// tests of dialogs and key handling that need the resource library loaded.
#pragma once

#include <gtest/gtest.h>

#include "app/recovery_app.h"
#include "tests/app/app_test_env.h"
#include "tests/support/dialog_harness.h"

namespace apptest {

class StartedAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.SetLanguage("US");
        env.Place("rstrsUS.so", Module::kUs);
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override { app.ExitInstance(); }

    AppTestEnv env;
    app::CRecoveryApp app;
    testsupport::DialogWatchdog watchdog;
};

}  // namespace apptest
