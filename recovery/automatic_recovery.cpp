// The automatic recovery: it restarts the instance in the log mode the
// database has, reads the error with which the database refuses to open,
// runs the repair for the file that error names, and starts again, until the
// database opens or a repair gives up.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/db_error_codes.h"
#include "db/db_instance.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"
#include "recovery/repair_choice.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

using db::kMarkerOldControlFile;

// Writes the start's refusal, the file it names with its kind, and the repair chosen.
void JournalStart(const CRecoveryDb& db, int code, const std::string& text, const std::string& file,
                  Repair repair) {
    Journal("start error", "ZAN-" + std::to_string(code) + " " + text);
    if (!file.empty())
        Journal("file classified", file + ": " + NamedFileKindName(KindOfNamedFile(db, file)));
    Journal("repair", RepairName(repair));
}

// The error text the instance gave, held for a report shown after the
// instance has gone: by then the session cannot give it any more.
class HeldErrorText : public ui::DbErrorSource {
  public:
    explicit HeldErrorText(std::string text) : m_strText(std::move(text)) {}
    bool IsLoggedOn() const override { return true; }
    std::string LibraryErrorText(int, int size) const override {
        return m_strText.substr(0, static_cast<std::size_t>(std::max(size - 1, 0)));
    }

  private:
    std::string m_strText;
};

// Runs repair for the start error code with text naming file; returns true
// when the automatic recovery is to start the instance again.
bool RunRepair(CRecoveryDb& db, Repair repair, int code, const std::string& text,
               const std::string& file) {
    switch (repair) {
        case Repair::kMediaRecovery:
            return db.MediaRecovery(false);
        case Repair::kControlFile:
            return db.RestoreControlFile(file, false);
        case Repair::kDataFile:
            return db.RepairDataFile(file);
        case Repair::kFullRestore:
            return db.RestoreFullBackup();
        case Repair::kLogFile:
            return db.RepairLogFile(file);
        case Repair::kReport:
            break;
    }
    db.User().ShowDbError(HeldErrorText(text), code, db.m_pOwner);
    return false;
}

}  // namespace

bool CRecoveryDb::AutomaticRecovery() {
    if (!ShutDownForRestore()) return false;
    if (!LogOnInternal(1)) return false;
    // A media recovery that succeeded and is asked for again at once would
    // run again and again without end: the second time the error is reported.
    bool justRecovered = false;
    for (;;) {
        int rc = 0;
        {
            ui::BusyScope busy(User());
            // Opened in the log mode it has: a repair must not stop the archiving.
            rc = StartInstance(StartupParameters(), db::kStageOpen, db::OpenLogMode::kKeep);
        }
        if (rc == 0) {
            ReportOpened();
            return true;
        }
        const std::string text(ErrorText(rc));
        const std::string file = FileNameFromError(text);
        ShutDownAtOnce();

        // A file the last restore put back, refused at once as missing or
        // damaged (not merely behind): that copy is bad, and restoring it
        // again would loop. An old control file is no fault of the copy.
        if (rc != db::kZanNeedsMediaRecovery &&
            text.find(kMarkerOldControlFile) == std::string_view::npos && RefusedCopyPutBack(file))
            return false;
        m_lastPutBack = {};

        Repair repair = RepairFor(*this, rc, text, file, m_logMode);
        if (repair == Repair::kMediaRecovery && justRecovered) repair = Repair::kReport;
        JournalStart(*this, rc, text, file, repair);
        if (!RunRepair(*this, repair, rc, text, file)) return false;
        justRecovered = repair == Repair::kMediaRecovery;
        if (!LogOnInternal(1)) return false;
    }
}

void CRecoveryDb::ReportOpened() {
    m_lastPutBack = {};  // what it put back served: the database opened
    // A full restore since the database last opened (here, handed over by
    // another repair, or the full restore mode) put it back as it was at the
    // backup: the user is told that what came later is not in it, not only
    // that it opened.
    const bool fromFullBackup = m_nFullRestoresDone != m_nFullRestoresOpened;
    m_nFullRestoresOpened = m_nFullRestoresDone;
    User().ShowMessage(m_pOwner,
                       fromFullBackup ? ids::kMsgAutomaticFromFullBackup : ids::kMsgAutomaticDone,
                       ui::kMbIconInformation);
    JournalRowCounts();
    (void)LogOff();  // the database stays open; the session is not needed any more
}

}  // namespace recovery
