#include "db/db_error_text.h"

#include "db/call_timeout.h"
#include "db/db_error_codes.h"
#include "platform/install_vars.h"
#include "ui/format_text.h"
#include "ui/resource_ids.h"

namespace db {

namespace {
// Returns the client library's text for code, at most kErrorReportTextSize characters.
std::string LibraryText(const ui::DbErrorSource& source, int code) {
    std::string text = source.LibraryErrorText(code, kErrorReportTextSize);
    if (text.size() > static_cast<std::size_t>(kErrorReportTextSize))
        text.resize(kErrorReportTextSize);
    return text;
}

// Returns what the program adds to the instance's words for code: what it
// means here and what to do ("" when the instance's words say enough).
std::string Advice(int code, const std::function<std::string(unsigned)>& loadString) {
    switch (code) {
        case kZanNotMounted:
            return loadString(ids::kStrAdviceNotMounted);
        case kZanLostChannel: {
            const std::string home = platform::InstallVariable("ZANTIR_HOME").value_or("");
            return ui::FormatText(loadString(ids::kStrAdviceLostChannel),
                                  {home.empty() ? std::string("ZANTIR_HOME/run") : home + "/run"});
        }
        default:
            return {};
    }
}

}  // namespace

std::string DbErrorText(const ui::DbErrorSource& source, int code,
                        const std::function<std::string(unsigned)>& loadString) {
    if (code == kZanCannotStart) return loadString(ids::kStrCannotStart);
    if (code == kZanLostChannel && LastCallTimedOut()) {
        const std::string sid = platform::InstallVariable("ZANTIR_SID").value_or(std::string());
        return ui::FormatText(loadString(ids::kMsgInstanceDoesNotAnswer),
                              {sid, std::to_string(CallTimeoutSeconds())});
    }
    std::string text = LibraryText(source, code);
    // A refused logon or start leaves no session, but the library may still
    // hold the instance's whole report, whose lines below the first name the
    // file or setting at fault: that says more than the bare code.
    if (!source.IsLoggedOn() && text.find('\n') == std::string::npos)
        text = ui::FormatText(loadString(ids::kStrReported) + " (ZAN-%d)", {std::to_string(code)});
    if (const std::string advice = Advice(code, loadString); !advice.empty())
        text += "\n\n" + advice;
    return text;
}

}  // namespace db
