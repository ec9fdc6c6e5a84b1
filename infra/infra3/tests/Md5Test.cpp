#include "infra/infra3/Md5.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace vl_test_Md5Test {

using Zolva::Utils::CMd5;

namespace {

std::string hexOf(CMd5& md5)
{
    char out[33];
    out[32] = '#';
    EXPECT_TRUE(md5.hex(out));
    EXPECT_EQ(out[32], '#'); // no terminator written
    return std::string(out, 32);
}

std::string digest(const std::string& data)
{
    CMd5 md5;
    md5.update(data.data(), data.size());
    return hexOf(md5);
}

// Digests of each of `data` by Python's hashlib, from one run of it.
std::vector<std::string> hashlibMd5(const std::vector<std::string>& data)
{
    Zolva::TestSupport::CTempDir dir("md5test");
    EXPECT_FALSE(dir.path().empty());
    std::string files;
    for (size_t i = 0; i < data.size(); ++i) {
        const std::string path = dir.file(std::to_string(i));
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, data[i].data(), data[i].size()), ssize_t(data[i].size()));
        close(fd);
        files += " '" + path + "'";
    }
    const std::string cmd = std::string("python3 -c \"import hashlib,sys\n"
                                        "for p in sys.argv[1:]: print(hashlib.md5(open(p,'rb').read()).hexdigest())\"") +
                            files;
    int rc = -1;
    std::istringstream lines(Zolva::TestSupport::runCommand(cmd, &rc));
    EXPECT_EQ(rc, 0);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

} // namespace

// RFC 1321 appendix A.5.
TEST(Md5, Rfc1321Vectors)
{
    const char* cases[][2] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto& c : cases) EXPECT_EQ(digest(c[0]), c[1]) << c[0];
    CMd5 fresh;
    EXPECT_EQ(hexOf(fresh), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, PiecesAndLengthsMatchHashlib)
{
    std::mt19937 rng(11);
    // Lengths around the 64-byte block and its 56-byte padding limit.
    std::vector<std::string> inputs;
    for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 100000u}) {
        std::string data(len, '\0');
        for (char& c : data) c = char(rng());
        inputs.push_back(std::move(data));
    }
    const std::vector<std::string> expected = hashlibMd5(inputs);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& data = inputs[i];
        const size_t len = data.size();
        const std::string& expect = expected[i];
        ASSERT_EQ(expect.size(), 32u);
        EXPECT_EQ(digest(data), expect) << len;

        CMd5 pieces;
        for (size_t at = 0; at < len;) {
            size_t n = std::min<size_t>(rng() % 70, len - at);
            pieces.update(data.data() + at, n);
            at += n;
        }
        EXPECT_EQ(hexOf(pieces), expect) << len;
    }
}

TEST(Md5, HexFinishesOnceAndUpdateStartsOver)
{
    CMd5 md5;
    md5.update("ab", 2);
    md5.update("zzz", 0);
    md5.update(static_cast<const char*>(nullptr), 5);
    md5.update("c", 1);
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
    md5.update("a", 1); // a new digest of only the new bytes
    EXPECT_EQ(hexOf(md5), "0cc175b9c0f1b6a831c399e269772661");
    md5.update("xyz", 3);
    md5.init();
    EXPECT_EQ(hexOf(md5), "d41d8cd98f00b204e9800998ecf8427e");
}

// A crypto library that gives no MD5 (here: one that may only use FIPS
// algorithms, of which no provider is loaded) makes no digest text up.
TEST(Md5, NoDigestWithoutMd5FromTheLibrary)
{
    ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);
    char refused[32];
    std::fill(refused, refused + 32, 'x');
    CMd5 md5;
    md5.update("abc", 3);
    const bool first = md5.hex(refused);
    const bool again = md5.hex(refused);
    ASSERT_EQ(EVP_set_default_properties(nullptr, ""), 1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(again);
    EXPECT_EQ(std::string(refused, 32), std::string(32, 'x'));

    // With MD5 back, a new digest is computed again.
    md5.init();
    md5.update("abc", 3);
    EXPECT_EQ(hexOf(md5), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace vl_test_Md5Test
