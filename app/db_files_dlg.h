// The database files dialog (template 106): shows one of the database
// object's data, log and control file lists at a time and edits it in place,
// adding and removing names (log files with their group numbers) or putting
// back the built-in defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/combo_box.h"
#include "ui/dialog.h"

namespace app {

class CDbFilesDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template 106; the four list pointers are set before it runs.
    explicit CDbFilesDlg(QWidget* parent = nullptr);
    ~CDbFilesDlg() override;

    ui::CComboBox m_comboFiles;
    std::vector<std::string>* m_pDataFiles = nullptr;
    std::vector<std::string>* m_pLogFiles = nullptr;
    std::vector<uint32_t>* m_pLogGroups = nullptr;
    std::vector<std::string>* m_pCtlFiles = nullptr;
    std::vector<std::string>* m_pCurrent = nullptr;
    std::vector<uint32_t>* m_pCurrentGroups = nullptr;  // m_pLogGroups while log files show

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange& dx) override;

  private:
    void ShowList();
    void OnSelChange();
    void OnEditChange();
    void OnAdd();
    void OnRemove();
    void OnDefaults();
    void OnHelp();
    // Enables Add and makes it the default button while it is enabled, OK otherwise.
    void EnableAdd(bool enable);
};

// Runs the dialog over owner on the four lists; returns true when it was closed with OK.
bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                      std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                      std::vector<std::string>& ctlFiles);

}  // namespace app
