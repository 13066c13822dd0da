/*
 * Checks how a shared library is found by name, loaded, asked for a symbol and freed, and which
 * error code a failure leaves. Tests that need a real library use a module built with the program,
 * copying it where its place or name matters; the lookup tests get by with small text files. To
 * control where a bare name is searched, a test fills its temporary folder and makes that the
 * program folder. Error codes are read straight after the failing call.
 */
#include "platform/library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/fault_env.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

// Must be a bare file name, since tests both join it to a folder and pass it alone to be searched
// for.
const std::string kModule = ZR_TEST_MODULE_NAME;  // built beside this test program

class LibraryTest : public testing::Test {
  protected:
    TempFolder m_dir;
    // Declared after m_dir and so destroyed before it.
    testsupport::FaultEnv m_env;
};

TEST_F(LibraryTest, ProgramFolderHoldsThisProgram) {
    const std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // Callers add their own slash, as the next line does.
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + kModule));
}

TEST_F(LibraryTest, LoadsModuleBesideProgramCallsItAndFreesIt) {
    EXPECT_TRUE(platform::LibraryExists(kModule));
    platform::LibraryHandle h = platform::LoadLibrary(kModule);
    ASSERT_NE(h, nullptr);
    using Answer = int (*)();
    // The compiler cannot check this cast: the type must match the module's function, which takes
    // nothing and returns int.
    auto answer = reinterpret_cast<Answer>(platform::LibrarySymbol(h, "zr_test_module_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(platform::LibrarySymbol(h, "zr_no_such_symbol"), nullptr);
    // The answer pointer leads into the module, so it must not be called after this.
    EXPECT_TRUE(platform::FreeLibrary(h));
}

TEST_F(LibraryTest, NameWithSlashIsTakenAsGiven) {
    const std::string path = m_dir.File("copy.so");
    std::filesystem::copy_file(platform::ProgramFolder() + "/" + kModule, path);
    platform::LibraryHandle h = platform::LoadLibrary(path);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(platform::LibrarySymbol(h, "zr_test_module_answer"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(h));
}

TEST_F(LibraryTest, MissingNameIsErrorTwo) {
    // Clears the code so that the one read below cannot be left over from an earlier call.
    platform::SetLastError(0);
    EXPECT_FALSE(platform::LibraryExists("rstrsZZ.so"));
    EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
    platform::SetLastError(0);
    EXPECT_EQ(platform::LoadLibrary("rstrsZZ.so"), nullptr);
    EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
    EXPECT_EQ(platform::LoadLibrary(m_dir.File("none.so")), nullptr);
    EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
}

TEST_F(LibraryTest, FileThatIsNoLibraryExistsButDoesNotLoad) {
    testsupport::WriteFile(m_dir.File("rstrsXX.so"), "not a library\n");
    m_env.SetProgramFolder(m_dir.Path());
    // Existence depends on the file being there, not on its content; only loading finds the bad
    // format.
    EXPECT_TRUE(platform::LibraryExists("rstrsXX.so"));
    EXPECT_EQ(platform::LoadLibrary("rstrsXX.so"), nullptr);
    EXPECT_EQ(platform::LastError(), platform::kErrorBadFormat);
}

TEST_F(LibraryTest, BareNameIgnoresLetterCase) {
    // The source path is built before the program folder is replaced, while it still leads to the
    // real module.
    std::filesystem::copy_file(platform::ProgramFolder() + "/" + kModule, m_dir.File("rstrsus.so"));
    m_env.SetProgramFolder(m_dir.Path());
    EXPECT_TRUE(platform::LibraryExists("rstrsus.so"));
    EXPECT_TRUE(platform::LibraryExists("RSTRSUS.so"));
    platform::LibraryHandle h = platform::LoadLibrary("rstrsUS.so");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(platform::FreeLibrary(h));
    // Ignoring case must not loosen the match further: DE is not US.
    EXPECT_FALSE(platform::LibraryExists("rstrsDE.so"));
    EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
}

TEST_F(LibraryTest, EmptyFolderFindsNothing) {
    m_env.SetProgramFolder(m_dir.Path());
    EXPECT_FALSE(platform::LibraryExists(kModule));
    EXPECT_EQ(platform::LoadLibrary(kModule), nullptr);
    EXPECT_EQ(platform::LastError(), platform::kErrorFileNotFound);
}

TEST_F(LibraryTest, FolderIsNotALibrary) {
    // The name matches exactly, so only the kind of entry can rule it out.
    std::filesystem::create_directory(m_dir.File("dir.so"));
    m_env.SetProgramFolder(m_dir.Path());
    EXPECT_FALSE(platform::LibraryExists("dir.so"));
    EXPECT_EQ(platform::LoadLibrary("dir.so"), nullptr);
}

TEST_F(LibraryTest, BareNameIsNotLookedForInCurrentFolder) {
    std::filesystem::copy_file(platform::ProgramFolder() + "/" + kModule, m_dir.File("cwdonly.so"));
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    const bool found = platform::LibraryExists("cwdonly.so");
    platform::LibraryHandle h = platform::LoadLibrary("cwdonly.so");
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked.
    std::filesystem::current_path(old);
    EXPECT_FALSE(found);
    EXPECT_EQ(h, nullptr);
}

// The installed layout: the program in PREFIX/bin, its libraries in
// PREFIX/lib/zanrecover. Beside the program is looked at first.
TEST_F(LibraryTest, BareNameIsFoundInTheInstalledLayoutAfterBesideTheProgram) {
    namespace fs = std::filesystem;
    const fs::path prefix = m_dir.Path();
    const std::string module = platform::ProgramFolder() + "/" + kModule;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "lib" / "zanrecover");
    m_env.SetProgramFolder((prefix / "bin").string());
    const std::string installed = (prefix / "lib" / "zanrecover").string();
    // The order is the search order. The second folder comes from replacing the last part of the
    // program folder, so PREFIX/bin leads to PREFIX/lib/zanrecover.
    EXPECT_EQ(platform::LibraryFolders(),
              (std::vector<std::string>{(prefix / "bin").string(), installed}));

    struct Case {
        const char* name;
        std::vector<std::string> files;  // below the prefix
        std::string asked;
        // Spelled as on disk, not as asked: asking for rstrsUS.so must give rstrsus.so.
        std::optional<std::string> found;  // below the prefix
    };
    // Folder order outranks spelling: bin/RSTRSDE.so wins over an exact rstrsde.so in the
    // installed folder. The last case uses nearby folders that are not searched.
    const Case cases[] = {
        {"installed only",
         {"lib/zanrecover/rstrsus.so"},
         "rstrsUS.so",
         "lib/zanrecover/rstrsus.so"},
        {"beside wins",
         {"bin/rstrsus.so", "lib/zanrecover/rstrsus.so"},
         "rstrsus.so",
         "bin/rstrsus.so"},
        {"beside in another case still wins",
         {"bin/RSTRSDE.so", "lib/zanrecover/rstrsde.so"},
         "rstrsde.so",
         "bin/RSTRSDE.so"},
        {"neither", {"lib/rstrsus.so", "share/zanrecover/rstrsus.so"}, "rstrsus.so", std::nullopt},
    };
    for (const Case& c : cases) {
        for (const std::string& file : c.files) {
            fs::create_directories((prefix / file).parent_path());
            testsupport::WriteFile((prefix / file).string(), "x");
        }
        const auto found = platform::FindLibrary(c.asked);
        if (c.found)
            EXPECT_EQ(found, (prefix / *c.found).string()) << c.name;
        else
            EXPECT_EQ(found, std::nullopt) << c.name;
        // Each case needs empty folders. A bin/rstrsus.so left from the second case would be found
        // in the last one, which expects nothing.
        for (const std::string& file : c.files) fs::remove(prefix / file);
    }

    // The real module in the installed folder loads.
    fs::copy_file(module, installed + "/rstrsus.so");
    // The bin folder is empty by now, so this can only come from the installed folder.
    platform::LibraryHandle h = platform::LoadLibrary("rstrsus.so");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(platform::LibrarySymbol(h, "zr_test_module_answer"), nullptr);
    EXPECT_TRUE(platform::FreeLibrary(h));
}

TEST_F(LibraryTest, InstalledFolderOfAProgramAtTheTopIsAbsolute) {
    // With /bin, nothing is left before the slash once the last part is removed, yet the result
    // must still start at the root and not depend on the current folder.
    for (const std::string& folder : {std::string(), std::string("/bin")}) {
        m_env.SetProgramFolder(folder);
        const auto folders = platform::LibraryFolders();
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[1], "/lib/zanrecover") << "program folder '" << folder << "'";
    }
}

TEST_F(LibraryTest, NullHandleIsRefused) {
    EXPECT_FALSE(platform::FreeLibrary(nullptr));
    EXPECT_EQ(platform::LastError(), platform::kErrorInvalidHandle);
    EXPECT_EQ(platform::LibrarySymbol(nullptr, "zr_test_module_answer"), nullptr);
}

}  // namespace
