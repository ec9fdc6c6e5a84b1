#include "app/local/UserLoginError.h"

#include <algorithm>
#include <atomic>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {

namespace {

uint64_t monotonicMs()
{
    return Infra::CTime::getCurrentMilliSecond();
}

std::atomic<uint64_t (*)()> g_clock{&monotonicMs};

uint64_t now()
{
    return g_clock.load()();
}

std::string text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

int setting(const Json::Value& table, const char* name, int def)
{
    const Json::Value& v = Utils::jsonMember(table, name);
    return v.isIntegral() && !v.isBool() ? Utils::jsonToInt(v) : def;
}

} // namespace

Infra::CVersion CUserLoginError::getVersion()
{
    return Infra::CVersion("CUserLoginError", 1, 0, 0, "", __DATE__);
}

void CUserLoginError::setClock(uint64_t (*clock)())
{
    g_clock.store(clock != nullptr ? clock : &monotonicMs);
}

LoginLockPolicy CUserLoginError::policy()
{
    LoginLockPolicy p;
    Component::TComPtr<IConfigManager> config = Component::getLocalInstance<IConfigManager>();
    Json::Value service;
    if (config && config->getConfig("Service", service)) {
        p.attempts = setting(service, "LoginAttempts", p.attempts);
        p.windowSeconds = std::max(0, setting(service, "LoginAttemptWindow", p.windowSeconds));
        p.lockSeconds = std::max(0, setting(service, "LoginLockSeconds", p.lockSeconds));
    }
    return p;
}

void CUserLoginError::expire(Entry& entry, const LoginLockPolicy& policy, uint64_t at)
{
    const uint64_t window = static_cast<uint64_t>(policy.windowSeconds) * 1000;
    auto old = std::remove_if(entry.failures.begin(), entry.failures.end(),
                              [&](uint64_t t) { return at - t >= window; });
    entry.failures.erase(old, entry.failures.end());
    if (entry.lockedUntil != 0 && entry.lockedUntil <= at)
        entry.lockedUntil = 0;
}

bool CUserLoginError::makeRoom(const LoginLockPolicy& policy, uint64_t at)
{
    if (m_entries.size() < maxEntries)
        return true;
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        expire(it->second, policy, at);
        if (it->second.failures.empty() && it->second.lockedUntil == 0) {
            it = m_entries.erase(it);
            continue;
        }
        if (it->second.lockedUntil == 0 && (oldest == m_entries.end() || it->second.lastSeen < oldest->second.lastSeen))
            oldest = it;
        ++it;
    }
    if (m_entries.size() < maxEntries)
        return true;
    // A flood of new names must not free a locked one.
    if (oldest == m_entries.end())
        return false;
    m_entries.erase(oldest);
    return true;
}

bool CUserLoginError::isLocked(const std::string& userName, const std::string& address)
{
    if (address.empty())
        return false;
    const LoginLockPolicy p = policy();
    Infra::CGuard guard(m_lock);
    auto it = m_entries.find(Key(userName, address));
    if (it == m_entries.end())
        return false;
    expire(it->second, p, now());
    return it->second.lockedUntil != 0;
}

void CUserLoginError::loginFailed(const std::string& userName, const std::string& address)
{
    const LoginLockPolicy p = policy();
    if (address.empty() || p.attempts <= 0)
        return;
    const uint64_t at = now();
    Infra::CGuard guard(m_lock);
    auto it = m_entries.find(Key(userName, address));
    if (it == m_entries.end()) {
        if (!makeRoom(p, at))
            return;
        it = m_entries.emplace(Key(userName, address), Entry()).first;
    }
    Entry& entry = it->second;
    expire(entry, p, at);
    entry.lastSeen = at;
    if (entry.lockedUntil != 0)
        return;
    entry.failures.push_back(at);
    if (entry.failures.size() >= static_cast<size_t>(p.attempts)) {
        entry.failures.clear();
        entry.lockedUntil = at + static_cast<uint64_t>(p.lockSeconds) * 1000;
        if (entry.lockedUntil == at)
            entry.lockedUntil = 0; // a lock time of 0 locks nobody
    }
}

void CUserLoginError::loginSucceeded(const std::string& userName, const std::string& address)
{
    Infra::CGuard guard(m_lock);
    m_entries.erase(Key(userName, address));
}

bool CUserLoginError::getRemainLoginTimes(const char* userName, const char*, const char* address, int& remaining)
{
    const LoginLockPolicy p = policy();
    // Without a limit there is nothing to tell: the caller keeps its default.
    if (p.attempts <= 0)
        return false;
    Infra::CGuard guard(m_lock);
    int used = 0;
    bool locked = false;
    auto it = m_entries.find(Key(text(userName), text(address)));
    if (it != m_entries.end()) {
        expire(it->second, p, now());
        used = static_cast<int>(it->second.failures.size());
        locked = it->second.lockedUntil != 0;
    }
    remaining = locked ? 0 : std::max(0, p.attempts - used);
    return true;
}

bool CUserLoginError::getRemainLockSecond(const char* userName, const char*, const char* address, int& seconds)
{
    const LoginLockPolicy p = policy();
    Infra::CGuard guard(m_lock);
    seconds = 0;
    auto it = m_entries.find(Key(text(userName), text(address)));
    if (it == m_entries.end())
        return true;
    const uint64_t at = now();
    expire(it->second, p, at);
    if (it->second.lockedUntil != 0)
        seconds = static_cast<int>((it->second.lockedUntil - at + 999) / 1000);
    return true;
}

} // namespace Manager
} // namespace Zolva
