#include "dvrip/src/core/NameValue.h"

#include <cstring>

#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

int NameValueIndexByName(const NameValue* table, const char* name)
{
    if (table == nullptr || name == nullptr) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -1;
    }
    for (int i = 0; table[i].name != nullptr; ++i) {
        if (std::strcmp(table[i].name, name) == 0)
            return i;
    }
    return -1;
}

const NameValue* findNameValueByName(const NameValue* table, const char* name)
{
    int i = NameValueIndexByName(table, name);
    return i < 0 ? nullptr : &table[i];
}

int NameValueIndexByValue(const NameValue* table, int32_t value)
{
    if (table == nullptr) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -1;
    }
    for (int i = 0; table[i].name != nullptr; ++i) {
        if (table[i].value == value)
            return i;
    }
    return -1;
}

const NameValue* findNameValueByValue(const NameValue* table, int32_t value)
{
    int i = NameValueIndexByValue(table, value);
    return i < 0 ? nullptr : &table[i];
}

}  // namespace DVRIP
}  // namespace Zolva
