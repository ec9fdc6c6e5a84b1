// The device web address that the command handlers hand to a logged-in
// client.
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/auth/CmdsUserLogin.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/Base64.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

int CDVRIPConfigManager::getURLInfo(uint32_t sequence, std::string& address)
{
    address.clear();
    CConfigAccess access("Zolva::DVRIP::CDVRIPConfigManager::getURLInfo");
    if (!access)
        return -1;
    if (!Component::getLocalInstance<Manager::IMagicBox>()) {
        DVRIP_ERROR("%s::%s:%d Failed to get magicBox component!\n", __FILE__,
                    "Zolva::DVRIP::CDVRIPConfigManager::getURLInfo", __LINE__);
        return -1;
    }
    tagUserurlInfo login;
    if (!getUserUrlInfo(sequence, login))
        return -1;

    address = "http://";
    Json::Value network;
    if (!access.read("Network", network))
        return -1;
    std::string name = Utils::jsonToText(Utils::jsonMember(network, "DefaultInterface"));
    const Json::Value& netInterface = Utils::jsonMember(network, name);
    if (!Utils::jsonHasMember(network, name) || !Utils::jsonHasMember(netInterface, "IPAddress"))
        return -1;
    address += Utils::jsonToText(Utils::jsonMember(netInterface, "IPAddress"));
    address += ':';

    Json::Value web;
    if (!access.read("Web", web) || !Utils::jsonHasMember(web, "Port"))
        return -1;
    address += std::to_string(static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(web, "Port"), 32)));
    address += "/config/index.htm?";
    // The query carries the password: the log line stops before it.
    DVRIP_TRACE("URL info is:%s\n", address.c_str());

    std::string query = "username=" + login.userName + "&password=" + login.password;
    std::string encoded(static_cast<size_t>(Infra::base64EncodedSize(static_cast<int>(query.size()))), '\0');
    int written = Infra::base64Encode(encoded.data(), query.data(), static_cast<int>(query.size()));
    encoded.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
    address += encoded;
    return 0;
}

}  // namespace DVRIP
}  // namespace Zolva
