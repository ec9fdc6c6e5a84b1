// Clients that connect and send nothing, each from a source address of its
// own choosing, and the count of descriptors a process holds: what the
// tests of connections without a login look at from outside.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace E2e {

// Lets this process open as many sockets as its hard limit allows.
inline void allowAllDescriptors()
{
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
}

// Descriptors the process holds; -1 when it is gone.
inline int openDescriptors(pid_t pid)
{
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr)
        return -1;
    int n = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.')
            ++n;
    }
    closedir(dir);
    return n;
}

// Connections to loopback that send nothing; closed with the object.
class IdleClients {
public:
    IdleClients() = default;
    IdleClients(const IdleClients&) = delete;
    IdleClients& operator=(const IdleClients&) = delete;
    ~IdleClients() { end(); }

    // `count` connections to `port`, connection i from `source(i)`.
    bool open(int port, int count, const std::function<std::string(int)>& source)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return false;
            m_fds.push_back(fd);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, source(i).c_str(), &local.sin_addr);
            sockaddr_in remote{};
            remote.sin_family = AF_INET;
            remote.sin_port = htons(uint16_t(port));
            remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                (connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS))
                return false;
        }
        return true;
    }

    // Those the program has closed.
    int closedByPeer() const
    {
        int n = 0;
        for (int fd : m_fds) {
            char b;
            if (recv(fd, &b, 1, MSG_DONTWAIT) == 0)
                ++n;
        }
        return n;
    }

    void end()
    {
        for (int fd : m_fds)
            close(fd);
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

}  // namespace E2e
