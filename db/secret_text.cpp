#include "db/secret_text.h"

#include <string.h>

namespace db {

void WipeBytes(std::span<char> bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
}

void WipeString(std::string& text) {
    // The whole capacity: a shorter text may have left an older one behind it.
    text.resize(text.capacity());
    WipeBytes(text);
    text.clear();
}

void ReplaceSecret(std::string& text, const std::string& value) {
    if (&text == &value) return;
    WipeString(text);
    text = value;
}

}  // namespace db
