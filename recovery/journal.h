// The journal of a repair: one line per event with its time, appended to a
// file of the installation, written below the ports so that the window and
// the console write the same lines. Writing it never fails a repair: a line
// that cannot be written is lost, once said so through the lost-line hook.
// It never holds a password: the password prompt's answer is not written.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "recovery/recovery_ports.h"
#include "ui/user_port.h"

namespace recovery {

class CJournal {
  public:
    // Appends to the file at path (made, for its owner only, when missing).
    explicit CJournal(std::string path);

    // Returns the journal's file.
    const std::string& Path() const { return m_strPath; }
    // Appends "time event text" as one line (line ends in text become spaces).
    void Write(std::string_view event, std::string_view text);
    // Returns true when a line could not be written.
    bool LostLines() const { return m_bLost; }

    // Told of each line as it is written (the console's --verbose).
    std::function<void(const std::string& line)> m_fnEcho;
    // Told once, of the reason, when the first line is lost (a full disk).
    std::function<void(const std::string& reason)> m_fnLost;

  private:
    std::string m_strPath;
    bool m_bLost = false;
};

// Returns the journal's place in the installation, %ZANTIR_HOME%/zanrecover.journal
// beside zantir.env; empty when ZANTIR_HOME is not set.
std::string JournalPath();

// Writes event and text to the run's journal when it has one.
void Journal(std::string_view event, std::string_view text);

// The user with every message, answer and password prompt (never the password)
// written to the journal; everything else passes to inner.
class JournalUser : public ui::UserPort {
  public:
    // inner must outlive the object.
    explicit JournalUser(ui::UserPort& inner) : m_inner(inner) {}

    std::string LoadString(unsigned id) override { return m_inner.LoadString(id); }
    int ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                    const std::vector<std::string>& insertions = {}) override;
    int ShowText(ui::Window* owner, const std::string& text, unsigned type) override;
    void ShowDbError(const ui::DbErrorSource& source, int code, ui::Window* owner) override;
    bool PromptPassword(ui::Window* owner, std::string& password) override;
    bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                          std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                          std::vector<std::string>& ctlFiles) override;
    void BusyOn() override { m_inner.BusyOn(); }
    void BusyOff() override { m_inner.BusyOff(); }
    void BusyRestore() override { m_inner.BusyRestore(); }

  private:
    ui::UserPort& m_inner;
};

// The restores' windows with the backup chosen and every file written (path,
// bytes, CRC-32C of what is there afterwards) written to the journal.
class JournalPorts : public RecoveryPorts {
  public:
    // inner must outlive the object.
    explicit JournalPorts(RecoveryPorts& inner) : m_inner(inner) {}

    bool ChooseFullBackup(ui::Window* owner, FullBackupChoice& choice) override;
    bool ChooseControlFileBackup(ui::Window* owner, CntlBackupChoice& choice) override;
    bool ChooseDataFileBackup(ui::Window* owner, TblsBackupChoice& choice) override;
    std::unique_ptr<ProgressWindow> ShowProgress(ui::Window* owner, uint64_t total) override;
    std::unique_ptr<TapeProgressWindow> ShowTapeProgress(ui::Window* owner) override;
    void Wait(int ms) override { m_inner.Wait(ms); }

  private:
    RecoveryPorts& m_inner;
};

// Writes a line for the file at path just written: its bytes and CRC-32C.
void JournalFileWritten(const std::string& path);

}  // namespace recovery
