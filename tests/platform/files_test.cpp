/*
 * Exercises the file helpers on real files in a temporary folder: existence, length, the replacing
 * copy, the atomic write and the content check. A FaultEnv lets a test refuse the nth call on a
 * path, limit the free space or shorten reads, and count the calls afterwards. The copy tests set
 * up source and target, inject a fault where one is wanted, copy, and then compare the return
 * code, the target's content or mode and the folder's entries, where a forgotten temporary file
 * would show. The copy normally writes a temporary file and renames it; on a full disk it may
 * write over the target instead, and the larger tables pin down when.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"
#include "tests/support/fault_env.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_folder.h"
#include "zanchecksum/crc32c.h"

namespace {

using testsupport::EnvCall;
using testsupport::EnvFault;
using testsupport::FaultEnv;
using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Members are destroyed in reverse order, so the fault environment is gone before the temporary
// folder's destructor runs. Keep m_dir declared first.
class FilesTest : public testing::Test {
  protected:
    TempFolder m_dir;
    FaultEnv m_env;
};

TEST_F(FilesTest, ExistenceAndLength) {
    WriteFile(m_dir.File("empty"), "");
    WriteFile(m_dir.File("data"), std::string(1234, 'd'));
    std::filesystem::create_directory(m_dir.File("folder"));

    EXPECT_TRUE(platform::FileExists(m_dir.File("data")));
    EXPECT_TRUE(platform::FileExists(m_dir.File("empty")));
    EXPECT_FALSE(platform::FileExists(m_dir.File("missing")));
    EXPECT_FALSE(platform::FileExists(m_dir.File("folder")));
    EXPECT_FALSE(platform::FileExists(""));

    EXPECT_EQ(platform::FileLength(m_dir.File("data")), 1234u);
    EXPECT_EQ(platform::FileLength(m_dir.File("empty")), 0u);
    // A missing file and a folder both give nullopt, which keeps them apart from an empty file,
    // whose length is 0.
    EXPECT_EQ(platform::FileLength(m_dir.File("missing")), std::nullopt);
    EXPECT_EQ(platform::FileLength(m_dir.File("folder")), std::nullopt);
}

TEST_F(FilesTest, UnreadableFileDoesNotPassExistenceTestButHasLength) {
    WriteFile(m_dir.File("locked"), "abc");
    chmod(m_dir.File("locked").c_str(), 0);
    // Refused as it is to anyone but root (who reads every file).
    m_env.Inject({EnvCall::kOpen, EACCES, m_dir.File("locked"), 1, 0});
    EXPECT_FALSE(platform::FileExists(m_dir.File("locked")));
    // The length is expected although opening is refused, so it must not be taken by opening the
    // file.
    EXPECT_EQ(platform::FileLength(m_dir.File("locked")), 3u);
}

TEST_F(FilesTest, CopyCreatesTargetWithSourcePermissions) {
    const std::string content(3 << 20, 'x');  // several chunks
    WriteFile(m_dir.File("src"), content);
    chmod(m_dir.File("src").c_str(), 0640);
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
    EXPECT_EQ(ModeOf(m_dir.File("dst")), 0640u);
    // The exact list of entries also shows that the temporary file is gone after a successful
    // copy.
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(FilesTest, NewFilesGrantNoMoreThanTheUmaskAndOwnerAndGroupReading) {
    struct Case {
        // A copy gets source & 0640 & ~mask, a written file 0640 & ~mask. Source 0644 under umask
        // 077 gives 0600 for both; source 0600 under umask 0 gives 0600 for the copy but 0640 for
        // the written file, which has no source to follow.
        mode_t source, mask, copied, written;
    } cases[] = {
        {0644, 022, 0640, 0640}, {0666, 0, 0640, 0640},   {0644, 077, 0600, 0600},
        {0600, 0, 0600, 0640},   {0640, 027, 0640, 0640}, {0755, 002, 0640, 0640},
    };
    WriteFile(m_dir.File("src"), "saved copy");
    const std::string text = "[TBLFILE]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << "source " << c.source << " umask " << c.mask);
        ASSERT_EQ(chmod(m_dir.File("src").c_str(), c.source), 0);
        // Both targets must be created afresh in each round, because an existing target keeps its
        // own permissions and would hide what the umask does.
        std::filesystem::remove(m_dir.File("dst"));
        std::filesystem::remove(m_dir.File("qmtl.ini"));
        {
            // The umask belongs to the whole process, so the inner scope holds it for just these
            // two writes and ends before the modes are checked.
            testsupport::ScopedUmask mask(c.mask);
            ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
            ASSERT_EQ(platform::WriteFileAtomically(m_dir.File("qmtl.ini"), text), 0);
        }
        EXPECT_EQ(ModeOf(m_dir.File("dst")), c.copied);
        EXPECT_EQ(ModeOf(m_dir.File("qmtl.ini")), c.written);
    }
}

TEST_F(FilesTest, CopyReplacesExistingTargetKeepingItsPermissions) {
    WriteFile(m_dir.File("src"), "new");
    // The old content is longer than the new, so a copy that wrote over it without cutting it
    // would leave a visible tail.
    WriteFile(m_dir.File("dst"), "a much longer old content");
    chmod(m_dir.File("dst").c_str(), 0600);
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "new");
    EXPECT_EQ(ModeOf(m_dir.File("dst")), 0600u);
}

TEST_F(FilesTest, CopyThroughSymbolicLinkReplacesTheLinkedFile) {
    std::filesystem::create_directory(m_dir.File("real"));
    WriteFile(m_dir.File("real/db.zan"), "old");
    std::filesystem::create_symlink(m_dir.File("real/db.zan"), m_dir.File("link.zan"));
    WriteFile(m_dir.File("src"), "restored");
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("link.zan")), 0);
    // A rename onto the link's own name would put a plain file in place of the link and leave
    // real/db.zan old. The copy therefore has to work on the path that the link leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.File("link.zan")));
    EXPECT_EQ(ReadFile(m_dir.File("real/db.zan")), "restored");
}

TEST_F(FilesTest, CopyOfMissingSourceLeavesTargetAlone) {
    WriteFile(m_dir.File("dst"), "keep");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("missing"), m_dir.File("dst")), ENOENT);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"dst"});
}

TEST_F(FilesTest, CopyOfUnreadableSourceFails) {
    WriteFile(m_dir.File("src"), "secret");
    chmod(m_dir.File("src").c_str(), 0);
    WriteFile(m_dir.File("dst"), "keep");
    m_env.Inject({EnvCall::kOpen, EACCES, m_dir.File("src"), 1, 0});
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), EACCES);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(FilesTest, CopyThatCannotReadWriteOrRenameLeavesTargetAndNoTemporaryFile) {
    const std::string content(3 << 20, 'r');
    WriteFile(m_dir.File("src"), content);
    // Each row breaks a different step: reading the source, then writing, flushing, renaming and
    // opening the temporary file. The fourth value picks which matching call fails, and the path
    // is matched by a part of it, since the rest of the temporary name varies.
    const struct {
        EnvFault fault;
        int rc;
    } cases[] = {
        {{EnvCall::kRead, EIO, m_dir.File("src"), 2}, EIO},  // a bad sector in the second piece
        {{EnvCall::kWrite, EIO, ".dst.tmp.", 1}, EIO},
        {{EnvCall::kSync, EIO, ".dst.tmp.", 1}, EIO},
        {{EnvCall::kRename, EACCES, ".dst.tmp.", 1}, EACCES},
        {{EnvCall::kOpen, EACCES, ".dst.tmp.", 1}, EACCES},
    };
    unsigned struck = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault.call));
        WriteFile(m_dir.File("dst"), "the old target");
        m_env.Inject(c.fault);
        EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), c.rc);
        // The count of failures runs on through all rows and is not reset by Heal. Its growing by
        // exactly one proves that the injected fault was met once and that the copy was not simply
        // tried again into the same fault.
        EXPECT_EQ(m_env.Failures(), ++struck);
        EXPECT_EQ(ReadFile(m_dir.File("dst")), "the old target");
        EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));
        m_env.Heal();
        // The same copy succeeds once the fault is lifted, so a failed attempt leaves nothing
        // behind that blocks the next one.
        ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
        EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
        m_env.Heal();
    }
}

// A writer killed mid-copy leaves its temporary file, as large as the copy;
// the next write of that target removes it, and only it.
TEST_F(FilesTest, CopyRemovesTheTemporaryFilesOfKilledWritersOfItsTarget) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // shares in copy with the test process. After the waitpid its number belongs to no process.
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    // A writer killed but not yet waited for by its parent is gone as well.
    const pid_t unreaped = fork();
    ASSERT_GE(unreaped, 0);
    if (unreaped == 0) _exit(0);
    siginfo_t info{};
    // WNOWAIT waits until the child has ended but leaves it unreaped. Its process number then
    // still exists, so merely asking whether the number is in use would take this dead writer for
    // a live one.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(unreaped), &info, WEXITED | WNOWAIT), 0);
    const std::string zombie = std::to_string(unreaped);
    // The parent of the test process serves as a foreign process that is still running.
    const std::string live = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    // These must survive. The first two carry the number of a living process; the other three
    // carry the dead one but belong to another target, have a letter before the number, or lack
    // the leading dot.
    const std::vector<std::string> kept = {
        ".dst.tmp." + live + ".0.1",  // a writer still at work
        ".dst.tmp." + own + ".7.1",   // another thread of this process
        ".other.tmp." + dead + ".0.1", ".dst.tmp.x" + dead + ".0.1", "dst.tmp." + dead + ".0.1",
    };
    WriteFile(m_dir.File(".dst.tmp." + dead + ".3.99"), std::string(4096, 'k'));
    for (const std::string& name : kept) WriteFile(m_dir.File(name), "k");
    WriteFile(m_dir.File("src"), "the new content");
    WriteFile(m_dir.File(".dst.tmp." + zombie + ".1.5"), "z");

    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    // The second child is reaped only after the copy, so that it is still a zombie while the copy
    // looks for leftovers.
    ASSERT_EQ(waitpid(unreaped, nullptr, 0), unreaped);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "the new content");
    std::vector<std::string> expected = kept;
    expected.push_back("dst");
    expected.push_back("src");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(m_dir.Entries(), expected);
}

TEST_F(FilesTest, ShortReadsStillCopyEveryByte) {
    std::string content;
    // The alphabet repeats every 26 bytes and a read of 4093 bytes ends 11 letters further on, so
    // a piece lost or copied twice would shift the text.
    for (int i = 0; i < 300000; ++i) content += static_cast<char>('a' + i % 26);
    WriteFile(m_dir.File("src"), content);
    m_env.ShortReads(4093);
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
    // 300000 / 4093 is 73 in whole numbers, with 1211 bytes left over, so at least 74 reads are
    // needed. The check proves that the reads really were cut short.
    EXPECT_GT(m_env.Calls(EnvCall::kRead, m_dir.File("src")), content.size() / 4093);
}

TEST_F(FilesTest, CopyOfPipeFailsAtOnceInsteadOfWaiting) {
    ASSERT_EQ(mkfifo(m_dir.File("pipe").c_str(), 0600), 0);
    WriteFile(m_dir.File("dst"), "keep");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    // The copy has to notice that the source is no regular file and refuse it.
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("pipe"), m_dir.File("dst")), EINVAL);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "pipe"}));
}

TEST_F(FilesTest, CopyFromOrOntoFolderOrIntoMissingFolderFails) {
    WriteFile(m_dir.File("src"), "data");
    std::filesystem::create_directory(m_dir.File("sub"));
    EXPECT_EQ(platform::CopyFileReplace(m_dir.Path(), m_dir.File("dst")), EISDIR);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("sub")), EISDIR);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("no/dst")), ENOENT);
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"src", "sub"}));
    // A folder as target must also not be taken as the place to put the file into, as a shell copy
    // would do.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("sub")));
}

TEST_F(FilesTest, CopyFailingHalfWayLeavesOldTargetAndNoTemporaryFile) {
    const std::string content(3 << 20, 'n');
    WriteFile(m_dir.File("src"), content);
    WriteFile(m_dir.File("dst"), "the old target");
    // The room is 1.5 MiB for a copy of 3 MiB, and the old target adds a mere 14 bytes. Writing in
    // place is therefore no way out either, and the copy has to fail with the old content kept.
    m_env.SetFreeSpace(content.size() / 2, m_dir.Path());
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), ENOSPC);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "the old target");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));
    EXPECT_EQ(m_env.FreeSpace(), content.size() / 2) << "the temporary file's room is given back";

    m_env.SetFreeSpace(std::nullopt);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
}

TEST_F(FilesTest, CopyTellsProgressPieceByPieceUpToTheWholeLength) {
    struct Case {
        size_t size;
        std::optional<uint64_t> fault;  // bytes after which the copy fails
        int rc;
    };
    for (const Case& c :
         {Case{(5 << 20) + 123, std::nullopt, 0}, Case{10, std::nullopt, 0},
          Case{0, std::nullopt, 0}, Case{3 << 20, uint64_t{(3 << 20) / 2}, ENOSPC}}) {
        SCOPED_TRACE(c.size);
        WriteFile(m_dir.File("src"), std::string(c.size, 'p'));
        // Without an old target there is nothing to write over, so the row with too little room
        // ends in ENOSPC instead of a copy in place.
        std::filesystem::remove(m_dir.File("dst"));
        m_env.SetFreeSpace(c.fault, m_dir.Path());
        std::vector<uint64_t> told;
        EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst"),
                                            [&](uint64_t done) { told.push_back(done); }),
                  c.rc);
        // Starting from 0 with a strict comparison forbids a report of 0, so an empty file must
        // give no report at all. Steps of at most 1 MiB mean that 5 MiB + 123 bytes takes six
        // reports or more.
        uint64_t previous = 0;
        for (uint64_t done : told) {
            EXPECT_GT(done, previous);
            EXPECT_LE(done - previous, uint64_t{1} << 20);
            previous = done;
        }
        if (c.rc == 0) {
            EXPECT_EQ(previous, c.size);
        } else {
            // With room for 1.5 MiB, no report may claim more than that: progress counts bytes
            // written, not bytes merely read.
            EXPECT_LE(previous, *c.fault);
        }
    }
}

// A long copy lets the disk start on every piece as it is written and waits
// for the pieces more than the write-behind window back: what stands written
// but not on the disk stays within the window, the waits follow one another
// from the start, and every byte arrives.
TEST_F(FilesTest, ALongCopyHoldsItsUnwrittenBytesToAWindow) {
    const uint64_t window = platform::kWriteBehindBytes;
    struct Case {
        const char* name;
        const char* target;
        uint64_t size;
        bool waits;
    };
    for (const Case& c :
         {Case{"shorter than the window", "short.dst", window / 2, false},
          Case{"longer than the window", "long.dst", window + window / 2 + 17, true}}) {
        SCOPED_TRACE(c.name);
        std::string content(static_cast<size_t>(c.size), '\0');
        // Marking the first byte of each 4096-byte block with the low eight bits of its number is
        // enough to tell neighbouring blocks apart, and cheap for a file larger than the window.
        for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(i >> 12);
        WriteFile(m_dir.File("long.src"), content);
        ASSERT_EQ(platform::CopyFileReplace(m_dir.File("long.src"), m_dir.File(c.target)), 0);
        EXPECT_TRUE(ReadFile(m_dir.File(c.target)) == content);

        uint64_t started = 0, waited = 0;
        bool waitedAtAll = false;
        // The recorded calls come in two kinds: those that start the disk on a range and those
        // that wait for one. Both must run from offset 0 without gaps or overlaps, so one running
        // total for each kind also gives the next expected offset.
        for (const auto& call : m_env.WriteBacks(c.target)) {
            if (!call.wait) {
                EXPECT_EQ(call.offset, started);  // each piece once, in order
                started += call.length;
                continue;
            }
            waitedAtAll = true;
            EXPECT_EQ(call.offset, waited);
            waited += call.length;
            // A wait may cover only what was started before it, and after it no more than one
            // window may still be outstanding.
            EXPECT_LE(waited, started);
            EXPECT_LE(started - waited, window);
        }
        EXPECT_EQ(started, c.size);
        EXPECT_EQ(waitedAtAll, c.waits);
        if (c.waits) {
            // What is not waited for at the end is at most the window and one piece of 1 MiB. For
            // a size of 1.5 windows + 17 bytes, the waits must thus reach half a window + 17
            // bytes, less that 1 MiB.
            EXPECT_GE(waited + window + (1u << 20), c.size);
        }
    }
}

// The copy needs room for a second file beside the target; a disk without it
// gets the target written over in place when the disk can hold the copy there.
TEST_F(FilesTest, CopyOnADiskWithoutRoomForTheTemporaryFileReplacesInPlace) {
    constexpr uint64_t kMiB = 1 << 20;
    std::string content;
    // The pattern repeats every 251 bytes, which does not divide 1 MiB: byte 0 is 'a', while byte
    // 1048576 stands at 149 in the pattern and is 't'. Mixed-up pieces therefore show.
    for (size_t i = 0; i < 3 * kMiB; ++i) content += static_cast<char>('a' + i % 251 % 26);
    std::filesystem::create_directory(m_dir.File("bk"));
    WriteFile(m_dir.File("bk/src"), content);
    const std::string target = m_dir.File("db/dst");
    // Faults on this part of the path hit the temporary file alone; the target's own path, db/dst,
    // does not contain it.
    const std::string tempPart = "/db/.dst.tmp.";
    // The state expected of the target afterwards: the new content, the old content untouched, no
    // file at all, or a file cut short by a failure while it was written over.
    enum class After { kNew, kOld, kMissing, kCut };
    struct Case {
        const char* what;
        std::optional<size_t> oldSize;  // the target's length before; nullopt: none
        std::optional<uint64_t> free;   // bytes free on db/; nullopt: no limit
        std::vector<EnvFault> faults;
        int rc;
        After after;
        bool inPlace;  // written over: no rename took place
        std::optional<uint64_t> freeAfter;
        // The old target's bytes that occupy the disk, the rest a hole that gives
        // no room back; nullopt: all of it.
        std::optional<uint64_t> allocated = std::nullopt;
        bool untold = false;  // the file system does not tell its free space
    };
    // With 1 MiB free, an old target of 3 MiB makes 4 MiB of room for the 3 MiB copy, so it is
    // written over and 1 MiB stays free. With 2 MiB old and 2 MiB free, the target grows by 1 MiB
    // and 1 MiB remains. For sparse targets the allocated blocks count, not the length: 2 MiB in
    // blocks and 1.5 MiB free succeed with 0.5 MiB left, while 1 MiB in blocks and 2 MiB free are
    // refused, although they add up to exactly the copy's size.
    const std::vector<Case> cases = {
        {"room for both: replaced whole", 3 * kMiB, 4 * kMiB, {}, 0, After::kNew, false, 4 * kMiB},
        {"no room beside it: written over", 3 * kMiB, kMiB, {}, 0, After::kNew, true, kMiB},
        {"an old file shorter than the new one",
         2 * kMiB,
         2 * kMiB,
         {},
         0,
         After::kNew,
         true,
         kMiB},
        {"a quota instead of the disk",
         3 * kMiB,
         std::nullopt,
         {{EnvCall::kWrite, EDQUOT, tempPart, 1, 0}},
         0,
         After::kNew,
         true,
         std::nullopt},
        {"not even the temporary file's name",
         3 * kMiB,
         std::nullopt,
         {{EnvCall::kOpen, ENOSPC, tempPart, 1, 0, O_CREAT}},
         0,
         After::kNew,
         true,
         std::nullopt},
        {"full only when flushed",
         3 * kMiB,
         std::nullopt,
         {{EnvCall::kSync, ENOSPC, tempPart, 1, 0}},
         0,
         After::kNew,
         true,
         std::nullopt},
        // The disk cannot hold the copy even in the old one's place: nothing is begun.
        {"no room in place either", 14, kMiB, {}, ENOSPC, After::kOld, false, kMiB},
        {"no target to write over", std::nullopt, kMiB, {}, ENOSPC, After::kMissing, false, kMiB},
        // A sparse target is long but occupies less: only its blocks are room.
        {"a sparse target too small in blocks",
         3 * kMiB,
         kMiB,
         {},
         ENOSPC,
         After::kOld,
         false,
         kMiB,
         0},
        {"a sparse target holding less than the copy so far",
         3 * kMiB,
         2 * kMiB,
         {},
         ENOSPC,
         After::kOld,
         false,
         2 * kMiB,
         kMiB},
        {"a sparse target with room in its blocks",
         3 * kMiB,
         kMiB + kMiB / 2,
         {},
         0,
         After::kNew,
         true,
         kMiB / 2,
         2 * kMiB},
        // A disk that does not tell its free space leaves the room uncertain.
        {"free space untold",
         3 * kMiB,
         std::nullopt,
         {{EnvCall::kWrite, ENOSPC, tempPart, 1, 0}},
         ENOSPC,
         After::kOld,
         false,
         std::nullopt,
         std::nullopt,
         true},
        // Room was there when the writing went over, then went.
        {"space runs out in place",
         3 * kMiB,
         kMiB,
         {{EnvCall::kWrite, ENOSPC, target, 3, 0}},
         ENOSPC,
         After::kCut,
         true,
         std::nullopt},
        // Only a full disk leads there.
        {"another failure of the temporary file",
         3 * kMiB,
         std::nullopt,
         {{EnvCall::kWrite, EIO, tempPart, 1, 0}},
         EIO,
         After::kOld,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_dir.File("db"));
        std::filesystem::create_directory(m_dir.File("db"));
        std::string old;
        if (c.oldSize) {
            // Just the allocated part is written as 'o'; resize_file then stretches the file to
            // its full length with a hole. A hole reads as zero bytes, which is why the expected
            // old content is padded with them.
            const size_t filled = c.allocated ? static_cast<size_t>(*c.allocated) : *c.oldSize;
            old = std::string(filled, 'o') + std::string(*c.oldSize - filled, '\0');
            WriteFile(target, old.substr(0, filled));
            std::filesystem::resize_file(target, *c.oldSize);
            chmod(target.c_str(), 0640);
        }
        m_env.Heal();
        // The free space is meant as what is left beside the old target, so it is set once that
        // file stands.
        m_env.SetFreeSpace(c.free, "/db/");
        if (c.untold) m_env.HideFreeSpace("/db/");
        for (const EnvFault& f : c.faults) m_env.Inject(f);
        // Taken right before the copy, so that the comparison below sees the renames of this copy
        // and none from earlier rows.
        const unsigned renames = m_env.Calls(EnvCall::kRename);

        EXPECT_EQ(platform::CopyFileReplace(m_dir.File("bk/src"), target), c.rc);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.File("db")))
            left.push_back(e.path().filename().string());
        switch (c.after) {
            case After::kNew:
                EXPECT_TRUE(ReadFile(target) == content) << "the target is not the new content";
                EXPECT_EQ(ModeOf(target), 0640u) << "the target keeps its permissions";
                break;
            case After::kOld:
                // Compared as a truth: a mismatch of megabytes printed helps no one.
                EXPECT_TRUE(ReadFile(target) == old) << "the old target is cut or changed";
                break;
            case After::kMissing:
                EXPECT_FALSE(std::filesystem::exists(target));
                break;
            case After::kCut:
                // The old target was as long as the new content, so a shorter file shows that it
                // had been cut and was being rewritten when the third write failed. Once writing
                // in place has begun, the old content cannot be brought back.
                EXPECT_LT(testsupport::ReadAll(target).size(), content.size());
                break;
        }
        EXPECT_EQ(left, c.after == After::kMissing ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"dst"})
            << "no temporary file is left";
        if (c.rc == 0) {
            // An unchanged count of renames means that the target was written over; a rename means
            // that the temporary file took its place.
            EXPECT_EQ(m_env.Calls(EnvCall::kRename) == renames, c.inPlace);
        }
        if (c.freeAfter) {
            EXPECT_EQ(m_env.FreeSpace(), c.freeAfter);
        }
        EXPECT_EQ(ReadFile(m_dir.File("bk/src")), content) << "the source is untouched";
    }
}

TEST_F(FilesTest, CopyOntoItselfOnAFullDiskIsNotWrittenOver) {
    WriteFile(m_dir.File("same"), "content");
    m_env.SetFreeSpace(0, m_dir.Path());
    // Writing in place would cut the file before it had been read, as source and target are the
    // same. The full disk must end in ENOSPC here, even though the old file's room would be
    // enough.
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("same"), m_dir.File("same")), ENOSPC);
    EXPECT_EQ(ReadFile(m_dir.File("same")), "content");
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"same"});
}

TEST_F(FilesTest, CopyOntoItselfKeepsContent) {
    WriteFile(m_dir.File("same"), "content");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("same"), m_dir.File("same")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("same")), "content");
}

}  // namespace

namespace {

// Returns the CRC-32C of bytes.
uint32_t Crc(std::string_view bytes) {
    return zantir::Crc32c(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A checked copy replaces its target only with a source of the expected
// length and checksum, in pieces of any size, also on a full disk.
TEST_F(FilesTest, ACheckedCopyReplacesTheTargetOnlyWithWhatWasSaved) {
    constexpr uint64_t kMiB = 1 << 20;
    std::string saved;
    for (size_t i = 0; i < 3 * kMiB + 77; ++i) saved += static_cast<char>('a' + i % 251 % 26);
    const platform::ExpectedContent right{saved.size(), Crc(saved)};
    std::string flipped = saved;
    // Flipping a bit leaves the length as it was, so the checksum alone can tell this source from
    // the saved one.
    flipped[saved.size() / 2] ^= 0x10;
    // The old target is 423 bytes longer than the saved content, so a write in place that forgot
    // to cut it would leave a tail.
    const std::string old(3 * kMiB + 500, 'o');
    struct Case {
        const char* what;
        std::string source;
        platform::ExpectedContent expected;
        std::optional<uint64_t> free;  // bytes free on db/
        int rc;
    };
    // A wrong length and a wrong checksum give the same result code. The CRC-32C of no bytes is 0,
    // hence {0, 0} for the empty file. The last two rows have 1 MiB free and so need the target's
    // own room for a copy of a little over 3 MiB.
    const Case cases[] = {
        {"what was saved", saved, right, std::nullopt, 0},
        {"one bit flipped in the middle", flipped, right, std::nullopt,
         platform::kCopyContentDiffers},
        {"cut short", saved.substr(0, 2 * kMiB), right, std::nullopt,
         platform::kCopyContentDiffers},
        {"longer than saved", saved + "x", right, std::nullopt, platform::kCopyContentDiffers},
        {"an empty copy of an empty file", "", {0, 0}, std::nullopt, 0},
        {"no room beside the target, what was saved", saved, right, kMiB, 0},
        {"no room beside the target, one bit flipped", flipped, right, kMiB,
         platform::kCopyContentDiffers},
    };
    std::filesystem::create_directory(m_dir.File("bk"));
    std::filesystem::create_directory(m_dir.File("db"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(m_dir.File("bk/src"), c.source);
        WriteFile(m_dir.File("db/dst"), old);
        m_env.SetFreeSpace(c.free, "/db/");
        uint64_t told = 0;
        EXPECT_EQ(platform::CopyFileReplace(
                      m_dir.File("bk/src"), m_dir.File("db/dst"),
                      [&](uint64_t done) { told = done; }, c.expected),
                  c.rc);
        m_env.SetFreeSpace(std::nullopt);
        // With the flipped bit and no room beside the target, the old content must still be whole.
        // The difference therefore has to be found before the first byte of the target is written
        // over, not at the end of the copy.
        EXPECT_EQ(ReadFile(m_dir.File("db/dst")), c.rc == 0 ? c.source : old);
        if (c.rc == 0) {
            // The last report must equal the full length; for the empty source, told keeps its
            // starting value of 0.
            EXPECT_EQ(told, c.source.size());
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.File("db")))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"dst"}) << "a temporary file was left";
        // The check by itself must reach the same verdict as the copy did, for matching and
        // differing sources alike.
        EXPECT_EQ(platform::CheckFileContent(m_dir.File("bk/src"), c.expected), c.rc);
    }
    EXPECT_EQ(platform::FileErrorCode(platform::kCopyContentDiffers), 1392u);
}

TEST_F(FilesTest, ACheckedCopyThatCannotReadItsSourceFailsWithTheReadsError) {
    WriteFile(m_dir.File("src"), std::string(5000, 's'));
    WriteFile(m_dir.File("dst"), "old");
    // The expected length and checksum are right, so the read error is the one thing that can fail
    // the copy. The caller must get EIO and not the code for differing content, which would blame
    // the saved data.
    m_env.Inject({EnvCall::kRead, EIO, "/src", 2, 1});
    EXPECT_EQ(
        platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst"), {},
                                  platform::ExpectedContent{5000, Crc(std::string(5000, 's'))}),
        EIO);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "old");
    // {0, 0} would match an empty file, so ENOENT shows that a missing file is not mistaken for
    // one.
    EXPECT_EQ(platform::CheckFileContent(m_dir.File("missing"), {0, 0}), ENOENT);
}

}  // namespace
