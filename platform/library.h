// Shared libraries: where they are looked for, loading them and their symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/last_error.h"

namespace platform {

using LibraryHandle = void*;

// Returns the folder of the running executable, without a trailing '/'
// (empty when it cannot be read).
std::string ProgramFolder();

// Returns the folders in which a bare library name is looked for, in order:
// beside the program (the build folder, the demo), then the program's own
// library folder of the installed layout (bin/../lib/zanrecover).
std::vector<std::string> LibraryFolders();

// Returns the path the library search finds for name, or nullopt (LastError
// set): a name with '/' as given; a bare name only in LibraryFolders, its
// letter case ignored when no file of the folder has exactly that name.
std::optional<std::string> FindLibrary(const std::string& name);

// Returns true when the library search finds a file of that name (an
// existence test, not an open for reading); false sets LastError.
bool LibraryExists(const std::string& name);

// Returns the loaded library found by the search, or null with LastError set
// (2 not found, 8 not a loadable library, other errno values).
[[nodiscard]] LibraryHandle LoadLibrary(const std::string& name);

// Returns true when the library was released; false for a null handle or a
// failed release (LastError set).
bool FreeLibrary(LibraryHandle h);

// Returns the address of an exported symbol of the library, or null.
void* LibrarySymbol(LibraryHandle h, const char* name);

}  // namespace platform
