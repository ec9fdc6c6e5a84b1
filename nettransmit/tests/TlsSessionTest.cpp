// A transmit session over TLS, read by Python's ssl module.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <future>
#include <string>

#include "netframework/SockAcceptor.h"
#include "netframework/SockAddrIPv4.h"
#include "netframework/SslAcceptor.h"
#include "netframework/SslStream.h"
#include "nettransmit/Session.h"
#include "nettransmit/tests/SessionTestSupport.h"

namespace vl_test_TlsSessionTest {

using namespace Zolva;
using namespace Zolva::NetFramework;
using namespace Zolva::NetTransmit;
using namespace TransmitTest;

namespace {

std::string unhex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(TlsSessionTest, PacketsArriveThroughTls)
{
    ASSERT_EQ(InitTransmit(1, 4096, 4, 64, 0), 0);
    Zolva::TestSupport::CTempDir tmp("vl_transmit_tls_");
    const std::string dir = tmp.path();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(Zolva::TestSupport::makeTestCertificate(dir));
    CSockAcceptor listener;
    ASSERT_EQ(0, listener.Open(CSockAddrIPv4("127.0.0.1", 0)));
    CSockAddrIPv4 bound;
    ASSERT_EQ(0, listener.GetLocalAddr(bound));

    const size_t size = 70000;  // three packets: 32768, 32768, 4464
    const size_t total = size + 3 * 32;
    const std::string script = dir + "/reader.py";
    std::ofstream(script) << "import socket,ssl,sys\n"
                             "ctx=ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)\n"
                             "ctx.check_hostname=False\n"
                             "ctx.verify_mode=ssl.CERT_NONE\n"
                             "s=ctx.wrap_socket(socket.create_connection(('127.0.0.1',"
                          << bound.GetPort() << "),timeout=30))\n"
                             "out=b''\n"
                             "while len(out)<" << total << ":\n"
                             "  d=s.recv(65536)\n"
                             "  if not d: break\n"
                             "  out+=d\n"
                             "sys.stdout.write(out.hex())\n";
    auto reader = std::async(std::launch::async, [&] { return Zolva::TestSupport::runCommand("python3 " + script + " 2>&1"); });

    CSslAcceptor acceptor;
    ASSERT_EQ(0, acceptor.SetPemPath(dir.c_str()));
    pollfd p{listener.GetHandle(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    CSslStream tls;
    ASSERT_EQ(0, acceptor.Accept(&tls, listener.Accept(nullptr)));

    ClientInfo info;
    info.channel = 3;
    info.transMode = transModeHeaders;
    CSock* sockets[1] = {&tls};
    uint32_t status = 0;
    {
        CSession session(sockets, &status, info);
        ASSERT_EQ(session.start(2, 77), 0);
        ASSERT_EQ(session.putFrame(mediaPiece(4, 0, size, 1, 0x49), 1), 0);
        const std::string got = unhex(reader.get());
        std::vector<Packet> packets = parsePackets(got);
        ASSERT_EQ(packets.size(), 3u) << got.size();
        std::string payload;
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].sequence(), i + 1);
            EXPECT_EQ(packets[i].header[8], 3);
            EXPECT_EQ(packets[i].header[24], 6);
            EXPECT_EQ(packets[i].userId(), 77);
            payload += packets[i].payload;
        }
        EXPECT_EQ(payload, pattern(4, size));
    }
    EXPECT_EQ(status, 0u);
}

}  // namespace

} // namespace vl_test_TlsSessionTest
