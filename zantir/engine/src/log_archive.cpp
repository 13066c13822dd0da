/*
 * Builds the path of an archived log in one pass over the format, without touching any file.
 */
#include "log_archive.h"

#include <cstdio>

namespace zantir {

std::string ArchivePath(const std::string& dest, const std::string& format, uint64_t sequence) {
    std::string name;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A percent sign that ends the format has no letter to go with it and is kept.
        if (c != '%' || i + 1 == format.size()) {
            name += c;
            continue;
        }
        char k = format[++i];
        char buf[32];
        switch (k) {
            case 's':
                name += std::to_string(sequence);
                break;
            case 'S':
                // Five digits are the least: 42 gives 00042, 123456 stays whole.
                std::snprintf(buf, sizeof buf, "%05llu", static_cast<unsigned long long>(sequence));
                name += buf;
                break;
            case 't':
                name += "1";
                break;
            case 'T':
                name += "0001";
                break;
            case '%':
                name += '%';
                break;
            // An unknown letter keeps its percent sign: %x stays %x.
            default:
                name += '%';
                name += k;
        }
    }
    if (dest.empty()) return name;
    return dest.back() == '/' ? dest + name : dest + "/" + name;
}

}  // namespace zantir
