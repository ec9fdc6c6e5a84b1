#include "dvrip/src/query/QueryFacts.h"

#include <cctype>
#include <cstring>
#include <string>

#include <json/value.h>

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/INetApp.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

Component::TComPtr<Media::IDevVideoEnc> encoderOf(int channel, int stream)
{
    return Component::getComponentInstance<Media::IDevVideoEnc>(channel, 0, stream, Component::localClassId,
                                                                Component::emptyServerInfo);
}

Component::TComPtr<Media::IDevVideoIn> videoInputOf(int channel)
{
    return Component::getComponentInstance<Media::IDevVideoIn>(channel, Component::localClassId,
                                                               Component::emptyServerInfo);
}

int codeOfName(const NamedCode* table, size_t count, const std::string& name)
{
    for (size_t i = 0; i < count; ++i) {
        if (name == table[i].name)
            return table[i].code;
    }
    return -1;
}

NetInterfaceCounts countNetInterfaces()
{
    NetInterfaceCounts counts;
    Component::TComPtr<NetApp::INetApp> net = Component::getLocalInstance<NetApp::INetApp>();
    if (!net)
        return counts;
    Json::Value interfaces;
    if (net->getNetInterfaces(interfaces) == 0 || !interfaces.isArray()) {
        DVRIP_TRACE("-W-%d::%s(%d)\n", static_cast<int>(Infra::CTime::getCurrentMilliSecond() / 1000), __FILE__,
                    __LINE__);
        return counts;
    }
    for (const Json::Value& item : interfaces) {
        std::string name = Utils::jsonToText(Utils::jsonMember(item, "Name"));
        if (name == "3G")
            ++counts.mobile;
        else if (name.compare(0, 3, "eth") == 0)
            ++counts.wired;
    }
    return counts;
}

bool parseBuildDate(const Json::Value& item, int& year, int& month, int& day)
{
    year = 2000;
    month = 1;
    day = 1;
    if (!item.isString())
        return false;
    std::string text = item.asString();
    int numbers[3] = {};
    int found = 0;
    for (size_t i = 0; i < text.size() && found < 3;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int n = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // A longer run stays a large number instead of overflowing.
            if (n < 100000000)
                n = n * 10 + (text[i] - '0');
        }
        numbers[found++] = n;
    }
    if (found < 3)
        return false;
    year = numbers[0];
    month = numbers[1];
    day = numbers[2];
    return true;
}

bool getTextField(std::string_view text, const char* key, const char* terminator, char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return false;
    std::memset(out, 0, size);
    if (key == nullptr || terminator == nullptr)
        return false;
    size_t at = text.find(key);
    if (at == std::string_view::npos)
        return false;
    at += std::strlen(key);
    size_t end = text.find(terminator, at);
    if (end == std::string_view::npos || end - at >= size)
        return false;
    std::memcpy(out, text.data() + at, end - at);
    return true;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
