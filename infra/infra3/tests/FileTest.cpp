#include "infra/infra3/File.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "infra/infra3/FileSystem.h"
#include "tests/support/TestSupport.h"

namespace vl_test_FileTest {
namespace {

using namespace Zolva::Infra;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    std::string path(const char* name) const { return dir + "/" + name; }

    void makeFile(const char* name, const std::string& content) const
    {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    std::string contents(const char* name) const
    {
        std::string s;
        FILE* f = std::fopen(path(name).c_str(), "rb");
        if (!f) return "<missing>";
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }

    Zolva::TestSupport::CTempDir tmp{"filetest"};
    const std::string dir = tmp.path();
};

const uint64_t kFourGiB = uint64_t(1) << 32;

TEST_F(FileTest, OpenModes)
{
    CFile f;
    EXPECT_FALSE(f.open(path("missing").c_str(), CFile::openRead));
    EXPECT_FALSE(f.isOpen());

    makeFile("a", "0123456789");
    ASSERT_TRUE(f.open(path("a").c_str(), CFile::openReadWrite | CFile::openCreate | CFile::openKeep));
    EXPECT_EQ(f.getLength(), 10);
    EXPECT_EQ(f.write("AB", 2), 2); // appends
    f.close();
    EXPECT_EQ(contents("a"), "0123456789AB");

    ASSERT_TRUE(f.open(path("a").c_str(), CFile::openReadWrite));
    EXPECT_EQ(f.getLength(), 12);
    EXPECT_EQ(f.write("xy", 2), 2); // overwrites in place
    f.close();
    EXPECT_EQ(contents("a"), "xy23456789AB");

    ASSERT_TRUE(f.open(path("a").c_str(), CFile::openReadWrite | CFile::openCreate));
    EXPECT_EQ(f.getLength(), 0); // truncated
    f.close();
    EXPECT_EQ(contents("a"), "");

    ASSERT_TRUE(f.open(path("new").c_str(), CFile::openWrite));
    f.close();
    struct stat st;
    ASSERT_EQ(::stat(path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(f.open(path("new").c_str(), 7)); // no such access
}

TEST_F(FileTest, ReadWriteSeekKeepPositionAndLength)
{
    CFile f;
    ASSERT_TRUE(f.open(path("b").c_str(), CFile::openReadWrite | CFile::openCreate));
    EXPECT_EQ(f.write("0123456789", 10), 10);
    EXPECT_EQ(f.getPosition(), 10);
    EXPECT_EQ(f.getLength(), 10);
    EXPECT_EQ(f.seek(0, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, 10), 10);
    EXPECT_STREQ(buf, "0123456789");
    EXPECT_EQ(f.getPosition(), 10);
    EXPECT_EQ(f.seek(-4, 2), 6);
    EXPECT_EQ(f.seek(2, 1), 8);
    EXPECT_EQ(f.seek(3, 7), 3); // unknown origin counts from the start
    EXPECT_EQ(f.seek(-1, 0), 0); // refused
    EXPECT_EQ(f.getPosition(), 3);

    EXPECT_EQ(f.seek(0, 2), 10);
    EXPECT_GE(f.puts("line one\nline two\n"), 0);
    EXPECT_EQ(f.getLength(), 28);
    f.flush();
    f.seek(10, 0);
    char line[32];
    EXPECT_EQ(f.gets(line, sizeof line), line);
    EXPECT_STREQ(line, "line one\n");
    EXPECT_EQ(f.getPosition(), 19);
    EXPECT_EQ(f.transfer(1, 2), -1); // not supported here
    EXPECT_TRUE(f.setvbuf(nullptr, _IOFBF, 4096));
    f.close();

    // A closed file answers the neutral values.
    EXPECT_EQ(f.read(buf, 1), -1);
    EXPECT_EQ(f.write(buf, 1), -1);
    EXPECT_EQ(f.seek(1, 0), 0);
    EXPECT_EQ(f.getPosition(), 0);
    EXPECT_EQ(f.getLength(), 0);
    EXPECT_EQ(f.gets(line, sizeof line), nullptr);
    EXPECT_EQ(f.puts("x"), 0);
    EXPECT_EQ(f.transfer(1, 2), -1);
    EXPECT_FALSE(f.setvbuf(nullptr, _IOFBF, 4096));
    EXPECT_TRUE(CFile::remove(path("b").c_str()));
    EXPECT_FALSE(CFile::remove(path("b").c_str()));
}

TEST_F(FileTest, LoadWholeFile)
{
    makeFile("empty", "");
    makeFile("three", "abc");
    CFile f;
    EXPECT_EQ(f.load(path("empty").c_str()), nullptr);
    f.unload();
    EXPECT_EQ(f.load(path("missing").c_str()), nullptr);
    unsigned char* p = f.load(path("three").c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abc", 4), 0); // with a zero byte after it
    EXPECT_EQ(f.getLength(), 3);
    f.unload();

    CLfsFile g;
    unsigned char* q = g.load(path("three").c_str());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "abc", 3), 0);
    EXPECT_EQ(g.getLength(), 3);
}

TEST_F(FileTest, LoadTwiceIsAnAssertion)
{
    makeFile("three", "abc");
    CFile f;
    ASSERT_NE(f.load(path("three").c_str()), nullptr);
    EXPECT_DEATH(f.load(path("three").c_str()), "m_internal->m_buffer|m_buffer");
}

// A directory opens for reading but cannot be read: the load reports it and
// gives nothing, without running anything.
TEST_F(FileTest, ShortReadFailsTheLoad)
{
    ASSERT_EQ(::mkdir(path("d").c_str(), 0700), 0);
    CFile f;
    EXPECT_EQ(f.load(path("d").c_str()), nullptr);
    EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, SparseFileBeyondFourGiB)
{
    const uint64_t size = kFourGiB + 16;
    {
        int fd = ::open(path("big").c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
    }
    CLfsFile big;
    ASSERT_TRUE(big.open(path("big").c_str(), CFile::openReadWrite));
    EXPECT_EQ(big.getLength(), int64_t(size));
    EXPECT_EQ(big.seek(int64_t(kFourGiB) + 5, 0), int64_t(kFourGiB) + 5);
    EXPECT_EQ(big.write("hello", 5), 5);
    EXPECT_EQ(big.getPosition(), int64_t(kFourGiB) + 10);
    EXPECT_EQ(big.seek(-11, 2), int64_t(kFourGiB) + 5);
    char buf[128] = {};
    EXPECT_EQ(big.read(buf, 5), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(big.read(buf, 100), 6); // to the end, then a warned empty piece
    EXPECT_EQ(big.getPosition(), int64_t(size));
    EXPECT_EQ(big.gets(buf, int64_t(1) << 31), nullptr);
    big.close();

    // The 32-bit file must not hand out a buffer of the size's lower bits.
    CFile small;
    EXPECT_EQ(small.load(path("big").c_str()), nullptr);
    EXPECT_FALSE(small.isOpen());
    ASSERT_TRUE(small.open(path("big").c_str(), CFile::openRead));
    EXPECT_EQ(small.getLength(), 2147483647);
    small.close();

    FileStatInfo info;
    ASSERT_EQ(FileDefaultOpt::instance()->stat(path("big").c_str(), &info), 0);
    EXPECT_EQ(info.size, size);

    // Between 2 and 4 GiB the 32-bit length would be negative.
    ASSERT_EQ(::truncate(path("big").c_str(), off_t(3) << 30), 0);
    EXPECT_EQ(small.load(path("big").c_str()), nullptr);
}

TEST_F(FileTest, DefaultFileSystemOperations)
{
    IFileSystem* fs = findFileSystem(path("x").c_str());
    ASSERT_EQ(fs, FileDefaultOpt::instance());

    // "e" makes the handle close on exec and is not passed to the runtime.
    makeFile("r", "data");
    void* h = fs->fopen(path("r").c_str(), "rbe");
    ASSERT_NE(h, nullptr);
    int fd = fileno(static_cast<FILE*>(h));
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(fs->fwrite("x", 1, 1, h), 0u);
    EXPECT_EQ(fs->ftell(h), 0);
    EXPECT_EQ(fs->ftell64(h), 0);
    fs->fclose(h);
    h = fs->fopen(path("r").c_str(), "ab");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(fcntl(fileno(static_cast<FILE*>(h)), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(fs->fputs("++", h), 0);
    fs->fclose(h);
    EXPECT_EQ(contents("r"), "data++");

    EXPECT_EQ(fs->mkdir(path("sub").c_str()), 0);
    makeFile("sub/one.cfg", "1");
    makeFile("sub/two.cfg", "22");
    makeFile("sub/three.txt", "333");
    FileStatInfo info;
    intptr_t search = fs->findfirst((dir + "/sub/*.cfg").c_str(), &info);
    ASSERT_GE(search, 0);
    std::string names = info.name;
    uint64_t total = info.size;
    while (fs->findnext(search, &info) == 0) {
        names += std::string(",") + info.name;
        total += info.size;
    }
    EXPECT_EQ(fs->findclose(search), 0);
    EXPECT_EQ(names, "one.cfg,two.cfg");
    EXPECT_EQ(total, 3u);
    EXPECT_LT(fs->findfirst((dir + "/sub/*.none").c_str(), &info), 0);

    EXPECT_EQ(fs->rename(path("sub/one.cfg").c_str(), path("sub/uno.cfg").c_str()), 0);
    EXPECT_EQ(fs->access(path("sub/uno.cfg").c_str(), F_OK), 0);
    EXPECT_EQ(fs->access(path("sub/one.cfg").c_str(), F_OK), -1);
    EXPECT_EQ(fs->rmdir(path("sub").c_str()), -1); // not empty
    uint64_t freeBytes = 0, totalBytes = 0, totalFree = 0;
    EXPECT_EQ(fs->statfs(dir.c_str(), &freeBytes, &totalBytes, &totalFree), 0);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalFree);
    EXPECT_NE(fs->stat(path("nothing").c_str(), &info), 0);
}

// Serves "<prefix>name" from a folder through the C runtime and counts what
// reached it.
class FolderFileSystem : public FileDefaultOpt {
public:
    FolderFileSystem(std::string prefix, std::string folder)
        : m_prefix(std::move(prefix)), m_folder(std::move(folder))
    {
    }
    void* fopen(const char* p, const char* mode) override
    {
        ++opens;
        return FileDefaultOpt::fopen(map(p).c_str(), mode);
    }
    int stat(const char* p, FileStatInfo* info) override
    {
        return FileDefaultOpt::stat(map(p).c_str(), info);
    }
    int remove(const char* p) override
    {
        ++removes;
        return FileDefaultOpt::remove(map(p).c_str());
    }
    int opens = 0, removes = 0;

private:
    std::string map(const char* p) const { return m_folder + "/" + (p + m_prefix.size()); }
    std::string m_prefix, m_folder;
};

TEST_F(FileTest, MountedFileSystemsServeTheirPrefixes)
{
    FolderFileSystem mem("mem://", dir), memA("mem://a", dir);
    ASSERT_TRUE(registerFileSystem("mem://", &mem));
    ASSERT_TRUE(registerFileSystem("mem://a", &memA));
    // The first entry whose prefix begins the path wins.
    EXPECT_EQ(findFileSystem("mem://a.bin"), &mem);
    EXPECT_EQ(findFileSystem("/tmp/mem://x"), FileDefaultOpt::instance());
    EXPECT_EQ(findFileSystem(nullptr), FileDefaultOpt::instance());

    CFile f;
    ASSERT_TRUE(f.open("mem://a.bin", CFile::openReadWrite | CFile::openCreate));
    EXPECT_EQ(f.write("abc", 3), 3);
    f.close();
    EXPECT_EQ(mem.opens, 1);
    EXPECT_EQ(contents("a.bin"), "abc");
    CLfsFile lfs;
    ASSERT_TRUE(lfs.open("mem://a.bin", CFile::openRead));
    EXPECT_EQ(lfs.getLength(), 3);
    lfs.close();
    EXPECT_TRUE(CFile::remove("mem://a.bin"));
    EXPECT_EQ(mem.removes, 1);
    EXPECT_EQ(contents("a.bin"), "<missing>");

    // Mounting again replaces; unmounting hands the prefix back.
    ASSERT_TRUE(registerFileSystem("mem://", &memA));
    EXPECT_EQ(findFileSystem("mem://x"), &memA);
    EXPECT_TRUE(unregisterFileSystem("mem://"));
    EXPECT_FALSE(unregisterFileSystem("mem://"));
    EXPECT_EQ(findFileSystem("mem://x"), FileDefaultOpt::instance());
    EXPECT_EQ(findFileSystem("mem://a.bin"), &memA);
    EXPECT_TRUE(unregisterFileSystem("mem://a"));

    // Prefixes of 1..255 characters, 31 entries.
    EXPECT_FALSE(registerFileSystem("", &mem));
    EXPECT_FALSE(registerFileSystem("x", nullptr));
    EXPECT_FALSE(registerFileSystem(std::string(256, 'p').c_str(), &mem));
    std::string longest(255, 'p');
    EXPECT_TRUE(registerFileSystem(longest.c_str(), &mem));
    EXPECT_EQ(findFileSystem((longest + "/f").c_str()), &mem);
    EXPECT_TRUE(unregisterFileSystem(longest.c_str()));
    for (int i = 0; i < 31; ++i)
        EXPECT_TRUE(registerFileSystem(("p" + std::to_string(i) + ":").c_str(), &mem)) << i;
    EXPECT_FALSE(registerFileSystem("p31:", &mem));
    for (int i = 0; i < 31; ++i)
        unregisterFileSystem(("p" + std::to_string(i) + ":").c_str());
    EXPECT_EQ(findFileSystem("p0:x"), FileDefaultOpt::instance());

    // The unused operations of the interface.
    EXPECT_FALSE(f.reserved1() || f.reserved2() || f.reserved3() || f.reserved4());
    EXPECT_FALSE(lfs.reserved1() || lfs.reserved2() || lfs.reserved3() || lfs.reserved4());
}

} // namespace
} // namespace vl_test_FileTest
