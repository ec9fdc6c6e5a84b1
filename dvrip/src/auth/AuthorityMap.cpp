#include "dvrip/src/auth/AuthorityMap.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct AuthorityEntry {
    uint32_t code;
    const char* rights;
};

// Sub-bytes of 0xFF stand for "any". For 0xF4 the first sub-byte is the
// parameter number and the second the method number; for 0xF5 the first is
// the request number.
const AuthorityEntry kAuthorityTable[] = {
    {0x1AFFFFFF, "Alarm"},
    {0x1BFFFFFF, "Alarm"},
    {0x23FFFFFF, "AlarmConf"},
    {0xA602FFFF, "Account"},
    {0xA603FFFF, "Account"},
    {0xA604FFFF, "Account"},
    {0xA606FFFF, "Account"},
    {0xA607FFFF, "Account"},
    {0xA608FFFF, "Account"},
    {0xA60AFFFF, "Account"},
    {0x11FFFFFF, "Monitor"},
    {0x80FFFFFF, "Monitor"},
    {0x12FFFFFF, "MPTZ"},
    {0x98FFFFFF, "MPTZ"},
    {0x1DFFFFFF, "Talk"},
    {0x24FFFFFF, "GeneralConf"},
    {0xC2FFFFFF, "Replay"},
    {0xCAFFFFFF, "Replay"},
    {0xCBFFFFFF, "Replay"},
    {0xC5FFFFFF, "Record"},
    {0xC7FFFFFF, "SysUpdate"},
    {0x10FFFFFF, "SysUpdate"},
    {0x6001FFFF, "ShutDown"},
    {0x6002FFFF, "ShutDown"},
    {0x6003FFFF, "MHardisk"},
    {0x6009FFFF, "DelLog"},
    {0x600AFFFF, "DefaultConfig"},
    {0x61FFFFFF, "EncodeConf"},
    {0xA202FFFF, "QueryLog"},
    {0xC100FFFF, "GeneralConf"},
    {0xC101FFFF, "ComConf"},
    {0xC102FFFF, "NetConf"},
    {0xC127FFFF, "NetConf"},
    {0xC128FFFF, "NetConf"},
    {0xC1F1FFFF, "NetConf"},
    {0xC105FFFF, "PtzConfig"},
    {0xC112FFFF, "AutoMaintain"},
    {0xC126FFFF, "VideoInputConfig"},
    {0xC129FFFF, "RecordConf"},
    {0xC17BFFFF, "RecordConf"},
    {0xC17D01FF, "RecordConf"},
    {0xC17FFFFF, "EncodeConf"},
    {0xC17C01FF, "AlarmConf"},
    {0xC17C02FF, "AlarmConf"},
    {0xC17C03FF, "AlarmConf"},
    {0xC17C07FF, "AlarmConf"},
    {0xC17C08FF, "AlarmConf"},
    {0xC17C09FF, "AlarmConf"},
    {0xC17C0AFF, "AlarmConf"},
    {0xC17C0BFF, "AlarmConf"},
    {0xC17C0CFF, "AlarmConf"},
    {0xC17C11FF, "AlarmConf"},
    {0xC17C04FF, "VideoConfig"},
    {0xC17C05FF, "VideoConfig"},
    {0xC17C06FF, "VideoConfig"},
    {0xF40503FF, "EncodeConf"},
    {0xF40502FF, "EncodeConf"},
    {0xF42603FF, "Talk"},
    {0xF40400FF, "Replay"},
    {0xF40402FF, "Replay"},
    {0xF43000FF, "Monitor"},
    {0xF43700FF, "Monitor"},
    {0xF43100FF, "Replay"},
    {0xF43200FF, "Replay"},
    {0xF43300FF, "Replay"},
    {0xF43500FF, "Replay"},
    {0xF43600FF, "Replay"},
    {0xF43800FF, "Replay"},
    {0xF427FFFF, "NetConf"},
    {0xF429FFFF, "NetConf"},
    {0xF439FFFF, "NetConf"},
    {0xF43AFFFF, "NetConf"},
    {0xF43BFFFF, "NetConf"},
    // Formatting a backup device is a disk operation, as 0x60's is.
    {0xF41FFFFF, "MHardisk"},
    {0xF500FFFF, "RecordConf"},
    {0xF502FFFF, "EncodeConf"},
    {0xF505FFFF, "VideoConfig"},
    {0xF506FFFF, "VideoConfig"},
    {0xF504FFFF, "AlarmConf"},
};

}  // namespace

CAuthorityMap::CAuthorityMap()
{
    for (const AuthorityEntry& e : kAuthorityTable)
        add(e.code, e.rights);
}

void CAuthorityMap::add(uint32_t code, const std::string& rights)
{
    std::vector<std::string>& list = m_rights[code];
    size_t start = 0;
    while (start <= rights.size()) {
        size_t end = rights.find('&', start);
        if (end == std::string::npos)
            end = rights.size();
        if (end > start)
            list.push_back(rights.substr(start, end - start));
        start = end + 1;
    }
}

const std::vector<std::string>* CAuthorityMap::find(uint32_t code) const
{
    auto it = m_rights.find(code);
    return it == m_rights.end() ? nullptr : &it->second;
}

}  // namespace DVRIP
}  // namespace Zolva
