#include "app/local/ConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {

namespace {

std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool onlyBlanks(const std::string& s)
{
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return true;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

ConfigFileLoad CConfigFile::load(const std::string& path)
{
    ConfigFileLoad out;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        out.result = ConfigFileLoad::openFailed;
        out.error = errnoText("open");
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.result = ConfigFileLoad::openFailed;
        out.error = "not a regular file";
        ::close(fd);
        return out;
    }

    std::string text;
    bool tooLarge = static_cast<uint64_t>(st.st_size) > maxFileSize;
    if (!tooLarge) {
        text.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                out.result = ConfigFileLoad::openFailed;
                out.error = errnoText("read");
                ::close(fd);
                return out;
            }
            if (n == 0) {
                break;
            }
            if (text.size() + static_cast<size_t>(n) > maxFileSize) {
                tooLarge = true;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);

    if (!tooLarge && onlyBlanks(text)) {
        out.result = ConfigFileLoad::empty;
        return out;
    }

    Json::Value tables;
    std::string parseError;
    if (tooLarge) {
        parseError = "file larger than " + std::to_string(maxFileSize) + " bytes";
    } else if (!Utils::jsonParse(text, tables, &parseError)) {
        // parseError says why
    } else if (!tables.isObject()) {
        parseError = "the file does not hold a JSON object";
    } else {
        out.result = ConfigFileLoad::loaded;
        out.tables = std::move(tables);
        return out;
    }

    // Keep the damaged file: the defaults written after a failed load would
    // otherwise replace whatever the user can still recover from it.
    out.result = ConfigFileLoad::unparsable;
    out.error = parseError;
    out.keptAsidePath = keepAside(path);
    return out;
}

bool CConfigFile::save(const std::string& path, const std::string& text, std::string* error)
{
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) {
            *error = errnoText("open temporary file");
        }
        return false;
    }
    if (!writeAll(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
        if (error) {
            *error = errnoText("write");
        }
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        if (error) {
            *error = errnoText("close");
        }
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) {
            *error = errnoText("rename");
        }
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here does not undo the save.
    int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string CConfigFile::keepAside(const std::string& path)
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, ".bad-%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string base = path + stamp;
    for (int n = 0; n < 1000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        // link() never replaces an existing name, so an earlier copy kept
        // aside is not lost to a second damaged file in the same second.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // File systems without hard links: rename when the name is free.
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT &&
            ::rename(path.c_str(), target.c_str()) == 0) {
            return target;
        }
        return std::string();
    }
    return std::string();
}

} // namespace Manager
} // namespace Zolva
