// Device::CSoftVideoEncoder: the software H.264 encoder of one video channel.
//
// The capture puts its pictures into a one-entry mailbox (a newer picture
// replaces the older one, sharing its buffer); the thread "SoftVideoEncoder"
// encodes one picture per frame period, with deadlines counted from its
// first picture so that a late pass does not push the later ones back. A
// pass takes a picture it has not encoded yet as soon as one arrives before
// the following deadline, so that a capture at the same rate has each of
// its pictures encoded once; without one (a stalled capture) it encodes the
// latest picture again, so the stream keeps its frame rate. Each encoded
// buffer goes to the attached procedures. The bit rate follows the
// picture size; the library is reopened whenever size, frame rate or bit
// rate change. The thread runs while at least one procedure is attached.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "app/capture/IDevVideoEncoder.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"
#include "infra/infra3/Thread.h"
#include "infra/memory/Packet.h"
#include "platform/h264_enc/H264Enc.h"

namespace Zolva {
namespace Device {

class CSoftVideoEncoder : public IDevVideoEncoder, public Infra::CThread
{
public:
    // The encoder library's entry points; tests put a recording one in.
    struct Library {
        X264_ENC_HANDLE (*open)(const EncOpenParam* param);
        int (*start)(X264_ENC_HANDLE handle, const EncInput* input, EncOutput* output);
        void (*close)(X264_ENC_HANDLE handle);
    };
    static const Library x264Library;

    static constexpr int defaultFrameRate = 25;
    // Room for one access unit: three quarters of a byte per pixel, but
    // never less than this, since a small picture's key frame (parameter
    // sets and the encoder's own notes included) outgrows that share and
    // would be refused every time.
    static constexpr size_t minOutputCapacity = 64 * 1024;
    static size_t outputCapacity(int32_t width, int32_t height);

    // Null: the x264 library.
    explicit CSoftVideoEncoder(int channel, const Library* library = nullptr);
    ~CSoftVideoEncoder() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool start(Proc proc) override;
    bool stop(Proc proc) override;
    bool hasFreeSlot() override;
    bool setFrameRate(int fps) override;
    bool putFrame(int width, int height, Memory::CPacket& picture) override;

    // 2048 kbit/s for every started 1920 × 1080 pixels.
    static int32_t bitrateFor(int32_t width, int32_t height);
    // The open parameters; `reopen` sets word 11 to -1.
    static EncOpenParam openParam(int32_t width, int32_t height, int32_t frameRate, int32_t bitrate, bool reopen);

protected:
    void threadProc() override;

private:
    struct Mailbox {
        int width = 0;
        int height = 0;
        Memory::CPacket picture;
        // Counts the pictures put; tells a new picture from one encoded.
        uint64_t sequence = 0;
    };

    void takeFrame(Mailbox& out);
    // Waits until a picture newer than `sequence` is put, until `deadline`
    // (microsecond ticks) or until the thread is told to end; true for a
    // new picture.
    bool waitNewer(uint64_t sequence, uint64_t deadline);
    // Sleeps until `deadline` in steps short enough to notice the end.
    void sleepUntil(uint64_t deadline);
    void encodePass(const Mailbox& frame);

    const Library* m_library;
    X264_ENC_HANDLE m_handle = nullptr;
    int32_t m_openFrameRate = 0;
    int32_t m_openBitrate = 0;
    int32_t m_openWidth = 0;
    int32_t m_openHeight = 0;
    bool m_opened = false;
    // Set when the encoder thread (re)starts: the first picture a new
    // consumer receives must be a key frame, not a P frame that refers to
    // pictures encoded before it attached.
    std::atomic<bool> m_keyOnNextPass{true};
    Infra::TSignal1<Memory::CPacket&> m_procs;
    std::atomic<int> m_frameRate{0};
    Infra::CMutex m_runMutex;

    Mailbox m_mailbox;
    std::mutex m_mailboxLock;
    std::condition_variable m_mailboxPut;
};

} // namespace Device
} // namespace Zolva
