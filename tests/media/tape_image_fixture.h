// A test that opens tape images as drive 0: the image written into a temporary
// folder and ZANTIR_TAPE0 pointed at it for the test's life.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/tape_device.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace mediatest {

class TapeImageFixture : public ::testing::Test {
  protected:
    // Writes the image (and its sidecar when given) and opens it as drive 0; returns the device
    // (nullptr, with the test failed, when it does not open).
    std::unique_ptr<platform::TapeDevice> OpenImage(const std::string& image,
                                                    std::string_view sidecar = {}) {
        const std::string path = folder.Write("tape.tap", image);
        if (!sidecar.empty()) folder.Write("tape.tap.drive", sidecar);
        env.Set("ZANTIR_TAPE0", path);
        uint32_t error = 0;
        auto device = platform::OpenTapeDevice("\\\\.\\TAPE0", error);
        EXPECT_EQ(error, 0u);
        return device;
    }

    testsupport::TempFolder folder;
    testsupport::ScopedEnv env;
};

}  // namespace mediatest
