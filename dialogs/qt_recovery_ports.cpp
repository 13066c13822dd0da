// Scaffolding until the dialogs land: every choice cancels, no progress is shown.
#include "dialogs/qt_recovery_ports.h"

namespace dialogs {

bool CQtRecoveryPorts::ChooseFullBackup(ui::Window*, recovery::FullBackupChoice&) { return false; }
bool CQtRecoveryPorts::ChooseControlFileBackup(ui::Window*, recovery::CntlBackupChoice&) { return false; }
bool CQtRecoveryPorts::ChooseDataFileBackup(ui::Window*, recovery::TblsBackupChoice&) { return false; }
std::unique_ptr<recovery::ProgressWindow> CQtRecoveryPorts::ShowProgress(ui::Window*, uint64_t) { return nullptr; }
std::unique_ptr<recovery::TapeProgressWindow> CQtRecoveryPorts::ShowTapeProgress(ui::Window*) { return nullptr; }
void CQtRecoveryPorts::Wait(int) {}

}  // namespace dialogs
