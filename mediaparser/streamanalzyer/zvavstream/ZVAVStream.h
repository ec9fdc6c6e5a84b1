// CZVAVStream: reader of the system's own ZVAV frames (24-byte header,
// extension records, body, 8-byte trailer). Turns the logic data into one
// frame record per frame, checks every frame (header sum, length, trailer,
// body check value, watermark, video sequence), decrypts AES bodies when a
// key is set and carries the parameters of the last key frame over to the
// predicted frames behind it. Every outcome is a `valid` code in the
// delivered record; nothing is reported otherwise.
//
// CZLAVStream is the same reader under the magics "ZLAV"/"zlav" with the
// few differences of that format. Owns its decryptor and the copies it
// makes of record data; the frame pointers point into the logic data.
// Driven by one analyzer on one thread.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamParseBase.h"
#include "mediaparser/utils/SPAes.h"

namespace Zolva {
namespace StreamParser {

class CZVAVStream : public CStreamParseBase {
public:
    // Largest total frame length a header may claim.
    static constexpr int32_t kMaxFrameLength = 20971519;
    // Bytes that must lie behind a frame start before it is looked at.
    static constexpr int kMinLookahead = 48;

    CZVAVStream();
    ~CZVAVStream() override;

    int GetStreamType() override { return m_zlav ? 150 : 8; }
    // Kind 1 with a 16, 24 or 32-byte key: 0. Anything else: 6.
    int SetEncryptKey(int keyType, const uint8_t* key, int keyLength) override;

    // Decrypts the encrypted region of a frame already in memory, in place.
    // Nothing happens without key, for another encryption type or for a
    // region that does not lie inside the body.
    void decryptBody(SP_FRAME_INFO* info);
    // The same for a whole stored frame (frameptr, framedatalen): the region
    // is measured from the body start behind the header and extension area,
    // as the writer measured it, whatever prefix the record's body skips.
    // The record itself is left as it is.
    void decryptFrame(const SP_FRAME_INFO& info);
    // Re-derives a record from the frame bytes it points to (frameptr and
    // framedatalen): types, extension records and body. 0, or 6 for bad
    // arguments or bytes that are no frame of this format.
    int parseFrameRecord(int flag, SP_FRAME_INFO* info);

protected:
    explicit CZVAVStream(bool zlav);

    bool IsFrameHeader(uint32_t window) override;
    bool BuildFrame(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    void CheckFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;
    bool IsHeaderWord(uint32_t window) override;
    void BeginParse() override;
    void SetFrameLength(int framePos, uint32_t window, int endIndex, SP_FRAME_INFO* info) override;
    // This reader never searches ahead for the next header.
    bool FindFrameEnd(CLogicData* data, int pos, SP_FRAME_INFO* info) override { return true; }

private:
    // Per-frame state of the extension parse.
    struct Scratch {
        bool seen88 = false;
        bool seen89 = false;
        bool seen94 = false;
        bool seen95 = false;
        uint8_t record88[8] = {};
    };

    uint32_t headMagic() const;
    uint32_t tailMagic() const;
    void setTypes(const uint8_t* head, SP_FRAME_INFO* info) const;
    // False when a record reaches past the extension area.
    bool parseExtensions(const uint8_t* ext, int extLength, SP_FRAME_INFO* info);
    void carryOver(SP_FRAME_INFO* info);
    bool takeBodyPrefix(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex);
    uint8_t* keepCopy(const uint8_t* data, int length);

    const bool m_zlav;
    int32_t m_lastVideoSeq = -1;
    SP_FRAME_INFO m_lastKeyFrame{};
    Scratch m_scratch;
    // Copies of record data the delivered records point to; they live until
    // the next parse pass, by which time the analyzer has dropped the records.
    OwnedBufferList m_copies;
    CSPAes m_aes;
};

class CZLAVStream : public CZVAVStream {
public:
    CZLAVStream() : CZVAVStream(true) {}
};

// Plausibility test of a candidate ZVAV or ZLAV header (24 bytes; the magic
// is the caller's): known frame type byte, length 0..10 MiB, byte sum.
bool checkZVAVHeader(const uint8_t* header);

} // namespace StreamParser
} // namespace Zolva
