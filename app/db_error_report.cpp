#include "app/db_error_report.h"

#include "app/db_error_dlg.h"
#include "app/instance_calls.h"
#include "db/db_error_codes.h"
#include "platform/install_vars.h"
#include "ui/application.h"
#include "ui/format_text.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace app {

std::string DbErrorText(const ui::DbErrorSource& source, int code) {
    if (code == db::kZanCannotStart) return ui::LoadStdString(4005);
    if (code == db::kZanLostChannel && LastCallTimedOut()) {
        const std::string sid = platform::InstallVariable("ZANTIR_SID").value_or(std::string());
        return ui::FormatText(ui::LoadStdString(ids::kMsgInstanceDoesNotAnswer),
                              {sid, std::to_string(CallTimeoutSeconds())});
    }
    if (source.IsLoggedOn()) {
        ui::BusyCursor* busy = ui::App() ? &ui::App()->Busy() : nullptr;
        if (busy) busy->On();
        std::string text = source.LibraryErrorText(code, kErrorTextSize);
        if (busy) busy->Off();
        if (text.size() > static_cast<std::size_t>(kErrorTextSize)) text.resize(kErrorTextSize);
        return text;
    }
    return ui::FormatText(ui::LoadStdString(4006) + " (ZAN-%d)", {std::to_string(code)});
}

void ShowDbError(const ui::DbErrorSource& source, int code, QWidget* owner) {
    CDbErrorDlg dlg(owner);
    dlg.m_nErrorCode = code;
    dlg.m_strMessage = DbErrorText(source, code);
    dlg.DoModal();
}

}  // namespace app
