// Components of the test's own for the query tests: the work-state and
// system-information compacts, network, storage, video input and encoder,
// audio encoder, motion detection, split, encode configuration, serial
// ports and the RPC cipher. Each answers what the test put in it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "app/local/IDevVideoDetect.h"
#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/IEncode.h"
#include "app/local/INetApp.h"
#include "app/local/ISplit.h"
#include "app/local/IStorage.h"
#include "dvrip/src/query/ICommPort.h"
#include "dvrip/src/compact/IQuerySysInfoCompact.h"
#include "dvrip/src/compact/IQueryWorkStateCompact.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {

using DVRIPTest::TFake;

class FakeWorkState : public TFake<Zolva2ProtocolCompact::IQueryWorkStateCompact> {
public:
    bool getRecordState(uint8_t* buffer, uint32_t& length) override
    {
        if (records.size() > length)
            return false;
        std::memcpy(buffer, records.data(), records.size());
        length = static_cast<uint32_t>(records.size());
        return true;
    }
    bool getMobileNetInfo(const void* request, uint8_t* buffer) override
    {
        ethIndex = *static_cast<const int32_t*>(request);
        std::memcpy(buffer, mobile, sizeof mobile);
        return true;
    }
    bool getISCSITargets(std::vector<std::string>& names) override
    {
        names.insert(names.end(), targets.begin(), targets.end());
        return true;
    }
    bool getRemoteDeviceInfo(int32_t channel, Zolva2ProtocolCompact::RemoteDeviceInfo& info) override
    {
        askedChannel = channel;
        info = remote;
        return true;
    }
    std::vector<uint8_t> records;
    uint8_t mobile[64] = {};
    int32_t ethIndex = -100;
    std::vector<std::string> targets;
    Zolva2ProtocolCompact::RemoteDeviceInfo remote{};
    int32_t askedChannel = -100;
};

class FakeSysInfo : public TFake<Zolva2ProtocolCompact::IQuerySysInfoCompact> {
public:
    bool getGeneralInfo(Zolva2ProtocolCompact::GeneralInfo& out) override
    {
        out = info;
        return true;
    }
    Zolva2ProtocolCompact::GeneralInfo info{};
};

class FakeNetApp : public TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& out) override
    {
        out = interfaces;
        return 1;
    }
    Json::Value interfaces{Json::arrayValue};
};

class FakeStorage : public TFake<Storage::IStorage> {
public:
    bool getPortInfo(const char* type, Json::Value& info) override
    {
        if (!ports.isMember(type))
            return false;
        info = ports[type];
        return true;
    }
    Json::Value ports{Json::objectValue};
};

class FakeVideoIn : public TFake<Media::IDevVideoIn> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    bool getMaxSize(Size& size) override
    {
        size = max;
        return true;
    }
    bool getMaxFrameRate(int width, int height, float& fps) override
    {
        fps = width * height <= 352 * 288 ? smallRate : largeRate;
        return true;
    }
    Json::Value caps{Json::objectValue};
    Size max{1920, 1080};
    float smallRate = 0;
    float largeRate = 0;
};

using FakeVideoInFactory = DVRIPTest::TFakeCountedFactory<Media::IDevVideoIn>;

class FakeVideoEnc : public TFake<Media::IDevVideoEnc> {
public:
    bool getCompressionTypes(Json::Value& out) override
    {
        out = types;
        return true;
    }
    bool getChipsLadenBitrate(unsigned int& out) override
    {
        out = capacity;
        return true;
    }
    bool getCoverCount(int& count) override
    {
        count = covers;
        return true;
    }
    bool getMaxSnapFps(float& fps) override
    {
        fps = snapFps;
        return true;
    }
    Json::Value types{Json::arrayValue};
    unsigned int capacity = 0;
    int covers = 0;
    float snapFps = 0;
};

class FakeAudioEnc : public TFake<Media::IDevAudioEnc> {
public:
    bool getFormatCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps{Json::arrayValue};
};

class FakeDetect : public TFake<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps{Json::objectValue};
};

class FakeSplit : public TFake<Display::ISplit> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps{Json::objectValue};
};

class FakeEncode : public TFake<Media::IEncode> {
public:
    bool getConfigCaps(const Json::Value&, Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps{Json::arrayValue};
};

class FakeCommPort : public TFake<Comm::ICommPort> {
public:
    bool hasGps(int port) override { return port == 0 && gps; }
    bool getProtocolList(Json::Value& out) override
    {
        out = protocols;
        return true;
    }
    bool gps = true;
    Json::Value protocols;
};

class FakeCipher : public TFake<RPCServer::IRPCCipher> {
public:
    bool decrypt(const char*, unsigned, const std::string&, const std::string&, char**, unsigned*) override
    {
        return false;
    }
    bool encrypt(const char*, unsigned, const std::string&, const std::string&, char**, unsigned*) override
    {
        return false;
    }
};

}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
