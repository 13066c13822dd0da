// The database being repaired: the session with its instance, the database's
// name, file lists and parameters, and starting, stopping and reading the
// layout of the instance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/db_file_lists.h"
#include "config/param_file.h"
#include "db/db_session.h"

namespace db {

// Stages of StartInstance: how far the database is brought.
// kStageCheckOpen goes as far as kStageOpen but asks only what the open would
// refuse (ALTER DATABASE name OPEN CHECK): the database is left mounted and no file is written.
enum StartStage : int { kStageOpen = 0, kStageMount = 1, kStageStarted = 2, kStageCheckOpen = 3 };
// Modes of ShutdownInstance.
enum ShutdownMode : int {
    kShutdownOrderly = 1,  // close, dismount, shut down; abort when a step fails
    kShutdownAbort = 2,    // abort at once
};
// The log mode a database runs in.
enum class LogMode { kNoArchiveLog, kArchiveLog };
// The log mode StartInstance opens the database in.
enum class OpenLogMode {
    kNoArchiveLog,
    kArchiveLog,
    kKeep,  // the mode the mounted database has
};

class CDbInstance : public CDbSession, public config::CDbFileLists {
  public:
    // The library table must outlive the object.
    explicit CDbInstance(const ClientLibrary& library = DefaultClientLibrary());
    ~CDbInstance() override;

    // Logs on as internal with the stored password, prompting while the logon is
    // refused for the password; returns true when logged on, false when the user
    // cancelled or another refusal was reported.
    [[nodiscard]] bool LogOnInternal(int startupFlag);
    // Starts the instance with parameters and brings it to stage (open in the
    // log mode archive names, mounted, or started); returns 0 or the failing step's code.
    [[nodiscard]] int StartInstance(const config::CMapStringToString& parameters, StartStage stage,
                                    OpenLogMode logMode);
    // Shuts the instance down (kShutdownAbort, else orderly with abort as fall-back);
    // returns 0 or the code of the failed abort.
    [[nodiscard]] int ShutdownInstance(ShutdownMode mode, const std::string& dbName);
    // Returns the parameters read from the running instance, or else the parameter file's settings.
    config::CMapStringToString& StartupParameters();
    // Returns true when the running instance's database is in archive-log mode
    // (remembered in m_logMode); false also when the instance cannot say.
    bool IsArchiveLogMode();
    // Reads the file lists and database name from the running instance and stores
    // the lists in the settings file (unless store is false); returns false after
    // a refused logon or a reported error.
    [[nodiscard]] bool ReadLayoutFromInstance(bool store = true);
    // Reads the non-default parameters (and always the control files) of the
    // running instance; returns false after a reported error.
    [[nodiscard]] bool ReadInstanceParameters();

    // Runs the database files dialog on the lists, saving them first; OK stores the
    // edited lists, Cancel reads the saved ones back. Returns true on OK when the
    // settings file holds the edited lists; after a failed write it has shown
    // message 56, keeps the edited lists for this run and returns false.
    [[nodiscard]] bool EditFileLists();

    // Returns true when the saved copy at source was copied to target, replacing it.
    [[nodiscard]] static bool CopySavedFile(const std::string& source, const std::string& target);
    // Returns true when path is a file that opens for reading.
    static bool FileExists(const std::string& path);
    // Returns the low 32 bits of the file's length, 0 when it cannot be opened.
    static uint32_t GetFileLength(const std::string& path);
    // Returns true when text is longer than four characters and starts with TAPE in any case.
    static bool IsTapeName(std::string_view text);

    std::string m_strDbName = "zantir";
    config::CMapStringToString m_mapParameters;  // keys in upper case
    config::CParamFile m_paramFile;
    std::string m_strConnect;
    ui::Window* m_pOwner = nullptr;
    // The database's log mode as its instance last told it (nullopt: never).
    // It outlives the instance: only a mounted database can say, and a repair
    // often has to know it with none running.
    std::optional<LogMode> m_logMode;

  protected:
    // Returns the owner window of the file lists' messages.
    ui::Window* FileListsOwner() const override { return m_pOwner; }

  private:
    [[nodiscard]] int ReadLayoutStatements(CDbRowSet& rows);
    // Asks the mounted database its log mode into m_logMode; returns 0 or the code.
    [[nodiscard]] int ReadLogMode();
    // Tells the user that the file lists could not be stored (cause: an errno value); returns
    // nothing.
    void ShowFileListsNotStored(int cause) const;
    // Logs off after the instance stopped and marks it not running.
    void DropSession();
};

// Returns the parameter text of operation 12 for parameters: "name=value "
// for each entry in the map's order, entries with an empty value left out.
std::string BuildParameterText(const config::CMapStringToString& parameters);

// Returns true when name is empty or a plain word (letters, digits, _ $ #, not
// starting with a digit), the only database names put into a statement.
bool IsPlainName(std::string_view name);

}  // namespace db
