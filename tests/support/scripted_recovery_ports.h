// A scripted stand-in for the recovery operations' windows: each backup
// choice is answered by a function the test gives (none cancels), and the
// progress windows record what they would show, with the same figures as
// the real windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/progress_meter.h"
#include "recovery/recovery_ports.h"
#include "recovery/run_state.h"

namespace testsupport {

class ScriptedRecoveryPorts : public recovery::RecoveryPorts {
  public:
    struct Step {
        std::string source;
        std::string target;
        uint64_t size;
        int percent;  // as the window shows it; -1 for a step of size 0
    };

    explicit ScriptedRecoveryPorts(recovery::RunState& state) : m_state(state) {}

    // Answers: return true for OK after filling the choice's out members; an unset answer cancels.
    std::function<bool(recovery::FullBackupChoice&)> fullBackup;
    std::function<bool(recovery::CntlBackupChoice&)> controlFileBackup;
    std::function<bool(recovery::TblsBackupChoice&)> dataFileBackup;

    // What the dialogs were opened with (copies of the in members), in order.
    std::vector<recovery::FullBackupChoice> fullBackupAsked;
    std::vector<recovery::CntlBackupChoice> controlFileAsked;
    std::vector<recovery::TblsBackupChoice> dataFileAsked;

    std::vector<Step> steps;            // every progress step, all windows together
    std::vector<uint32_t> tapeCounter;  // the counter shown at each NextFile
    std::vector<uint64_t> advances;     // bytes shown by Advance, all windows together
    std::vector<int> waits;             // every wait, in milliseconds
    // Called at each Advance with the bytes done and the file's size (0 from a
    // copy window, which shows no file size), when set.
    std::function<void(uint64_t, uint64_t)> onAdvance;
    int progressWindows = 0;  // windows created
    int openWindows = 0;      // windows not yet dropped

    bool ChooseFullBackup(ui::Window*, recovery::FullBackupChoice& choice) override {
        fullBackupAsked.push_back(InCopy(choice));
        return fullBackup && fullBackup(choice);
    }
    bool ChooseControlFileBackup(ui::Window*, recovery::CntlBackupChoice& choice) override {
        recovery::CntlBackupChoice asked;
        asked.m_pCtlFiles = choice.m_pCtlFiles;
        asked.m_strFolder = choice.m_strFolder;
        asked.m_source = choice.m_source;
        controlFileAsked.push_back(std::move(asked));
        return controlFileBackup && controlFileBackup(choice);
    }
    bool ChooseDataFileBackup(ui::Window*, recovery::TblsBackupChoice& choice) override {
        recovery::TblsBackupChoice asked;
        asked.m_strFileName = choice.m_strFileName;
        asked.m_bMayRecreate = choice.m_bMayRecreate;
        asked.m_strFolder = choice.m_strFolder;
        asked.m_source = choice.m_source;
        dataFileAsked.push_back(std::move(asked));
        return dataFileBackup && dataFileBackup(choice);
    }
    std::unique_ptr<recovery::ProgressWindow> ShowProgress(ui::Window*, uint64_t total) override {
        ++progressWindows;
        return std::make_unique<Progress>(*this, total);
    }
    std::unique_ptr<recovery::TapeProgressWindow> ShowTapeProgress(ui::Window*) override {
        ++progressWindows;
        return std::make_unique<TapeProgress>(*this);
    }
    void Wait(int ms) override { waits.push_back(ms); }

  private:
    static recovery::FullBackupChoice InCopy(const recovery::FullBackupChoice& c) {
        recovery::FullBackupChoice copy;
        copy.m_pDataFiles = c.m_pDataFiles;
        copy.m_pLogFiles = c.m_pLogFiles;
        copy.m_pCtlFiles = c.m_pCtlFiles;
        copy.m_strFolder = c.m_strFolder;
        copy.m_source = c.m_source;
        return copy;
    }

    class Progress : public recovery::ProgressWindow {
      public:
        Progress(ScriptedRecoveryPorts& ports, uint64_t total)
            : m_ports(ports), m_meter(total, ports.m_state.progressTotal) {
            ++m_ports.openWindows;
        }
        ~Progress() override { --m_ports.openWindows; }
        void Step(const std::string& source, const std::string& target, uint64_t size) override {
            const std::optional<float> percent = m_meter.Step(size);
            m_ports.steps.push_back(
                {source, target, size, percent ? static_cast<int>(*percent) : -1});
        }
        void Advance(uint64_t bytesDone) override {
            m_ports.advances.push_back(bytesDone);
            if (m_ports.onAdvance) m_ports.onAdvance(bytesDone, 0);
        }

      private:
        ScriptedRecoveryPorts& m_ports;
        recovery::CProgressMeter m_meter;
    };

    class TapeProgress : public recovery::TapeProgressWindow {
      public:
        explicit TapeProgress(ScriptedRecoveryPorts& ports) : m_ports(ports) {
            ++m_ports.openWindows;
        }
        ~TapeProgress() override { --m_ports.openWindows; }
        void NextFile() override {
            m_ports.tapeCounter.push_back(++m_ports.m_state.tapeFileCounter);
        }
        void Advance(uint64_t bytesDone, uint64_t fileSize) override {
            m_ports.advances.push_back(bytesDone);
            if (m_ports.onAdvance) m_ports.onAdvance(bytesDone, fileSize);
        }

      private:
        ScriptedRecoveryPorts& m_ports;
    };

    recovery::RunState& m_state;
};

}  // namespace testsupport
