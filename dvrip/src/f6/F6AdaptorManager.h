// TF6AdptorManager: the process-wide table of logged-in F6 adaptors by
// their JSON-RPC session id, between the DVRIP login that made them and the
// first 0xF6 request (or logout) that takes them out.
//
// Owns the adaptors in its table; `remove` hands one to the caller. One
// lock, held for a whole login (logins through the manager run one at a
// time). Used from the DVRIP service thread.
#pragma once

#include <cstdint>
#include <map>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "infra/infra3/Mutex.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace F6Adaptor {

struct F6AdaptorServer_tag {};

template <class T>
class TF6AdptorManager {
public:
    static TF6AdptorManager* instance()
    {
        static TF6AdptorManager* manager = new TF6AdptorManager;
        return manager;
    }

    // Logs in, reusing the adaptor registered under the request's "session"
    // (a second login step). False, with nothing registered, when there is
    // no such adaptor, the login fails, or the new session id belongs to
    // another adaptor.
    bool create(const Json::Value& request, Json::Value& reply, F6AdaptorServer_tag = F6AdaptorServer_tag())
    {
        Infra::CGuard guard(m_mutex);
        const Json::Value& session = Utils::jsonMember(request, "session");
        uint32_t key = session.isIntegral() ? Utils::jsonToUInt(session) : 0;
        T* adaptor = nullptr;
        if (key != 0) {
            auto it = m_table.find(key);
            if (it == m_table.end()) {
                DVRIP_WARN("%s:%d no adaptor of session %u\n", __FILE__, __LINE__, key);
                return false;
            }
            adaptor = it->second;
        } else {
            adaptor = new T;
        }
        if (!adaptor->login(request, reply)) {
            if (key != 0)
                m_table.erase(key);
            adaptor->Close();
            return false;
        }
        uint32_t id = adaptor->getSessionId();
        if (key != 0 && id != key)
            m_table.erase(key);  // one entry per adaptor, under its new id
        return registerLocked(adaptor, id);
    }

    // Logs a new adaptor in (the first step of a challenge login).
    bool allocImp(const Json::Value& request, Json::Value& reply)
    {
        Infra::CGuard guard(m_mutex);
        T* adaptor = new T;
        if (!adaptor->login(request, reply)) {
            adaptor->Close();
            return false;
        }
        return registerLocked(adaptor, adaptor->getSessionId());
    }

    // The adaptor of `id`, taken out of the table (the caller owns it), or
    // null.
    T* remove(uint32_t id)
    {
        Infra::CGuard guard(m_mutex);
        auto it = m_table.find(id);
        if (it == m_table.end())
            return nullptr;
        T* adaptor = it->second;
        m_table.erase(it);
        return adaptor;
    }

    bool insert(uint32_t id, T* adaptor)
    {
        Infra::CGuard guard(m_mutex);
        return m_table.emplace(id, adaptor).second;
    }

    size_t size()
    {
        Infra::CGuard guard(m_mutex);
        return m_table.size();
    }

private:
    TF6AdptorManager() = default;

    // A logged-in adaptor goes under its session id. An id held by another
    // adaptor cannot be served twice: the newcomer's session is ended on
    // the server before the adaptor is closed.
    bool registerLocked(T* adaptor, uint32_t id)
    {
        auto it = m_table.find(id);
        if (it != m_table.end() && it->second == adaptor)
            return true;
        if (id == 0 || it != m_table.end()) {
            DVRIP_WARN("%s:%d session id %u is taken, the new adaptor is logged out\n", __FILE__, __LINE__, id);
            Json::Value unused;
            adaptor->logout(unused);
            adaptor->Close();
            return false;
        }
        m_table[id] = adaptor;
        return true;
    }

    Infra::CMutex m_mutex;
    std::map<uint32_t, T*> m_table;
};

}  // namespace F6Adaptor
}  // namespace Zolva
