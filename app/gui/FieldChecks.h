// Checks of the settings dialog's typed fields.
#pragma once

#include <QString>

namespace Zolva {
namespace Gui {

// A decimal port in 1..65535 (surrounding blanks allowed); false for
// anything else, letters and 0 included.
bool parsePort(const QString& text, int& port);

// Four decimal numbers 0..255 separated by points, nothing else.
bool isIpv4Address(const QString& text);

} // namespace Gui
} // namespace Zolva
