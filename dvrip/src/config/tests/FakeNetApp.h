// A network application of the test's own: it lists the interfaces, names
// the default interface and answers a wireless scan with what the test put
// in, and notes the interface it was asked to scan.
#pragma once

#include <string>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace ConfigTest {

class CFakeNetApp : public DVRIPTest::TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& list) override
    {
        list = interfaces;
        return 1;
    }
    bool getDefaultEthInfo(Json::Value& info) override
    {
        info = defaultEth;
        return true;
    }
    int scanWLanDevices(const char* name, Json::Value& devices) override
    {
        scanned = name;
        devices = networks;
        return count;
    }
    Json::Value interfaces;
    Json::Value defaultEth;
    Json::Value networks;
    int count = 0;  // what a scan answers
    std::string scanned;
};

}  // namespace ConfigTest
}  // namespace DVRIP
}  // namespace Zolva
