#include "app/instance_calls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <type_traits>

#include "db/call_timeout.h"
#include "ui/input_gate.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// A call that answers within this never shows the wait.
constexpr auto kQuickCall = std::chrono::milliseconds(5);
// How often the windows are looked after while a call waits.
constexpr auto kPumpInterval = std::chrono::milliseconds(15);
// The program ends with this code when the window is closed during a call.
constexpr int kExitClosedWhileWaiting = 1;

const db::ClientLibrary* g_pInner = nullptr;
QPointer<QWidget> g_pWindow;
bool g_bPending = false;
std::function<void()> g_fnClosedWhileWaiting;

// While a call waits: the close of the main window ends the program, for the
// call cannot be taken back and the user wants out.
class CloseWatch : public QObject {
  public:
    CloseWatch() {
        if (g_pWindow) g_pWindow->installEventFilter(this);
    }
    ~CloseWatch() override {
        if (g_pWindow) g_pWindow->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched != g_pWindow.data())
            return QObject::eventFilter(watched, event);
        if (g_fnClosedWhileWaiting) {
            g_fnClosedWhileWaiting();
            return true;
        }
        // Nothing of the program's own is half written during a call to the instance.
        std::_Exit(kExitClosedWhileWaiting);
    }
};

// Returns call's result, with the windows looked after while it waits.
template <class Call>
int Away(Call call) {
    QCoreApplication* app = QCoreApplication::instance();
    // A call from elsewhere (no window thread, or one made while another waits) runs as it is.
    if (!app || g_bPending || QThread::currentThread() != app->thread()) return call();
    g_bPending = true;
    std::future<int> pending = std::async(std::launch::async, call);
    if (pending.wait_for(kQuickCall) != std::future_status::ready) {
        ui::InputGate gate(nullptr);
        CloseWatch watch;
        while (pending.wait_for(kPumpInterval) != std::future_status::ready)
            QCoreApplication::processEvents();
    }
    const int rc = pending.get();
    g_bPending = false;
    return rc;
}

template <auto Field, class Signature>
struct Forward;

template <auto Field, class... Args>
struct Forward<Field, int (*)(Args...)> {
    static int Call(Args... args) {
        const db::ClientLibrary* inner = g_pInner;
        return Away([inner, args...] { return (inner->*Field)(args...); });
    }
};

template <auto Field>
constexpr auto kForward =
    &Forward<Field, std::remove_cvref_t<decltype(db::ClientLibrary{}.*Field)>>::Call;

}  // namespace

const db::ClientLibrary& AwayFromTheWindow(const db::ClientLibrary& library, QWidget* window) {
    g_pInner = &db::TimedCalls(library);
    g_pWindow = window;
    static const db::ClientLibrary table = {
        kForward<&db::ClientLibrary::logon>,    kForward<&db::ClientLibrary::logoff>,
        kForward<&db::ClientLibrary::open>,     kForward<&db::ClientLibrary::close>,
        kForward<&db::ClientLibrary::parse>,    kForward<&db::ClientLibrary::describe>,
        kForward<&db::ClientLibrary::define>,   kForward<&db::ClientLibrary::exec>,
        kForward<&db::ClientLibrary::fetch>,    kForward<&db::ClientLibrary::flng>,
        kForward<&db::ClientLibrary::errtext>,  kForward<&db::ClientLibrary::startup>,
        kForward<&db::ClientLibrary::shutdown>,
    };
    return table;
}

bool InstanceCallPending() { return g_bPending; }

void SetClosedWhileWaiting(std::function<void()> action) {
    g_fnClosedWhileWaiting = std::move(action);
}

}  // namespace app
