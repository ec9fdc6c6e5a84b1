// The lenient JSON reading every outside message goes through: the
// framework's text reader and the parse helper, then the typed accessors
// and path lookups, which must never throw whatever the types.
#include <string>

#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcframework/common/JsonText.h"

using namespace Zolva;

namespace {

void readAll(const Json::Value& v, int depth)
{
    if (depth > 6)
        return;
    Utils::jsonToInt(v);
    Utils::jsonToUInt(v);
    Utils::jsonToInt64(v);
    Utils::jsonToUInt64(v);
    Utils::jsonToDouble(v);
    Utils::jsonToBool(v);
    Utils::jsonToString(v);
    for (const char* key : {"id", "session", "method", "params", "result", "error"}) {
        Utils::jsonGetInt(v, key);
        Utils::jsonGetUInt(v, key);
        Utils::jsonGetInt64(v, key);
        Utils::jsonGetUInt64(v, key);
        Utils::jsonGetDouble(v, key);
        Utils::jsonGetBool(v, key);
        Utils::jsonGetString(v, key);
    }
    for (const char* path : {".params.channel", "params.ipAddr", "a.b[2].c", "[0]", "..", "x[", "params[-1]"}) {
        Utils::jsonPathInt(v, path);
        Utils::jsonPathUInt(v, path);
        Utils::jsonPathBool(v, path);
        Utils::jsonPathString(v, path);
    }
    Utils::jsonIndex(v, 0);
    Utils::jsonIndex(v, -1);
    if (v.isObject()) {
        for (const std::string& name : v.getMemberNames())
            readAll(Utils::jsonMember(v, name), depth + 1);
    } else if (v.isArray()) {
        for (Json::ArrayIndex i = 0; i < v.size() && i < 16; ++i)
            readAll(Utils::jsonIndex(v, i), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    Json::Value message;
    RPCFramework::JsonTextReader reader;
    if (reader.parse(begin, begin + size, message)) {
        readAll(message, 0);
        RPCFramework::jsonLogText(message);
        Utils::jsonWriteCompact(message);
    }
    Json::Value other;
    if (Utils::jsonParse(begin, begin + size, other))
        readAll(other, 0);
    return 0;
}
