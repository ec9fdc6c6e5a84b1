#include "infra/infra3/Error.h"

#include <cstdint>
#include <map>
#include <memory>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Singleton.h"
#include "infra/infra3/ThreadLocal.h"

namespace Zolva {
namespace Infra {

namespace {

// Never destroyed: threads may set errors while the process exits.
CThreadLocalKey& lastErrorKey()
{
    static CThreadLocalKey* key = new CThreadLocalKey;
    return *key;
}

[[maybe_unused]] CThreadLocalKey& g_lastErrorInit = lastErrorKey();

class CErrorMessageManager {
public:
    static CErrorMessageManager* instance();

    void set(int code, const char* text)
    {
        CGuard guard(m_mutex);
        // Replacing keeps the node (and so other codes' pointers) stable.
        m_texts[code] = text != nullptr ? text : "";
    }

    const char* get(int code)
    {
        CGuard guard(m_mutex);
        auto it = m_texts.find(code);
        return it != m_texts.end() ? it->second.c_str() : "";
    }

private:
    CMutex m_mutex;
    std::map<int, std::string> m_texts;
};

CErrorMessageManager* CErrorMessageManager::instance()
{
    static std::atomic<CErrorMessageManager*> s_instance{nullptr};
    // Kept to the end of the process: worker threads still answering while
    // exit handlers run read the texts (and hold pointers into them).
    return createSingleton(s_instance, __FILE__, "CErrorMessageManager::instance", __LINE__, false);
}

} // namespace

bool setLastError(unsigned int code)
{
    return lastErrorKey().set(reinterpret_cast<const void*>(static_cast<uintptr_t>(code)));
}

unsigned int getLastError()
{
    void* value = nullptr;
    if (!lastErrorKey().get(value))
        return 0;
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(value));
}

void registerErrorMessage(int code, const char* text)
{
    CErrorMessageManager::instance()->set(code, text);
}

void registerErrorMessage(int code, const std::string& text)
{
    CErrorMessageManager::instance()->set(code, text.c_str());
}

const char* getErrorMessage(int code)
{
    return CErrorMessageManager::instance()->get(code);
}

std::string getErrorMessageString(int code)
{
    return getErrorMessage(code);
}

} // namespace Infra
} // namespace Zolva
