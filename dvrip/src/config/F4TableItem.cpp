#include "dvrip/src/config/F4TableItem.h"

#include <cstdlib>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/RecordEngine.h"
#include "dvrip/src/config/StringProtocol.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

F4ParameterLines::F4ParameterLines(const std::string& whole)
{
    eachF4Line(whole, [this](const std::string& key, const std::string& value) {
        Values& v = m_keys[key];
        v.last = value;
        if (v.all.size() < kListLimit)
            v.all.push_back(value);
        return true;
    });
}

std::string F4ParameterLines::text(const std::string& key) const
{
    auto it = m_keys.find(key);
    return it == m_keys.end() ? std::string() : it->second.last;
}

int F4ParameterLines::number(const std::string& key) const
{
    return std::atoi(text(key).c_str());
}

bool F4ParameterLines::index(const std::string& key, unsigned& value) const
{
    const int n = number(key);
    value = static_cast<unsigned>(n);
    return n >= 0;
}

const std::vector<std::string>& F4ParameterLines::list(const std::string& key) const
{
    static const std::vector<std::string> none;
    auto it = m_keys.find(key);
    return it == m_keys.end() ? none : it->second.all;
}

std::string f4ItemName(const char* item)
{
    return std::string("Zolva::DVRIP::CmdsConfigUpdate::") + item;
}

bool readItemTable(CConfigAccess& config, const char* item, const char* table, const char* what, Json::Value& value)
{
    if (!config)
        return false;
    if (!config.read(table, value)) {
        DVRIP_ERROR("%s::Zolva::DVRIP::CmdsConfigUpdate::%s:%d Failed to get %s\n", __FILE__, item, __LINE__, what);
        return false;
    }
    return true;
}

unsigned elementCount(const Json::Value& v)
{
    return v.isArray() ? v.size() : 0;
}

std::string linesOf(const TextSpec& spec, const Json::Value& tables)
{
    std::string text;
    textFromTables(spec, tables, text);
    return text;
}

Json::Value* existingElement(Json::Value& array, unsigned index)
{
    return index < elementCount(array) ? &array[index] : nullptr;
}

const Json::Value* existingElement(const Json::Value& array, unsigned index)
{
    return index < elementCount(array) ? &array[index] : nullptr;
}

F4TableItem::F4TableItem(const std::string& whole, const char* item, const char* table, const char* what)
    : m_item(item), m_name(table), m_what(what), m_lines(whole)
{
}

bool F4TableItem::read()
{
    m_config.emplace(f4ItemName(m_item));
    return readItemTable(*m_config, m_item, m_name, m_what, m_table);
}

void F4TableItem::write()
{
    if (m_config)
        m_config->write(m_name, m_table);
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
