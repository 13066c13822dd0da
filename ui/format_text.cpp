/*
 * Fills the insertion marks in one pass from left to right, appending to a separate string, so
 * inserted text is not scanned again.
 */
#include "ui/format_text.h"

namespace ui {

std::string FormatText(std::string_view format, const std::vector<std::string>& insertions) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        char mark = format[i + 1];
        if (mark == 's' || mark == 'd') {
            if (next < insertions.size()) out += insertions[next];
            // Counts marks even past the last value: "%s-%d" with the single value "A" gives "A-".
            ++next;
            ++i;
        } else if (mark == '%') {
            out += '%';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace ui
