// The two waits of the connection core: an epoll set, and poll(2) over a
// table of the watched descriptors. Both keep an eventfd for wake-ups.
#include "dvrip/src/core/NetCorePoller.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_map>

#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

namespace {

void drainWake(int fd)
{
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

void signalWake(int fd)
{
    const uint64_t one = 1;
    // A full counter already wakes the wait: nothing is lost when this fails.
    ssize_t n = ::write(fd, &one, sizeof one);
    (void)n;
}

class EpollPoller : public NetCorePoller {
public:
    EpollPoller(int epfd, int wakeFd) : m_epfd(epfd), m_wake(wakeFd), m_events(64) {}
    ~EpollPoller() override
    {
        ::close(m_epfd);
        ::close(m_wake);
    }

    bool watch(int fd, uint32_t events, void* tag) override
    {
        epoll_event ev{};
        ev.events = toEpoll(events);
        ev.data.ptr = tag;
        auto it = m_watched.find(fd);
        if (it != m_watched.end()) {
            if (::epoll_ctl(m_epfd, EPOLL_CTL_MOD, fd, &ev) == 0)
                return true;
            if (errno != ENOENT)
                return false;
            // Closed and opened again under the same number without a
            // forget: the kernel has dropped the old one.
            m_watched.erase(it);
        }
        if (::epoll_ctl(m_epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            DVRIP_ERROR("%s,%d epoll_ctl add %d: %s\n", __FILE__, __LINE__, fd, std::strerror(errno));
            return false;
        }
        m_watched.emplace(fd, true);
        if (m_watched.size() > m_events.size() && m_events.size() < 4096)
            m_events.resize(m_events.size() * 2);
        return true;
    }

    void forget(int fd) override
    {
        auto it = m_watched.find(fd);
        if (it == m_watched.end())
            return;
        m_watched.erase(it);
        epoll_event ev{};
        ::epoll_ctl(m_epfd, EPOLL_CTL_DEL, fd, &ev);
    }

    int wait(int timeoutMs, std::vector<Ready>& out) override
    {
        out.clear();
        int n = ::epoll_wait(m_epfd, m_events.data(), static_cast<int>(m_events.size()), timeoutMs);
        if (n < 0)
            return errno == EINTR ? 0 : -1;
        for (int i = 0; i < n; ++i) {
            const epoll_event& e = m_events[static_cast<size_t>(i)];
            if (e.data.ptr == this) {
                drainWake(m_wake);
                continue;
            }
            out.push_back(Ready{e.data.ptr, fromEpoll(e.events)});
        }
        return static_cast<int>(out.size());
    }

    void wakeup() override { signalWake(m_wake); }

    size_t watchedCount() const override { return m_watched.size(); }

    bool addWake()
    {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = this;
        return ::epoll_ctl(m_epfd, EPOLL_CTL_ADD, m_wake, &ev) == 0;
    }

private:
    static uint32_t toEpoll(uint32_t events)
    {
        uint32_t e = 0;
        if (events & eventIn)
            e |= EPOLLIN | EPOLLRDHUP;
        if (events & eventOut)
            e |= EPOLLOUT;
        return e;
    }

    static uint32_t fromEpoll(uint32_t e)
    {
        uint32_t events = 0;
        if (e & (EPOLLIN | EPOLLPRI | EPOLLRDHUP))
            events |= eventIn;
        if (e & EPOLLOUT)
            events |= eventOut;
        if (e & EPOLLERR)
            events |= eventError;
        if (e & EPOLLHUP)
            events |= eventHangUp;
        return events;
    }

    int m_epfd;
    int m_wake;
    std::vector<epoll_event> m_events;
    std::unordered_map<int, bool> m_watched;
};

class PollPoller : public NetCorePoller {
public:
    explicit PollPoller(int wakeFd) : m_wake(wakeFd)
    {
        m_fds.push_back(pollfd{m_wake, POLLIN, 0});
        m_tags.push_back(nullptr);
    }
    ~PollPoller() override { ::close(m_wake); }

    bool watch(int fd, uint32_t events, void* tag) override
    {
        short e = 0;
        if (events & eventIn)
            e |= POLLIN;
        if (events & eventOut)
            e |= POLLOUT;
        auto it = m_index.find(fd);
        if (it != m_index.end()) {
            m_fds[it->second].events = e;
            m_tags[it->second] = tag;
            return true;
        }
        m_index.emplace(fd, m_fds.size());
        m_fds.push_back(pollfd{fd, e, 0});
        m_tags.push_back(tag);
        return true;
    }

    void forget(int fd) override
    {
        auto it = m_index.find(fd);
        if (it == m_index.end())
            return;
        size_t i = it->second;
        m_index.erase(it);
        size_t last = m_fds.size() - 1;
        if (i != last) {
            m_fds[i] = m_fds[last];
            m_tags[i] = m_tags[last];
            m_index[m_fds[i].fd] = i;
        }
        m_fds.pop_back();
        m_tags.pop_back();
    }

    int wait(int timeoutMs, std::vector<Ready>& out) override
    {
        out.clear();
        int n = ::poll(m_fds.data(), m_fds.size(), timeoutMs);
        if (n < 0)
            return errno == EINTR ? 0 : -1;
        for (size_t i = 0; i < m_fds.size() && n > 0; ++i) {
            const short r = m_fds[i].revents;
            if (r == 0)
                continue;
            --n;
            if (i == 0) {
                drainWake(m_wake);
                continue;
            }
            uint32_t events = 0;
            if (r & (POLLIN | POLLPRI))
                events |= eventIn;
            if (r & POLLOUT)
                events |= eventOut;
            if (r & (POLLERR | POLLNVAL))
                events |= eventError;
            if (r & POLLHUP)
                events |= eventHangUp;
            out.push_back(Ready{m_tags[i], events});
        }
        return static_cast<int>(out.size());
    }

    void wakeup() override { signalWake(m_wake); }

    size_t watchedCount() const override { return m_index.size(); }

private:
    int m_wake;
    // Entry 0 is the wake-up descriptor.
    std::vector<pollfd> m_fds;
    std::vector<void*> m_tags;
    std::unordered_map<int, size_t> m_index;
};

int newWakeFd()
{
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

}  // namespace

NetCorePoller* NetCorePoller::createEpoll()
{
    int epfd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epfd < 0)
        return nullptr;
    int wake = newWakeFd();
    if (wake < 0) {
        ::close(epfd);
        return nullptr;
    }
    auto* poller = new (std::nothrow) EpollPoller(epfd, wake);
    if (poller == nullptr) {
        ::close(epfd);
        ::close(wake);
        return nullptr;
    }
    if (!poller->addWake()) {
        delete poller;
        return nullptr;
    }
    return poller;
}

NetCorePoller* NetCorePoller::createPoll()
{
    int wake = newWakeFd();
    if (wake < 0)
        return nullptr;
    auto* poller = new (std::nothrow) PollPoller(wake);
    if (poller == nullptr)
        ::close(wake);
    return poller;
}

NetCorePoller* NetCorePoller::create()
{
    NetCorePoller* poller = createEpoll();
    if (poller == nullptr) {
        DVRIP_WARN("%s,%d epoll unavailable (%s), polling every descriptor\n", __FILE__, __LINE__,
                   std::strerror(errno));
        poller = createPoll();
    }
    return poller;
}

}  // namespace DVRIP
}  // namespace Zolva
