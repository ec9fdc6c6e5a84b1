#include "dvrip/src/config/DPStrParse.h"

#include <cstdio>
#include <cstring>

#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

namespace {

const char kCRLF[] = "\r\n";
const char kEmptyLine[] = "\r\n\r\n";
const char kEnvelopeOpen[] = "<Envelope>";
const char kEnvelopeClose[] = "</Envelope>";
const char kTransaction[] = "TransactionID";
const char kMethod[] = "Method";

struct MethodName {
    const char* name;
    int type;
};

// Search order of the method value: a value is matched by substring, so
// the order decides between names that contain one another.
const MethodName kMethodSearch[] = {
    {"GetParameterNames", CDPStrParse::methodGetParameterNames},
    {"GetParameterValues", CDPStrParse::methodGetParameterValues},
    {"SetParameterValues", CDPStrParse::methodSetParameterValues},
    {"AddObject", CDPStrParse::methodAddObject},
    {"DeleteObject", CDPStrParse::methodDeleteObject},
    {"Inform", CDPStrParse::methodInform},
    {"SetParameterNames", CDPStrParse::methodSetParameterNames},
    {"Action", CDPStrParse::methodAction},
};

// Indexed by method type.
const char* const kMethodNames[] = {
    nullptr,           "GetParameterNames", "SetParameterNames", "GetParameterValues", "SetParameterValues",
    "AddObject",       "DeleteObject",      "Inform",            "Action",
};

void appendPair(std::string& out, const std::string& name, const std::string& value)
{
    out += name;
    out += ':';
    out += value;
    out += kCRLF;
}

}  // namespace

int CDPSValueName::parse(const std::string& line)
{
    std::string name;
    std::string value;
    size_t i = 0;
    bool colon = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ')
            continue;
        if (c == ':') {
            colon = true;
            ++i;
            break;
        }
        if (name.size() < maxFieldLength)
            name += c;
    }
    if (!colon || name.empty())
        return -1;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c != ' ' && value.size() < maxFieldLength)
            value += c;
    }
    m_name.swap(name);
    m_value.swap(value);
    return 0;
}

void CDPSValueName::setName(const char* text)
{
    if (text == nullptr) {
        DVRIP_ERROR("%s:%d, str != NULL\n", __FILE__, __LINE__);
        return;
    }
    m_name = text;
}

void CDPSValueName::setValue(const char* text)
{
    m_value = text ? text : "";
}

CDPStrEnvelope::CDPStrEnvelope(const std::string& block)
{
    size_t start = 0;
    for (;;) {
        size_t end = block.find(kCRLF, start);
        if (end == std::string::npos)
            break;
        CDPSValueName pair;
        if (pair.parse(block.substr(start, end - start)) != 0) {
            m_valid = false;
            return;
        }
        if (pair.getName() == "ParameterName")
            m_paramName.setValue(pair.getValue().c_str());
        else
            m_params.push_back(pair);
        start = end + 2;
    }
}

int CDPStrEnvelope::getParameterName(char* buffer, size_t size) const
{
    const std::string& name = m_paramName.getValue();
    if (buffer == nullptr || name.size() >= size)
        return -1;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
}

int CDPStrEnvelope::serialize(std::string& out) const
{
    out = kEnvelopeOpen;
    out += kCRLF;
    appendPair(out, m_paramName.getName(), m_paramName.getValue());
    for (const CDPSValueName& p : m_params)
        appendPair(out, p.getName(), p.getValue());
    out += kEnvelopeClose;
    out += kCRLF;
    return 0;
}

void CDPStrEnvelope::dump() const
{
    std::string text;
    serialize(text);
    std::printf("envelope num: %d\n%s\n", getParameterCount(), text.c_str());
}

CDPStrParse::CDPStrParse(const std::string& text)
{
    parse(text);
}

CDPStrParse::~CDPStrParse()
{
    clearEnvelopes();
}

void CDPStrParse::clearEnvelopes()
{
    for (CDPStrEnvelope* e : m_envelopes)
        delete e;
    m_envelopes.clear();
    m_count = 0;
}

int CDPStrParse::fail()
{
    m_error = true;
    return -1;
}

int CDPStrParse::parse(const std::string& text)
{
    clearEnvelopes();
    m_type = methodNone;
    m_response = 0;
    m_error = true;
    const size_t npos = std::string::npos;

    // Every position below E lies before the empty line; without one, every
    // position does.
    size_t emptyLine = text.find(kEmptyLine);

    size_t t = text.find(kTransaction);
    if (t == npos) {
        DVRIP_DEBUG("%s:%d,invalid f4 Protocol:%.*s\n", __FILE__, __LINE__, static_cast<int>(text.size()),
                    text.c_str());
        return fail();
    }
    size_t tEnd = text.find(kCRLF, t + sizeof kTransaction - 1);
    if (tEnd == npos)
        return fail();
    if (m_transaction.parse(text.substr(t, tEnd - t)) != 0)
        return fail();
    if (t >= emptyLine)
        return fail();

    size_t m = text.find(kMethod);
    if (m == npos)
        return fail();
    size_t mEnd = text.find(kCRLF, m + sizeof kMethod - 1);
    CDPSValueName method;
    if (method.parse(text.substr(m, mEnd == npos ? npos : mEnd - m)) != 0)
        return fail();
    if (method.getName() != kMethod)
        return fail();
    const std::string& value = method.getValue();
    for (const MethodName& candidate : kMethodSearch) {
        if (value.find(candidate.name) != npos) {
            m_type = candidate.type;
            break;
        }
    }
    if (m_type == methodNone)
        return fail();
    m_response = value.find("Response") != npos ? 1 : 0;

    size_t p = mEnd == npos ? text.size() : mEnd + 2;
    if (p >= emptyLine) {
        m_error = false;
        return 0;
    }

    size_t search = p;
    size_t lastEnd = 0;
    size_t lastClose = npos;
    for (;;) {
        size_t open = text.find(kEnvelopeOpen, search);
        if (open != npos && lastEnd < emptyLine) {
            size_t openEnd = text.find(kCRLF, open);
            if (openEnd == npos)
                return 0;  // incomplete: the error flag stays set
            size_t blockStart = openEnd + 2;
            size_t close = text.find(kEnvelopeClose, blockStart);
            if (close == npos || close >= emptyLine)
                return 0;
            size_t closeEnd = text.find(kCRLF, close);
            if (closeEnd == npos)
                return 0;
            CDPStrEnvelope* envelope = new CDPStrEnvelope(text.substr(blockStart, close - blockStart));
            if (!envelope->valid()) {
                delete envelope;
                return fail();
            }
            m_envelopes.push_back(envelope);
            ++m_count;
            lastClose = close;
            lastEnd = search = closeEnd + 2;
            continue;
        }
        if (m_count > 0) {
            if (text.find(kEmptyLine, lastClose) != npos)
                m_error = false;
            return 0;
        }
        if (mEnd == npos)
            return 0;
        size_t q = text.find(kEmptyLine, mEnd);
        m_error = false;
        if (q == mEnd)
            return 0;
        size_t blockEnd = q == npos ? text.size() : q + 2;
        CDPStrEnvelope* envelope = new CDPStrEnvelope(text.substr(p, blockEnd - p));
        if (!envelope->valid()) {
            delete envelope;
            return fail();
        }
        m_envelopes.push_back(envelope);
        m_count = 1;
        return 0;
    }
}

int CDPStrParse::getType(int& type, int& response) const
{
    type = m_type;
    response = m_response;
    return 0;
}

uint32_t CDPStrParse::getTransactionID() const
{
    uint32_t id = 0;
    for (char c : m_transaction.getValue()) {
        if (c < '0' || c > '9')
            break;
        id = id * 10u + static_cast<uint32_t>(c - '0');
    }
    return id;
}

const CDPStrEnvelope* CDPStrParse::getEnvelope(int index) const
{
    if (index < 0 || index >= m_count || static_cast<size_t>(index) >= m_envelopes.size())
        return nullptr;
    return m_envelopes[static_cast<size_t>(index)];
}

int CDPStrParse::getMethodName(std::string& out) const
{
    if (m_type < methodGetParameterNames || m_type > methodAction)
        return -1;
    out = kMethodNames[m_type];
    if (m_response == 1)
        out += "Response";
    return 0;
}

int CDPStrParse::serialize(std::string& out) const
{
    out.clear();
    appendPair(out, m_transaction.getName(), m_transaction.getValue());
    std::string method;
    getMethodName(method);
    appendPair(out, kMethod, method);
    for (const CDPStrEnvelope* e : m_envelopes) {
        std::string block;
        e->serialize(block);
        out += block;
    }
    out += kCRLF;
    return 0;
}

int CDPStrParse::buildResponse(std::string& out) const
{
    out.clear();
    const CDPStrEnvelope* first = getEnvelope(0);
    if (first == nullptr)
        return -1;
    char name[1024];
    if (first->getParameterName(name, sizeof name) != 0)
        return -1;
    std::string method;
    getMethodName(method);
    method += "Response";
    out = "TransactionID:" + std::to_string(getTransactionID()) + kCRLF + "Method:" + method + kCRLF +
          "ParameterName:" + name + kCRLF;
    return 0;
}

int CDPStrParse::buildResponse(char* buffer, size_t size) const
{
    if (buffer == nullptr) {
        std::printf("para  (strData == NULL), error \n");
        return -1;
    }
    if (size == 0)
        return -1;
    buffer[0] = '\0';
    std::string text;
    if (buildResponse(text) != 0 || text.size() >= size)
        return -1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

void CDPStrParse::dump() const
{
    if (m_error) {
        std::printf("error dps str!\n");
        return;
    }
    std::string method;
    getMethodName(method);
    std::printf("envelope total num: %d\n", m_count);
    std::printf("headID: %s\n", m_transaction.getValue().c_str());
    std::printf("method %s\n", method.c_str());
    for (int i = 0; i < m_count; ++i) {
        std::printf("envelope seq: %d\n", i);
        m_envelopes[static_cast<size_t>(i)]->dump();
    }
}

}  // namespace DVRIP
}  // namespace Zolva
