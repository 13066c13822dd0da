/*
 * Fetches the text for an error code and shows it in a modal report.
 */
#include "app/db_error_report.h"

#include "app/db_error_dlg.h"
#include "app/instance_calls.h"
#include "db/db_error_codes.h"
#include "db/db_error_text.h"
#include "platform/install_vars.h"
#include "ui/application.h"
#include "ui/format_text.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace app {

std::string DbErrorText(const ui::DbErrorSource& source, int code) {
    // The library may take its time over the text: the cursor says so.
    ui::BusyCursor* busy = ui::App() && source.IsLoggedOn() ? &ui::App()->Busy() : nullptr;
    // Without an application object or a logon busy is null, and On and Off are both skipped.
    if (busy) busy->On();
    std::string text = db::DbErrorText(source, code, ui::LoadStdString);
    if (busy) busy->Off();
    return text;
}

void ShowDbError(const ui::DbErrorSource& source, int code, QWidget* owner) {
    CDbErrorDlg dlg(owner);
    dlg.m_nErrorCode = code;
    // Fetched before DoModal: the dialog reads the text while it opens, and the busy cursor is
    // switched off again by then.
    dlg.m_strMessage = DbErrorText(source, code);
    dlg.DoModal();
}

}  // namespace app
