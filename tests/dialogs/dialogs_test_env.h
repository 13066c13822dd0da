// What the dialog tests share: the real language library installed, a
// scripted application object, a watchdog for dialogs left open, backup
// catalogs written into a temporary folder, and tape drives served to the
// dialogs through their opener: tape images, or scripted drives that report
// what a test needs (no tape in the drive, say).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLibrary>
#include <QString>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/tape_drive.h"
#include "platform/tape_image.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/language_module.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace dialogstest {

using testsupport::LanguageModule;

// Counts the paint events of the widgets it is installed on as an event filter.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // Counts a paint; returns false, so that the widget still paints.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// One drive of a TapeBank: a tape image, or a scripted drive when image is empty.
struct TapeSlot {
    TapeSlot(std::string imagePath = {}, std::optional<uint32_t> prepare = std::nullopt,
             int opens = -1)
        : image(std::move(imagePath)), prepareResult(prepare), opensAllowed(opens) {}

    std::string image;
    std::optional<uint32_t> prepareResult;  // what Prepare reports instead of the drive's own
    int opensAllowed;                       // opens that succeed (-1: all); later ones fail with 32
};

// The tape drives the dialogs see: TAPE0, TAPE1, ... are the drives, in order;
// every other name fails to open. Counts the devices open at any time.
class TapeBank {
  public:
    std::vector<TapeSlot> drives;
    int alive = 0;                    // devices open now
    std::vector<int> busyAtPrepare;   // the busy count when each Prepare ran
    std::vector<std::string> opened;  // the device names opened, in order

    // Returns an opener serving the drives (the bank must outlive what it opens).
    media::TapeOpener Opener() {
        return [this](std::string_view name, uint32_t& error) { return Open(name, error); };
    }

  private:
    class Device : public platform::TapeDevice {
      public:
        Device(TapeBank& bank, const TapeSlot& slot, std::unique_ptr<platform::TapeDevice> image)
            : m_bank(bank), m_slot(slot), m_image(std::move(image)) {
            ++m_bank.alive;
        }
        ~Device() override { --m_bank.alive; }
        uint32_t Prepare(platform::TapePrepareOp op, bool immediate) override {
            ui::AppContext* app = ui::CurrentApp();
            m_bank.busyAtPrepare.push_back(
                app ? static_cast<testsupport::ScriptedUser&>(app->User()).busy : -1);
            if (m_slot.prepareResult) return *m_slot.prepareResult;
            return m_image ? m_image->Prepare(op, immediate) : 0;
        }
        uint32_t GetStatus() override { return m_image ? m_image->GetStatus() : 0; }
        uint32_t GetMediaInfo(platform::TapeMediaInfo& info) override {
            if (m_image) return m_image->GetMediaInfo(info);
            info.blockSize = 512;
            return 0;
        }
        uint32_t SetMediaBlockSize(uint32_t size) override {
            return m_image ? m_image->SetMediaBlockSize(size) : 0;
        }
        uint32_t GetDriveInfo(platform::TapeDriveInfo& info) override {
            if (m_image) return m_image->GetDriveInfo(info);
            info.reportSetmarks = true;
            return 0;
        }
        uint32_t SetDriveInfo(const platform::TapeDriveSettings& s) override {
            return m_image ? m_image->SetDriveInfo(s) : 0;
        }
        uint32_t SetPosition(platform::TapePositionMethod method, uint32_t partition,
                             uint64_t offset, bool immediate) override {
            return m_image ? m_image->SetPosition(method, partition, offset, immediate)
                           : platform::kTapeNoDataDetected;
        }
        uint32_t GetPosition(uint64_t& block) override {
            block = 0;
            return m_image ? m_image->GetPosition(block) : 0;
        }
        uint32_t Read(std::span<char> buffer, uint32_t& bytesRead) override {
            if (m_image) return m_image->Read(buffer, bytesRead);
            std::fill(buffer.begin(), buffer.end(), '\0');  // a blank tape
            bytesRead = static_cast<uint32_t>(buffer.size());
            return 0;
        }

      private:
        TapeBank& m_bank;
        TapeSlot m_slot;
        std::unique_ptr<platform::TapeDevice> m_image;
    };

    std::unique_ptr<platform::TapeDevice> Open(std::string_view name, uint32_t& error) {
        error = platform::kTapeFileNotFound;
        const std::string_view prefix = "\\\\.\\TAPE";
        if (name.size() <= prefix.size()) return nullptr;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != prefix[i]) return nullptr;
        const std::string digits(name.substr(prefix.size()));
        if (digits.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        const size_t n = std::stoul(digits);
        if (n >= drives.size()) return nullptr;
        TapeSlot& slot = drives[n];
        if (slot.opensAllowed == 0) {
            error = platform::kTapeSharingViolation;
            return nullptr;
        }
        if (slot.opensAllowed > 0) --slot.opensAllowed;
        std::unique_ptr<platform::TapeDevice> image;
        if (!slot.image.empty()) {
            image = platform::TapeImageDevice::Open(slot.image, error);
            if (!image) return nullptr;
        }
        error = 0;
        opened.emplace_back(name);
        return std::make_unique<Device>(*this, slot, std::move(image));
    }
};

// One backup of a hand-written catalog: its key, kind, description and the
// lines of its section (file name, saved-copy path).
struct CatalogBackup {
    std::string key;
    std::string kind;
    std::string description;
    std::vector<std::pair<std::string, std::string>> files;
};

// Writes vsbackup.ini into folder with the backups in the order given; returns its path.
inline std::string WriteCatalog(const std::string& folder,
                                const std::vector<CatalogBackup>& backups) {
    std::filesystem::create_directories(folder);
    std::string text = "[BACKUP]\nNEXT=" + std::to_string(backups.size() + 1) + "\n";
    for (const CatalogBackup& b : backups)
        text += b.key + "=" + b.kind + " " + b.description + "\n";
    for (const CatalogBackup& b : backups) {
        text += "\n[" + b.key + "]\n";
        for (const auto& [file, copy] : b.files) text += file + "=" + copy + "\n";
    }
    return testsupport::WriteFile(folder + "/vsbackup.ini", text);
}

// The fixture of the dialog tests.
class DialogsTest : public ::testing::Test {
  protected:
    // Writes a saved copy named name into the folder; returns its path.
    std::string Copy(const std::string& name) { return temp.Write(name, "saved " + name); }
    // Schedules action on the dialog once it runs, then runs it; returns DoModal's result.
    static int RunModal(ui::CDialog& dialog, std::function<void(ui::CDialog*)> action) {
        testsupport::WhenDialogAppears(dialog.TemplateId(), std::move(action));
        return dialog.DoModal();
    }
    // Makes dialog the active window, as the window system does once it shows;
    // returns the control that then has the keyboard focus.
    static QWidget* FocusOf(ui::CDialog* dialog) {
        QApplication::setActiveWindow(dialog);
        return dialog->focusWidget();
    }
    // Returns the lines of list id of dialog.
    static std::vector<std::string> Lines(ui::CDialog* dialog, int id) {
        std::vector<std::string> lines;
        const ui::CComboBox combo = dialog->Combo(id);
        for (int i = 0; i < combo.GetCount(); ++i)
            lines.push_back(combo.GetLBText(i).value_or(QString()).toStdString());
        return lines;
    }
    // Returns the ids of the messages shown so far.
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> ids;
        for (const auto& shown : app.user.messages) ids.push_back(shown.id);
        return ids;
    }

    testsupport::ScriptedApp app;
    LanguageModule language;
    testsupport::DialogWatchdog watchdog;
    testsupport::TempFolder temp;
    TapeBank tapes;
};

}  // namespace dialogstest
