// The window menu of a top-level dialog (move, minimise, restore, close and
// what the program adds), kept as a list of numbered commands with their
// enabled state. Qt windows have no such menu of their own: it pops up on a
// right click into the window and on Alt+Space, and a chosen item is handed to
// the window's system-command handler.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

// System command numbers; the low four bits are reserved and masked off by handlers.
inline constexpr unsigned kScMove = 0xF010;
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScClose = 0xF060;
inline constexpr unsigned kScRestore = 0xF120;
inline constexpr unsigned kScMask = 0xFFF0;
// The framework's About command.
inline constexpr unsigned kIdmAbout = 0xE140;
// Command number of a separator.
inline constexpr unsigned kMenuSeparator = 0;

class CSystemMenu : public QObject {
    Q_OBJECT
  public:
    struct Item {
        unsigned command;  // kMenuSeparator for a separator
        QString text;
        bool enabled;
    };

    // Starts with the items every dialog window has (Move, Close) and pops up over window;
    // a chosen command goes to onCommand.
    CSystemMenu(QWidget* window, std::function<void(unsigned)> onCommand);

    // Inserts an item before position (a separator for kMenuSeparator); returns false past the end.
    bool InsertItem(int position, unsigned command, const QString& text = {});
    // Appends an item (a separator for kMenuSeparator).
    void AppendItem(unsigned command, const QString& text = {});
    // Enables or greys the item of command; returns false when the menu has none.
    bool EnableItem(unsigned command, bool enable);
    // Returns whether the item of command is enabled, nullopt when the menu has none.
    std::optional<bool> IsItemEnabled(unsigned command) const;
    // Returns the items in menu order.
    const std::vector<Item>& Items() const { return m_items; }
    // Shows the menu at the global position at; returns the command chosen, 0 for none.
    unsigned Popup(const QPoint& at);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> m_pWindow;
    std::function<void(unsigned)> m_onCommand;
    std::vector<Item> m_items;
};

// Does the window's own handling of system command: move, minimise, restore or close.
void DefaultSysCommand(QWidget* window, unsigned command);

}  // namespace ui
