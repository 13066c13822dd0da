// The program's restore windows with a look taken of each progress window
// just before it goes: a restore copies without the event loop running, so
// the player sees these windows only through the restore's own calls.
#pragma once

#include <functional>

#include "recovery/recovery_ports.h"

class QWidget;

namespace demo {

class CShootingPorts : public recovery::RecoveryPorts {
  public:
    // Called with a progress window (template 112 or 116) just before it is destroyed.
    using Farewell = std::function<void(QWidget* window)>;

    // Passes everything to inner, which must outlive this object.
    CShootingPorts(recovery::RecoveryPorts& inner, Farewell farewell)
        : m_inner(inner), m_farewell(std::move(farewell)) {}

    // Returns what the program's full backup dialog returns.
    bool ChooseFullBackup(ui::Window* owner, recovery::FullBackupChoice& choice) override {
        return m_inner.ChooseFullBackup(owner, choice);
    }
    // Returns what the program's control file backup dialog returns.
    bool ChooseControlFileBackup(ui::Window* owner, recovery::CntlBackupChoice& choice) override {
        return m_inner.ChooseControlFileBackup(owner, choice);
    }
    // Returns what the program's data file backup dialog returns.
    bool ChooseDataFileBackup(ui::Window* owner, recovery::TblsBackupChoice& choice) override {
        return m_inner.ChooseDataFileBackup(owner, choice);
    }
    // Returns the program's copy progress window, watched.
    std::unique_ptr<recovery::ProgressWindow> ShowProgress(ui::Window* owner,
                                                           uint64_t total) override;
    // Returns the program's tape progress window, watched.
    std::unique_ptr<recovery::TapeProgressWindow> ShowTapeProgress(ui::Window* owner) override;
    // Waits as the program does; returns nothing.
    void Wait(int ms) override { m_inner.Wait(ms); }

  private:
    recovery::RecoveryPorts& m_inner;
    Farewell m_farewell;
};

}  // namespace demo
