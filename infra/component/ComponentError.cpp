#include "infra/component/ComponentError.h"

#include <mutex>

#include "infra/infra3/Error.h"

namespace Zolva {
namespace Component {

namespace {
struct ErrorText {
    uint32_t code;
    const char* text;
};

// Peers and the login handlers match these texts: keep them exactly,
// misspellings included.
const ErrorText s_errorTexts[] = {
    {errorInterfaceNotFound, "Component error: interface not found!"},
    {errorClassNotFound, "Component error: class not found!"},
    {errorClientNotFound, "Component error: client not found!"},
    {errorClientNotExist, "Component error: client not exist!"},
    {errorNotLogin, "Component error: not login yet!"},
    {errorTryingLogin, "Component error: tring login!"},
    {errorInvalidUserName, "Component error: user's name not valid!"},
    {errorInvalidPassword, "Component error: password not valid!"},
    {errorPeerBlocked, "Component error: peer has been blocked!"},
    {errorPeerInBlacklist, "Component error: peer in blacklist!"},
    {errorUserNameUsed, "Component error: user's name has been used!"},
    {errorTooManyConnections, "Component error: too many connections!"},
    {errorNoAuthority, "Component error: no authority!"},
    {errorCreateObjectFailed, "Component error: creating object failed!"},
    {errorGetInstanceFailed, "Component error: getting instance failed!"},
    {errorLoginChallenge, "Component error: login challenge!"},
    {errorInvalidUserOrPassword, "Component error: User or password not valid!"},
};

std::once_flag s_registered;
}  // namespace

void registerComponentErrors()
{
    // Factories may also register lazily from any thread, so the done flag
    // is a once flag rather than a plain bool.
    std::call_once(s_registered, [] {
        for (const ErrorText& e : s_errorTexts)
            Infra::registerErrorMessage(static_cast<int>(e.code), e.text);
    });
}

}  // namespace Component
}  // namespace Zolva
