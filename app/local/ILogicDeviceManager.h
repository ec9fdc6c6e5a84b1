// DeviceManager::ILogicDeviceManager ("DeviceManager::ILogicDeviceManager"):
// the logic channel table of the device.
//
// The first logic channels are the local inputs (the capture tasks); the
// ones after them may be bound to a channel of a remote device described in
// the configuration table "RemoteDevice". The table itself is stored as
// "RemoteChannel". Operations that this device does not implement set the
// last error 0x10030010 and answer false (the defaults below).
#pragma once

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DeviceManager {

class ILogicDeviceManager : public Component::IUnknown
{
public:
    // Connect states of a logic channel.
    enum ConnectState {
        connectBroken = 0,     // the link broke; a new login has been started
        connectConnected = 2,  // a working link, and every local input
        connectConnecting = 3, // the remote client reports that it connects
        connectFree = 4,       // no input bound to the channel
    };

    // Answer of getChannelNumbers: only the named words are written.
    struct ChannelNumbers
    {
        int localInputs;   // word 0
        int reserved1;
        int networkInputs; // word 2
        int reserved3;
        int reserved4;
        int reserved5;
        int reserved6;     // word 6, set to 0
        int reserved7;
    };

    // (logic channel, stream name, connect state).
    typedef Infra::TFunction3<void, int, const char*, int> ConnectStateProc;

    class IFactory : public Component::IFactoryUnknown
    {
    public:
        virtual Component::IUnknown* create() = 0;
    };

    static const char* iid() { return "DeviceManager::ILogicDeviceManager"; }

    virtual bool getChannelNumbers(ChannelNumbers& numbers);
    virtual bool getChannelNumbersEx(ChannelNumbers& numbers);
    // Every bound channel with "DeviceInfo", "Enable", "Type" and
    // "VideoStream"; false (channels null) when the table is empty.
    virtual bool getAllChannels(Json::Value& channels);
    virtual bool attachConnectState(ConnectStateProc proc);
    virtual bool detachConnectState(ConnectStateProc proc);
    // A named table of the manager (callers ask for "Input").
    virtual bool getTable(const char* name, Json::Value& table);
    // False for a channel outside the table.
    virtual bool getConnectState(int logicChannel, const char* stream, int* state);
    // Binds a remote camera ("DeviceID" or "DeviceInfo", and "Channel") to
    // a logic channel after the local inputs; an empty camera frees it.
    virtual bool setChannel(int logicChannel, const Json::Value& camera);
    // The channel's entry with "Enable", "Type", "VideoStream" and, for a
    // remote channel, "DeviceInfo"; false out of range or when unbound.
    virtual bool getChannel(int logicChannel, Json::Value& channel);
    virtual bool reload();
    // Binds the camera to the first free logic channel (or answers its
    // existing binding): result "DeviceID", "Channel", "UniqueChannel".
    virtual bool addCamera(const Json::Value& camera, Json::Value& result);

    // Other parts of the system name getChannel so.
    bool getChannelInfo(int logicChannel, Json::Value& channel) { return getChannel(logicChannel, channel); }
    bool getCameraInfo(int logicChannel, Json::Value& channel) { return getChannel(logicChannel, channel); }
    bool getChannelConfig(int logicChannel, Json::Value& channel) { return getChannel(logicChannel, channel); }
};

} // namespace DeviceManager
} // namespace Zolva
