// The name under which a window capture task stores its window:
// "<owner>#<title>". The GUI builds it when the user picks a window and the
// capture parses it to find the window again, so both go through here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/capture/DesktopTypes.h"

namespace Zolva {
namespace Platform {

std::string windowTaskName(const DesktopWindow& window);

// Splits at the first "#": the owner is the leading number of the part
// before it (0 when there is none), the title the rest. Without "#" the
// whole text is read both ways, as stored names of old tasks were.
void splitWindowTaskName(const std::string& name, int64_t& owner, std::string& title);

// True when the window is the one the task name stands for.
bool matchesWindowTaskName(const DesktopWindow& window, int64_t owner, const std::string& title);

} // namespace Platform
} // namespace Zolva
