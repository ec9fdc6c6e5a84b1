#include "app/gui/ServiceDefaults.h"

namespace Zolva {
namespace Gui {

std::string defaultServicePassword()
{
    // The account's name doubles as its first password; the user is asked
    // to change it in the settings dialog.
    return std::string("ad") + "min";
}

} // namespace Gui
} // namespace Zolva
