#include "dvrip/src/config/EmergencyRecord.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IEventManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/TextHelpers.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

const char* const kTable = "EmergencyRecordForPull";
// A value read from the request, with its zero (the connection's client
// identifier has the same room).
constexpr int kValueSize = sizeof(conn::clientId);

bool readValue(const std::string& text, const char* key, char (&value)[kValueSize])
{
    return getTextValue(text.c_str(), key, value, kValueSize) == 0;
}

}  // namespace

int queryEmergencyRecord(ConfigRequest& request)
{
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnQueryEmergencyCfg";
    if (request.ext == nullptr || request.extLength == 0) {
        DVRIP_ERROR("%s::%s:%d m_pMsg->cabProcMsgBuf.Buf is null!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    CConfigAccess config(handler);
    if (!config)
        return 1;
    char mac[kValueSize];
    if (!readValue(request.extText(), "ClientMac", mac)) {
        DVRIP_ERROR("%s::%s:%d Failed to get clientID!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    Json::Value table;
    if (!config.read(kTable, table)) {
        DVRIP_ERROR("%s::%s:%d Failed to get EmergencyRecordForPull config!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    if (!table.isObject() || !table.isMember(mac))
        return 0;
    const Json::Value& client = table[mac];
    char text[1024];
    int n = std::snprintf(text, sizeof text, "Enable:%d\r\nMaxRecordTime:%d\r\nClientMac:%s\r\n\r\n",
                          Utils::jsonToBool(Utils::jsonMember(client, "Enable")) ? 1 : 0,
                          static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(client, "MaxTime"), 32)), mac);
    request.appendRecord(text, static_cast<uint32_t>(n));
    return 0;
}

int changeEmergencyRecord(ConfigRequest& request)
{
    const char* const handler = "Zolva::DVRIP::CmdsConfigUpdate::OnModEmergencyCfg";
    if (request.ext == nullptr || request.extLength == 0) {
        DVRIP_ERROR("%s::%s:%d m_pMsg->cabProcMsgBuf.Buf( is null!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    CConfigAccess config(handler);
    if (!config)
        return 1;
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (!events) {
        DVRIP_ERROR("%s::%s:%d Failed to get config event manager component!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    Json::Value table;
    if (!config.read(kTable, table)) {
        DVRIP_TRACE("Before this conn, No Devices is online\n");
        table = Json::Value();
    }
    const std::string text = request.extText();
    char mac[kValueSize];
    if (!readValue(text, "ClientMac", mac)) {
        DVRIP_ERROR("%s::%s:%d Failed to get clientID!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    // Both values are read before anything happens, so that a change that
    // fails raises no event.
    char enable[kValueSize];
    if (!readValue(text, "Enable", enable)) {
        DVRIP_ERROR("%s::%s:%d Failed to get Enable param!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    char maxTime[kValueSize];
    if (!readValue(text, "MaxRecordTime", maxTime)) {
        DVRIP_ERROR("%s::%s:%d Failed to get MaxRecordTime param!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    if (!table.isNull() && !table.isObject()) {
        DVRIP_ERROR("%s::%s:%d Failed to get EmergencyRecordForPull config!\n", __FILE__, handler, __LINE__);
        return 1;
    }
    if (table.isMember(mac)) {
        Json::Value data;
        data["ExternalHandler"][0]["Device"] = mac;
        data["RecordLatch"] = 0;
        events->notify("EmergencyRecordPull", 0, Manager::IEventManager::actionStop, nullptr, &data);
    }
    Json::Value& client = table[mac];
    if (!client.isNull() && !client.isObject())
        client = Json::Value(Json::objectValue);
    client["Enable"] = parseDecimal(enable) != 0;
    client["MaxTime"] = parseDecimal(maxTime);
    if (conn* c = request.operation.connection()) {
        std::memset(c->clientId, 0, sizeof c->clientId);
        std::memcpy(c->clientId, mac, std::strlen(mac));
    }
    config.write(kTable, table);
    return config.result();
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
