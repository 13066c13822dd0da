// Feeds FileNameFromError: the input is a database error text; installation
// variables that expand to paths, to nothing, to themselves and to long
// texts are set, so the quoted name goes through every kind of expansion.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "recovery/recovery_db.h"

namespace {

recovery::CRecoveryDb* g_db = nullptr;

// The file-name reader opens no window: every choice is cancelled and a
// progress window shows nothing.
class NoWindows : public recovery::RecoveryPorts {
  public:
    bool ChooseFullBackup(ui::Window*, recovery::FullBackupChoice&) override { return false; }
    bool ChooseControlFileBackup(ui::Window*, recovery::CntlBackupChoice&) override {
        return false;
    }
    bool ChooseDataFileBackup(ui::Window*, recovery::TblsBackupChoice&) override { return false; }
    std::unique_ptr<recovery::ProgressWindow> ShowProgress(ui::Window*, uint64_t) override {
        return std::make_unique<Progress>();
    }
    std::unique_ptr<recovery::TapeProgressWindow> ShowTapeProgress(ui::Window*) override {
        return std::make_unique<TapeProgress>();
    }
    void Wait(int) override {}

  private:
    struct Progress : recovery::ProgressWindow {
        void Step(const std::string&, const std::string&, uint64_t) override {}
        void Advance(uint64_t) override {}
    };
    struct TapeProgress : recovery::TapeProgressWindow {
        void NextFile() override {}
        void Advance(uint64_t, uint64_t) override {}
    };
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("RDBMS73_CONTROL", "/srv/zan/database", 1);
    ::setenv("ZR_FUZZ_EMPTY", "", 1);
    ::setenv("ZR_FUZZ_SELF", "%ZR_FUZZ_SELF%", 1);
    ::setenv("ZR_FUZZ_NEST", "%RDBMS73_CONTROL%/%ZR_FUZZ_EMPTY%x", 1);
    ::setenv("ZR_FUZZ_LONG", std::string(200, 'L').c_str(), 1);
    ::unsetenv("ZR_FUZZ_UNSET");
    // Never destroyed: it holds no session, and the fuzzer ends by exit().
    static NoWindows windows;
    g_db = new recovery::CRecoveryDb(ui::UserOrSilent(), windows, nullptr, "");
    g_db->m_arrDataFiles = {"/srv/zan/database/sys1zntr.zan", "/srv/zan/database/ÄRGER.zan"};
    g_db->m_arrLogFiles = {"/srv/zan/database/log1zntr.zan"};
    g_db->m_arrCtlFiles = {"/srv/zan/database/ctl1zntr.zan"};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = g_db->FileNameFromError(text);
    const size_t open = text.find('\'');
    if (open == std::string_view::npos || text.find('\'', open + 1) == std::string_view::npos)
        FUZZ_CHECK(file.empty());
    (void)g_db->IsDataFile(file);
    (void)g_db->IsLogFile(file);
    (void)g_db->IsControlFile(file);
    return 0;
}
