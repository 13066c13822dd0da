/*
 * Wraps a ClientLibrary so that each operation is timed and a failure that used up the call limit
 * is remembered. TimedCalls stores the inner library and returns one static table, whose entries
 * the Timed template generates from member pointers; each forwards to the same member of the inner
 * library. The pointer and the flag are shared by the whole process, so TimedCalls must run before
 * an entry is called.
 */
#include "db/call_timeout.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "platform/install_vars.h"

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTimeoutVariable[] = "ZANTIR_CALL_TIMEOUT";
// The client library's own limit when the variable holds no usable value.
constexpr int kLibraryDefaultSeconds = 120;

const ClientLibrary* g_pInner = nullptr;
bool g_bTimedOut = false;

template <auto Field, class Signature>
struct Timed;

template <auto Field, class... Args>
struct Timed<Field, int (*)(Args...)> {
    static int Call(Args... args) {
        const Clock::time_point started = Clock::now();
        const int rc = (g_pInner->*Field)(args...);
        // Every call overwrites the flag, so a slow success or a quick failure clears it. With a
        // limit of 60, a failure after 61 seconds sets it.
        g_bTimedOut =
            rc != 0 && Clock::now() - started >= std::chrono::seconds(CallTimeoutSeconds());
        return rc;
    }
};

template <auto Field>
constexpr auto kTimed = &Timed<Field, std::remove_cvref_t<decltype(ClientLibrary{}.*Field)>>::Call;

}  // namespace

bool SetDefaultCallTimeout() {
    return platform::SetInstallVariableDefault(kTimeoutVariable,
                                               std::to_string(kDefaultCallTimeoutSeconds));
}

int CallTimeoutSeconds() {
    // As the client library reads it: whole seconds, from 1 to less than a day.
    if (const std::optional<std::string> value = platform::InstallVariable(kTimeoutVariable)) {
        char* end = nullptr;
        const long seconds = std::strtol(value->c_str(), &end, 10);
        // The whole value must be a number: 60s or an empty value falls back to 120.
        if (end != value->c_str() && *end == '\0' && seconds > 0 && seconds < 86400)
            return static_cast<int>(seconds);
    }
    return kLibraryDefaultSeconds;
}

const ClientLibrary& TimedCalls(const ClientLibrary& library) {
    // The entries read this pointer at each call, so a later library also takes over tables
    // returned earlier.
    g_pInner = &library;
    static const ClientLibrary table = {
        kTimed<&ClientLibrary::logon>,    kTimed<&ClientLibrary::logoff>,
        kTimed<&ClientLibrary::open>,     kTimed<&ClientLibrary::close>,
        kTimed<&ClientLibrary::parse>,    kTimed<&ClientLibrary::describe>,
        kTimed<&ClientLibrary::define>,   kTimed<&ClientLibrary::exec>,
        kTimed<&ClientLibrary::fetch>,    kTimed<&ClientLibrary::flng>,
        kTimed<&ClientLibrary::errtext>,  kTimed<&ClientLibrary::startup>,
        kTimed<&ClientLibrary::shutdown>,
    };
    return table;
}

bool LastCallTimedOut() { return g_bTimedOut; }

}  // namespace db
