// The first start in a new working folder, as scripts/run makes it: the
// folder's first "config1" holds one capture task, and a recorder that asks
// for channel 0 right away gets the first screen as H.264. A folder that
// already has a "config1" is left exactly as it was.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_FirstRunTest {

const std::string kFirstConfig = std::string(VL_SOURCE_DIR) + "/scripts/first-config";

// The defaults of a new device: the account, the DVRIP port, the screen of
// scripts/run's virtual display and the task's rate.
constexpr const char* kUser = "admin";
constexpr const char* kPassword = "admin";
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kRate = 25;

int runFirstConfig(const std::string& folder)
{
    const std::string cmd = "'" + kFirstConfig + "' '" + folder + "' >/dev/null";
    const int status = system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the window stores for a screen task saved with its panel's
// defaults (first screen, 25 per second, enabled, no region).
Json::Value windowScreenTask()
{
    Json::Value task(Json::objectValue);
    task["Enable"] = true;
    task["Screen"] = 0;
    task["Framerate"] = kRate;
    return task;
}

// Files larger than this are known by size and modification time rather
// than read whole: the program's hard link (hundreds of megabytes
// sanitized) took the test longer to read twice than everything else it
// does. Not the change time: other tests link and unlink the same file.
constexpr off_t kReadWholeBytes = 1 << 20;

// Every entry of a folder: name, kind, inode and content (a link's target;
// for a large file its size and modification time, which any write or
// truncation moves).
std::map<std::string, std::string> folderState(const std::string& dir)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string path = entry.path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        std::string what = std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            what += std::filesystem::read_symlink(entry.path()).string();
        else if (S_ISREG(st.st_mode) && st.st_size > kReadWholeBytes)
            what += std::to_string(st.st_size) + " bytes, modified " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
        else
            what += readFile(path);
        state[entry.path().filename().string()] = what;
    }
    return state;
}

class FirstRunTest : public E2eTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        E2eTest::TearDown();
    }

    std::unique_ptr<VlTest::CTestClient> m_client;
};

TEST_F(FirstRunTest, NewFolderServesTheFirstScreenOnChannelZero)
{
    ASSERT_FALSE(std::filesystem::exists(file("config1")));
    const auto before = folderState(m_dir);
    ASSERT_EQ(runFirstConfig(m_dir), 0);

    // One new file, "config1", holding the task table alone.
    auto after = folderState(m_dir);
    ASSERT_EQ(after.erase("config1"), 1u);
    EXPECT_EQ(after, before);
    Json::Value written;
    ASSERT_TRUE(parseJson(readFile(file("config1")), written)) << readFile(file("config1"));
    Json::Value expected(Json::objectValue);
    expected["DevVideoIn"].append(windowScreenTask());
    EXPECT_EQ(written, expected) << readFile(file("config1"));

    const pid_t pid = start(file("Vellicor"));
    ASSERT_NE(waitWindow("Quorvane"), 0u);
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); }));
    // The window took it for a screen task of its own: it names the channel
    // after the screen.
    ASSERT_TRUE(waitUntil([&] { return config()["VideoIn"][0]["Name"] == Json::Value("Screen 0"); }))
        << readFile(file("config1"));
    // The task is kept and the program's defaults were written beside it.
    const Json::Value tables = config();
    EXPECT_EQ(tables["DevVideoIn"], expected["DevVideoIn"]);
    for (const char* table : {"DVRIP", "Service", "VideoStandard", "Language"})
        EXPECT_TRUE(tables.isMember(table)) << table << " missing: " << readFile(file("config1"));
    EXPECT_EQ(tables["VideoIn"].size(), 8u);

    // A known picture over the whole screen, on top of the window.
    m_client = std::make_unique<VlTest::CTestClient>(m_x->display());
    ASSERT_TRUE(m_client->ok());
    m_client->createWindow(0, 0, kScreenWidth / 2, kScreenHeight, 0xFF0000, "left", 0);
    m_client->createWindow(kScreenWidth / 2, 0, kScreenWidth / 2, kScreenHeight, 0x0000FF, "right", 0);

    const std::string cmd = std::string("python3 ") + VL_SOURCE_DIR + "/tests/e2e/dvrip_live.py live " +
                            std::to_string(kDvripTcpPort) + " " + kUser + " " + kPassword + " 3 '" + m_dir + "' " +
                            std::to_string(kScreenWidth) + " " + std::to_string(kScreenHeight) + " " +
                            std::to_string(kRate) + " " + std::to_string(pid);
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;

    requestClose(waitWindow("Quorvane"));
    EXPECT_EQ(waitExit(pid), 0);
}

// Whatever "config1" a folder has, the step changes nothing there: not the
// file, not its inode, and it leaves nothing behind.
TEST(FirstConfig, AFolderWithAConfigIsLeftAsItIs)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const auto text = [](const std::string& content) {
        return [content](const std::string& path) { std::ofstream(path, std::ios::binary) << content; };
    };
    const Case cases[] = {
        {"a configuration with other tasks",
         text("{\"DVRIP\":{\"TCPPort\":37777},\"DevVideoIn\":[null,{\"Enable\":false,\"Framerate\":5,"
              "\"Rect\":[0,0,4096,4096],\"Screen\":1}]}\n")},
        {"a configuration without tasks", text("{\"Service\":{\"Name\":\"admin\"}}\n")},
        {"an empty file", text("")},
        {"a damaged file", text("{\"DevVideoIn\":[")},
        {"a link to nowhere",
         [](const std::string& path) { std::filesystem::create_symlink("missing-config", path); }},
    };
    const std::string base = std::string(VL_BINARY_DIR) + "/e2e-run";
    mkdir(base.c_str(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = base + "/XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        c.make(dir + "/config1");
        const auto before = folderState(dir);
        EXPECT_EQ(runFirstConfig(dir), 0);
        EXPECT_EQ(folderState(dir), before);
        EXPECT_FALSE(std::filesystem::exists(dir + "/missing-config"));
        if (!::testing::Test::HasFailure())
            std::filesystem::remove_all(dir);
    }
}

} // namespace
} // namespace E2e
