// Libraries are loaded only by absolute path and, by name, only from the
// program's own directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mediaparser/utils/LibraryLoader.h"

namespace vl_test_LibraryLoaderTest {

using namespace Zolva::StreamParser;
namespace fs = std::filesystem;

namespace {

std::string programDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

// A real shared object to load: the C library's math part, found through
// the running process's own mappings.
std::string someSharedObject()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t at = line.find('/');
        if (at != std::string::npos && line.find("libm.so") != std::string::npos)
            return line.substr(at);
    }
    return {};
}

} // namespace

TEST(LibraryLoader, NamesThatAreNeverLoaded)
{
    EXPECT_EQ(loadDll(nullptr), nullptr);
    EXPECT_EQ(loadDll("libm.so"), nullptr);          // relative: would search
    EXPECT_EQ(loadDll("/lib/x86_64-linux-gnu/libm.SO"), nullptr);
    EXPECT_EQ(loadDll("/tmp/adapter.DLL"), nullptr);
    EXPECT_EQ(loadDllFromModuleDir(nullptr), nullptr);
    EXPECT_EQ(loadDllFromModuleDir("../libm.so"), nullptr);
    EXPECT_EQ(loadDllFromModuleDir(std::string(1100, 'a').append(".so").c_str()), nullptr);
    EXPECT_FALSE(freeDll(nullptr));
    EXPECT_EQ(getDllProc(nullptr, "x"), nullptr);
}

TEST(LibraryLoader, ModuleDirectoryAndLoadFromIt)
{
    char dir[1024];
    getModuleDir(nullptr, dir, sizeof dir);
    EXPECT_EQ(std::string(dir), programDir());

    std::string lib = someSharedObject();
    ASSERT_FALSE(lib.empty());
    std::string name = "vl_loader_test_" + std::to_string(getpid()) + ".so";
    std::string inProgramDir = programDir() + name;
    fs::copy_file(lib, inProgramDir, fs::copy_options::overwrite_existing);

    // A library of that name in the current directory only is never taken.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string planted = fs::temp_directory_path().string() + "/vlplant" + std::to_string(getpid());
    fs::create_directories(planted);
    std::string otherName = "vl_planted_" + std::to_string(getpid()) + ".so";
    fs::copy_file(lib, planted + "/" + otherName, fs::copy_options::overwrite_existing);
    ASSERT_EQ(chdir(planted.c_str()), 0);
    EXPECT_EQ(loadDllFromModuleDir(otherName.c_str()), nullptr);

    LibraryHandle h = loadDllFromModuleDir(name.c_str());
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(getDllProc(h, "cos"), nullptr);
    EXPECT_EQ(getDllProc(h, "no_such_symbol_here"), nullptr);
    char libDir[1024];
    getModuleDir(h, libDir, sizeof libDir);
    EXPECT_EQ(std::string(libDir), programDir());
    EXPECT_TRUE(freeDll(h));

    fs::remove(inProgramDir);
    fs::remove_all(planted);
}

} // namespace vl_test_LibraryLoaderTest
