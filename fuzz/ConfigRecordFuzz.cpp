// The record engine of the DVRIP configuration commands and the text
// helpers, on what a peer sends and what a hand-edited "config1" holds:
// one input is a selector byte (which record or text), a channel byte, the
// received record or text, and optionally the marker "\0TABLES" followed by
// the stored tables as JSON. Every registered record and text is reachable,
// besides a record of every field kind (device-wide and per channel) and
// texts in both layouts. A crash, a sanitizer report or a conversion that
// writes outside its buffers is a finding.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/RecordRegistry.h"
#include "dvrip/src/config/TextHelpers.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "infra/infra3/PrintLog.h"
#include "infra/utils/JsonRead.h"

using namespace Zolva;
using namespace Zolva::DVRIP;
using namespace Zolva::DVRIP::Config;

namespace {

constexpr int kChannels = 4;
constexpr char kMarker[] = {'\0', 'T', 'A', 'B', 'L', 'E', 'S'};

void fuzzRecord(const RecordSpec& spec, int channel, std::string_view received, const Json::Value& stored)
{
    // The store's tables into a record buffer of exactly the needed size,
    // so that any write past it is seen.
    int first = 0;
    int count = 0;
    size_t length = spec.stride ? static_cast<size_t>(kChannels) * spec.stride : spec.size;
    if (channelWalk(spec, channel, kChannels, length, first, count)) {
        size_t used = count == 0 ? 0 : (count - 1) * static_cast<size_t>(spec.stride) + spec.size;
        std::vector<uint8_t> record(used);
        recordFromTables(spec, stored, record.data(), record.size(), channel, kChannels);
    }
    // The received bytes into the stored tables, as they are.
    std::vector<uint8_t> in(received.begin(), received.end());
    Json::Value tables = stored;
    if (recordToTables(spec, in.data(), in.size(), tables, channel, kChannels) == 0)
        Utils::jsonWriteCompact(tables);
}

void fuzzText(const TextSpec& spec, std::string_view received, const Json::Value& stored)
{
    std::string text;
    textFromTables(spec, stored, text);
    Json::Value tables = stored;
    if (textToTables(spec, received, tables) == 0)
        Utils::jsonWriteCompact(tables);
}

void fuzzHelpers(std::string_view received, int channel)
{
    std::string text(received);
    char value[16];
    getTextValue(text.c_str(), "Port", value, sizeof value);
    getTextValue(text.c_str(), text.substr(0, 3).c_str(), value, channel & 15);
    parseDecimal(text.c_str());
    isValidIPv4Address(text.c_str());
    isValidIPv6Address(text.c_str());
    size_t half = text.size() / 2;
    isSameIPv6Prefix(text.substr(0, half).c_str(), text.substr(half).c_str(), channel * 3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Infra::setPrintLevel(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const ConfigTest::CEveryKindPerChannel perChannel;
    std::vector<const RecordSpec*> records = {&ConfigTest::kEveryKindRecord, &perChannel.spec};
    for (const RecordSpec* r : registeredRecords())
        records.push_back(r);
    std::vector<const TextSpec*> texts = {&ConfigTest::kEveryTextFields, &ConfigTest::kEveryTextLines};
    for (const TextSpec* t : registeredTexts())
        texts.push_back(t);

    size_t choice = data[0] % (records.size() + texts.size() + 1);
    int channel = static_cast<int>(static_cast<int8_t>(data[1]));
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    Json::Value stored(Json::objectValue);
    size_t marker = rest.find(std::string_view(kMarker, sizeof kMarker));
    std::string_view received = rest.substr(0, marker);
    if (marker != std::string_view::npos) {
        std::string_view json = rest.substr(marker + sizeof kMarker);
        Utils::jsonParse(json.data(), json.data() + json.size(), stored);
    }

    if (choice < records.size())
        fuzzRecord(*records[choice], channel, received, stored);
    else if (choice < records.size() + texts.size())
        fuzzText(*texts[choice - records.size()], received, stored);
    else
        fuzzHelpers(received, channel);
    return 0;
}
