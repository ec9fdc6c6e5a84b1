#include <gtest/gtest.h>

#include <json/value.h>

#include <mutex>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoEnc.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "app/local/IEncode.h"
#include "netautoadaptor/encodeadjust/NAAVideoEncIntra.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_BridgeTest {

using namespace Zolva;
using namespace Zolva::NetAutoAdaptor;

namespace {

Json::Value parse(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

class FakeDevVideoEnc : public Media::IDevVideoEnc {
public:
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeDevVideoEnc", 1, 0, 0, "", ""); }
    bool getTemporaryFormat(Json::Value& format) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        format = current;
        return readOk;
    }
    bool setTemporaryFormat(const Json::Value& format) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = format;
        ++sets;
        return true;
    }
    bool restorePresetFormat() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++restores;
        return false;
    }
    std::mutex mutex;
    Json::Value current = parse(R"({"BitRate":2000,"FPS":20,"Compression":"H.264"})");
    bool readOk = true;
    int sets = 0;
    int restores = 0;
};

class FakeConfigManager : public Manager::IConfigManager {
public:
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeConfigManager", 1, 0, 0, "", ""); }
    bool getConfig(const char* name, Json::Value& table) override
    {
        if (std::string(name) != "Encode")
            return false;
        table = encode;
        return true;
    }
    Json::Value encode = parse(R"([
        {},
        {"MainFormat":[{"Video":{"BitRate":4096,"FPS":25}}],
         "ExtraFormat":[{"Video":{"BitRate":512,"FPS":15}},{"Video":{"BitRate":256}}]}
    ])");
};

class FakeEncode : public Media::IEncode {
public:
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeEncode", 1, 0, 0, "", ""); }
    bool getConfigCaps(int channel, int stream, const Json::Value& configs, Json::Value& out) override
    {
        lastConfigs = configs;
        out = caps;
        return answer;
    }
    Json::Value caps = parse(R"([
        {"MainFormat":[{"Video":{"BitRateOptions":[256,8192]}}],
         "ExtraFormat":[{"Video":{"BitRateOptions":[64,1024]}},{"Video":{"BitRateOptions":[64,1024]}}]}
    ])");
    Json::Value lastConfigs;
    bool answer = true;
};

// Factories handing out one shared object each, registered for "Local".
template <class I, class Fake>
class SharedFactory : public I::IFactory {
public:
    SharedFactory()
    {
        object->addRef();
        this->registerFactory(I::iid());
    }
    const char* clsid() override { return "Local"; }
    Fake* object = new Fake;

protected:
    Component::IUnknown* shared() { return object; }
};

class DevVideoEncFactory : public SharedFactory<Media::IDevVideoEnc, FakeDevVideoEnc> {
public:
    Component::IUnknown* create(int, int, int) override { return shared(); }
};
class ConfigManagerFactory : public SharedFactory<Manager::IConfigManager, FakeConfigManager> {
public:
    Component::IUnknown* create() override { return shared(); }
};
class EncodeFactory : public SharedFactory<Media::IEncode, FakeEncode> {
public:
    Component::IUnknown* create() override { return shared(); }
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override { Component::initComponentFramework(); }
};

TEST_F(BridgeTest, InitNeedsAllThreeComponentsInOrder)
{
    Testing::LogCollector log;
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 0));
    EXPECT_TRUE(log.contains("UI[1:0]getComponentInstance<Media::IDevVideoEnc> failed."));
    DevVideoEncFactory enc;
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 0));
    EXPECT_TRUE(log.contains("UI[1:0]getComponentInstance<Manager::IConfigManager> failed."));
    ConfigManagerFactory config;
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 0));
    EXPECT_TRUE(log.contains("UI[1:0]getComponentInstance<Media::IEncode> failed."));
    EncodeFactory encode;
    Component::TComPtr<INAAVideoEnc> a = CNAAVideoEncIntra::acquire(1, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(CNAAVideoEncIntra::acquire(1, 0).get(), a.get());  // one per channel and stream
    EXPECT_NE(CNAAVideoEncIntra::acquire(1, 1).get(), a.get());
}

class ReadyBridgeTest : public BridgeTest {
protected:
    DevVideoEncFactory enc;
    ConfigManagerFactory config;
    EncodeFactory encode;
};

TEST_F(ReadyBridgeTest, FormatRangeFromTableAndCapabilities)
{
    Component::TComPtr<INAAVideoEnc> main = CNAAVideoEncIntra::acquire(1, 0);
    ASSERT_TRUE(main);
    VideoFormat min, max;
    ASSERT_TRUE(main->getFormatRange(min, max));
    EXPECT_EQ(min.bitRate, 256u);
    EXPECT_EQ(min.frameRate, 1u);
    EXPECT_EQ(max.bitRate, 4096u);
    EXPECT_EQ(max.frameRate, 25u);
    ASSERT_TRUE(encode.object->lastConfigs.isArray());
    EXPECT_EQ(encode.object->lastConfigs[0], config.object->encode[1]);

    Component::TComPtr<INAAVideoEnc> extra = CNAAVideoEncIntra::acquire(1, 1);
    ASSERT_TRUE(extra->getFormatRange(min, max));
    EXPECT_EQ(min.bitRate, 64u);
    EXPECT_EQ(max.bitRate, 512u);
    EXPECT_EQ(max.frameRate, 15u);
}

TEST_F(ReadyBridgeTest, FormatRangeRefusals)
{
    Testing::LogCollector log;
    VideoFormat min, max;
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 4)->getFormatRange(min, max));
    EXPECT_TRUE(log.contains("UI[1:4]Unsupported stream:4"));
    // Channel 0 has no formats; stream 3 has no third extra format.
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(0, 0)->getFormatRange(min, max));
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 3)->getFormatRange(min, max));
    EXPECT_EQ(log.count("table error."), 2);
    // A format without "FPS" cannot be read.
    EXPECT_FALSE(CNAAVideoEncIntra::acquire(1, 2)->getFormatRange(min, max));
    EXPECT_TRUE(log.contains("\"BitRate\" : 256"));

    Component::TComPtr<INAAVideoEnc> main = CNAAVideoEncIntra::acquire(1, 0);
    const char* badCaps[] = {
        R"([])",
        R"([{"MainFormat":[{"Video":{"BitRateOptions":[256,8192]}}]},{}])",
        R"([{"MainFormat":[{"Video":{"BitRateOptions":[256,512,8192]}}]}])",
        R"([{"MainFormat":[{"Video":{"BitRateOptions":["256",8192]}}]}])",
        R"([{"MainFormat":{"Video":{}}}])",
        R"("caps")",
    };
    for (const char* caps : badCaps) {
        log.clear();
        encode.object->caps = parse(caps);
        EXPECT_FALSE(main->getFormatRange(min, max)) << caps;
        EXPECT_TRUE(log.contains("table error.")) << caps;
    }
    // A capability floor above the configured rate.
    encode.object->caps = parse(R"([{"MainFormat":[{"Video":{"BitRateOptions":[5000,8192]}}]}])");
    log.clear();
    EXPECT_FALSE(main->getFormatRange(min, max));
    EXPECT_TRUE(log.contains("min(1, 5000),max(25, 4096)."));
    encode.object->answer = false;
    EXPECT_FALSE(main->getFormatRange(min, max));
    EXPECT_TRUE(log.contains("getConfigCaps failed."));
}

TEST_F(ReadyBridgeTest, TemporaryFormatKeepsOtherMembers)
{
    Component::TComPtr<INAAVideoEnc> main = CNAAVideoEncIntra::acquire(1, 0);
    VideoFormat f;
    ASSERT_TRUE(main->getTemporaryFormat(f));
    EXPECT_EQ(f.bitRate, 2000u);
    EXPECT_EQ(f.frameRate, 20u);
    f.bitRate = 1500;
    f.frameRate = 12;
    ASSERT_TRUE(main->setTemporaryFormat(f));
    EXPECT_EQ(enc.object->current["BitRate"].asUInt(), 1500u);
    EXPECT_EQ(enc.object->current["FPS"].asUInt(), 12u);
    EXPECT_EQ(enc.object->current["Compression"].asString(), "H.264");

    Testing::LogCollector log;
    EXPECT_FALSE(main->restorePresetFormat());
    EXPECT_TRUE(log.contains("restorePresetFormat failed."));
    enc.object->current = parse(R"({"BitRate":1})");
    EXPECT_FALSE(main->getTemporaryFormat(f));
    enc.object->readOk = false;
    EXPECT_FALSE(main->getTemporaryFormat(f));
    EXPECT_TRUE(log.contains("getTemporaryFormat failed."));
}

TEST_F(ReadyBridgeTest, PolicyAdjustsThroughTheBuiltInBridge)
{
    UserInfo info;
    info.channel = 1;
    Memory::TSharedPtr<INAAPolicy> policy = INAAPolicy::create(info);
    NAAConfig c = NAAConfig::defaults();
    c.policy = AdjustFramerate | DropFrame;
    EXPECT_EQ(policy->config(c), 0);
    EXPECT_TRUE(dynamic_cast<CNAAPolicyImp*>(policy.get())->state().hasEncodeAdjust);
}

}  // namespace

} // namespace vl_test_BridgeTest
