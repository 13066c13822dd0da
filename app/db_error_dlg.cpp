/*
 * Shows one database error as a modal report and opens help on it. The caller stores code and text
 * in the members before DoModal, because OnInitDialog copies the text into the label. Opening then
 * runs in a fixed order: text, help file name, height, position.
 */
#include "app/db_error_dlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "platform/expand_install_vars.h"
#include "ui/application.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"

namespace app {

CDbErrorDlg::CDbErrorDlg(QWidget* parent) : CDialog(ids::kDlgDbError, parent) {
    static constexpr ui::NotifyEntry<CDbErrorDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdDbErrorHelp, &CDbErrorDlg::OnErrorHelp},
        // F1 sends every dialog's help command: here it opens the error's help too.
        {ui::Notify::kClicked, ids::kIdHelp, &CDbErrorDlg::OnErrorHelp},
    };
    SetNotifyTable<CDbErrorDlg>(kTable);
}

CDbErrorDlg::~CDbErrorDlg() = default;

std::string ErrorHelpFile() {
    auto folder = platform::ExpandInstallVars("%MSHELP_TOOLS%");
    return folder ? *folder + "/zan.hlp" : std::string("zan.hlp");
}

bool CDbErrorDlg::OnInitDialog() {
    setWindowTitle(ui::AppTitle());
    SetDlgItemText(ids::kIdDbErrorText, QString::fromStdString(m_strMessage));
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(ids::kIdDbErrorIcon)))
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    // Kept in the member so that OnErrorHelp can pair it with the error code as the topic.
    m_strErrorHelpFile = ErrorHelpFile();
    // An error stack of several lines shows whole: the report is as tall as its text.
    FitHeightToContents();

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->geometry();
        // Needs the final height, so it comes after the text is set and FitHeightToContents has
        // run. With no screen at all the dialog is not moved.
        ui::Point at = ui::CenterHighPosition(area.width(), area.height(), width(), height());
        move(at.x, at.y);
    }
    return true;
}

void CDbErrorDlg::OnErrorHelp() {
    if (ui::App()) ui::App()->Help().Open(QString::fromStdString(m_strErrorHelpFile), m_nErrorCode);
}

}  // namespace app
