// One element of a table kept as it was, to put back when the conversion of
// its channel fails half-way: a change keeps such an entry whole instead of
// half converted. A table that is no array is kept whole; an element the
// table did not have is taken away again.
#pragma once

#include <json/value.h>

namespace Zolva {
namespace DVRIP {
namespace Config {

class ElementBackup {
public:
    ElementBackup(Json::Value& table, int index);
    void restore();

private:
    Json::Value& m_table;
    Json::ArrayIndex m_index;
    bool m_wasArray;
    Json::ArrayIndex m_size = 0;
    Json::Value m_whole;
    Json::Value m_element;
};

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
