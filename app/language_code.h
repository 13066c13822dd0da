// The language code of the installation, as the national-language service gives it.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// Returns the language abbreviation (such as "US") as a buffer of bufferSize
// characters would receive it: asked for with bufferSize - 2, so at most
// bufferSize - 3 characters before the terminator.
std::string GetLanguageCode(std::size_t bufferSize);

}  // namespace app
