/*
 * Checks whole-file replacement against a real folder: concurrent writers, the mode and length of
 * the result, failures, copies, an abandoned writer and leftovers of dead processes. Each test
 * gets a new directory from the fixture and judges the outcome by what a later read, stat or
 * directory listing reports. The listing matters as much as the content, because a stray temporary
 * beside the target shows up there alone. The calls under test return 0 or an errno value, which
 * the tests compare directly.
 */
#include "zancommon/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace zantir::common {
namespace {

namespace fs = std::filesystem;

// The span borrows the string's storage. With a literal such as Bytes("old") the temporary string
// lives until the end of the full expression, which covers the call it is passed to but not a span
// kept for later.
std::span<const uint8_t> Bytes(const std::string& text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A file that cannot be opened reads as an empty string, the same as an empty file. The test with
// several writers relies on this while its target does not exist yet.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, which holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "zanatomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_strDir = pattern;
    }
    void TearDown() override { fs::remove_all(m_strDir); }

    std::string Path(const std::string& name) const { return m_strDir + "/" + name; }
    // Returns the names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_strDir)) names.push_back(e.path().filename());
        // A directory is listed in no particular order; sorting lets tests compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_strDir;
};

TEST_F(AtomicFileTest, WritersOfOnePathNeverShareATemporary) {
    // Each writer's content has a length and a letter of its own: a reader
    // must always find one of them whole.
    const std::string target = Path("ctl1.zan");
    constexpr size_t kWriters = 4;
    constexpr int kRounds = 150;
    std::vector<std::string> contents;
    // The lengths are 1000, 8919, 16838 and 24757, filled with a, b, c and d, so a cut write or a
    // mix of two writers equals none of them.
    for (size_t w = 0; w < kWriters; ++w)
        contents.push_back(std::string(1000 + 7919 * w, static_cast<char>('a' + w)));
    // One slot per writer, so the threads count without a lock; the slots are read only after the
    // joins.
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> threads;
    for (size_t w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r)
                if (ReplaceFile(target, Bytes(contents[w]), 0640) != 0) ++failures[w];
        });
    }
    int torn = 0;
    // Reads race with the writers on purpose. An empty result is let pass, since the first
    // replacement may not have landed.
    for (int r = 0; r < kRounds; ++r) {
        const std::string seen = Read(target);
        if (!seen.empty() && std::find(contents.begin(), contents.end(), seen) == contents.end())
            ++torn;
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    EXPECT_EQ(torn, 0);
    EXPECT_NE(std::find(contents.begin(), contents.end(), Read(target)), contents.end());
    EXPECT_EQ(Entries(), std::vector<std::string>{"ctl1.zan"}) << "no temporary is left";
}

TEST_F(AtomicFileTest, TheModeIsTheOneAskedForAndTheSizedFileHasItsLength) {
    struct Case {
        unsigned mode;
        uint64_t length;
        uint64_t expected;
    };
    // The last case asks for 3 bytes with a head of 5 and gets 5: the length pads a short head
    // with zeros but never cuts a long one.
    const Case cases[] = {{0600, 8192, 8192}, {0640, 4096, 4096}, {0644, 3, 5}};
    for (const Case& c : cases) {
        const std::string path = Path("log" + std::to_string(c.mode));
        ASSERT_EQ(ReplaceFileSized(path, Bytes("head!"), c.length, c.mode), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), c.expected);
        const std::string content = Read(path);
        EXPECT_EQ(content.substr(0, 5), "head!");
        EXPECT_EQ(content.find_first_not_of('\0', 5), std::string::npos) << "zeros after the head";
    }
}

TEST_F(AtomicFileTest, AFailedReplacementKeepsTheOldContentAndLeavesNothing) {
    const std::string kept = Path("kept");
    ASSERT_EQ(ReplaceFile(kept, Bytes("old"), 0600), 0);
    ASSERT_TRUE(fs::create_directory(Path("folder")));
    ASSERT_EQ(ReplaceFile(Path("source"), Bytes("copied"), 0600), 0);
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        int error;
    };
    // Each row fails for another reason, and after each one the old content must still read "old".
    const Case cases[] = {
        {"source missing", Path("missing"), kept, ENOENT},
        {"source is a folder", Path("folder"), kept, EISDIR},
        {"target is a folder", Path("source"), Path("folder"), EISDIR},
        {"target folder missing", Path("source"), Path("none/kept"), ENOENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceFileWithCopy(c.source, c.target, 0600), c.error) << c.what;
        EXPECT_EQ(Read(kept), "old") << c.what;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "kept", "source"})) << c.what;
        // With a folder as the target, a temporary could also be left inside it, where Entries
        // does not look.
        EXPECT_TRUE(fs::is_empty(Path("folder"))) << c.what;
    }
    EXPECT_EQ(ReplaceFile(Path("folder"), Bytes("new"), 0600), EISDIR);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "kept", "source"}));
    EXPECT_EQ(SyncParentFolder(Path("none/kept")), ENOENT);
}

TEST_F(AtomicFileTest, ACopyIsTheWholeSourceUnderTheTargetsMode) {
    // 3 MiB and 17 bytes is no multiple of a power-of-two buffer, so a copy made in such pieces
    // ends on a partial one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, a prime, so a block of 4096 or 65536 bytes that is
    // lost, doubled or swapped changes the content seen.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    ASSERT_EQ(ReplaceFile(Path("source"), Bytes(big), 0644), 0);
    ASSERT_EQ(ReplaceFile(Path("target"), Bytes("old"), 0644), 0);
    // Source and old target both have mode 0644, so the 0600 found below can come only from the
    // argument.
    ASSERT_EQ(ReplaceFileWithCopy(Path("source"), Path("target"), 0600), 0);
    EXPECT_EQ(Read(Path("target")), big);
    struct stat st {};
    ASSERT_EQ(::stat(Path("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, AWriterDroppedUncommittedLeavesTheFileAsItWas) {
    ASSERT_EQ(ReplaceFile(Path("ctl"), Bytes("old"), 0600), 0);
    {
        // The inner scope ends the writer's life without a commit; its destructor has to remove
        // the temporary.
        AtomicFileWriter w;
        ASSERT_EQ(w.Open(Path("ctl"), 0600), 0);
        ASSERT_EQ(w.Append(Bytes("half of the new")), 0);
        EXPECT_EQ(Entries().size(), 2u) << "the temporary stands beside the file";
    }
    EXPECT_EQ(Read(Path("ctl")), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ctl"});
}

// A writer killed mid-write leaves its temporary, as large as the file; the
// next write of that path removes it, and only it.
TEST_F(AtomicFileTest, AWriteRemovesTheTemporariesOfKilledWritersOfItsPath) {
    // A child that exits at once and is waited for yields a process id that was real and is now
    // gone. _exit keeps the child from running the test program's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    // A writer killed but not yet waited for by its parent is gone as well.
    const pid_t unreaped = ::fork();
    ASSERT_GE(unreaped, 0);
    if (unreaped == 0) ::_exit(0);
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so its id still exists as a zombie
    // during the write below.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(unreaped), &info, WEXITED | WNOWAIT), 0);
    const std::string zombie = std::to_string(unreaped);
    // The last two names differ from a leftover of "ctl" in one part each: another file name, and
    // a process field that is not a plain number.
    const std::vector<std::string> kept = {
        "ctl.tmp." + std::to_string(::getppid()) + ".a1b2c3",  // a writer still at work
        "ctl.tmp." + std::to_string(::getpid()) + ".a1b2c3",   // another thread of this process
        "other.tmp." + dead + ".a1b2c3",
        "ctl.tmp.x" + dead + ".a1b2c3",
    };
    ASSERT_EQ(ReplaceFile(Path("ctl.tmp." + dead + ".Zz9Yy8"), Bytes(std::string(4096, 'k')), 0600),
              0);
    for (const std::string& name : kept) ASSERT_EQ(ReplaceFile(Path(name), Bytes("k"), 0600), 0);
    ASSERT_EQ(ReplaceFile(Path("ctl.tmp." + zombie + ".Qq7Rr6"), Bytes("z"), 0600), 0);

    // The zombie is reaped only after this call; reaping it earlier would turn it into a second
    // copy of the plain dead case.
    ASSERT_EQ(ReplaceFile(Path("ctl"), Bytes("new"), 0600), 0);
    ASSERT_EQ(::waitpid(unreaped, nullptr, 0), unreaped);
    EXPECT_EQ(Read(Path("ctl")), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("ctl");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

}  // namespace
}  // namespace zantir::common
