// Constant name/value tables of the DVRIP command code and their look-ups.
//
// A table is a constant array of NameValue entries closed by an entry whose
// name is null. Names compare exactly; the first match in table order wins.
#pragma once

#include <cstdint>

namespace Zolva {
namespace DVRIP {

struct NameValue {
    const char* name;
    int32_t value;
};

// Null for a null table or name, or when no entry has that name.
const NameValue* findNameValueByName(const NameValue* table, const char* name);
// Index of the first entry with that name, -1 when none.
int NameValueIndexByName(const NameValue* table, const char* name);
const NameValue* findNameValueByValue(const NameValue* table, int32_t value);
int NameValueIndexByValue(const NameValue* table, int32_t value);

}  // namespace DVRIP
}  // namespace Zolva
