// File access: the null object, local files, shared file pointers, WQF
// paths, and WQF files read through a stand-in adapter library.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/fileanalzyer/SPFile.h"
#include "mediaparser/fileanalzyer/WQFFile.h"
#include "mediaparser/fileanalzyer/tests/wqfadapter/FakeWQFAdapter.h"
#include "mediaparser/utils/LibraryLoader.h"
#include "tests/support/TestSupport.h"

namespace vl_test_FileAccessTest {
namespace {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileAccess, NothingToOpenGivesTheNullObject)
{
    for (const char* path : {static_cast<const char*>(nullptr), "/nonexistent/dir/file.dav"}) {
        FilePtr f = createFileManipulate(path, IFileManipulate::modeRead);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->isOpen());
        EXPECT_STREQ(f->getPath(), "Null");
        EXPECT_EQ(f->getLength(), 1);
        uint8_t b = 0;
        EXPECT_EQ(f->read(&b, 1), 0);
        EXPECT_FALSE(f->seek(0, 0));
    }
}

TEST(FileAccess, LocalFileReadsSeeksAndRefusesUnknownModes)
{
    CTempDir dir;
    const std::string path = dir.file("ten.bin");
    writeText(path, "0123456789");
    FilePtr f = createFileManipulate(path.c_str(), IFileManipulate::modeRead);
    ASSERT_TRUE(f->isOpen());
    EXPECT_EQ(std::string(f->getPath()), path);
    EXPECT_EQ(f->getLength(), 10);
    char b[4] = {};
    EXPECT_TRUE(f->seek(3, IFileManipulate::fromStart));
    // An unknown whence answers true and does not move.
    EXPECT_TRUE(f->seek(5, 7));
    EXPECT_EQ(f->read(b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "34");
    EXPECT_TRUE(f->seek(-1, IFileManipulate::fromEnd));
    EXPECT_EQ(f->read(b, 4), 1);
    EXPECT_EQ(b[0], '9');
    EXPECT_EQ(f->read(b, 4), 0);
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(f->close());
    EXPECT_FALSE(f->seek(0, 0));
    EXPECT_EQ(f->read(b, 1), 0);

    CSPFile other;
    EXPECT_FALSE(other.open(path.c_str(), 5));
    EXPECT_FALSE(other.isOpen());
    // Create-for-read-write empties the file.
    ASSERT_TRUE(other.open(path.c_str(), IFileManipulate::modeCreateReadWrite));
    EXPECT_EQ(other.write("ab", 2), 2);
    other.close();
    EXPECT_EQ(createFileManipulate(path.c_str(), 0)->getLength(), 2);
}

int g_deleted = 0;

class CountedFile : public CNullFileManip {
public:
    ~CountedFile() override { ++g_deleted; }
};

TEST(FileAccess, SharedFilePointersCountAndTheLastOneDeletes)
{
    g_deleted = 0;
    CountedFile* raw = new CountedFile;
    {
        FilePtr a(raw);
        EXPECT_EQ(a.useCount(), 1);
        {
            FilePtr b(a);
            FilePtr c;
            c = b;
            EXPECT_EQ(a.useCount(), 3);
            c = c;
            EXPECT_EQ(a.useCount(), 3);
            // A second pointer made from the raw address shares the count.
            FilePtr d(raw);
            EXPECT_EQ(a.useCount(), 4);
            b = FilePtr();
            EXPECT_FALSE(b);
            EXPECT_EQ(a.useCount(), 3);
        }
        EXPECT_EQ(g_deleted, 0);
        EXPECT_EQ(a.useCount(), 1);
        // Taking another object releases the old one.
        a = FilePtr(new CountedFile);
        EXPECT_EQ(g_deleted, 1);
    }
    EXPECT_EQ(g_deleted, 2);
    FilePtr empty;
    EXPECT_EQ(empty.useCount(), 0);
}

TEST(FileAccess, WQFPathsParseIntoTheirParts)
{
    const struct {
        const char* path;
        bool ok;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* file;
    } cases[] = {
        {"wqf://u:p@h:80/a/b.dav", true, "u", "p", "h", 80, "a/b.dav"},
        {"wqf://admin:pa:ss@10.0.0.9:554/rec/1.dav", true, "admin", "pa:ss", "10.0.0.9", 554, "rec/1.dav"},
        {"wqf://u:p@h:80/", true, "u", "p", "h", 80, ""},
        {"wqf://u@h:80/a/b.dav", false, "", "", "", 0, ""},  // no password part
        {"wqf://u:p@h:/a/b.dav", false, "", "", "", 0, ""},  // empty port
        {"wqf://:p@h:80/a", false, "", "", "", 0, ""},       // empty user
        {"wqf://u:@h:80/a", false, "", "", "", 0, ""},       // empty password
        {"wqf://u:p@:80/a", false, "", "", "", 0, ""},       // empty host
        {"wqf://u:p@h:80", false, "", "", "", 0, ""},        // no file part
        {"WQF://u:p@h:80/a", false, "", "", "", 0, ""},
        {"wqf://u:p@h:80/a:b", false, "", "", "", 0, ""},    // the last ':' is taken as the port's
    };
    for (const auto& c : cases) {
        WQFPath p;
        ASSERT_EQ(parseWQFPath(c.path, p), c.ok) << c.path;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.file, c.file);
    }
    WQFPath p;
    EXPECT_FALSE(parseWQFPath(nullptr, p));
}

std::mutex g_logLock;
std::vector<std::string> g_lines;

bool keepLine(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_lines.push_back(text ? text : "");
    return true;
}

class WQFAdapter : public ::testing::Test {
protected:
    static constexpr int64_t kLength = 100000;
    static constexpr const char* kPath = "wqf://viewer:s3cret@storage:8000/rec/a.dav";

    void SetUp() override
    {
        m_library = loadDllFromModuleDir("WQFAdapter.so");
        ASSERT_NE(m_library, nullptr) << "the stand-in adapter is built beside the test program";
        m_control = reinterpret_cast<FakeWqfControlFn>(getDllProc(m_library, "fakeWqfControl"));
        ASSERT_NE(m_control, nullptr);
        script({}, true);
        Zolva::Infra::setPrintLevel(Zolva::Infra::printLevelDebug);
        Zolva::Infra::attachPrint(Zolva::Infra::PrintListener(&keepLine));
    }

    void TearDown() override
    {
        Zolva::Infra::detachPrint(Zolva::Infra::PrintListener(&keepLine));
        std::lock_guard<std::mutex> lock(g_logLock);
        for (const std::string& line : g_lines)
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        g_lines.clear();
        if (m_library)
            freeDll(m_library);
    }

    FakeWqfState* script(std::initializer_list<int32_t> answers, bool dataAfter, const char* refusedHost = nullptr,
                         const char* missingFile = nullptr)
    {
        FakeWqfScript s{};
        s.fileLength = kLength;
        for (int32_t a : answers)
            s.answers[s.answerCount++] = a;
        s.dataAfterScript = dataAfter;
        s.refusedHost = refusedHost;
        s.missingFile = missingFile;
        return m_control(&s);
    }

    LibraryHandle m_library = nullptr;
    FakeWqfControlFn m_control = nullptr;
};

TEST_F(WQFAdapter, OpensThroughTheAdapterWithTheParsedConnection)
{
    FakeWqfState* state = script({}, true);
    {
        FilePtr f = createFileManipulate(kPath, IFileManipulate::modeRead);
        ASSERT_TRUE(f->isOpen());
        EXPECT_STREQ(f->getPath(), kPath);
        EXPECT_EQ(state->creates, 1);
        EXPECT_STREQ(state->host, "storage");
        EXPECT_EQ(state->port, 8000);
        EXPECT_STREQ(state->user, "viewer");
        EXPECT_STREQ(state->password, "s3cret");
        EXPECT_STREQ(state->openedPath, "rec/a.dav");

        EXPECT_TRUE(f->seek(10, IFileManipulate::fromStart));
        EXPECT_EQ(f->getLength(), kLength);
        // The length is learnt without moving the reader.
        uint8_t b[3];
        ASSERT_EQ(f->read(b, 3), 3);
        EXPECT_EQ(b[0], fakeWqfByte(10));
        EXPECT_EQ(f->write(b, 3), 0);
    }
    EXPECT_EQ(state->fileCloses, 1);
    EXPECT_EQ(state->connectionCloses, 1);

    // Only reading is offered: another mode loads nothing.
    state = script({}, true);
    FilePtr w = createFileManipulate(kPath, IFileManipulate::modeWrite);
    EXPECT_FALSE(w->isOpen());
    EXPECT_STREQ(w->getPath(), "Null");
    EXPECT_EQ(state->creates, 0);

    // A refused connection or a missing file give the null object.
    script({}, true, "storage");
    EXPECT_STREQ(createFileManipulate(kPath, 0)->getPath(), "Null");
    script({}, true, nullptr, "rec/a.dav");
    EXPECT_STREQ(createFileManipulate(kPath, 0)->getPath(), "Null");
    EXPECT_STREQ(createFileManipulate("wqf://viewer@storage:8000/rec/a.dav", 0)->getPath(), "Null");
}

TEST_F(WQFAdapter, ReadsWaitForDataAndEndOnFailureEndOrSilence)
{
    const struct {
        const char* what;
        std::initializer_list<int32_t> answers;
        bool dataAfter;
        int64_t expected;
        bool openAfter;
    } cases[] = {
        {"whole", {}, true, 5000, true},
        {"no data three times", {0, 0, 0}, true, 5000, true},
        {"failure", {1200, -1}, true, 1200, false},
        {"end", {1200, -2}, true, 1200, true},
        {"silence for ever", {1200}, false, 1200, true},
    };
    for (const auto& c : cases) {
        script(c.answers, c.dataAfter);
        FilePtr f = createFileManipulate(kPath, 0);
        ASSERT_TRUE(f->isOpen()) << c.what;
        std::vector<uint8_t> buf(5000, 0xEE);
        ASSERT_EQ(f->read(buf.data(), int64_t(buf.size())), c.expected) << c.what;
        for (int64_t i = 0; i < c.expected; ++i)
            ASSERT_EQ(buf[size_t(i)], fakeWqfByte(i)) << c.what << " at " << i;
        EXPECT_EQ(f->isOpen(), c.openAfter) << c.what;
    }
}

TEST_F(WQFAdapter, WithoutTheLibraryEveryOperationFails)
{
    WQFPath p;
    ASSERT_TRUE(parseWQFPath(kPath, p));
    CWQFFile f(p, "NoSuchAdapter.so");
    EXPECT_FALSE(f.loaded());
    EXPECT_FALSE(f.open(kPath, 0));
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.close());
    uint8_t b;
    EXPECT_EQ(f.read(&b, 1), 0);
    EXPECT_EQ(f.getLength(), -1);
    EXPECT_FALSE(f.seek(0, 0));
}

} // namespace
} // namespace vl_test_FileAccessTest
