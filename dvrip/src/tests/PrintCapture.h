// Collects every line printed while it captures, with the print level
// raised to debug (and put back when it stops), so a test can look for a
// log line or make sure that a secret never shows. Lines printed on other
// threads (a server's) are collected too.
#pragma once

#include <mutex>
#include <string>

#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace DVRIPTest {

class CPrintCapture {
public:
    CPrintCapture() : m_listener(&CPrintCapture::onText, this), m_level(Infra::getPrintLevel())
    {
        Infra::setPrintLevel(Infra::printLevelDebug);
        Infra::attachPrint(m_listener);
    }
    ~CPrintCapture() { stop(); }
    CPrintCapture(const CPrintCapture&) = delete;
    CPrintCapture& operator=(const CPrintCapture&) = delete;

    // Ends the capture; what was collected stays.
    void stop()
    {
        if (!m_capturing)
            return;
        Infra::detachPrint(m_listener);
        Infra::setPrintLevel(m_level);
        m_capturing = false;
    }
    std::string text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

private:
    bool onText(const char* line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text += line;
        return true;
    }

    Infra::PrintListener m_listener;
    int m_level;
    bool m_capturing = true;
    std::mutex m_lock;
    std::string m_text;
};

}  // namespace DVRIPTest
}  // namespace Zolva
