// Send pacing handlers of a stream channel, created by name through the
// simple-factory registry. CUniform spreads each frame over several worker
// ticks (longer for key frames) so that a large frame does not leave in one
// burst; CConstrain limits the bytes per 500 ms window to a bandwidth.
// Owned and used by one channel under its mutex.
#pragma once

#include <cstdint>

#include "netautoadaptor/SimpleFactory.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CUniform {
public:
    class CFactory : public ISimpleFactory {
    public:
        CFactory();
        ~CFactory() override;
        CUniform* create();
    };
    // Makes the factory once, which registers "CUniform".
    static void registerFactory();

    // Reads the worker pool's slot period (at least 10 ms).
    CUniform();
    virtual ~CUniform() = default;

    virtual void init(int frameRate, int keyLevel);
    // A new frame of `length` bytes at `level`.
    virtual void push(int level, int length);
    virtual int blocksLeft() { return m_blocksLeft; }
    // The bytes of the next block; true for the last block of the frame.
    virtual bool nextBlock(int& length);
    // mode 0 adds the bytes back to the frame, mode 1 takes them off.
    virtual void giveBack(int bytes, int mode);

    int blocks(int level) const { return level >= 1 && level <= 10 ? m_blocks[level - 1] : 0; }
    int blockSize() const { return m_blockSize; }
    int bytesLeft() const { return m_bytesLeft; }
    int slot() const { return m_slot; }
    int keyInterval() const { return m_keyInterval; }

private:
    int m_blocks[10];
    int m_blocksLeft = 0;
    int m_bytesLeft = 0;
    int m_blockSize = 0;
    int m_keyLevel = 1;
    int m_frameRate = 30;
    int m_keyInterval = 1;
    int m_frameCounter = 0;
    int m_slot = 10;
};

class CConstrain {
public:
    class CFactory : public ISimpleFactory {
    public:
        CFactory();
        ~CFactory() override;
        CConstrain* create();
    };
    static void registerFactory();

    CConstrain() = default;
    virtual ~CConstrain() = default;

    virtual void init(int kbps, int windowMs);
    // Cuts `length` to what the window still allows; always false.
    virtual bool acquire(int& length, uint64_t nowMs);
    // mode 1 takes the bytes off the used quota, mode 0 adds them.
    virtual void giveBack(int bytes, int mode);

    int quota() const { return m_quota; }
    int used() const { return m_used; }

private:
    int m_window = 500;
    int m_quota = -1;
    int m_used = 0;
    uint64_t m_windowStart = 0;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
