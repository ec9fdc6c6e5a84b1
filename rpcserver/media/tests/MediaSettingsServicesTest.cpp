// The media settings services ("encode", "devVideoOutput", "devAudioEncode",
// "devAudioInput", "devAudioOutput", "speak", "LensManager",
// "VideoProcessManager", "OSDManager") over the program's JSON-RPC server,
// judged by the Python client media_settings_client.py; the components are
// the test's own and note the arguments that reach them.
#include <cstring>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "app/local/IEncode.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcserver/func/IOSDManager.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/media/IDevAudioIn.h"
#include "app/local/IDevVideoOut.h"
#include "rpcserver/media/ILensManager.h"
#include "rpcserver/media/ISpeak.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {
namespace vl_test_MediaSettingsServicesTest {

const char* const kClient = "rpcserver/media/tests/media_settings_client.py";

using DVRIPTest::TFake;
using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeCountedFactory;
using DVRIPTest::TFakeFactory;

// What reached a fake, one line per call, in order.
class CallLog {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

std::string ints(std::initializer_list<long long> values)
{
    std::string s;
    for (long long v : values)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

class CFakeVideoOut : public TFake<IDevVideoOut> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps["Layers"] = 2;
        return false;  // what it wrote stays in the reply
    }
    bool setMargin(const Rect& r) override { return note("setMargin " + ints({r.left, r.top, r.right, r.bottom})); }
    bool setColor(int b, int c, int s, int h) override { return note("setColor " + ints({b, c, s, h})); }
    bool setBackgroundColor(const Color& c) override
    {
        return note("setBackgroundColor " + ints({c.value[0], c.value[1], c.value[2], c.value[3]}));
    }
    bool setSize(const Size& s) override { return note("setSize " + ints({s.width, s.height})); }
    bool setAdapter(int adapter) override { return note("setAdapter " + std::to_string(adapter)); }
    bool getAdapter(int& adapter) override
    {
        adapter = m_adapters++ == 0 ? 4 : 9;
        return true;
    }
    bool layout(unsigned int surface, bool enable, const Rect& s, const Rect& d, int zorder) override
    {
        return note("layout " + ints({surface, enable, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right,
                                      d.bottom, zorder}));
    }
    bool getBindType(int& type) override
    {
        type = 2;
        return true;
    }
    bool isMonitorConnected(bool& connected) override
    {
        connected = true;
        return true;
    }
    CallLog log;

private:
    bool note(const std::string& line)
    {
        log.add(line);
        return true;
    }
    int m_adapters = 0;
};

class CFakeEncode : public TFake<IEncode> {
public:
    bool getConfigCaps(int channel, int stream, const Json::Value& configs, Json::Value& caps) override
    {
        log.add("stream " + ints({channel, stream}) + " " + std::to_string(configs.size()));
        caps = "stream";
        return true;
    }
    bool getConfigCaps(const Json::Value& configs, Json::Value& caps) override
    {
        log.add("all " + std::to_string(configs.size()));
        caps = "all";
        return true;
    }
    bool getDefinitionMode(int channel, Json::Value& info) override
    {
        info["Channel"] = channel;
        return true;
    }
    bool getCropCaps(int, CropCaps& caps) override
    {
        caps.bytes[32] = 1;
        return false;
    }
    bool getNAACaps(int channel, NAACaps& caps) override
    {
        if (channel != 0)
            return false;
        const int8_t values[8] = {-1, 1, 2, 3, -128, 5, 6, 127};
        std::memcpy(caps.bytes, values, sizeof values);
        return true;
    }
    CallLog log;
};

class CFakeAudioEnc : public TFake<IDevAudioEnc> {
public:
    bool setTemporaryFormat(const Json::Value& format) override
    {
        log.add("setTemporaryFormat " + format.toStyledString());
        return true;
    }
    bool getStreamUri(std::string& uri) override
    {
        uri.clear();
        return true;
    }
    CallLog log;
};

class CFakeAudioIn : public TFake<IDevAudioIn> {
public:
    bool getCaps(Json::Value& caps) override
    {
        caps["Channels"] = 1;
        return true;
    }
};

class CAudioOutFactory : public IDevAudioOut::IFactory {
public:
    CAudioOutFactory() { registerFactory(IDevAudioOut::iid()); }
    ~CAudioOutFactory() override { unregisterFactory(IDevAudioOut::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& channels) override
    {
        channels = 3;
        return true;
    }
};

class CFakeSpeak : public TFake<ISpeak> {
public:
    bool startPlay(const char* path, std::string&) override
    {
        log.add(std::string("startPlay ") + path);
        return false;  // the status stays as the service set it
    }
    bool selectPlay(const Json::Value& types, const char* path) override
    {
        log.add("selectPlay " + std::to_string(types.size()) + " " + path);
        return true;
    }
    bool updateFiles(const Json::Value& info) override
    {
        log.add("updateFiles " + std::to_string(info.size()));
        return true;
    }
    CallLog log;
};

class CFakeLens : public TFake<ILensManager> {
public:
    bool curveAdjust(int channel, const char* mode) override
    {
        log.add("curveAdjust " + std::to_string(channel) + " " + mode);
        return true;
    }
    bool setLensParam(int channel, const LensParam& p) override
    {
        log.add("setLensParam " + ints({channel, p.LensID, p.LensIDSource, p.LensExtID}));
        return true;
    }
    // Fails without writing: the reply reads the zero-filled record.
    bool getLensParam(int, LensParam&) override { return false; }
    CallLog log;
};

class CFakeVideoProcess : public TFake<IVideoProcessManager> {
public:
    bool getCaps(int channel, const char* name, Json::Value& caps) override
    {
        caps[name] = channel;
        return true;
    }
};

class CFakeOSD : public TFake<Function::IOSDManager> {
public:
    bool addPicture(const OSDPicture* pictures, uint32_t* ids, uint32_t* codes, int n) override
    {
        for (int i = 0; i < n; ++i) {
            const OSDPicture& p = pictures[i];
            log.add("add " + ints({p.rect[0], p.rect[1], p.rect[2], p.rect[3]}) + " " +
                    std::to_string(strnlen(p.fullFileName, sizeof p.fullFileName)));
            ids[i] = 100 + i;
            codes[i] = i;
        }
        return true;
    }
    bool modifyPicture(const uint32_t* ids, const OSDPicture*, uint32_t* codes, int n) override
    {
        std::string line = "modify";
        for (int i = 0; i < n; ++i) {
            line += " " + std::to_string(ids[i]);
            codes[i] = 7;
        }
        log.add(line);
        return true;
    }
    bool deletePicture(const uint32_t* ids, uint32_t*, int n) override
    {
        log.add("delete " + std::to_string(n) + " " + std::to_string(ids[0]));
        return true;
    }
    // Asked for 3 it claims far more records, and far more channels, than
    // it was given room for; otherwise it fills one record of capacity.
    bool getPicture(uint32_t* ids, OSDPictureInfo* infos, int& count) override
    {
        log.add("get " + std::to_string(count));
        if (count == 0)
            return true;
        ids[0] = 5;
        infos[0].picture.rect[2] = -3;
        std::memset(infos[0].picture.fullFileName, 'a', sizeof infos[0].picture.fullFileName);  // no NUL
        infos[0].height = 4000000000u;
        infos[0].width = 2;
        if (count == 3) {
            infos[0].channelCount = 1000;
            count = 1 << 20;
        } else {
            infos[0].channelCount = 2;
            infos[0].channel[0] = 0;
            infos[0].channel[1] = -1;
            count = 1;
        }
        return true;
    }
    bool bindPicture(const uint32_t* ids, const uint32_t* channels, uint32_t*, int n) override
    {
        log.add("bind " + std::to_string(n) + " " + ints({ids[0], channels[0]}));
        return true;
    }
    CallLog log;
};

class MediaSettingsServicesTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name) { return runClient(kClient, name); }

    // Fakes and factories outlive the server's sessions, which end (and
    // release what they hold) when the host stops after the test's body.
    template <class T, class... Args>
    T& keep(Args&&... args)
    {
        auto p = std::make_shared<T>(std::forward<Args>(args)...);
        m_kept.push_back(p);
        return *p;
    }

private:
    std::vector<std::shared_ptr<void>> m_kept;
};

TEST_F(MediaSettingsServicesTest, WithoutComponentsEachServiceAnswersItsErrors)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(MediaSettingsServicesTest, VideoOutputConversions)
{
    auto& out = keep<CFakeVideoOut>();
    keep<TFakeCountedFactory<IDevVideoOut>>(&out);
    startHost();
    EXPECT_EQ(run("videoout"), 0);
    EXPECT_EQ(out.log.lines(), (std::vector<std::string>{
                                   "setMargin 0,0,10,10",
                                   "setColor 0,50,50,50",
                                   "setColor 50,50,50,50",
                                   "setBackgroundColor 0,255,255,0",
                                   "setSize -1,0",
                                   "setAdapter 4",
                                   "setAdapter 0",
                                   "layout 3,1,1,2,3,4,5,6,7,8,9",
                               }));
}

TEST_F(MediaSettingsServicesTest, EncodeCapabilities)
{
    auto& encode = keep<CFakeEncode>();
    keep<TFakeFactory<IEncode>>(&encode);
    startHost();
    EXPECT_EQ(run("encode"), 0);
    EXPECT_EQ(encode.log.lines(), (std::vector<std::string>{"all 1", "stream 1,4 2", "stream 1,0 1", "all 1", "all 1"}));
}

TEST_F(MediaSettingsServicesTest, AudioEncoderStreamsAndFormat)
{
    auto& enc = keep<CFakeAudioEnc>();
    auto& factory = keep<TFakeArgsFactory<IDevAudioEnc, int, int>>(&enc);
    startHost();
    EXPECT_EQ(run("audioenc"), 0);
    EXPECT_EQ(factory.calls(), (std::vector<std::tuple<int, int>>{{0, 5}, {0, 0}, {2, 3}}));
    Json::Value format;
    format["Frequency"] = 8000;
    EXPECT_EQ(enc.log.lines(), (std::vector<std::string>{"setTemporaryFormat " + format.toStyledString()}));
}

TEST_F(MediaSettingsServicesTest, AudioInputsAndOutputs)
{
    auto& in = keep<CFakeAudioIn>();
    auto& inFactory = keep<TFakeCountedFactory<IDevAudioIn>>(&in);
    inFactory.count = 2;
    keep<CAudioOutFactory>();
    startHost();
    EXPECT_EQ(run("audio"), 0);
}

TEST_F(MediaSettingsServicesTest, SpeakPlaysByPath)
{
    auto& speak = keep<CFakeSpeak>();
    keep<TFakeFactory<ISpeak>>(&speak);
    startHost();
    EXPECT_EQ(run("speak"), 0);
    EXPECT_EQ(speak.log.lines(), (std::vector<std::string>{"startPlay /a.wav", "selectPlay 2 /b.wav", "updateFiles 1"}));
}

TEST_F(MediaSettingsServicesTest, LensAndVideoProcess)
{
    auto& lens = keep<CFakeLens>();
    keep<TFakeFactory<ILensManager>>(&lens);
    auto& process = keep<CFakeVideoProcess>();
    keep<TFakeFactory<IVideoProcessManager>>(&process);
    startHost();
    EXPECT_EQ(run("lens"), 0);
    EXPECT_EQ(lens.log.lines(), (std::vector<std::string>{"curveAdjust -2 Auto", "setLensParam 0,1,0,7",
                                                          "setLensParam 1,1,2,4000000000"}));
}

TEST_F(MediaSettingsServicesTest, OSDPictureRecords)
{
    auto& osd = keep<CFakeOSD>();
    keep<TFakeFactory<Function::IOSDManager>>(&osd);
    startHost();
    EXPECT_EQ(run("osd"), 0);
    EXPECT_EQ(osd.log.lines(), (std::vector<std::string>{
                                   "add 0,0,100,50 3",
                                   "add -1,1,0,2147483647 127",
                                   "modify 7 0",
                                   "modify 4294967295 1",
                                   "delete 2 0",
                                   "bind 1 1,2",
                                   "modify 7 0",
                                   "get 0",
                                   "get 1",
                                   "get 3",
                               }));
}

} // namespace
} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
