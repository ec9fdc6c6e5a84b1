#include "infra/infra3/Version.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zolva {
namespace Infra {

namespace {

int parseRevision(const char* text)
{
    if (!text) return 0;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        long v = std::strtol(text, nullptr, 10);
        return v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    int value = 0;
    if (std::sscanf(text, "%*[$a-zA-Z:]%d", &value) != 1) value = 0;
    return value;
}

void parseDate(const char* text, SystemTime& date)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!text || std::strlen(text) < 3) {
        date.month = 13;
        return;
    }
    date.month = 13;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(text, months[i], 3) == 0) {
            date.month = i + 1;
            break;
        }
    }
    int day = 0;
    int year = 0;
    int got = std::sscanf(text + 3, "%d %d", &day, &year);
    if (got >= 1) date.day = day;
    if (got >= 2) date.year = year;
}

} // namespace

CVersion::CVersion(const char* name_, int major_, int minor_, int revision_,
                   const char* revisionText, const char* dateText)
    : major(major_), minor(minor_), revision(revision_), svnRevision(0), date()
{
    std::memset(name, 0, sizeof name);
    if (name_) std::strncpy(name, name_, sizeof name - 1);
    svnRevision = parseRevision(revisionText);
    parseDate(dateText, date);
}

} // namespace Infra
} // namespace Zolva
