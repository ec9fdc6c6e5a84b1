// DVRIP live viewers: N logins each bind a media sub-connection for
// channel 1 and start its main stream; once every viewer has its first
// frame, the frames each one receives are counted for a fixed time. A
// frame missing from a viewer's sequence (ZVAV sequence numbers) counts as
// lost. With --pid, the CPU the server used per delivered frame over the
// same window.
//
//   vl_bench_live_viewers --port 37777 --viewers 32 --seconds 10 --user admin
//                         --password admin [--pid PID]
//
// From the message layouts: the 32-byte DVRIP header (command, flags,
// channel high byte, version, little-endian extension length, 24 parameter
// bytes), the 0xA0 login ("user&&password") and its 0xB0 reply (result in
// byte 8, sequence id in bytes 16..19), the 0xF1 binding (sequence id,
// link type 1, channel number; result in byte 14), the 0x11 per-channel
// start (byte 8 = 1), the 0xBC media pieces and ZVAV frames (24-byte
// header with the sequence in bytes 8..11 and the total length in 12..15).
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/tools/BenchSupport.h"

namespace {

std::vector<uint8_t> header(uint8_t command, const std::string& ext = std::string())
{
    std::vector<uint8_t> m(32 + ext.size());
    m[0] = command;
    m[3] = 0x60;
    Bench::put32(&m[4], uint32_t(ext.size()));
    std::memcpy(m.data() + 32, ext.data(), ext.size());
    return m;
}

// The next message's header; its extension is read and dropped.
bool readHeader(int fd, uint8_t (&h)[32])
{
    if (!Bench::readExactly(fd, h, 32))
        return false;
    std::vector<uint8_t> ext(Bench::get32(h + 4));
    return ext.empty() || Bench::readExactly(fd, ext.data(), ext.size());
}

// One viewer: its connections and what arrived on the media link.
struct Viewer {
    int main = -1;
    int media = -1;
    // Media stream: the 0xBC header being read, then its payload, whose
    // bytes go through the ZVAV cutter.
    uint8_t head[32] = {};
    size_t headHave = 0;
    uint32_t payloadLeft = 0;
    // ZVAV cutter: the first 16 bytes of a frame, then the rest skipped.
    uint8_t frameHead[16] = {};
    size_t frameHave = 0;
    uint32_t frameLeft = 0;
    bool counting = false;
    uint64_t frames = 0;  // while counting
    uint64_t lost = 0;
    uint64_t bytes = 0;
    bool seen = false;    // a first frame arrived
    uint32_t lastSequence = 0;
    bool broken = false;

    void frameStarted()
    {
        if (std::memcmp(frameHead, "ZVAV", 4) != 0) {
            broken = true;
            return;
        }
        const uint32_t sequence = Bench::get32(frameHead + 8);
        const uint32_t total = Bench::get32(frameHead + 12);
        if (total < 32) {
            broken = true;
            return;
        }
        if (counting) {
            ++frames;
            if (seen && sequence != lastSequence + 1)
                lost += sequence > lastSequence ? sequence - lastSequence - 1 : 0;
        }
        seen = true;
        lastSequence = sequence;
        frameLeft = total - 16;
    }

    void payload(const uint8_t* p, size_t n)
    {
        if (counting)
            bytes += n;
        while (n > 0 && !broken) {
            if (frameLeft > 0) {
                const size_t k = std::min<size_t>(n, frameLeft);
                frameLeft -= uint32_t(k);
                p += k;
                n -= k;
                continue;
            }
            const size_t k = std::min(n, sizeof frameHead - frameHave);
            std::memcpy(frameHead + frameHave, p, k);
            frameHave += k;
            p += k;
            n -= k;
            if (frameHave == sizeof frameHead) {
                frameHave = 0;
                frameStarted();
            }
        }
    }

    // Takes what the media socket holds; false when it closed.
    bool drain()
    {
        uint8_t buf[65536];
        for (;;) {
            const ssize_t got = ::recv(media, buf, sizeof buf, MSG_DONTWAIT);
            if (got == 0)
                return false;
            if (got < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            const uint8_t* p = buf;
            size_t n = size_t(got);
            while (n > 0) {
                if (payloadLeft == 0) {
                    const size_t k = std::min(n, sizeof head - headHave);
                    std::memcpy(head + headHave, p, k);
                    headHave += k;
                    p += k;
                    n -= k;
                    if (headHave == sizeof head) {
                        headHave = 0;
                        if (head[0] != 0xBC)
                            broken = true;
                        payloadLeft = Bench::get32(head + 4);
                    }
                    continue;
                }
                const size_t k = std::min<size_t>(n, payloadLeft);
                payload(p, k);
                payloadLeft -= uint32_t(k);
                p += k;
                n -= k;
            }
        }
    }
};

bool startViewer(const Bench::LoadOptions& o, Viewer& v)
{
    v.main = Bench::connectLoopback(o.port, 30);
    const std::vector<uint8_t> login = header(0xA0, o.user + "&&" + o.password);
    if (v.main < 0 || !Bench::sendAll(v.main, login.data(), login.size()))
        return false;
    uint8_t h[32];
    if (!readHeader(v.main, h) || h[0] != 0xB0 || h[8] != 0) {
        std::fprintf(stderr, "viewers: login refused (result %d)\n", h[0] == 0xB0 ? h[8] : -1);
        return false;
    }
    const uint32_t sequence = Bench::get32(h + 16);
    v.media = Bench::connectLoopback(o.port, 30);
    std::vector<uint8_t> bind = header(0xF1);
    Bench::put32(&bind[8], sequence);
    bind[12] = 1;
    bind[13] = 1;
    if (v.media < 0 || !Bench::sendAll(v.media, bind.data(), bind.size()) || !readHeader(v.media, h) ||
        h[0] != 0xF1 || h[14] != 0)
        return false;
    std::vector<uint8_t> start = header(0x11);
    start[8] = 1;
    return Bench::sendAll(v.main, start.data(), start.size());
}

} // namespace

int main(int argc, char** argv)
{
    Bench::LoadOptions o;
    o.port = 37777;
    if (!Bench::parseLoadOptions(argc, argv, "viewers", o)) {
        std::fprintf(stderr, "usage: %s --port P --viewers N --seconds S --user U --password W [--pid PID]\n",
                     argv[0]);
        return 2;
    }
    std::vector<Viewer> viewers(size_t(o.count));
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    for (size_t i = 0; i < viewers.size(); ++i) {
        if (!startViewer(o, viewers[i])) {
            std::fprintf(stderr, "viewers: viewer %zu could not start\n", i + 1);
            return 1;
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, viewers[i].media, &e);
    }

    // Phase 1: until every viewer has its first frame; phase 2: counting.
    double windowStart = 0, windowEnd = 0, cpu0 = -1, cpu1 = -1;
    std::map<std::string, double> threads0, threads1;
    const double deadline = Bench::nowSeconds() + 60;
    bool counting = false;
    std::vector<epoll_event> events(viewers.size());
    for (;;) {
        const double now = Bench::nowSeconds();
        if (!counting) {
            bool all = true;
            for (const Viewer& v : viewers)
                all = all && v.seen;
            if (all) {
                counting = true;
                for (Viewer& v : viewers)
                    v.counting = true;
                cpu0 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
                if (o.pid > 0)
                    threads0 = Bench::threadCpuSeconds(o.pid);
                windowStart = now;
            } else if (now > deadline) {
                std::fprintf(stderr, "viewers: not every viewer received a frame within 60 s\n");
                return 1;
            }
        } else if (now >= windowStart + o.seconds) {
            windowEnd = now;
            cpu1 = o.pid > 0 ? Bench::processCpuSeconds(o.pid) : -1;
            if (o.pid > 0)
                threads1 = Bench::threadCpuSeconds(o.pid);
            break;
        }
        const int n = ::epoll_wait(ep, events.data(), int(events.size()), 100);
        for (int i = 0; i < n; ++i) {
            Viewer& v = viewers[events[size_t(i)].data.u64];
            if (!v.drain() || v.broken) {
                std::fprintf(stderr, "viewers: a media link closed or carried bad data\n");
                return 1;
            }
        }
    }
    uint64_t total = 0, lost = 0, bytes = 0, least = UINT64_MAX, most = 0;
    for (const Viewer& v : viewers) {
        total += v.frames;
        lost += v.lost;
        bytes += v.bytes;
        least = std::min(least, v.frames);
        most = std::max(most, v.frames);
    }
    const double seconds = windowEnd - windowStart;
    std::printf("viewers=%d seconds=%.2f frames_per_viewer_min=%llu max=%llu lost=%llu delivered=%llu "
                "mbit_per_s=%.1f",
                o.count, seconds, (unsigned long long)least, (unsigned long long)most, (unsigned long long)lost,
                (unsigned long long)total, double(bytes) * 8 / seconds / 1e6);
    if (cpu0 >= 0 && cpu1 >= 0) {
        std::printf(" server_cores=%.3f server_cpu_us_per_delivered_frame=%.1f", (cpu1 - cpu0) / seconds,
                    total > 0 ? (cpu1 - cpu0) * 1e6 / double(total) : 0.0);
        // The capture and the encoder (whose library's threads carry its
        // name), the channel workers that send the frames, and the rest.
        double capture = 0, serving = 0;
        std::printf(" threads=");
        for (const auto& t : threads1) {
            const auto before = threads0.find(t.first);
            const double used = t.second - (before != threads0.end() ? before->second : 0.0);
            if (used > 0)
                std::printf("%s:%.2f,", t.first.c_str(), used);
            if (t.first == "WinCapThread" || t.first.rfind("SoftVideoEnc", 0) == 0)
                capture += used;
            if (t.first == "ChannelHandler")
                serving += used;
        }
        const double other = (cpu1 - cpu0) - capture - serving;
        std::printf(" capture_cores=%.3f serving_cores=%.3f other_cores=%.3f serving_cpu_us_per_delivered_frame=%.1f",
                    capture / seconds, serving / seconds, other / seconds,
                    total > 0 ? serving * 1e6 / double(total) : 0.0);
    }
    std::printf("\n");
    for (Viewer& v : viewers) {
        std::vector<uint8_t> stop = header(0x11);
        stop[8] = 0;
        Bench::sendAll(v.main, stop.data(), stop.size());
        ::close(v.media);
        ::close(v.main);
    }
    return 0;
}
