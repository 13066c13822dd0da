// cmake --install into a new prefix: every file where the installed layout
// puts it and nothing else in bin/; the program finds its language library
// and its help from its own folder there; the installed zanrecover, zanadm,
// zantird (started by the installed libzanclnt) and zanbackup work from the
// installed files alone: a new installation uses the packaged help, and a
// data file lost after its backup comes back with every committed row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/library.h"
#include "tests/support/fault_env.h"
#include "tests/support/installation_variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"
#include "ui/help_viewer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

// Returns the width and height a PNG file's header gives, {0, 0} when it is none.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
    if (head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
    auto word = [&](int at) {
        return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 |
               uint32_t{head[at + 2]} << 8 | uint32_t{head[at + 3]};
    };
    return {word(16), word(20)};
}

class InstalledLayoutTest : public testing::Test {
  protected:
    void SetUp() override {
        m_prefix = m_folder.File("usr");
        const auto installed =
            RunTool(ZR_CMAKE, {"--install", ZR_BINARY_DIR, "--prefix", m_prefix.string()});
        ASSERT_EQ(installed.exitCode, 0) << installed.Output();
    }

    testsupport::TempFolder m_folder;
    fs::path m_prefix;
};

TEST_F(InstalledLayoutTest, EveryFileIsWhereTheLayoutPutsIt) {
    std::vector<std::string> files = {
        "bin/zanrecover",
        "bin/zanadm",
        "bin/zanbackup",
        "lib/zantir/zantird",
        "lib/zantir/libzanclnt.so",
        "lib/zanrecover/rstrsus.so",
        "lib/zanrecover/zanrecover-window",
        "lib/zanrecover/rstrsde.so",
        "share/zanrecover/help/bkhlp.hlp",
        "share/zanrecover/help/zan.hlp",
        "share/man/man1/zanrecover.1.gz",
        "share/man/man1/zanadm.1.gz",
        "share/man/man1/zanbackup.1.gz",
        "share/man/man8/zantird.8.gz",
        "share/applications/zanrecover.desktop",
    };
    for (const char* package : {"zanrecover", "zantir"}) {
        files.push_back(std::string("share/doc/") + package + "/copyright");
        files.push_back(std::string("share/doc/") + package + "/changelog.Debian.gz");
    }
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(m_prefix / file)) << file << " is not installed";

    // The programs on the PATH are the three commands, no test or bench among them.
    std::set<std::string> commands;
    for (const auto& entry : fs::directory_iterator(m_prefix / "bin"))
        commands.insert(entry.path().filename().string());
    EXPECT_EQ(commands, (std::set<std::string>{"zanadm", "zanbackup", "zanrecover"}));

    // The desktop entry starts an installed command and names the installed icon.
    std::ifstream entry(m_prefix / "share/applications/zanrecover.desktop");
    std::string line, exec, iconName;
    while (std::getline(entry, line)) {
        if (line.starts_with("Exec=")) exec = line.substr(5, line.find(' ') - 5);
        if (line.starts_with("Icon=")) iconName = line.substr(5);
    }
    EXPECT_TRUE(commands.count(exec)) << "Exec=" << exec;
    EXPECT_EQ(iconName, "zanrecover");

    for (uint32_t size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string edge = std::to_string(size);
        const fs::path icon =
            m_prefix / "share/icons/hicolor" / (edge + "x" + edge) / "apps" / (iconName + ".png");
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
}

// Both front ends: zanrecover in bin/, its window in the program's library folder.
TEST_F(InstalledLayoutTest, TheProgramFindsItsLanguageLibraryAndHelpFromItsFolder) {
    for (const char* programFolder : {"bin", "lib/zanrecover"}) {
        SCOPED_TRACE(programFolder);
        const std::string folder = (m_prefix / programFolder).string();
        testsupport::FaultEnv env;
        env.SetProgramFolder(folder);
        const std::pair<const char*, const char*> libraries[] = {{"rstrsUS.so", "rstrsus.so"},
                                                                 {"rstrsde.so", "rstrsde.so"}};
        for (const auto& [asked, file] : libraries) {
            const auto found = platform::FindLibrary(asked);
            ASSERT_TRUE(found.has_value()) << asked;
            EXPECT_TRUE(fs::equivalent(*found, m_prefix / "lib/zanrecover" / file)) << *found;
        }
        platform::LibraryHandle library = platform::LoadLibrary("rstrsus.so");
        ASSERT_NE(library, nullptr) << "the installed language library does not load";
        EXPECT_TRUE(platform::FreeLibrary(library));

        for (const char* file : {"bkhlp.hlp", "zan.hlp"}) {
            bool found = false;
            for (const QString& help :
                 ui::HelpViewer::ProgramHelpFolders(QString::fromStdString(folder)))
                found = found || fs::is_regular_file(help.toStdString() + "/" + file);
            EXPECT_TRUE(found) << file << " is in none of the program's help folders";
        }
    }
}

// Returns true when process pid maps file within seconds (false when it ends first).
bool MapsWithin(pid_t pid, const std::string& file, int seconds) {
    for (int tick = 0; tick < seconds * 10; ++tick) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.ends_with(" " + file)) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        ::usleep(100 * 1000);
    }
    return false;
}

// The installed program as the desktop entry starts it: its window loads the
// installed language library, found from the program's own folder.
TEST_F(InstalledLayoutTest, TheInstalledProgramLoadsItsInstalledLanguageLibrary) {
    testsupport::ScopedEnv env;
    testsupport::ClearInstallation(env);
    env.Set("DISPLAY", ":99");  // a desktop's, which the offscreen platform ignores
    env.Set("QT_QPA_PLATFORM", "offscreen");
    env.Set("LANG", "C.UTF-8");
    env.Unset("LC_ALL");
    env.Unset("LC_MESSAGES");
    const std::string program = (m_prefix / "bin/zanrecover").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    const fs::path library = fs::canonical(m_prefix / "lib/zanrecover/rstrsus.so");
    const bool loaded = MapsWithin(pid, library.string(), 20);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(loaded) << program << " did not load " << library;
}

TEST_F(InstalledLayoutTest, TheInstalledToolsBackUpAndRestoreFromTheInstalledFiles) {
    const auto version = RunTool((m_prefix / "bin/zanrecover").string(), {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.Output();
    EXPECT_EQ(version.out, "zanrecover " ZR_PROJECT_VERSION "\n");

    testsupport::ScopedEnv env;
    const testsupport::ZanadmInstallation inst(env, (m_prefix / "bin/zanadm").string(), 'I',
                                               {"--archivelog"});
    ASSERT_TRUE(inst.ok());
    EXPECT_TRUE(fs::equivalent(inst.HelpFolder(), m_prefix / "share/zanrecover/help"))
        << "MSHELP_TOOLS is " << inst.HelpFolder();
    EXPECT_FALSE(fs::exists(inst.Home() + "/help"));

    auto sql = [&](const std::string& statement) {
        const auto r = inst.Zanadm({"sql", inst.Sid(), statement});
        EXPECT_EQ(r.exitCode, 0) << statement << ": " << r.Output();
        return r.out;
    };
    ASSERT_TRUE(inst.Start());
    sql("CREATE TABLE t (id NUMBER(8))");
    for (int id = 1; id <= 3; ++id) sql("INSERT INTO t VALUES (" + std::to_string(id) + ")");
    sql("COMMIT");

    // An online backup of the data files, then more work, then the data file lost.
    const std::string backups = m_folder.File("backups");
    fs::create_directory(backups);
    const std::string zanbackup = (m_prefix / "bin/zanbackup").string();
    const auto backup = RunTool(
        zanbackup, {"datafile", "--home", inst.Home(), "--sid", inst.Sid(), "--folder", backups});
    ASSERT_EQ(backup.exitCode, 0) << backup.Output();
    for (int id = 4; id <= 5; ++id) sql("INSERT INTO t VALUES (" + std::to_string(id) + ")");
    sql("COMMIT");
    ASSERT_EQ(inst.Zanadm({"stop", inst.Sid()}).exitCode, 0);
    const std::string lost = inst.DbFile("usr1zntr.zan");
    ASSERT_TRUE(fs::remove(lost));

    // By hand: the saved copy put back, the database recovered with the logs.
    fs::path saved;
    for (const auto& entry : fs::directory_iterator(backups))
        if (entry.path().filename().string().ends_with("usr1zntr.zan")) saved = entry.path();
    ASSERT_FALSE(saved.empty()) << "no saved copy of usr1zntr.zan in " << backups;
    fs::copy_file(saved, lost);
    const auto mounted = inst.Zanadm({"start", inst.Sid(), "--stage", "mount"});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.Output();
    sql("ALTER DATABASE RECOVER AUTOMATIC DATABASE");
    sql("ALTER DATABASE OPEN");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM t"), "5\n");
}

}  // namespace
