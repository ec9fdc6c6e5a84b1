#include "dvrip/src/auth/AutoRegLogin.h"

#include "dvrip/src/autoreg/AutoRegisterManager.h"

namespace Zolva {
namespace DVRIP {

void autoRegTaskLoggedIn(int index, uint8_t protocol)
{
    CAutoRegisterManager::instance()->setTaskLoggedIn(index, protocol);
}

}  // namespace DVRIP
}  // namespace Zolva
