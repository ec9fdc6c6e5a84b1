// The record-manager service: which record files a filter selects, and the
// service over the program's JSON-RPC server with a record manager of the
// test's own, judged by the Python client record_client.py.
#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IRecordManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/memory/MediaFrame.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/record/RecordManagerService.h"

namespace Zolva {
namespace Record {
namespace RecordSvr {
namespace vl_test_RecordManagerServiceTest {

const char* const kClient = "rpcserver/record/tests/record_client.py";

Json::Value parse(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

TEST(RecordFileFilterTest, FiltersSelectByChannelFlagsAndEvents)
{
    const char* const motion = R"({"Channel": 2, "Events": ["VideoMotion"]})";
    const char* const alarm = R"({"Channel": 2, "Events": ["AlarmLocal"]})";
    const char* const otherChannel = R"({"Channel": 3, "Events": ["VideoMotion"]})";
    const char* const eventMotion = R"({"Channels": [2], "Flags": ["Event"], "Events": ["VideoMotion"]})";
    struct Case {
        const char* filter;
        const char* info;
        bool selected;
    } const cases[] = {
        {R"({"Channels": [-1]})", motion, true},
        {R"({"Channels": [-1]})", otherChannel, true},
        {R"({"Channels": [2]})", otherChannel, false},
        {eventMotion, motion, true},
        {eventMotion, alarm, false},
        {eventMotion, otherChannel, false},
        {R"({"Channels": [2], "Flags": ["Event", "Manual"], "Events": ["VideoMotion"]})", alarm, true},
        {R"({"Channels": [2], "Flags": ["Timing"]})", alarm, true},
        {R"({"Channels": [2], "Flags": {"Manual": true}})", alarm, true},
        {R"({"Channels": [2], "Flags": ["Event"], "Events": ["All"]})", alarm, true},
        {R"({"Channels": [2], "Flags": ["Event"], "Events": ["*"]})", motion, true},
        {R"({"Channels": [2], "Flags": ["Event"]})", motion, false},
        {R"({"Channels": [2], "Flags": []})", motion, false},
        // The file's channel is a number: a channel list of texts never meets it.
        {R"({"Channels": ["2"]})", motion, false},
        {R"({"Channels": ["-1"]})", motion, false},
        // Reading stops at the first element of another kind.
        {R"({"Channels": [5, "2", 2]})", motion, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRecordManagerService::matchRecordFile(parse(c.info), parse(c.filter)), c.selected)
            << c.filter << " / " << c.info;
}

// Counts attaches and detaches; start() reports the queued record files to
// the attached procedures, on the calling thread.
class CFakeRecordManager : public DVRIPTest::TFake<IRecordManager> {
public:
    bool getState(int channel, bool& recording) override
    {
        recording = channel == 1;
        return true;
    }
    bool flush(int channel, const char* streamType) override
    {
        return channel == 1 && std::string(streamType) == "Main";
    }
    bool attachFileProc(const Json::Value& filter, const FileProc& proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++attachCalls;
        m_procs.emplace_back(filter, proc);
        return true;
    }
    bool detachFileProc(const Json::Value& filter, const FileProc& proc) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        ++detachCalls;
        for (auto it = m_procs.begin(); it != m_procs.end(); ++it) {
            if (it->first == filter && it->second == proc) {
                m_procs.erase(it);
                return true;
            }
        }
        return false;
    }
    // Each procedure once per file, whatever the number of its filters:
    // the service matches the filters itself.
    bool start() override
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        std::list<FileProc> procs;
        for (const auto& p : m_procs)
            if (std::find(procs.begin(), procs.end(), p.second) == procs.end())
                procs.push_back(p.second);
        for (const auto& file : m_files)
            for (const FileProc& proc : procs)
                proc(file.first, file.second);
        return true;
    }
    void queue(const char* info, const std::string& bytes)
    {
        Stream::CMediaFrame frame(bytes.size());
        frame.resize(0);
        frame.putBuffer(bytes.data(), bytes.size());
        m_files.emplace_back(parse(info), frame);
    }
    size_t attached()
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        return m_procs.size();
    }

    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};

private:
    std::recursive_mutex m_mutex;
    std::list<std::pair<Json::Value, FileProc>> m_procs;
    std::list<std::pair<Json::Value, Stream::CMediaFrame>> m_files;
};

class RecordManagerServiceTest : public RPCServer::RpcHostFixture {};

TEST_F(RecordManagerServiceTest, RecordFilesReachTheSubscribersWhoseFilterSelectsThem)
{
    CFakeRecordManager recorder;
    recorder.queue(R"({"Channel": 2, "Events": ["VideoMotion"], "FilePath": "/a.dav"})", std::string("one\0frame", 9));
    recorder.queue(R"({"Channel": 2, "Events": ["AlarmLocal", 5]})", "two");
    recorder.queue(R"({"Channel": -1, "Events": ["VideoMotion"]})", "dropped");
    recorder.queue(R"({"Events": ["VideoMotion"]})", "dropped");
    recorder.queue(R"({"Channel": 2, "Events": []})", "dropped");
    recorder.queue(R"({"Channel": 2, "Events": "VideoMotion"})", "dropped");
    DVRIPTest::TFakeFactory<IRecordManager> factory(&recorder);
    startHost();
    EXPECT_EQ(runClient(kClient, "files"), 0);
    EXPECT_EQ(recorder.attachCalls.load(), 2);  // two filters, the first one twice
    // The client's two detaches of the first filter, then the session's end.
    EXPECT_TRUE(waitFor([&] { return recorder.attached() == 0; }));
    EXPECT_EQ(recorder.detachCalls.load(), 2);
}

} // namespace
} // namespace RecordSvr
} // namespace Record
} // namespace Zolva
