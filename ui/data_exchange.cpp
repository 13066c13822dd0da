/*
 * Moves values between a dialog's controls and its members, in the direction fixed at
 * construction. After the first failure the other exchanges do nothing, so later members keep
 * their values and the focus stays on the refused control.
 */
#include "ui/data_exchange.h"

#include <QApplication>
#include <QWidget>

#include "ui/dialog.h"

namespace ui {

void CDataExchange::Text(int id, std::string& value) {
    if (m_bFailed) return;
    if (m_bSaveAndValidate)
        value = m_dialog.GetDlgItemText(id).toStdString();
    else
        m_dialog.SetDlgItemText(id, QString::fromStdString(value));
}

void CDataExchange::CBString(int id, std::string& value) {
    if (m_bFailed) return;
    CComboBox combo = m_dialog.Combo(id);
    if (m_bSaveAndValidate)
        value = combo.GetWindowText().toStdString();
    else
        combo.SetWindowText(QString::fromStdString(value));
}

void CDataExchange::Check(int id, int& value) {
    if (m_bFailed) return;
    if (m_bSaveAndValidate)
        value = m_dialog.IsDlgButtonChecked(id);
    else
        m_dialog.CheckDlgButton(id, value);
}

void CDataExchange::MaxChars(int id, const std::string& value, int n) {
    if (m_bFailed) return;
    if (!m_bSaveAndValidate) {
        m_dialog.LimitText(id, n);
        return;
    }
    // Checks value, not the control, so the exchange that reads the control must come first.
    // Characters are UTF-16 units: "é" counts one, though it takes two bytes in UTF-8.
    if (QString::fromStdString(value).size() > n) Fail(id);
}

void CDataExchange::Fail(int id) {
    m_bFailed = true;
    QApplication::beep();
    if (QWidget* control = m_dialog.GetDlgItem(id)) control->setFocus();
}

}  // namespace ui
