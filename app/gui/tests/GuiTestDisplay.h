// A private Xvfb and a client connection for test windows, behind an
// interface free of Xlib's headers (whose macros clash with Qt's names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zolva {
namespace GuiTest {

class CGuiTestDisplay
{
public:
    // `screen` is "WxHxD".
    explicit CGuiTestDisplay(const std::string& screen);
    ~CGuiTestDisplay();

    bool ok() const;
    // ":<n>".
    const std::string& name() const;

    // A mapped top-level window filled with 0xRRGGBB; pid 0 leaves
    // _NET_WM_PID unset.
    uint64_t createWindow(int x, int y, int w, int h, unsigned long rgb, const std::string& title, long pid);
    void setClass(uint64_t window, const std::string& instance, const std::string& className);
    void setIcon(uint64_t window, int w, int h, uint32_t argb);
    // _NET_WM_ICON exactly as given (for damaged properties).
    void setIconProperty(uint64_t window, const std::vector<long>& values);
    void map(uint64_t window, bool mapped);
    void destroy(uint64_t window);
    bool addMonitor(const char* name, int x, int y, int w, int h);
    bool solid(const std::string& colour);
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Runs a program on the test display and answers its standard output.
std::string runOnDisplay(const std::string& display, const std::string& command, int* status = nullptr);

} // namespace GuiTest
} // namespace Zolva
