// The connection stream seen from a peer at the other end of a socket pair:
// back-pressure when the peer stops reading, and the owner's messages when
// the peer speaks another protocol.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"
#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/SockStream.h"
#include "rpcframework/common/RPCMessages.h"
#include "rpcframework/common/RPCPacket.h"
#include "rpcframework/common/RPCUniformStream.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace RPCFramework {
namespace vl_test_RPCUniformStreamTest {

// The stream's owner: counts what the stream reports.
class COwner : public NetFramework::CNetHandler {
public:
    int handle_message(int, int msg, int) override
    {
        if (msg == MSG_RPCPROXY_CLOSED)
            ++closed;
        else if (msg == MSG_RPCPROXY_DATA_ARRIVE)
            ++foreign;
        return 0;
    }
    int handle_close(NetFramework::CNetHandler*) override { return 0; }

    std::atomic<int> closed{0};
    std::atomic<int> foreign{0};
};

class StreamPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NetFramework::CNetThread::CreateThreadPool(2, false), 0);
        m_owner = new COwner;
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        m_peer = fds[1];
        NetFramework::CSockStream* sock = new NetFramework::CSockStream;
        ASSERT_GE(sock->Attach(fds[0]), 0);
        m_stream = new CRPCUniformStream("Server");
        ASSERT_EQ(m_stream->Attach(m_owner->GetID(), sock, nullptr, 0), 0);
    }
    void TearDown() override
    {
        m_stream->Close();
        // Its handle_close does not delete it: it lives on with the process.
        m_owner->Close();
        ::close(m_peer);
    }

    // Reads what the peer has received until `count` messages are complete
    // (or 60 s pass).
    std::vector<std::pair<Json::Value, std::string>> readMessages(size_t count)
    {
        std::vector<std::pair<Json::Value, std::string>> out;
        CRPCRebuiltPacket rebuilt;
        const bool done = TestSupport::waitFor(
            [&] {
                pollfd p{m_peer, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) {
                    uint8_t* buffer = rebuilt.GetBuffer();
                    const ssize_t n = ::read(m_peer, buffer, rebuilt.GetBufferLen());
                    EXPECT_GT(n, 0);
                    EXPECT_EQ(rebuilt.SetValidDataLen(static_cast<uint32_t>(n > 0 ? n : 0)), 1);
                }
                char* text = nullptr;
                Memory::CPacket binary;
                while (rebuilt.GetMessage(text, binary) == 0) {
                    Json::Value message;
                    EXPECT_TRUE(Utils::jsonParse(text, message)) << text;
                    delete[] text;
                    out.emplace_back(message, binary.valid() ? std::string(reinterpret_cast<const char*>(
                                                                               binary.getBuffer()),
                                                                           binary.size())
                                                             : std::string());
                }
                return out.size() >= count;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(done) << out.size() << " of " << count << " messages";
        return out;
    }

    COwner* m_owner = nullptr;
    CRPCUniformStream* m_stream = nullptr;
    int m_peer = -1;
};

std::string payload(int n, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(n)) & 0xff);
    return bytes;
}

// A peer that stops reading fills the sender; the fragments then wait in the
// splitter until ten messages are queued and the next send is refused. Once
// the peer reads again, every accepted message arrives whole and in order.
TEST_F(StreamPair, PeerThatStopsReadingGetsEveryAcceptedMessageInOrder)
{
    const size_t kBinary = 100000;
    int accepted = 0;
    int refused = 0;
    for (int n = 0; n < 40 && refused == 0; ++n) {
        Json::Value message;
        message["method"] = "client.notifyTest";
        message["params"]["n"] = n;
        const std::string bytes = payload(n, kBinary);
        Memory::CPacket binary(static_cast<uint32_t>(bytes.size()), 0);
        ASSERT_TRUE(binary.valid());
        std::memcpy(binary.getBuffer(), bytes.data(), bytes.size());
        const int r = m_stream->Send(message, &binary);
        if (r == 0)
            ++accepted;
        else if (r == -2)
            ++refused;
        else
            FAIL() << "send result " << r;
    }
    ASSERT_EQ(refused, 1) << "the peer never pushed back";
    EXPECT_GE(accepted, 10);

    const auto messages = readMessages(static_cast<size_t>(accepted));
    ASSERT_EQ(messages.size(), static_cast<size_t>(accepted));
    for (int n = 0; n < accepted; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(messages[n].first["params"]["n"], n);
        // No "id" given: the text carries it as null.
        EXPECT_TRUE(messages[n].first.isMember("id"));
        EXPECT_TRUE(messages[n].first["id"].isNull());
        EXPECT_TRUE(messages[n].second == payload(n, kBinary)) << "binary part damaged";
    }
    EXPECT_EQ(m_owner->closed.load(), 0);

    // Room again: the next message goes out.
    Json::Value last;
    last["method"] = "client.notifyTest";
    last["params"]["n"] = accepted;
    ASSERT_EQ(m_stream->Send(last, nullptr), 0);
    const auto tail = readMessages(1);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].first["params"]["n"], accepted);
}

// Bytes of another protocol: the owner hears of them and of the close. The
// two reports are posted in that order, but pool threads may hand them over
// in either.
TEST_F(StreamPair, ForeignBytesAreReportedAndCloseTheLink)
{
    const char text[] = "GET / HTTP/1.1\r\nHost: device\r\n\r\n";
    ASSERT_EQ(::write(m_peer, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    ASSERT_TRUE(TestSupport::waitFor([&] { return m_owner->closed.load() == 1 && m_owner->foreign.load() == 1; },
                                     std::chrono::seconds(60)))
        << "closed " << m_owner->closed.load() << ", foreign " << m_owner->foreign.load();
    Json::Value message;
    message["method"] = "client.notifyTest";
    EXPECT_EQ(m_stream->Send(message, nullptr), -1);
    // The socket is closed: the peer reads the end of the stream.
    char byte = 0;
    EXPECT_EQ(::read(m_peer, &byte, 1), 0);
}

} // namespace
} // namespace RPCFramework
} // namespace Zolva
