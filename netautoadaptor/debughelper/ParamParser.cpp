#include "netautoadaptor/debughelper/ParamParser.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaLog.h"

namespace Zolva {
namespace NetAutoAdaptor {

void CParamParser::reset()
{
    m_options.clear();
    m_current.clear();
}

bool CParamParser::parse(int argc, char** argv)
{
    for (int i = 0; argv != nullptr && i < argc && argv[i] != nullptr; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '\0')
            continue;
        if (arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            m_current = arg;
            m_options[m_current].clear();
            continue;
        }
        auto it = m_options.find(m_current);
        if (!m_current.empty() && it != m_options.end()) {
            it->second = arg;
            m_current.clear();
        }
    }
    return !m_options.empty();
}

bool CParamParser::getMultiParam(const std::string& text, int values[], unsigned& count) const
{
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == ':')
            c = ' ';
    }
    std::istringstream in(spaced);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    if (words.size() > count) {
        NAA_PRINT(Infra::printLevelError, "obj:%pparam str:%s, count:%u\n", static_cast<const void*>(this),
                  text.c_str(), count);
        return false;
    }
    count = static_cast<unsigned>(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        values[i] = static_cast<int>(std::strtol(words[i].c_str(), nullptr, 10));
    return true;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
