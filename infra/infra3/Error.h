// Per-thread last-error code and the process-wide code-to-text registry.
// A failing operation stores its code with setLastError; the caller reads it
// right after. Each subsystem registers the texts of its own code range.
#pragma once

#include <string>

namespace Zolva {
namespace Infra {

// Stores `code` as the calling thread's last error; true when stored.
bool setLastError(unsigned int code);
// The calling thread's last error; 0 when it never stored one.
unsigned int getLastError();

// Stores a copy of `text` for `code` (null reads as ""); replaces an older text.
void registerErrorMessage(int code, const char* text);
void registerErrorMessage(int code, const std::string& text);
// The text for `code`, or "" when none was registered; never null. The
// pointer stays valid until a new text is registered for the same code.
const char* getErrorMessage(int code);
std::string getErrorMessageString(int code);

} // namespace Infra
} // namespace Zolva
