/*
 * Passes the requests of the program's operations on to the Qt dialogs, message boxes and busy
 * cursor. It keeps no state of its own: owners are turned into widgets by ui::AsWidget, and the
 * password prompt is a local dialog that lives for one call.
 */
#include "app/qt_user_port.h"

#include "app/db_error_report.h"
#include "app/db_files_dlg.h"
#include "app/password_dlg.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/resource_module.h"

namespace app {

std::string QtUserPort::LoadString(unsigned id) { return ui::LoadStdString(id); }

int QtUserPort::ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                            const std::vector<std::string>& insertions) {
    return ui::ShowMessage(ui::AsWidget(owner), id, type, insertions);
}

int QtUserPort::ShowText(ui::Window* owner, const std::string& text, unsigned type) {
    return ui::MessageBox(ui::AsWidget(owner), QString::fromStdString(text), type);
}

void QtUserPort::ShowDbError(const ui::DbErrorSource& source, int code, ui::Window* owner) {
    app::ShowDbError(source, code, ui::AsWidget(owner));
}

bool QtUserPort::PromptPassword(ui::Window* owner, std::string& password) {
    CPasswordDlg dlg(ui::AsWidget(owner));
    dlg.m_strPassword = password;
    if (dlg.DoModal() != ui::kIdOk) return false;
    // Copied back only after OK, so a cancelled prompt leaves the caller's password as it was.
    password = dlg.m_strPassword;
    return true;
}

bool QtUserPort::RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                                  std::vector<std::string>& logFiles,
                                  std::vector<uint32_t>& logGroups,
                                  std::vector<std::string>& ctlFiles) {
    // The app:: is needed: the bare name would find this member, which takes the same parameters,
    // and the call would recurse without end.
    return app::RunDbFilesDialog(owner, dataFiles, logFiles, logGroups, ctlFiles);
}

void QtUserPort::BusyOn() {
    // The cursor belongs to the application object, so without one the three busy calls do
    // nothing.
    if (ui::App()) ui::App()->Busy().On();
}

void QtUserPort::BusyOff() {
    if (ui::App()) ui::App()->Busy().Off();
}

void QtUserPort::BusyRestore() {
    if (ui::App()) ui::App()->Busy().Restore();
}

}  // namespace app
