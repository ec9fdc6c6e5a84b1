#include "app/local/IniFile.h"

#include <cctype>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zolva {
namespace Manager {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

std::string CIniFile::makeKey(std::string_view section, std::string_view key)
{
    return lower(trim(section)) + '\n' + lower(trim(key));
}

bool CIniFile::load(const std::string& path)
{
    m_values.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > maxFileSize) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read: keep to the cap regardless.
        if (text.size() + static_cast<size_t>(n) > maxFileSize) {
            ::close(fd);
            return false;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    parse(text);
    return true;
}

void CIniFile::parse(std::string_view text)
{
    m_values.clear();
    // A UTF-8 byte order mark in front of the first section is not part of it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) {
                inSection = false;
                continue;
            }
            section = std::string(line.substr(1, close - 1));
            inSection = true;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos) {
            continue;
        }
        std::string key = makeKey(section, line.substr(0, eq));
        m_values.emplace(std::move(key), std::string(trim(line.substr(eq + 1))));
    }
}

bool CIniFile::has(std::string_view section, std::string_view key) const
{
    return m_values.count(makeKey(section, key)) != 0;
}

std::string CIniFile::getString(std::string_view section, std::string_view key,
                                const std::string& def) const
{
    auto it = m_values.find(makeKey(section, key));
    return it == m_values.end() ? def : it->second;
}

int CIniFile::getInt(std::string_view section, std::string_view key, int def) const
{
    auto it = m_values.find(makeKey(section, key));
    if (it == m_values.end()) {
        return def;
    }
    std::string_view v = trim(it->second);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long long value = 0;
    for (char c : v) {
        if (c < '0' || c > '9') {
            break;
        }
        if (value <= LLONG_MAX / 10 - 10) {
            value = value * 10 + (c - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace Manager
} // namespace Zolva
