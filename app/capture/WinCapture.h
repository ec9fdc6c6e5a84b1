// Device::CWinCapture: the capture of one video channel: a whole screen, a
// rectangle of a screen, a window's client area or a rectangle of it,
// grabbed on the thread "WinCapThread" at the task's frame rate (deadlines
// counted from the thread's start, so that late passes do not push the
// later ones back) and converted to planar YUV 4:2:0 for the attached
// procedures (the channel's local stream source).
//
// Configured from the channel's "DevVideoIn" entry on the caller's thread;
// the thread takes a copy of the settings under the configuration lock at
// every pass. Reports "Warning" through the event manager while the task
// cannot grab (window missing, closed or minimised, empty rectangle) and
// "Normal" with the first picture afterwards. Owns its display connections
// (one for configuration, one per thread run) and its scaler.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/capture/IDevVideoCapture.h"
#include "app/local/IEventManagerEx.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "infra/infra3/Thread.h"
#include "platform/capture/Desktop.h"
#include "platform/swscale/Scale.h"

namespace Zolva {
namespace Device {

class CWinCapture : public IDevVideoCapture, public Infra::CThread
{
public:
    // Capture modes.
    enum Mode {
        modeUnset = -1,
        modeWindowRegion = 0, // "Name" with "Rect": fixed at configuration time
        modeWindowClient = 1, // "Name": the client area, followed on every pass
        modeScreenRegion = 2, // "Screen" with "Rect"
        modeWholeScreen = 3,  // "Screen"
    };

    // "Rect" is in units of 1/8192 of the screen or client area.
    static constexpr int32_t rectUnits = 8192;
    // Larger grabs are refused (the encoder's limit too).
    static constexpr int32_t maxSide = 16384;

    struct Settings {
        bool enabled = false;
        int mode = modeUnset;
        Platform::NativeWindow window = 0;
        Platform::DesktopRect rect;
        int screen = -1;
        // "Framerate" of the entry: the grabs per second.
        int frameRate = defaultFrameRate;
    };

    // Grabs per second without a usable "Framerate"; the encoder's default.
    static constexpr int defaultFrameRate = 25;

    explicit CWinCapture(int channel);
    ~CWinCapture() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool start(Proc proc) override;
    bool stop(Proc proc) override;
    bool setCaptureConfig(const Json::Value& entry) override;
    bool setPacketReceiver(IPacketReceiver* receiver) override;

    // A copy of the current settings (for the tests and the thread).
    Settings settings();
    // Pictures grabbed and handed on since construction.
    uint64_t grabCount() const { return m_grabs.load(); }

    // The clock the grabs are paced by, in microseconds (the system's
    // monotonic clock unless a test drives its own).
    using Clock = uint64_t (*)();
    void setClock(Clock clock) { m_clock = clock; }

    // W raised to a multiple of 4, H to an even number: the sizes of the
    // pictures handed on.
    static int32_t alignedWidth(int32_t width) { return (width + 3) & ~3; }
    static int32_t alignedHeight(int32_t height) { return (height + 1) & ~1; }

protected:
    void threadProc() override;

private:
    // One pass of the thread; answers the milliseconds to sleep after it,
    // or 0 after a picture (the next one is due at the next deadline).
    int capturePass(Platform::CDesktop& desktop, std::vector<uint8_t>& scratch);
    bool convert(const Platform::PixelView& pixels, int32_t width, int32_t height, Memory::CPacket& picture);
    void reportWarning();
    void reportNormal();

    Infra::TSignal3<int, int, Memory::CPacket&> m_procs;
    const int m_channel;
    Settings m_settings;
    Infra::CMutex m_configMutex;
    // Serialises start and stop, so a thread is never created and destroyed
    // at the same time.
    Infra::CMutex m_runMutex;
    IPacketReceiver* m_receiver = nullptr;
    Component::TComPtr<Media::IEventManagerEx> m_eventManager;
    // Used only under the configuration lock.
    Platform::CDesktop m_configDesktop;

    // Capture thread only.
    bool m_warningSent = false;
    SCALE_HANDLE m_scaler = nullptr;
    int32_t m_scalerWidth = 0;
    int32_t m_scalerHeight = 0;
    int m_scalerLayout = 0;
    std::atomic<uint64_t> m_grabs{0};
    std::atomic<Clock> m_clock{nullptr};
    uint64_t now() const;
};

} // namespace Device
} // namespace Zolva
