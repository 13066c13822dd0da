/*
 * Cuts the platform's language code to the length a caller's buffer could take.
 */
#include "app/language_code.h"

#include "platform/language.h"

namespace app {

std::string GetLanguageCode(std::size_t bufferSize) {
    std::string code = platform::LanguageCode();
    // Sizes up to 3 give 0; the unsigned subtraction would otherwise wrap for 0 to 2.
    std::size_t room = bufferSize > 3 ? bufferSize - 3 : 0;
    if (code.size() > room) code.resize(room);
    return code;
}

}  // namespace app
