#include "app/gui/tests/GuiTestDisplay.h"

#include <cstdio>

#include "platform/capture/tests/TestDisplay.h"

namespace Zolva {
namespace GuiTest {

struct CGuiTestDisplay::Impl {
    explicit Impl(const std::string& screen) : server(screen)
    {
        if (server.ok())
            client = std::make_unique<VlTest::CTestClient>(server.display());
    }
    VlTest::CTestXServer server;
    std::unique_ptr<VlTest::CTestClient> client;
};

CGuiTestDisplay::CGuiTestDisplay(const std::string& screen) : m_impl(std::make_unique<Impl>(screen))
{
}

CGuiTestDisplay::~CGuiTestDisplay()
{
    // The client goes before its server.
    m_impl->client.reset();
}

bool CGuiTestDisplay::ok() const
{
    return m_impl->server.ok() && m_impl->client && m_impl->client->ok();
}

const std::string& CGuiTestDisplay::name() const
{
    return m_impl->server.display();
}

uint64_t CGuiTestDisplay::createWindow(int x, int y, int w, int h, unsigned long rgb, const std::string& title,
                                       long pid)
{
    return m_impl->client->createWindow(x, y, w, h, rgb, title, pid);
}

void CGuiTestDisplay::setClass(uint64_t window, const std::string& instance, const std::string& className)
{
    XClassHint hint{};
    std::string i = instance, c = className;
    hint.res_name = i.data();
    hint.res_class = c.data();
    XSetClassHint(m_impl->client->display(), static_cast<Window>(window), &hint);
    XSync(m_impl->client->display(), False);
}

void CGuiTestDisplay::setIcon(uint64_t window, int w, int h, uint32_t argb)
{
    std::vector<long> data = {w, h};
    data.insert(data.end(), size_t(w) * size_t(h), static_cast<long>(argb));
    setIconProperty(window, data);
}

void CGuiTestDisplay::setIconProperty(uint64_t window, const std::vector<long>& values)
{
    Display* d = m_impl->client->display();
    XChangeProperty(d, static_cast<Window>(window), XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(d, False);
}

void CGuiTestDisplay::map(uint64_t window, bool mapped)
{
    m_impl->client->map(static_cast<Window>(window), mapped);
}

void CGuiTestDisplay::destroy(uint64_t window)
{
    m_impl->client->destroy(static_cast<Window>(window));
}

bool CGuiTestDisplay::addMonitor(const char* name, int x, int y, int w, int h)
{
    return m_impl->client->addMonitor(name, x, y, w, h);
}

bool CGuiTestDisplay::solid(const std::string& colour)
{
    return m_impl->server.solid(colour);
}

void CGuiTestDisplay::sync()
{
    XSync(m_impl->client->display(), False);
}

std::string runOnDisplay(const std::string& display, const std::string& command, int* status)
{
    std::string out;
    const std::string full = "DISPLAY=" + display + " " + command;
    FILE* p = ::popen(full.c_str(), "r");
    if (p == nullptr) {
        if (status != nullptr)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(p);
    if (status != nullptr)
        *status = rc;
    return out;
}

} // namespace GuiTest
} // namespace Zolva
