// Frame property map and the parsing library's frame records.
//
// A parsed frame is described inside the parsing library by SP_FRAME_INFO
// (filled by a stream or file reader) and outside it by FrameInfoMap, the
// vocabulary that the encoder path, the parsers and the packagers share.
// fillFrameProperties is the only writer of the map; it also translates the
// readers' record codes into the map codes. This file depends on nothing but
// the standard library so that parsers and packagers can both use it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Zolva {
namespace StreamParser {

// Key (lower-case ASCII, case-sensitive) to signed 64-bit value. An absent key
// means the frame did not carry that property; 0 is a real value.
typedef std::map<std::string, int64_t> FrameInfoMap;

// The frame record a reader fills. Callers zero it (`SP_FRAME_INFO r{};`)
// before a reader runs; a reader sets only what its container carries.
// In-memory record, never written to a wire or file as it stands.
struct SP_FRAME_INFO
{
    int32_t frametype;        // 0 none, 1 video, 2 audio, 3 data
    int32_t framesubtype;     // video: 0 I, 1 P, 2 B; further kinds per reader
    int32_t encodetype;       // numbering depends on frametype
    int32_t streamtype;       // record stream type of the source stream
    uint8_t* bodyptr;         // first body byte (payload without container header)
    int32_t framebodylen;
    uint8_t* frameptr;        // first byte of the whole frame as it lies in the stream
    int32_t framedatalen;
    int32_t year, month, day, hour, minute, second, millisecond;  // all 0: none
    int32_t timestamp;        // in the container's own unit
    int32_t frameseq;
    int32_t rate;
    int32_t width, height;
    int32_t deinterlace;
    int32_t mediaflag;
    int32_t samplespersec;
    int32_t bitspersample;
    int32_t channels;
    int32_t valid;            // 0 passed every check, else the failed check
    int32_t fogflag;
    int32_t fogthmode, fogthintension, fogairlightmode, fogairlightintension;
    uint8_t svcalllevels, svclevelorder;
    uint16_t tpcompanytype, tpstreamheaderlen;
    uint8_t matotalchannels, macurchannel;
    uint32_t encrypttype;
    int32_t encryptlen;
    uint8_t customchangetype, custonchangelen, custonchangevalue;
    uint16_t ratevalue, ratedenominator;
    uint16_t n_slice, m_slice;
    uint16_t slicewidth, sliceheight;
    uint16_t blocktableoffset;   // from frameptr
    uint16_t blocktablelen;      // bytes, 16 per block
    uint8_t fisheyegain, fisheyedenoiselevel, fishinstallstyle, fisheyecorrectmode;
    uint16_t fisheyecircle_x, fisheyecircle_y, fisheyeradius;
    uint16_t encryptoffset;
    uint8_t ratiowidth, ratioheigth, ratioencodewidth, ratioencodeheight;
    uint32_t digtalsignaturesamplelen;
    uint16_t digtalsignatureencdeclen;
    uint8_t digtalsignaturedigestalgorithm, digtalsignatureencryptalogrithm;
    uint8_t* digtalsignatureencdecptr;
    uint8_t rotationangle;
    uint32_t bitspersec;
    uint16_t programcount, programnumber;

    // Reader-private fields, never exported to the map.
    int32_t picstructure;     // 1 top field, 2 bottom field, 3 frame
    uint8_t* codecdata;       // codec configuration kept beside the frame
    int32_t codecdatalen;
    uint8_t extb0len;
    uint16_t extb0value;
    uint8_t* extb0data;
    uint8_t exta1flag;
    uint8_t extb1len;
    uint8_t* extb1data;
    int32_t refframeseq;
    uint32_t extb3value;
    uint8_t extb3byte4, extb3byte5;
    uint8_t extb4rows, extb4cols;
    uint16_t extb4offset, extb4len;
    uint8_t prefixbyte0, prefixbyte1, prefixbyte2;
    uint8_t truncated;        // 1: the frame's bytes are incomplete (a PES
                              // shorter than announced, a lone field)
    uint8_t bframecount;      // B frames that follow this I/P frame
};

// Companion record; the file front end exports fileoffset and fileindex.
struct SP_FRAME_INFO_EX
{
    int64_t fileoffset;
    int32_t fileindex;
    // Reader-private (ZVAV data sub-type 22).
    uint16_t osdvalue0;
    uint16_t osdvalue1;
    uint8_t osddatawordsize;
    uint8_t osdvalue5;
};

// File information record of the file front end.
struct SP_FILE_INFO
{
    uint32_t filelength;
    uint32_t createtime;
    uint32_t fileduration;
    uint32_t framecount;
    uint32_t videocount;
    uint32_t audiocount;
    uint32_t keyframecount;
    uint32_t maxframesize;
};

// Bytes of one frame as fillFrameProperties reports them: the front ends wrap
// this pair in their data objects. Nothing is owned.
struct FrameDataRef
{
    uint8_t* data = nullptr;
    int32_t length = 0;
};

// Adds the keys of one frame (and of its companion and file records, each may
// be null) to `map`; never removes or clears a key. `out` becomes
// (frameptr, framedatalen) when `frame` is given, else (null, 0).
// "headerlen" is bodyptr - frameptr when the body starts inside the frame's
// bytes or right behind them; a body that starts anywhere else, or has no
// pointer, is written as none: "headerlen" and "framebodylen" 0.
FrameDataRef& fillFrameProperties(FrameDataRef& out, const SP_FRAME_INFO* frame,
                                  const SP_FRAME_INFO_EX* ex, const SP_FILE_INFO* file,
                                  FrameInfoMap& map);

// Map codes of "frametype".
enum : int64_t {
    kMapFrameVideo = 86,    // 'V'
    kMapFrameAudio = 65,    // 'A'
    kMapFrameData = 88,     // 'X'
    kMapFrameUnknown = 85,  // 'U'
};

// Record code to map code conversions.
int64_t mapFrameType(int32_t recordFrameType);
int64_t mapFrameSubType(int32_t recordSubType);
int64_t mapEncodeType(int32_t recordFrameType, int32_t recordEncodeType);
int64_t mapStreamType(int32_t recordStreamType);
int64_t mapValidCode(int32_t recordValid);

}  // namespace StreamParser
}  // namespace Zolva
