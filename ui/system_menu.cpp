/*
 * Keeps a list of numbered commands and builds a fresh popup menu from it each time one is asked
 * for. A context-menu event on the window and the Alt+Space shortcut both lead to the popup, and a
 * chosen command goes to the callback. Carrying out a command is separate: the callback may pass
 * it to the default handling at the end.
 */
#include "ui/system_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace ui {

CSystemMenu::CSystemMenu(QWidget* window, std::function<void(unsigned)> onCommand)
    : QObject(window), m_pWindow(window), m_onCommand(std::move(onCommand)) {
    m_items = {{kScMove, tr("&Move"), true}, {kScClose, tr("&Close"), true}};
    window->installEventFilter(this);
    auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);  // owned by window
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] {
        if (!m_pWindow) return;
        if (unsigned command = Popup(m_pWindow->mapToGlobal(QPoint(0, 0))); command != 0)
            m_onCommand(command);
    });
}

bool CSystemMenu::InsertItem(int position, unsigned command, const QString& text) {
    // A position equal to the item count is allowed and appends: with the two starting items, 0 to
    // 2 are valid.
    if (position < 0 || position > static_cast<int>(m_items.size())) return false;
    m_items.insert(m_items.begin() + position, Item{command, text, true});
    return true;
}

void CSystemMenu::AppendItem(unsigned command, const QString& text) {
    m_items.push_back(Item{command, text, true});
}

bool CSystemMenu::EnableItem(unsigned command, bool enable) {
    bool found = false;
    for (Item& item : m_items) {
        // Separators share one number, so they are left out of the match; asking for that number
        // finds nothing.
        if (item.command != kMenuSeparator && item.command == command) {
            item.enabled = enable;
            found = true;
        }
    }
    return found;
}

std::optional<bool> CSystemMenu::IsItemEnabled(unsigned command) const {
    for (const Item& item : m_items)
        if (item.command != kMenuSeparator && item.command == command) return item.enabled;
    return std::nullopt;
}

unsigned CSystemMenu::Popup(const QPoint& at) {
    QMenu menu(m_pWindow);
    for (const Item& item : m_items) {
        if (item.command == kMenuSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setData(item.command);
        action->setEnabled(item.enabled);
    }
    QAction* chosen = menu.exec(at);
    // Closing the menu without a choice gives a null action and so 0, which is why no real command
    // may have the number 0.
    return chosen ? chosen->data().toUInt() : 0;
}

bool CSystemMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pWindow && event->type() == QEvent::ContextMenu) {
        auto* context = static_cast<QContextMenuEvent*>(event);
        if (unsigned command = Popup(context->globalPos()); command != 0) m_onCommand(command);
        // Returning true ends the event here, even when nothing was chosen, so the window does not
        // handle the same click again.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DefaultSysCommand(QWidget* window, unsigned command) {
    if (!window) return;
    // Masking drops the low four bits before the comparison: 0xF012 becomes 0xF010 and is handled
    // as a move.
    switch (command & kScMask) {
        case kScMove:
            // The native handle is null until the window has been created on the platform; a move
            // is then ignored.
            if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
            break;
        case kScMinimize:
            window->showMinimized();
            break;
        case kScRestore:
            window->showNormal();
            break;
        case kScClose:
            window->close();
            break;
        default:
            break;
    }
}

}  // namespace ui
