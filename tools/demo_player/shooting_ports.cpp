/*
 * Wraps the progress windows that the inner ports open, so that a callback gets each one while it
 * still exists. The two Show calls let the inner ports open the window, look up its widget by
 * template among the application's top-level windows, and return a wrapper that owns the window.
 * The wrapper forwards the calls made on it, and its destructor runs the callback.
 */
#include "shooting_ports.h"

#include <QApplication>
#include <QPointer>

#include "ui/dialog.h"
#include "ui/resource_ids.h"

namespace demo {

namespace {

// Returns the shown top-level window built from templateId that came last, or null.
QWidget* NewestWindow(int templateId) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ui::CDialog*>(w);
        if (dialog && dialog->TemplateId() == templateId && dialog->isVisible()) found = dialog;
    }
    return found;
}

// Holds the program's window and calls the farewell before dropping it.
template <class Window>
class Watched : public Window {
  public:
    Watched(std::unique_ptr<Window> inner, QWidget* window,
            const CShootingPorts::Farewell& farewell)
        : m_inner(std::move(inner)), m_pWindow(window), m_farewell(farewell) {}
    ~Watched() override {
        // Members are destroyed after this body, so m_inner still holds the window here. The
        // QPointer turns null if the widget went earlier, and then no farewell is made.
        if (m_pWindow && m_farewell) m_farewell(m_pWindow);
    }

  protected:
    std::unique_ptr<Window> m_inner;

  private:
    QPointer<QWidget> m_pWindow;
    // A copy, so the wrapper does not depend on the ports object that made it.
    CShootingPorts::Farewell m_farewell;
};

class WatchedProgress : public Watched<recovery::ProgressWindow> {
  public:
    using Watched::Watched;
    void Step(const std::string& source, const std::string& target, uint64_t size) override {
        m_inner->Step(source, target, size);
    }
    void Advance(uint64_t bytesDone) override { m_inner->Advance(bytesDone); }
};

class WatchedTapeProgress : public Watched<recovery::TapeProgressWindow> {
  public:
    using Watched::Watched;
    void NextFile() override { m_inner->NextFile(); }
    void Advance(uint64_t bytesDone, uint64_t fileSize) override {
        m_inner->Advance(bytesDone, fileSize);
    }
};

}  // namespace

std::unique_ptr<recovery::ProgressWindow> CShootingPorts::ShowProgress(ui::Window* owner,
                                                                       uint64_t total) {
    auto inner = m_inner.ShowProgress(owner, total);
    // The wrapper calls through m_inner unchecked, so a null window is returned unwrapped.
    if (!inner) return inner;
    return std::make_unique<WatchedProgress>(std::move(inner), NewestWindow(ids::kDlgProgress),
                                             m_farewell);
}

std::unique_ptr<recovery::TapeProgressWindow> CShootingPorts::ShowTapeProgress(ui::Window* owner) {
    auto inner = m_inner.ShowTapeProgress(owner);
    if (!inner) return inner;
    return std::make_unique<WatchedTapeProgress>(std::move(inner),
                                                 NewestWindow(ids::kDlgTapeProgress), m_farewell);
}

}  // namespace demo
