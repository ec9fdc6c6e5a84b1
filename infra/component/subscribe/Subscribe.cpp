#include "infra/component/subscribe/Subscribe.h"

#include <atomic>

namespace Zolva {
namespace Subscribe {

namespace {
// Shared by every subscription of every service, so an id names one
// attachment process-wide.
std::atomic<int32_t> s_procId{0x40000};
}  // namespace

int32_t allocProcId()
{
    return ++s_procId;
}

}  // namespace Subscribe
}  // namespace Zolva
