// Loopback links, media frames and a packet parser for the transmit
// session tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "infra/memory/MediaFrame.h"
#include "netframework/SockStream.h"
#include "nettransmit/Frame.h"
#include "tests/support/TestSupport.h"

namespace TransmitTest {

using Zolva::NetFramework::CSockStream;
using Zolva::NetTransmit::CFrame;

using Zolva::TestSupport::waitFor;

// A connected TCP pair on loopback: the device side as the session's
// socket, the peer as a plain descriptor the test reads.
struct Link {
    CSockStream* device = nullptr;
    int peer = -1;
};

inline Link makeLink(int sendBuffer = 0, int receiveBuffer = 0)
{
    Link link;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (receiveBuffer > 0)
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listener, 4) != 0) {
        close(listener);
        return link;
    }
    socklen_t len = sizeof(addr);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    if (sendBuffer > 0)
        setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    if (connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(client);
        close(listener);
        return link;
    }
    link.peer = accept(listener, nullptr, nullptr);
    close(listener);
    link.device = new CSockStream;
    link.device->Attach(client);
    return link;
}

// Reads exactly n bytes; fewer when the peer stalls for `ms`.
inline std::string readExact(int fd, size_t n, int ms = 30000)
{
    std::string out;
    char buf[65536];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            break;
        size_t want = std::min(sizeof(buf), n - out.size());
        ssize_t r = recv(fd, buf, want, 0);
        if (r <= 0)
            break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

// True when nothing arrives within `ms`.
inline bool quiet(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
}

inline uint8_t patternByte(int frame, size_t offset) { return static_cast<uint8_t>(frame * 31 + offset * 7 + offset / 251); }

// One piece of a media frame: a packet with the 128-byte frame information
// whose byte 3 is the frame type, filled with the frame's pattern.
inline CFrame mediaPiece(int frame, size_t offset, size_t size, int level, uint8_t frameType = 0)
{
    Zolva::Stream::CMediaFrame packet(size);
    packet.resize(size);
    for (size_t i = 0; i < size; ++i)
        packet.getBuffer()[i] = patternByte(frame, offset + i);
    packet.getExtBuffer()[3] = frameType;
    CFrame piece(packet);
    piece.setLevel(level);
    return piece;
}

inline std::string pattern(int frame, size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(patternByte(frame, i));
    return s;
}

struct Packet {
    uint8_t header[32];
    std::string payload;
    uint32_t length() const { return header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24; }
    uint16_t sequence() const { return static_cast<uint16_t>(header[14] | header[15] << 8); }
    uint16_t userId() const { return static_cast<uint16_t>(header[30] | header[31] << 8); }
};

// Cuts a byte stream into media packets; stops at an incomplete one.
inline std::vector<Packet> parsePackets(const std::string& bytes, size_t* used = nullptr)
{
    std::vector<Packet> packets;
    size_t pos = 0;
    while (bytes.size() - pos >= 32) {
        Packet p;
        std::memcpy(p.header, bytes.data() + pos, 32);
        if (bytes.size() - pos - 32 < p.length())
            break;
        p.payload = bytes.substr(pos + 32, p.length());
        pos += 32 + p.length();
        packets.push_back(p);
    }
    if (used != nullptr)
        *used = pos;
    return packets;
}

}  // namespace TransmitTest
