/*
 * Keeps a running text record of what the program shows, asks and restores, one line per event.
 * JournalUser and JournalPorts wrap the real user and ports objects: they forward each call, hand
 * back its result unchanged and write a line about it. Those lines go through Journal to the
 * CJournal that the run state points to, which stamps each with the time and appends it to its
 * file. The progress windows are wrapped the same way, so the restore code needs no journal calls
 * of its own for them.
 */
#include "recovery/journal.h"

#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/install_vars.h"
#include "recovery/run_state.h"
#include "ui/format_text.h"

namespace recovery {

namespace {

// Returns the time of now in UTC, as ISO 8601 writes it.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The text takes 20 characters and its terminator, as in "2024-05-01T12:00:00Z", so 32 is
    // enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Turns each line break into a space, so that a message of several lines stays one journal line.
// The length is kept: "a\r\nb" becomes "a", two spaces, "b".
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

const char* SourceName(BackupSource source) {
    switch (source) {
        case BackupSource::kTape:
            return "tape";
        case BackupSource::kFolder:
            return "folder";
        default:
            return "re-create";
    }
}

std::string AnswerName(int answer) {
    switch (answer) {
        case ui::kIdYes:
            return "Yes";
        case ui::kIdNo:
            return "No";
        case ui::kIdCancel:
            return "Cancel";
        default:
            return "OK";
    }
}

// Writes the backup a selection took, or that it was cancelled; returns ok.
bool JournalChoice(bool ok, BackupSource source, const BackupRef& backup) {
    if (!ok) {
        Journal("backup", "selection cancelled");
        return false;
    }
    // A re-created file comes from no backup, so the location and date are left out here.
    if (source == BackupSource::kRecreate)
        Journal("backup", "none: re-create");
    else
        Journal("backup",
                std::string(SourceName(source)) + " " + backup.location + ", " + backup.date);
    return true;
}

// A folder copy's window that writes each copy as it begins (the files
// written are written once the restore has put them all back).
class JournalProgress : public ProgressWindow {
  public:
    explicit JournalProgress(std::unique_ptr<ProgressWindow> inner) : m_inner(std::move(inner)) {}

    void Step(const std::string& source, const std::string& target, uint64_t size) override {
        // A size of 0 writes no line: the folder restore ends with an empty Step to clear the
        // window. A source whose size cannot be read also arrives as 0 and is passed on without a
        // line.
        if (size != 0) Journal("copy", source + " -> " + target);
        m_inner->Step(source, target, size);
    }
    void Advance(uint64_t bytesDone) override { m_inner->Advance(bytesDone); }

  private:
    std::unique_ptr<ProgressWindow> m_inner;
};

// A tape restore's window that writes each file's number and bytes.
class JournalTapeProgress : public TapeProgressWindow {
  public:
    JournalTapeProgress(std::unique_ptr<TapeProgressWindow> inner, const uint32_t& counter)
        : m_inner(std::move(inner)), m_counter(counter) {}
    // No NextFile follows the last file, so its line is written when the window is destroyed. The
    // counter and the run's journal must still exist then.
    ~JournalTapeProgress() override { Done(); }
    JournalTapeProgress(const JournalTapeProgress&) = delete;
    JournalTapeProgress& operator=(const JournalTapeProgress&) = delete;

    void NextFile() override {
        Done();
        m_inner->NextFile();
        m_bFile = true;
    }
    void Advance(uint64_t bytesDone, uint64_t fileSize) override {
        m_nBytes = bytesDone;
        m_nSize = fileSize;
        m_inner->Advance(bytesDone, fileSize);
    }

  private:
    // Writes the line of the file in progress and clears its state, so a second call adds nothing.
    // With the counter at 3 and a last Advance(512, 2048) the text is "3: 512 of 2048 bytes".
    void Done() {
        if (!m_bFile) return;
        // A file read before the window was first moved on has no figures to tell.
        Journal("tape file", std::to_string(m_counter) +
                                 (m_nSize == 0 ? std::string()
                                               : ": " + std::to_string(m_nBytes) + " of " +
                                                     std::to_string(m_nSize) + " bytes"));
        m_bFile = false;
        // Without this reset, a next file that never reports progress would be written with the
        // figures of this one.
        m_nBytes = m_nSize = 0;
    }
    std::unique_ptr<TapeProgressWindow> m_inner;
    // Held by reference, so the number is the one current when the line is written, not when the
    // window was opened.
    const uint32_t& m_counter;
    bool m_bFile = false;
    uint64_t m_nBytes = 0;
    uint64_t m_nSize = 0;
};

}  // namespace

CJournal::CJournal(std::string path) : m_strPath(std::move(path)) {}

void CJournal::Write(std::string_view event, std::string_view text) {
    const std::string line = Now() + " " + std::string(event) + ": " + OneLine(text) + "\n";
    // The echo comes before the append, so it receives the line even when the file cannot be
    // written.
    if (m_fnEcho) m_fnEcho(line);
    const int rc = platform::AppendToFile(m_strPath, line);
    if (rc == 0 || m_bLost) {
        return;
    }
    // Set before the callback runs: if that callback journals something and the append fails
    // again, the nested Write returns quietly instead of calling back without end. Later lines are
    // still tried, but the loss is told once.
    m_bLost = true;
    if (m_fnLost) m_fnLost(std::strerror(rc));
}

std::string JournalPath() {
    const std::optional<std::string> home = platform::InstallVariable("ZANTIR_HOME");
    // An unset and an empty variable both give an empty path, which the caller has to check for.
    if (!home || home->empty()) return {};
    return *home + "/zanrecover.journal";
}

void Journal(std::string_view event, std::string_view text) {
    // With no journal in the run state the event is dropped, so callers need not test for one.
    if (CJournal* journal = ProgramRunState().pJournal) journal->Write(event, text);
}

// Reads the file back from disk, so the length and checksum describe what is there now rather than
// what was meant to be written.
void JournalFileWritten(const std::string& path) {
    platform::ExpectedContent sum;
    if (platform::ReadFileContent(path, sum) != 0) {
        Journal("file written", path + " (cannot be read back)");
        return;
    }
    char crc[16];
    // Padded to eight digits: 0x1a2b is written as "00001a2b".
    std::snprintf(crc, sizeof crc, "%08x", sum.crc32c);
    Journal("file written", path + " " + std::to_string(sum.length) + " bytes CRC32C " + crc);
}

int JournalUser::ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                             const std::vector<std::string>& insertions) {
    // Written before the message is shown, so the record already holds it while the user has yet
    // to answer.
    Journal("message " + std::to_string(id), ui::FormatText(m_inner.LoadString(id), insertions));
    const int answer = m_inner.ShowMessage(owner, id, type, insertions);
    // The low four bits of type select the buttons; comparing just these finds a yes/no question
    // whatever its icon or default button.
    if ((type & 0x0Fu) == (ui::kMbYesNoQuestion & 0x0Fu)) Journal("answer", AnswerName(answer));
    return answer;
}

int JournalUser::ShowText(ui::Window* owner, const std::string& text, unsigned type) {
    Journal("message", text);
    return m_inner.ShowText(owner, text, type);
}

void JournalUser::ShowDbError(const ui::DbErrorSource& source, int code, ui::Window* owner) {
    Journal("error report", "ZAN-" + std::to_string(code));
    m_inner.ShowDbError(source, code, owner);
}

bool JournalUser::PromptPassword(ui::Window* owner, std::string& password) {
    const bool given = m_inner.PromptPassword(owner, password);
    // Only whether a password was given is written; the password itself must stay out of the
    // journal.
    Journal("password prompt", given ? "a password was given" : "cancelled");
    return given;
}

bool JournalUser::RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                                   std::vector<std::string>& logFiles,
                                   std::vector<uint32_t>& logGroups,
                                   std::vector<std::string>& ctlFiles) {
    const bool ok = m_inner.RunDbFilesDialog(owner, dataFiles, logFiles, logGroups, ctlFiles);
    // Tells whether the lists were changed, not what they now hold.
    Journal("file lists", ok ? "edited" : "left as they were");
    return ok;
}

bool JournalPorts::ChooseFullBackup(ui::Window* owner, FullBackupChoice& choice) {
    const bool ok = m_inner.ChooseFullBackup(owner, choice);
    // The inner dialog fills choice, so its source and backup are read after the call; when it was
    // cancelled they are ignored.
    return JournalChoice(ok, choice.m_source, choice.m_backup);
}

bool JournalPorts::ChooseControlFileBackup(ui::Window* owner, CntlBackupChoice& choice) {
    const bool ok = m_inner.ChooseControlFileBackup(owner, choice);
    return JournalChoice(ok, choice.m_source, choice.m_backup);
}

bool JournalPorts::ChooseDataFileBackup(ui::Window* owner, TblsBackupChoice& choice) {
    const bool ok = m_inner.ChooseDataFileBackup(owner, choice);
    return JournalChoice(ok, choice.m_source, choice.m_backup);
}

std::unique_ptr<ProgressWindow> JournalPorts::ShowProgress(ui::Window* owner, uint64_t total) {
    return std::make_unique<JournalProgress>(m_inner.ShowProgress(owner, total));
}

std::unique_ptr<TapeProgressWindow> JournalPorts::ShowTapeProgress(ui::Window* owner) {
    return std::make_unique<JournalTapeProgress>(m_inner.ShowTapeProgress(owner),
                                                 ProgramRunState().tapeFileCounter);
}

}  // namespace recovery
