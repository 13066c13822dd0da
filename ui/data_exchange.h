// Data exchange between a dialog's members and its controls: one
// DoDataExchange per dialog class lists the pairs, UpdateData runs it in
// either direction, and a validation that fails keeps the dialog open.
#pragma once

#include <string>

namespace ui {

class CDialog;

class CDataExchange {
  public:
    CDataExchange(CDialog& dialog, bool saveAndValidate)
        : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // Returns true when the controls are read into the members (false: members shown in the
    // controls).
    bool Saving() const { return m_bSaveAndValidate; }
    // Returns true when a validation failed; later exchanges then do nothing.
    bool Failed() const { return m_bFailed; }

    // Exchanges the text of control id with value.
    void Text(int id, std::string& value);
    // Exchanges the edit text of combo id with value (a list without edit field selects the equal
    // entry).
    void CBString(int id, std::string& value);
    // Exchanges the check state (0, 1, 2) of button id with value.
    void Check(int id, int& value);
    // Limits control id to n characters typed; when saving, refuses a value longer than n.
    void MaxChars(int id, const std::string& value, int n);
    // Marks the exchange failed and puts the focus on control id.
    void Fail(int id);

  private:
    CDialog& m_dialog;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

}  // namespace ui
