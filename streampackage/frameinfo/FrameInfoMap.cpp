#include "streampackage/frameinfo/FrameInfoMap.h"

#include <string>


namespace Zolva {
namespace StreamParser {

namespace {

struct CodePair
{
    int32_t record;
    int64_t map;
};

template <size_t N>
int64_t lookup(const CodePair (&table)[N], int32_t record, int64_t fallback)
{
    for (const CodePair& p : table) {
        if (p.record == record) {
            return p.map;
        }
    }
    return fallback;
}

const CodePair kFrameTypes[] = {
    {1, kMapFrameVideo}, {2, kMapFrameAudio}, {3, kMapFrameData},
};

// 6 maps to 6 and 12 to 0 on purpose: callers depend on these exact codes.
const CodePair kSubTypes[] = {
    {0, 1},    {1, 2},    {2, 3},    {3, 4},    {4, 5},    {5, 6},    {6, 6},
    {7, 8},    {8, 9},    {9, 10},   {10, 11},  {11, 12},  {13, 14},  {14, 15},
    {15, 16},  {16, 24},  {17, 23},  {18, 25},  {19, 26},  {20, 27},  {21, 28},
    {22, 29},  {128, 17}, {129, 18}, {130, 19}, {131, 20}, {132, 21}, {255, 22},
};

const CodePair kVideoEncodeTypes[] = {
    {1, 1},  {2, 2},  {4, 2},  {8, 2},  {3, 3},  {11, 4},  {12, 5},  {9, 6},
    {35, 7}, {37, 8}, {38, 9}, {39, 10}, {40, 11}, {41, 12}, {129, 13},
};

const CodePair kStreamTypes[] = {
    {0, 0},   {1, 4},   {3, 1},   {4, 2},   {5, 3},   {6, 0},   {7, 7},
    {8, 6},   {9, 12},  {10, 13}, {11, 4},  {12, 8},  {13, 0},  {14, 11},
    {15, 15}, {16, 5},  {17, 10}, {18, 16}, {19, 18}, {20, 0},  {21, 21},
    {22, 22}, {23, 23}, {24, 19}, {25, 24}, {26, 25}, {27, 14}, {28, 26},
    {30, 0},  {31, 0},  {154, 0}, {194, 0},
};

int64_t deinterlaceCode(int32_t v)
{
    return (v == 0 || v == 1) ? v : 2;
}

int64_t signatureAlgorithmCode(uint8_t v)
{
    return v == 1 ? 1 : 0;
}

int16_t readLE16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

int32_t readLE32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                   (uint32_t(p[3]) << 24));
}

// Where the body lies, counted from the frame's first byte: inside the
// frame's bytes, or right behind them where a reader (or a front end)
// carries a converted body in one block with the frame. A body anywhere else
// (no pointer, another buffer, or one that begins inside the frame and runs
// past its end) cannot be reached from the frame's bytes: the map then says
// there is none ("framebodylen" 0, "headerlen" 0) instead of giving the
// distance between two unrelated buffers, a length beyond the bytes handed
// out, or a mark a caller would take for a place.
struct BodyPlace
{
    int64_t header = 0;
    int64_t length = 0;
};

BodyPlace bodyPlace(const SP_FRAME_INFO& f)
{
    BodyPlace place;
    if (f.frameptr == nullptr || f.bodyptr == nullptr || f.framedatalen < 0)
        return place;
    // Compared as addresses: the two may lie in unrelated buffers.
    const uintptr_t frame = uintptr_t(f.frameptr);
    const uintptr_t body = uintptr_t(f.bodyptr);
    if (body < frame || body - frame > uintptr_t(f.framedatalen))
        return place;
    const int64_t header = int64_t(body - frame);
    const int64_t length = f.framebodylen > 0 ? f.framebodylen : 0;
    // At the frame's end is where a carried body starts; any earlier start
    // is inside the frame, and the body must end there too.
    if (header < f.framedatalen && header + length > f.framedatalen)
        return place;
    place.header = header;
    place.length = length;
    return place;
}

void putFrameGroup(const SP_FRAME_INFO& f, FrameInfoMap& map)
{
    map["frametype"] = mapFrameType(f.frametype);
    map["framesubtype"] = mapFrameSubType(f.framesubtype);
    map["encodetype"] = mapEncodeType(f.frametype, f.encodetype);
    map["streamtype"] = mapStreamType(f.streamtype);
    map["frameseq"] = f.frameseq;
    map["valid"] = mapValidCode(f.valid);
    map["framedatalen"] = f.framedatalen;
    const BodyPlace body = bodyPlace(f);
    map["framebodylen"] = body.length;
    map["headerlen"] = body.header;
}

void putTimeGroup(const SP_FRAME_INFO& f, FrameInfoMap& map)
{
    if (f.year || f.month || f.day || f.hour || f.minute || f.second || f.millisecond) {
        map["year"] = f.year;
        map["month"] = f.month;
        map["day"] = f.day;
        map["hour"] = f.hour;
        map["minute"] = f.minute;
        map["second"] = f.second;
        map["millisecond"] = f.millisecond;
    }
    map["timestamp"] = f.timestamp;
}

void putSliceGroup(const SP_FRAME_INFO& f, FrameInfoMap& map)
{
    map["n_slice"] = f.n_slice;
    map["m_slice"] = f.m_slice;
    map["width"] = f.slicewidth;
    map["height"] = f.sliceheight;

    uint64_t blocks = uint64_t(f.n_slice) * f.m_slice;
    if (blocks != uint64_t(f.blocktablelen / 16) || f.frameptr == nullptr) {
        return;
    }
    // The table is read from the frame bytes: it must lie inside the frame.
    uint64_t tableEnd = uint64_t(f.blocktableoffset) + blocks * 16;
    if (f.framedatalen < 0 || tableEnd > uint64_t(f.framedatalen)) {
        return;
    }
    const uint8_t* entry = f.frameptr + f.blocktableoffset;
    for (uint64_t i = 0; i < blocks; ++i, entry += 16) {
        std::string n = std::to_string(i + 1);
        map["blockpos_left_" + n] = readLE16(entry + 0);
        map["blockpos_top_" + n] = readLE16(entry + 2);
        map["blockpos_right_" + n] = readLE16(entry + 4);
        map["blockpos_bottom_" + n] = readLE16(entry + 6);
        map["blockdata_offset_" + n] = readLE32(entry + 8);
    }
}

void putOptionalGroups(const SP_FRAME_INFO& f, FrameInfoMap& map)
{
    if (f.fogflag) {
        map["fogthmode"] = f.fogthmode;
        map["fogthintension"] = f.fogthintension;
        map["fogairlightmode"] = f.fogairlightmode;
        map["fogairlightintension"] = f.fogairlightintension;
    }
    if (f.svcalllevels) {
        map["svcalllevels"] = f.svcalllevels;
        map["svclevelorder"] = f.svclevelorder;
    }
    if (f.tpcompanytype) {
        map["tpcompanytype"] = f.tpcompanytype;
        map["tpstreamheaderlen"] = f.tpstreamheaderlen;
    }
    if (f.matotalchannels) {
        map["matotalchannels"] = f.matotalchannels;
        map["macurchannel"] = f.macurchannel;
    }
    if (f.encrypttype) {
        map["encrypttype"] = f.encrypttype;
        map["encryptlen"] = f.encryptlen;
        map["encryptoffset"] = f.encryptoffset;
    }
    if (f.customchangetype) {
        map["customchangetype"] = f.customchangetype;
        map["custonchangelen"] = f.custonchangelen;
        map["custonchangevalue"] = f.custonchangevalue;
    }
    if (f.ratedenominator) {
        map["ratevalue"] = f.ratevalue;
        map["ratedenominator"] = f.ratedenominator;
    }
    if (f.n_slice && f.m_slice) {
        putSliceGroup(f, map);
    }
    if (f.fishinstallstyle) {
        map["fisheyegain"] = f.fisheyegain;
        map["fisheyedenoiselevel"] = f.fisheyedenoiselevel;
        map["fishinstallstyle"] = f.fishinstallstyle;
        map["fisheyecircle_x"] = f.fisheyecircle_x;
        map["fisheyecircle_y"] = f.fisheyecircle_y;
        map["fisheyeradius"] = f.fisheyeradius;
        map["fisheyecorrectmode"] = f.fisheyecorrectmode;
    }
    if (f.digtalsignaturesamplelen) {
        map["digtalsignaturesamplelen"] = f.digtalsignaturesamplelen;
        map["digtalsignatureencdeclen"] = f.digtalsignatureencdeclen;
        map["digtalsignaturedigestalgorithm"] = signatureAlgorithmCode(f.digtalsignaturedigestalgorithm);
        map["digtalsignatureencryptalogrithm"] = signatureAlgorithmCode(f.digtalsignatureencryptalogrithm);
        // The whole address: a caller turns it back into a pointer, which a
        // 32-bit value cannot hold on this platform.
        map["digtalsignatureencdecptr"] = int64_t(intptr_t(f.digtalsignatureencdecptr));
    }
    if (f.ratiowidth && f.ratioheigth) {
        map["ratiowidth"] = f.ratiowidth;
        map["ratioheigth"] = f.ratioheigth;
        map["ratioencodewidth"] = f.ratioencodewidth;
        map["ratioencodeheight"] = f.ratioencodeheight;
    }
    if (f.rotationangle) {
        map["rotationangle"] = f.rotationangle;
    }
    if (f.programcount) {
        map["programcount"] = f.programcount;
        map["programnumber"] = f.programnumber;
    }
}

}  // namespace

int64_t mapFrameType(int32_t recordFrameType)
{
    return lookup(kFrameTypes, recordFrameType, kMapFrameUnknown);
}

int64_t mapFrameSubType(int32_t recordSubType)
{
    return lookup(kSubTypes, recordSubType, 0);
}

int64_t mapEncodeType(int32_t recordFrameType, int32_t recordEncodeType)
{
    if (recordFrameType == 1) {
        return lookup(kVideoEncodeTypes, recordEncodeType, 0);
    }
    if (recordFrameType == 2) {
        if (recordEncodeType >= 7 && recordEncodeType <= 16) {
            return recordEncodeType + 14;  // 7..16 -> 21..30
        }
        if (recordEncodeType == 22) {
            return 31;
        }
        if (recordEncodeType >= 25 && recordEncodeType <= 33) {
            return recordEncodeType + 7;  // 25..33 -> 32..40
        }
    }
    return 0;
}

int64_t mapStreamType(int32_t recordStreamType)
{
    if (recordStreamType >= 129 && recordStreamType <= 153) {
        return recordStreamType;  // vendor streams keep their number
    }
    return lookup(kStreamTypes, recordStreamType, 0);
}

int64_t mapValidCode(int32_t recordValid)
{
    switch (recordValid) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 9:
        return recordValid;
    case 11:
        return 6;
    default:
        return 10;
    }
}

FrameDataRef& fillFrameProperties(FrameDataRef& out, const SP_FRAME_INFO* frame,
                                  const SP_FRAME_INFO_EX* ex, const SP_FILE_INFO* file,
                                  FrameInfoMap& map)
{
    if (frame) {
        const SP_FRAME_INFO& f = *frame;
        putFrameGroup(f, map);
        if (f.frametype == 1) {
            map["rate"] = f.rate;
            map["width"] = f.width;
            map["height"] = f.height;
            map["deinterlace"] = deinterlaceCode(f.deinterlace);
            map["mediaflag"] = f.mediaflag;
        } else if (f.frametype == 2) {
            map["samplespersec"] = f.samplespersec;
            map["bitspersample"] = f.bitspersample;
            map["channels"] = f.channels;
            map["bitspersec"] = f.bitspersec;
        }
        putTimeGroup(f, map);
        putOptionalGroups(f, map);
        out.data = f.frameptr;
        out.length = f.framedatalen;
    } else {
        out.data = nullptr;
        out.length = 0;
    }
    if (ex) {
        map["fileoffset"] = ex->fileoffset;
        map["fileindex"] = ex->fileindex;
    }
    if (file) {
        map["filelength"] = file->filelength;
        map["fileduration"] = file->fileduration;
        map["createtime"] = file->createtime;
        map["framecount"] = file->framecount;
        map["videocount"] = file->videocount;
        map["audiocount"] = file->audiocount;
        map["keyframecount"] = file->keyframecount;
        map["maxframesize"] = file->maxframesize;
    }
    return out;
}

}  // namespace StreamParser
}  // namespace Zolva
