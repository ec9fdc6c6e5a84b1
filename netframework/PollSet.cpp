#include "netframework/PollSet.h"

#include <errno.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <unordered_map>
#include <unordered_set>

#include "infra/infra3/Mutex.h"
#include "netframework/NetLog.h"

namespace Zolva {
namespace NetFramework {

namespace {

class CEpollSet : public CPollSet {
 public:
  explicit CEpollSet(int epfd) : m_epfd(epfd), m_events(256) {}
  ~CEpollSet() override { ::close(m_epfd); }

  void Set(int fd, short events) override {
    epoll_event ev{};
    ev.events = toEpoll(events);
    ev.data.fd = fd;
    Infra::CGuard g(m_mutex);
    if (m_fds.count(fd) != 0) {
      if (::epoll_ctl(m_epfd, EPOLL_CTL_MOD, fd, &ev) == 0) {
        m_fds[fd] = events;
        return;
      }
      // Closed and opened again under the same number: the kernel has
      // dropped the old one.
      m_fds.erase(fd);
    }
    if (::epoll_ctl(m_epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      // As poll(2) would: "not open" (or not pollable) comes back from
      // every wait until it is removed, so that its owner learns of it.
      NF_LOG(NetLogWarn, "epoll_ctl add %d failed: %d\n", fd, errno);
      m_invalid.insert(fd);
      return;
    }
    m_invalid.erase(fd);
    m_fds[fd] = events;
  }

  void Remove(int fd) override {
    Infra::CGuard g(m_mutex);
    m_invalid.erase(fd);
    if (m_fds.erase(fd) == 0) return;
    epoll_event ev{};
    ::epoll_ctl(m_epfd, EPOLL_CTL_DEL, fd, &ev);
  }

  int Wait(int ms, std::vector<pollfd>& ready) override {
    ready.clear();
    {
      Infra::CGuard g(m_mutex);
      for (int fd : m_invalid) ready.push_back(pollfd{fd, 0, POLLNVAL});
      if (m_events.size() < m_fds.size() && m_events.size() < 65536) m_events.resize(m_events.size() * 2);
    }
    const int n = ::epoll_wait(m_epfd, m_events.data(), static_cast<int>(m_events.size()), ready.empty() ? ms : 0);
    if (n < 0) return ready.empty() ? -1 : static_cast<int>(ready.size());
    for (int i = 0; i < n; ++i) {
      const epoll_event& e = m_events[static_cast<size_t>(i)];
      ready.push_back(pollfd{e.data.fd, 0, fromEpoll(e.events)});
    }
    return static_cast<int>(ready.size());
  }

  void Snapshot(std::vector<pollfd>& out) override {
    Infra::CGuard g(m_mutex);
    out.clear();
    for (const auto& f : m_fds) out.push_back(pollfd{f.first, f.second, 0});
  }

 private:
  static uint32_t toEpoll(short events) {
    uint32_t e = 0;
    if (events & POLLIN) e |= EPOLLIN;
    if (events & POLLOUT) e |= EPOLLOUT;
    if (events & POLLPRI) e |= EPOLLPRI;
    return e;
  }
  static short fromEpoll(uint32_t e) {
    short r = 0;
    if (e & EPOLLIN) r |= POLLIN;
    if (e & EPOLLOUT) r |= POLLOUT;
    if (e & EPOLLPRI) r |= POLLPRI;
    if (e & EPOLLERR) r |= POLLERR;
    if (e & EPOLLHUP) r |= POLLHUP;
    if (e & EPOLLRDHUP) r |= POLLRDHUP;
    return r;
  }

  int m_epfd;
  Infra::CMutex m_mutex;
  std::unordered_map<int, short> m_fds;
  std::unordered_set<int> m_invalid;
  // Used by the one waiting thread.
  std::vector<epoll_event> m_events;
};

class CPollTable : public CPollSet {
 public:
  void Set(int fd, short events) override {
    Infra::CGuard g(m_mutex);
    auto it = m_index.find(fd);
    if (it != m_index.end()) {
      m_fds[it->second].events = events;
      return;
    }
    m_index.emplace(fd, m_fds.size());
    m_fds.push_back(pollfd{fd, events, 0});
  }

  void Remove(int fd) override {
    Infra::CGuard g(m_mutex);
    auto it = m_index.find(fd);
    if (it == m_index.end()) return;
    size_t i = it->second;
    m_index.erase(it);
    if (i + 1 != m_fds.size()) {
      m_fds[i] = m_fds.back();
      m_index[m_fds[i].fd] = i;
    }
    m_fds.pop_back();
  }

  int Wait(int ms, std::vector<pollfd>& ready) override {
    Snapshot(m_copy);
    ready.clear();
    const int n = ::poll(m_copy.data(), m_copy.size(), ms);
    if (n < 0) return -1;
    for (const pollfd& p : m_copy)
      if (p.revents) ready.push_back(p);
    return static_cast<int>(ready.size());
  }

  void Snapshot(std::vector<pollfd>& out) override {
    Infra::CGuard g(m_mutex);
    out = m_fds;
  }

 private:
  Infra::CMutex m_mutex;
  std::vector<pollfd> m_fds;
  std::unordered_map<int, size_t> m_index;
  // Used by the one waiting thread.
  std::vector<pollfd> m_copy;
};

}  // namespace

CPollSet* CPollSet::CreateEpoll() {
  const int epfd = ::epoll_create1(EPOLL_CLOEXEC);
  return epfd >= 0 ? new CEpollSet(epfd) : nullptr;
}

CPollSet* CPollSet::CreatePoll() { return new CPollTable; }

CPollSet* CPollSet::Create() {
  CPollSet* s = CreateEpoll();
  if (s == nullptr) {
    NF_LOG(NetLogWarn, "epoll unavailable (%d), polling every descriptor\n", errno);
    s = CreatePoll();
  }
  return s;
}

}  // namespace NetFramework
}  // namespace Zolva
