// Tells the auto-registration that the registration link of a task has
// logged in (its minor links may follow).
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

void autoRegTaskLoggedIn(int index, uint8_t protocol);

}  // namespace DVRIP
}  // namespace Zolva
