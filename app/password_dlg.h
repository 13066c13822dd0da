// The password prompt of the privileged account (template 105): edit 114,
// hidden, at most 30 characters, its text selected when the prompt opens so
// that typing replaces it; Help opens topic 2060. When it comes back with the
// password the instance has just refused, line 115 says so.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace app {

inline constexpr int kPasswordMaxChars = 30;

class CPasswordDlg : public ui::CDialog {
  public:
    explicit CPasswordDlg(QWidget* parent = nullptr);
    ~CPasswordDlg() override;

    std::string m_strPassword;  // preset before the run, the text typed after OK

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange& dx) override;

  private:
    void OnHelp();
};

}  // namespace app
