#include "db/db_error_text.h"

#include "db/db_error_codes.h"
#include "ui/format_text.h"

namespace db {

namespace {
constexpr unsigned kStrCannotStart = 4005;
constexpr unsigned kStrReported = 4006;
}  // namespace

std::string DbErrorText(const ui::DbErrorSource& source, int code,
                        const std::function<std::string(unsigned)>& loadString) {
    if (code == kZanCannotStart) return loadString(kStrCannotStart);
    if (source.IsLoggedOn()) {
        std::string text = source.LibraryErrorText(code, kErrorReportTextSize);
        if (text.size() > static_cast<std::size_t>(kErrorReportTextSize))
            text.resize(kErrorReportTextSize);
        return text;
    }
    return ui::FormatText(loadString(kStrReported) + " (ZAN-%d)", {std::to_string(code)});
}

}  // namespace db
