// CTapeDrive: opening and closing, Prepare with its retries and settings,
// the label check, and the behaviour without a tape interface.
#include "media/tape_drive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/version.h"
#include "tests/support/fault_env.h"

namespace {

using namespace media;
using platform::TapeDevice;

// What a scripted drive was asked and answers.
struct FakeDriveState {
    // Results are handed out one per call from the front. Once a queue is empty the call succeeds,
    // so three entries mean three failures and success on the fourth call.
    std::deque<uint32_t> loadResults;
    std::deque<uint32_t> statusResults;
    uint32_t mediaBlockSize = 1024;
    bool reportSetmarks = false;
    int loads = 0;
    int statusCalls = 0;
    int setDriveInfoCalls = 0;
    // Stays empty until a block size is set, which tells "never set" from any size.
    std::optional<uint32_t> blockSizeSet;
    bool loadImmediate = false;
    std::string firstBlock;
    int opens = 0;
    // Devices that exist now, as opposed to opens, which counts calls of the opener. It shows
    // whether the drive has really let go of its device.
    int alive = 0;
};

// A device that plays back FakeDriveState. The drive owns the device and may destroy it at any
// time, so the script and the counters live in the fixture, where a test can still read them after
// a close.
class FakeDevice : public TapeDevice {
  public:
    explicit FakeDevice(FakeDriveState& s) : m_s(s) { ++m_s.alive; }
    ~FakeDevice() override { --m_s.alive; }
    uint32_t Prepare(platform::TapePrepareOp, bool immediate) override {
        ++m_s.loads;
        m_s.loadImmediate = immediate;
        return Next(m_s.loadResults);
    }
    uint32_t GetStatus() override {
        ++m_s.statusCalls;
        return Next(m_s.statusResults);
    }
    uint32_t GetMediaInfo(platform::TapeMediaInfo& info) override {
        info.blockSize = m_s.mediaBlockSize;
        return 0;
    }
    // Records the size without changing mediaBlockSize, so GetMediaInfo keeps reporting what the
    // test scripted.
    uint32_t SetMediaBlockSize(uint32_t b) override {
        m_s.blockSizeSet = b;
        return 0;
    }
    uint32_t GetDriveInfo(platform::TapeDriveInfo& info) override {
        info.reportSetmarks = m_s.reportSetmarks;
        info.featuresLow = 0x11;
        info.featuresHigh = platform::TAPE_DRIVE_LOAD_UNLD_IMMED;
        return 0;
    }
    // Takes the setting over, so a later GetDriveInfo reports it as a real drive would.
    uint32_t SetDriveInfo(const platform::TapeDriveSettings& settings) override {
        ++m_s.setDriveInfoCalls;
        m_s.reportSetmarks = settings.reportSetmarks;
        return 0;
    }
    // Positioning succeeds without effect, and Read returns firstBlock wherever the tape is
    // supposed to be. That is enough for the label check, which looks at the first block.
    uint32_t SetPosition(platform::TapePositionMethod, uint32_t, uint64_t, bool) override {
        return 0;
    }
    uint32_t GetPosition(uint64_t& p) override {
        p = 0;
        return 0;
    }
    uint32_t Read(std::span<char> buffer, uint32_t& n) override {
        // Zeros first, then as much of firstBlock as fits. A short text is thus followed by zeros,
        // and n reports a full buffer either way.
        std::fill(buffer.begin(), buffer.end(), '\0');
        std::copy_n(m_s.firstBlock.begin(), std::min(m_s.firstBlock.size(), buffer.size()),
                    buffer.begin());
        n = static_cast<uint32_t>(buffer.size());
        return 0;
    }

  private:
    static uint32_t Next(std::deque<uint32_t>& q) {
        if (q.empty()) return 0;
        const uint32_t v = q.front();
        q.pop_front();
        return v;
    }
    FakeDriveState& m_s;
};

class TapeDriveTest : public ::testing::Test {
  protected:
    // The opener captures the fixture, and its devices refer to state, so drives must not outlive
    // the test body that makes them.
    TapeOpener Opener() {
        return [this](std::string_view, uint32_t& error) -> std::unique_ptr<TapeDevice> {
            ++state.opens;
            error = 0;
            return std::make_unique<FakeDevice>(state);
        };
    }
    FakeDriveState state;
};

TEST_F(TapeDriveTest, PrepareRepeatsTransientLoadAndStatus) {
    state.loadResults = {1110, 1111, 1110};
    state.statusResults = {1111, 1110};
    CTapeDrive drive("\\\\.\\tape0", Opener());
    ASSERT_EQ(drive.Open(), 0u);
    EXPECT_EQ(drive.Prepare(), 0u);
    // Three transient results and the success make 4 loads, two and the success make 3 status
    // calls.
    EXPECT_EQ(state.loads, 4);
    EXPECT_EQ(state.statusCalls, 3);
}

TEST_F(TapeDriveTest, PrepareReturnsOtherFailures) {
    struct Case {
        std::deque<uint32_t> load;
        std::deque<uint32_t> status;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {{1112}, {}, 1112},
        {{1110, 1112}, {}, 1112},
        {{}, {1111, 1112}, 1112},
        {{}, {21}, 21},
    };
    for (const Case& c : cases) {
        FakeDriveState fresh;
        // Assigned in place, since devices hold a reference to this object. The drive of the
        // previous pass is gone by now, so its destructor cannot lower the new alive count.
        state = fresh;
        state.loadResults = c.load;
        state.statusResults = c.status;
        CTapeDrive drive("\\\\.\\tape0", Opener());
        ASSERT_EQ(drive.Open(), 0u);
        EXPECT_EQ(drive.Prepare(), c.expected);
        // A failed load or status must end Prepare before it changes any drive setting.
        EXPECT_EQ(state.setDriveInfoCalls, 0);
    }
}

TEST_F(TapeDriveTest, PrepareGivesUpOnADriveThatStaysTransient) {
    // More failures than Prepare may use up: it has to stop by itself and return the last
    // transient result. The exact limit is left open.
    state.loadResults = std::deque<uint32_t>(1000, 1111);
    CTapeDrive drive("\\\\.\\tape0", Opener());
    ASSERT_EQ(drive.Open(), 0u);
    EXPECT_EQ(drive.Prepare(), 1111u);
    EXPECT_LT(state.loads, 1000);
}

TEST_F(TapeDriveTest, PrepareSettlesBlockSizeFeaturesAndSetmarks) {
    struct Case {
        uint32_t mediaBlockSize;
        bool reportsSetmarks;
        uint32_t expectedB;
        std::optional<uint32_t> expectedSet;
        int expectedDriveInfoCalls;
    };
    // A media size of 0 makes Prepare choose 512 and set it on the device, while a size the media
    // reports is taken as it is. Setmark reporting is switched on just when the drive does not
    // report setmarks yet.
    const std::vector<Case> cases = {
        {0, false, 512, 512, 1},
        {1024, false, 1024, std::nullopt, 1},
        {1024, true, 1024, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        state = FakeDriveState{};
        state.mediaBlockSize = c.mediaBlockSize;
        state.reportSetmarks = c.reportsSetmarks;
        CTapeDrive drive("\\\\.\\tape0", Opener());
        ASSERT_EQ(drive.Open(), 0u);
        EXPECT_EQ(drive.Prepare(), 0u);
        EXPECT_EQ(drive.m_dwBlockSize, c.expectedB);
        EXPECT_EQ(state.blockSizeSet, c.expectedSet);
        EXPECT_EQ(state.setDriveInfoCalls, c.expectedDriveInfoCalls);
        EXPECT_TRUE(state.reportSetmarks);
        EXPECT_EQ(drive.m_dwFeaturesLow, 0x11u);
        EXPECT_EQ(drive.m_dwFeaturesHigh, platform::TAPE_DRIVE_LOAD_UNLD_IMMED);
    }
}

TEST_F(TapeDriveTest, PrepareRefusesBlockSizesOutsideTheLayout) {
    // A backup header takes 20 bytes, eight two-byte fields and a four-byte kind, so 19 is one too
    // few. The last size is 64 MiB, beyond the upper limit. A refused size leaves 512 in place.
    for (uint32_t size : {1u, 19u, 64u << 20}) {
        state = FakeDriveState{};
        state.mediaBlockSize = size;
        CTapeDrive drive("\\\\.\\tape0", Opener());
        ASSERT_EQ(drive.Open(), 0u);
        EXPECT_EQ(drive.Prepare(), platform::kTapeInvalidBlockLength) << size;
        EXPECT_EQ(drive.m_dwBlockSize, 512u);
    }
}

TEST_F(TapeDriveTest, LabelMatchesOnlyTheExactText) {
    struct Case {
        std::string block;
        bool expected;
    };
    // Lengths are given explicitly because the literals contain a zero byte, where a plain
    // conversion would stop. The label ends at that zero, so "rest" behind it does not matter,
    // while a changed case, an extra or a missing letter does.
    const std::vector<Case> cases = {
        {std::string("ZANTIR_TAPE\0rest", 16), true},
        {std::string("zantir_tape\0", 12), false},
        {std::string("ZANTIR_TAPE1\0", 13), false},
        {std::string("ZANTIR_TAP\0", 11), false},
        {std::string(1024, 'Z'), false},
        {std::string("", 0), false},
    };
    for (const Case& c : cases) {
        state.firstBlock = c.block;
        CTapeDrive drive("\\\\.\\tape0", Opener());
        ASSERT_EQ(drive.Open(), 0u);
        ASSERT_EQ(drive.Prepare(), 0u);
        EXPECT_EQ(drive.HasBackupLabel(), c.expected) << c.block.substr(0, 16);
    }
}

TEST_F(TapeDriveTest, DeviceNameChangedInCaseOnlyKeepsTheDeviceOpen) {
    CTapeDrive drive("\\\\.\\tape0", Opener());
    ASSERT_EQ(drive.Open(), 0u);
    drive.SetDeviceName("\\\\.\\TAPE0");
    EXPECT_TRUE(drive.m_bOpen);
    // The old spelling stays, as both names mean the same device, and the next Open succeeds
    // without calling the opener again.
    EXPECT_EQ(drive.m_strDeviceName, "\\\\.\\tape0");
    EXPECT_EQ(state.alive, 1);
    EXPECT_EQ(drive.Open(), 0u);
    EXPECT_EQ(state.opens, 1);

    // A name that differs in more than case closes the device at once, and the drive must be
    // opened again under the new name.
    drive.SetDeviceName("\\\\.\\TAPE1");
    EXPECT_FALSE(drive.m_bOpen);
    EXPECT_EQ(state.alive, 0);
    EXPECT_EQ(drive.m_strDeviceName, "\\\\.\\TAPE1");
    EXPECT_EQ(drive.Open(), 0u);
    EXPECT_EQ(drive.Close(), 0u);
    // Closing a drive that is already closed succeeds too.
    EXPECT_EQ(drive.Close(), 0u);
    EXPECT_EQ(state.alive, 0);
}

TEST_F(TapeDriveTest, OpenFailureLeavesTheDriveClosed) {
    CTapeDrive drive("\\\\.\\TAPE3",
                     [](std::string_view, uint32_t& error) -> std::unique_ptr<TapeDevice> {
                         // The opener reports failure through a null device and an error code, and
                         // Open passes the code on unchanged.
                         error = 2;
                         return nullptr;
                     });
    EXPECT_EQ(drive.Open(), 2u);
    EXPECT_FALSE(drive.m_bOpen);
}

TEST_F(TapeDriveTest, WithoutTapeInterfaceEveryOperationReturnsOne) {
    // Held in an optional so that the faked version can be dropped before the end of the test.
    std::optional<testsupport::FaultEnv> env(std::in_place);
    env->SetVersionInfo(platform::VersionInfo{4, 0, 950, platform::kPlatform9x});
    CTapeDrive drive("\\\\.\\tape0", Opener());
    env.reset();  // the drive asked once, when it was made
    EXPECT_FALSE(drive.m_bTapeApi);
    EXPECT_EQ(drive.Open(), 1u);
    EXPECT_EQ(drive.Close(), 1u);
    EXPECT_EQ(drive.Prepare(), 1u);
    EXPECT_FALSE(drive.HasBackupLabel());
    drive.m_arrDates = {"1997-5-28,14:3:0"};
    drive.m_arrBlockLow = {2};
    drive.m_arrBlockHigh = {0};
    EXPECT_EQ(drive.ReadCatalog(kFullBackup, "", nullptr), 1u);
    EXPECT_EQ(drive.m_arrDates.size(), 1u);  // left as they were
    EXPECT_EQ(drive.RestoreBackup(kFullBackup, "1997-5-28,14:3:0", nullptr), 1u);
    EXPECT_EQ(drive.RestoreFile(nullptr), 1u);
    bool end = false;
    EXPECT_EQ(drive.RestoreNextFile(end, nullptr), 1u);
    // The end flag is set even on failure, so a caller looping until the end stops.
    EXPECT_TRUE(end);
    drive.SetDeviceName("\\\\.\\TAPE5");
    // Without the interface a new name is ignored, even one that differs in more than case.
    EXPECT_EQ(drive.m_strDeviceName, "\\\\.\\tape0");
    EXPECT_EQ(state.opens, 0);
}

}  // namespace
