#include "db/db_instance.h"

#include <cctype>

#include "db/control_file_value.h"
#include "db/db_error_codes.h"
#include "db/secret_text.h"
#include "db/stored_password.h"
#include "platform/case_fold.h"
#include "platform/expand_install_vars.h"
#include "ui/user_port.h"

namespace db {

namespace {

// The library calls neither routine in this program's use; both return at once.
void NoRoutine() {}
const ZanStartRoutines kStartRoutines{{NoRoutine, NoRoutine}};

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string BuildParameterText(const config::CMapStringToString& parameters) {
    std::string text;
    for (const auto& [name, value] : parameters)
        if (!value.empty()) text += name + "=" + value + " ";
    return text;
}

bool IsPlainName(std::string_view name) {
    if (name.empty()) return true;
    if (std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name) {
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (!ascii ||
            !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'))
            return false;
    }
    return true;
}

CDbInstance::CDbInstance(const ClientLibrary& library) : CDbSession(library) {}

CDbInstance::~CDbInstance() {
    m_arrDataFiles.clear();
    m_arrLogFiles.clear();
    m_arrLogGroups.clear();
    m_arrCtlFiles.clear();
    m_mapParameters.clear();
}

bool CDbInstance::LogOnInternal(int startupFlag) {
    if (m_bLoggedOn) return true;
    ui::UserPort& user = ui::UserOrSilent();
    ui::BusyScope busy(user);
    for (;;) {
        const int rc = LogOn("internal", StoredPassword().Get(), m_strConnect, startupFlag);
        if (rc == 0) return true;
        if (rc != kZanBadPrivilege && rc != kZanPasswordRequired) {
            busy.Release();
            ShowDbError(rc, m_pOwner);
            return false;
        }
        std::string typed = StoredPassword().Get();
        ScopedWipe wipeTyped(typed);
        if (!user.PromptPassword(m_pOwner, typed)) return false;
        user.BusyRestore();
        StoredPassword().Set(typed);
    }
}

int CDbInstance::StartInstance(const config::CMapStringToString& parameters, StartStage stage,
                               OpenLogMode logMode) {
    if (m_bCursorOpen) CloseCursor();
    const std::string user = m_strLogonUser;
    const std::string connect = m_strLogonConnect;
    // The log-off before the new logon forgets the session's own password:
    // kept here meanwhile; the stored one stays where it is.
    const bool stored = m_bLogonWithStoredPassword;
    std::string own = stored ? std::string() : m_strLogonPassword;
    ScopedWipe wipeOwn(own);
    const std::string& password = stored ? StoredPassword().Get() : own;

    const std::string text = BuildParameterText(parameters);
    const int started = Library().startup(HostArea(), text.c_str(), 0, &kStartRoutines);
    RecordLogonCode(started);
    if (started != 0) return started;

    if (int rc = LogOn(user, password, connect, 0); rc != 0) return rc;
    if (stage != kStageStarted) {
        const auto it = parameters.find("DB_NAME");
        const std::string name = it == parameters.end() ? std::string() : it->second;
        // The name goes into the statement text as it stands: only a plain word may.
        if (!IsPlainName(name)) return kDbErrBadName;
        if (int rc = Execute(nullptr, kStmtMount, {name}); rc != 0) return rc;
        if (stage != kStageMount) {
            bool archive = logMode == OpenLogMode::kArchiveLog;
            if (logMode == OpenLogMode::kKeep) {
                if (int rc = ReadLogMode(); rc != 0) return rc;
                archive = m_logMode == LogMode::kArchiveLog;
            }
            // Sent also when the mode stays: a crashed instance refuses it (265).
            if (int rc =
                    Execute(nullptr, kStmtAlterDatabase, {archive ? "ARCHIVELOG" : "NOARCHIVELOG"});
                rc != 0)
                return rc;
            // The check answers what the open would refuse, and opens nothing.
            const char* option = stage == kStageCheckOpen ? "CHECK" : "";
            if (int rc = Execute(nullptr, kStmtOpen, {name, option}); rc != 0) return rc;
        }
    }
    m_nInstanceUp = 1;
    return 0;
}

int CDbInstance::ShutdownInstance(ShutdownMode mode, const std::string& dbName) {
    if (m_bCursorOpen) CloseCursor();
    bool ended = false;  // the orderly path's last step ended the instance
    if (mode != kShutdownAbort) {
        int rc = Library().shutdown(HostArea(), ZAN_SHUTDOWN_BEGIN);
        RecordLogonCode(rc);
        if (rc == 0) {
            if (IsPlainName(dbName)) {
                // A database only mounted refuses CLOSE; the DISMOUNT's answer decides.
                (void)Execute(nullptr, kStmtCloseNormal, {dbName});
                rc = Execute(nullptr, kStmtDismount, {dbName});
            } else {
                rc = kDbErrBadName;
            }
            if (m_bCursorOpen) CloseCursor();
            const int last = Library().shutdown(HostArea(), ZAN_SHUTDOWN_END);
            RecordLogonCode(last);
            ended = last == 0;
            if (last != 0) rc = last;
            if (rc == 0) {
                DropSession();
                return 0;
            }
        }
    }
    const int aborted = Library().shutdown(HostArea(), ZAN_SHUTDOWN_ABORT);
    RecordLogonCode(aborted);
    // An abort that finds no instance because the last step already ended it
    // still leaves the instance stopped.
    if (aborted != 0 && !ended) return aborted;
    DropSession();
    return 0;
}

void CDbInstance::DropSession() {
    // The instance is gone: so is the session, whatever the log-off said.
    (void)LogOff();
    ForgetLogon();
    m_nInstanceUp = 0;
}

config::CMapStringToString& CDbInstance::StartupParameters() {
    if (!m_mapParameters.empty()) return m_mapParameters;
    return m_paramFile.CollectSettings();
}

bool CDbInstance::IsArchiveLogMode() {
    if (m_nInstanceUp != 1) return false;
    return ReadLogMode() == 0 && m_logMode == LogMode::kArchiveLog;
}

int CDbInstance::ReadLogMode() {
    CDbRowSet rows;
    if (const int rc = Execute(&rows, kStmtLogMode); rc != 0) return rc;
    const CDbValue* mode = ValueAt(rows, 0, 0);
    if (!mode) return kDbErrNoRow;
    m_logMode = platform::EqualsNoCase(mode->m_strText, "ARCHIVELOG") ? LogMode::kArchiveLog
                                                                      : LogMode::kNoArchiveLog;
    return 0;
}

bool CDbInstance::ReadLayoutFromInstance(bool store) {
    m_arrDataFiles.clear();
    m_arrLogFiles.clear();
    m_arrLogGroups.clear();
    m_arrCtlFiles.clear();
    if (!LogOnInternal(0)) return false;

    CDbRowSet rows;
    const int rc = ReadLayoutStatements(rows);
    ClearRows(&rows);
    if (rc != 0) {
        ShowDbError(rc, m_pOwner);
        return false;
    }
    // The lists read serve this run either way; a later start that cannot reach the instance
    // finds the files only from the settings file, so a failed store is told.
    if (!store) return true;
    if (const int stored = WriteFileLists(); stored != 0) ShowFileListsNotStored(stored);
    return true;
}

int CDbInstance::ReadLayoutStatements(CDbRowSet& rows) {
    if (int rc = Execute(&rows, kStmtDatabaseName); rc != 0) return rc;
    const CDbValue* name = ValueAt(rows, 0, 0);
    if (!name) return kDbErrNoRow;
    m_strDbName = name->m_strText;

    if (int rc = Execute(&rows, kStmtDataFiles); rc != 0) return rc;
    for (int i = 0; i < rows.GetSize(); ++i) {
        const CDbValue* file = ValueAt(rows, i, 0);
        if (!file) return kDbErrNoRow;
        m_arrDataFiles.push_back(file->m_strText);
    }

    if (int rc = Execute(&rows, kStmtLogFiles); rc != 0) return rc;
    for (int i = 0; i < rows.GetSize(); ++i) {
        const CDbValue* group = ValueAt(rows, i, 0);
        const CDbValue* member = ValueAt(rows, i, 1);
        if (!group || !member) return kDbErrNoRow;
        m_arrLogGroups.push_back(static_cast<uint32_t>(group->m_nValue));
        m_arrLogFiles.push_back(member->m_strText);
    }

    if (int rc = Execute(&rows, kStmtControlFiles); rc != 0) return rc;
    const CDbValue* control = ValueAt(rows, 0, 0);
    if (!control) return kDbErrNoRow;
    std::string value = ApplyDefaultControlFileRule(control->m_strText);
    // A value that cannot be expanded (too long, or naming an unset variable) is
    // taken as the instance gave it.
    if (auto expanded = platform::ExpandInstallVars(value, 256)) value = std::move(*expanded);
    m_arrCtlFiles = SplitControlFiles(value);
    return 0;
}

bool CDbInstance::ReadInstanceParameters() {
    m_mapParameters.clear();
    CDbRowSet rows;
    int rc = Execute(&rows, kStmtParameters);
    for (int i = 0; rc == 0 && i < rows.GetSize(); ++i) {
        const CDbValue* name = ValueAt(rows, i, 0);
        const CDbValue* value = ValueAt(rows, i, 1);
        const CDbValue* isDefault = ValueAt(rows, i, 2);
        if (!name || !value || !isDefault) {
            rc = kDbErrNoRow;
            break;
        }
        std::string text = value->m_strText;
        std::string mark = isDefault->m_strText;
        if (platform::EqualsNoCase(name->m_strText, "CONTROL_FILES")) {
            mark = "FALSE";
            text = ApplyDefaultControlFileRule(std::move(text));
        }
        if (platform::EqualsNoCase(mark, "FALSE"))
            m_mapParameters[UpperAscii(name->m_strText)] = text;
    }
    if (rc != 0) {
        ShowDbError(rc, m_pOwner);
        return false;
    }
    return true;
}

}  // namespace db
