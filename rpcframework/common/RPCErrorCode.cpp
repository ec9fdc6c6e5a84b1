#include "rpcframework/common/RPCErrorCode.h"

#include <atomic>

#include "infra/infra3/Error.h"
#include "infra/infra3/SystemTime.h"
#include "rpcframework/common/RPCLog.h"

namespace Zolva {
namespace RPCFramework {

namespace {

struct ErrorText {
    uint32_t code;
    const char* text;
};

// Peers match these texts; they are kept exactly as the protocol has them.
const ErrorText kErrorTexts[] = {
    {RPC_ERROR_PARSE, "Request parse error!"},
    {RPC_ERROR_INVALID_REQUEST, "Invalid Request!"},
    {RPC_ERROR_METHOD_NOT_FOUND, "Method not found!"},
    {RPC_ERROR_INVALID_PARAM, "Request invalid param!"},
    {RPC_ERROR_INTERNAL, "Server internal error!"},
    {RPC_ERROR_TIMEOUT, "Request Timeout!"},
    {RPC_ERROR_KEEPALIVE, "Client keepalive failed!"},
    {RPC_ERROR_NETWORK, "Network error!"},
    {RPC_ERROR_UNKNOWN, "Unknown error! error code was not set in service!"},
};

std::atomic<int32_t> g_traceMask{0};

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

int32_t getRPCTraceMask()
{
    return g_traceMask.load(std::memory_order_relaxed);
}

void setRPCTraceMask(int32_t mask)
{
    g_traceMask.store(mask, std::memory_order_relaxed);
}

void registerRPCErrorCodes()
{
    for (const ErrorText& e : kErrorTexts)
        Infra::registerErrorMessage(static_cast<int>(e.code), e.text);
}

bool isValidSystemTime(const Infra::SystemTime& t)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year <= 0 || t.month < 1 || t.month > 12)
        return false;
    int days = kDays[t.month - 1];
    if (t.month == 2 && isLeapYear(t.year))
        days = 29;
    if (t.day < 1 || t.day > days)
        return false;
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59;
}

} // namespace RPCFramework
} // namespace Zolva
