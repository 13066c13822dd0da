#include "app/password_dlg.h"

#include <QLineEdit>

#include "ui/application.h"
#include "ui/resource_ids.h"

namespace app {

namespace {
using ids::kIdPassword;
using ids::kIdPasswordRefused;
}  // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent) : CDialog(ids::kDlgPassword, parent) {
    static constexpr ui::NotifyEntry<CPasswordDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdHelp, &CPasswordDlg::OnHelp},
    };
    SetNotifyTable<CPasswordDlg>(kTable);
}

CPasswordDlg::~CPasswordDlg() {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kIdPassword))) edit->clear();
}

bool CPasswordDlg::OnInitDialog() {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kIdPassword)))
        edit->setEchoMode(QLineEdit::Password);
    // The prompt opens only after the instance refused the logon with the preset
    // password: a preset that is not empty was typed before and not accepted.
    ShowDlgItem(kIdPasswordRefused, !m_strPassword.empty());
    CDialog::OnInitDialog();
    return true;  // the framework gives the password field the focus, its text selected
}

void CPasswordDlg::DoDataExchange(ui::CDataExchange& dx) {
    dx.Text(kIdPassword, m_strPassword);
    dx.MaxChars(kIdPassword, m_strPassword, kPasswordMaxChars);
}

void CPasswordDlg::OnHelp() {
    ui::AppContext* context = ui::CurrentApp();
    if (ui::App() && context)
        ui::App()->Help().Open(QString::fromStdString(context->HelpFile()), ids::kHelpPassword);
}

}  // namespace app
