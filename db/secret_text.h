// Wiping of texts that held a password, so it does not linger in freed memory.
#pragma once

#include <span>
#include <string>

namespace db {

// Overwrites every byte of bytes with zeros in a way the compiler cannot drop.
void WipeBytes(std::span<char> bytes);
// Overwrites the whole storage of text with zeros and leaves it empty.
void WipeString(std::string& text);
// Replaces text by value, wiping the old content first.
void ReplaceSecret(std::string& text, const std::string& value);

}  // namespace db
