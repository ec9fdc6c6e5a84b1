#include "dvrip/src/compact/CompactFactories.h"

#include "dvrip/src/compact/LoginInfoCompact.h"
#include "dvrip/src/compact/f5compact/F5ServiceCompact.h"

namespace Zolva {
namespace DVRIP {

void initCompactFactories()
{
    // The families in their start-up order; each later family's initialiser
    // joins this list at its place.
    static void (*const initialisers[])() = {
        &initF5ServiceFactory,         // 0xF5 configuration service
        &initLoginInfoCompactFactory,  // login information
    };
    for (void (*init)() : initialisers)
        init();
}

}  // namespace DVRIP
}  // namespace Zolva
