/*
 * Strings single session calls into stop, start and load sequences, each giving up at the first
 * code that counts and returning it. Start logs on twice, because the first logon serves only the
 * start-up and the statements run in the second.
 */
#include "test_session.h"

namespace zantir::testing {

int TestSession::StopOrderly(const std::string& dbName) {
    if (int rc = Shutdown(ZAN_SHUTDOWN_BEGIN); rc != 0) return rc;
    // A database only mounted refuses CLOSE; the DISMOUNT's answer decides.
    (void)Exec("ALTER DATABASE " + dbName + " CLOSE NORMAL");
    // This runs even after a refused CLOSE, so a database at stage 1 can be stopped too.
    int rc = Exec("ALTER DATABASE " + dbName + " DISMOUNT");
    if (rc != 0) return rc;
    rc = Shutdown(ZAN_SHUTDOWN_END);
    if (rc == 0) (void)LogOff();  // the instance is down: the session ends either way
    return rc;
}

int TestSession::Start(const std::string& text, int stage, const std::string& password) {
    if (int rc = LogOn("internal", password, 1); rc != 0) return rc;
    if (int rc = Startup(text); rc != 0) return rc;
    if (int rc = LogOn("internal", password, 0); rc != 0) return rc;
    if (stage >= 1)
        if (int rc = Exec("ALTER DATABASE zantir MOUNT"); rc != 0) return rc;
    if (stage >= 2)
        if (int rc = Exec("ALTER DATABASE zantir OPEN "); rc != 0) return rc;
    return 0;
}

int TestSession::CommitRows(long* next, int rows, int switchEvery) {
    for (int i = 0; i < rows; ++i) {
        const std::string row = "(" + std::to_string(*next) + ", '" + std::string(150, 'x') + "')";
        if (int rc = Exec("INSERT INTO t VALUES " + row); rc != 0) return rc;
        if (int rc = Exec("COMMIT"); rc != 0) return rc;
        // Counted before the log switch: if the switch fails, *next already includes the committed
        // row.
        ++*next;
        // With rows 7 and switchEvery 3, the switches follow rows 3 and 6.
        if (switchEvery > 0 && (i + 1) % switchEvery == 0)
            if (int rc = Exec("ALTER SYSTEM SWITCH LOGFILE"); rc != 0) return rc;
    }
    return 0;
}

}  // namespace zantir::testing
