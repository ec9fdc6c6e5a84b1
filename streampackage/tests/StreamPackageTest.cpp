// The "StreamPackage" and "FilePackage" components: keywords, output hand-out,
// packets, options, capacities, files and output procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/PackageModule.h"
#include "streampackage/StreamPackageImpl.h"
#include "streampackage/mkvpacket/MkvPacket.h"
#include "streampackage/mp4packet/Mp4Packet.h"
#include "streampackage/tool/Package.h"

namespace vl_test_StreamPackageTest {

using namespace Zolva;
using namespace Zolva::StreamPackage;
using Component::TComPtr;
using Infra::getLastError;
using Infra::setLastError;
using Bytes = std::vector<uint8_t>;
using DataPtr = Memory::TSharedPtr<IStreamPackageData>;

namespace {

template <class I>
TComPtr<I> create(const char* type)
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    Component::initComponentFramework();
    registerPackageFactories();
    return Component::createComponentObject<I>(std::string(type), Component::localClassId,
                                               Component::emptyServerInfo);
}

FrameInfoMap videoMap()
{
    return {{"frametype", 86}, {"framesubtype", 1}, {"encodetype", 2}, {"width", 320}, {"height", 240}, {"rate", 25}};
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool holds(const Bytes& file, const char* fourcc)
{
    return std::search(file.begin(), file.end(), fourcc, fourcc + 4) != file.end();
}

// The MP4 writer as it ends when its movie box cannot be built (the buffer
// that holds it cannot grow): everything else of the file is written.
class Mp4WithoutMovieBox : public CMp4Packet
{
public:
    int PackageEnd(const SGPackageParam*, Memory::CPacket*) override { return kSGNoMemory; }
};

uint8_t* noMemory(uint32_t)
{
    return nullptr;
}

} // namespace

TEST(StreamPackageComponent, KeywordsPickTheWriter)
{
    Bytes body(50, 0x42);
    for (const char* k : {"DAV", "dav"}) {
        TComPtr<IStreamPackage> p = create<IStreamPackage>(k);
        FrameInfoMap map = videoMap();
        EXPECT_TRUE(p->inputFrame(body.data(), 50, map)) << k;
    }
    for (const char* k : {"Dav", "mp4", "", "Zvps"}) {
        TComPtr<IStreamPackage> p = create<IStreamPackage>(k);
        ASSERT_TRUE(p) << k;
        FrameInfoMap map = videoMap();
        setLastError(0x55);
        EXPECT_FALSE(p->inputFrame(body.data(), 50, map)) << k;
        EXPECT_EQ(getLastError(), 0x55u) << k;
        DataPtr out;
        EXPECT_FALSE(p->getOutput(out));
        EXPECT_EQ(getLastError(), 10u);
        EXPECT_FALSE(p->setOption("max_rtp_packet_length", 500));
        const SGCapacityInfo* list = nullptr;
        int count = 0;
        EXPECT_FALSE(p->getCapacity(0, &list, &count));
    }
    TComPtr<IStreamPackage> p = create<IStreamPackage>("DAV");
    Infra::CVersion v = p->getVersion();
    EXPECT_STREQ(v.name, "Application");
    EXPECT_EQ(v.svnRevision, 23572);
    EXPECT_EQ(v.date.year, 2018);
}

TEST(StreamPackageComponent, OutputIsHandedOutOnce)
{
    TComPtr<IStreamPackage> p = create<IStreamPackage>("DAV");
    Bytes body(50, 0x42);
    FrameInfoMap map = videoMap();
    ASSERT_TRUE(p->inputFrame(body.data(), 50, map));
    DataPtr out;
    ASSERT_TRUE(p->getOutput(out));
    ASSERT_GE(out->getLength(), 50 + 32);
    EXPECT_EQ(memcmp(out->getData(), "ZVAV", 4), 0);
    EXPECT_EQ(le32(out->getData() + 12), uint32_t(out->getLength()));
    DataPtr again;
    EXPECT_FALSE(p->getOutput(again));
    EXPECT_EQ(getLastError(), 10u);

    // A frame the writer refuses.
    FrameInfoMap bad = {{"frametype", 86}, {"encodetype", 99}};
    EXPECT_FALSE(p->inputFrame(body.data(), 50, bad));
    EXPECT_EQ(getLastError(), 4u);
}

TEST(StreamPackageComponent, IntoTheCallersPacket)
{
    TComPtr<IStreamPackage> p = create<IStreamPackage>("DAV");
    Bytes body(100, 0x17);
    FrameInfoMap map = videoMap();
    Memory::CPacket empty;
    setLastError(0x66);
    EXPECT_FALSE(p->inputFrameEx(body.data(), 100, map, empty));
    EXPECT_EQ(getLastError(), 0x66u);

    Memory::CPacket packet(100 + 32 + 255);
    ASSERT_TRUE(p->inputFrameEx(body.data(), 100, map, packet));
    ASSERT_GE(packet.size(), 132u);
    EXPECT_EQ(le32(packet.getBuffer() + 12), packet.size());
    DataPtr out;
    ASSERT_TRUE(p->getOutput(out));
    EXPECT_EQ(out->getData(), packet.getBuffer());
    EXPECT_EQ(size_t(out->getLength()), packet.size());
}

TEST(StreamPackageComponent, OptionsAndCapacities)
{
    TComPtr<IStreamPackage> p = create<IStreamPackage>("DAV");
    EXPECT_TRUE(p->setOption("max_rtp_packet_length", 500));
    int64_t v = 77;
    EXPECT_TRUE(p->getOption("max_rtp_packet_length", &v));
    EXPECT_EQ(v, 77);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_TRUE(p->setOptionData("rtp_custom_data", data, 4));
    DataPtr out;
    EXPECT_TRUE(p->getOptionData("rtp_extension_data", out));
    EXPECT_FALSE(out);

    const SGCapacityInfo* list = nullptr;
    int count = 0;
    ASSERT_TRUE(p->getCapacity(0, &list, &count));
    EXPECT_GT(count, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(p->getCapacity(1, &list, &count));
    EXPECT_FALSE(p->getCapacity(2, &list, &count));
    EXPECT_EQ(getLastError(), 4u);
    setLastError(0);
    EXPECT_FALSE(p->getCapacity(0, nullptr, &count));
    EXPECT_EQ(getLastError(), 0u);
}

TEST(FilePackageComponent, WritesFramesToAFileOrAProcedure)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vl_filepackage_" + std::to_string(getpid()) + ".dav")).string();
    Bytes body(64, 0x29);
    {
        TComPtr<IFilePackage> f = create<IFilePackage>("dav");
        ASSERT_TRUE(f->open(path.c_str()));
        for (int k = 0; k < 3; ++k) {
            FrameInfoMap map = videoMap();
            EXPECT_TRUE(f->inputFrame(body.data(), int32_t(body.size()), map));
        }
        EXPECT_TRUE(f->close());
        DataPtr seek;
        FrameInfoMap m;
        EXPECT_FALSE(f->getSeekData(seek, m));
    }
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    size_t off = 0;
    int frames = 0;
    while (off + 24 <= file.size()) {
        ASSERT_EQ(memcmp(file.data() + off, "ZVAV", 4), 0);
        off += le32(file.data() + off + 12);
        ++frames;
    }
    EXPECT_EQ(off, file.size());
    EXPECT_EQ(frames, 3);

    TComPtr<IFilePackage> f = create<IFilePackage>("DAV");
    EXPECT_FALSE(f->open(IFilePackage::OutputProc()));
    Bytes collected;
    std::vector<int64_t> offsets;
    struct Collector {
        Bytes* bytes;
        std::vector<int64_t>* offsets;
        void take(FrameInfoMap& map, DataPtr data)
        {
            offsets->push_back(map["fileoffset"]);
            bytes->insert(bytes->end(), data->getData(), data->getData() + data->getLength());
        }
    } collector{&collected, &offsets};
    ASSERT_TRUE(f->open(IFilePackage::OutputProc(&Collector::take, &collector)));
    FrameInfoMap map = videoMap();
    EXPECT_TRUE(f->inputFrame(body.data(), int32_t(body.size()), map));
    ASSERT_FALSE(collected.empty());
    EXPECT_EQ(memcmp(collected.data(), "ZVAV", 4), 0);
    EXPECT_EQ(le32(collected.data() + 12), collected.size());
}

TEST(FilePackageComponent, Mp4SeekDataIsTheMovieBoxAtItsPlace)
{
    struct Collector {
        std::vector<std::pair<int64_t, Bytes>> blocks;
        void take(FrameInfoMap& map, DataPtr data)
        {
            blocks.emplace_back(map["fileoffset"], Bytes(data->getData(), data->getData() + data->getLength()));
        }
    } collector;
    TComPtr<IFilePackage> f = create<IFilePackage>("mp4");
    ASSERT_TRUE(f->open(IFilePackage::OutputProc(&Collector::take, &collector)));
    Bytes key = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 1, 2, 3};
    FrameInfoMap map = videoMap();
    ASSERT_TRUE(f->inputFrame(key.data(), int32_t(key.size()), map));
    DataPtr seek;
    FrameInfoMap where;
    ASSERT_TRUE(f->getSeekData(seek, where));
    EXPECT_EQ(where["seekpos"], int64_t(48 + key.size()));
    EXPECT_EQ(where["seektype"], 0);
    const Bytes movie(seek->getData(), seek->getData() + seek->getLength());
    ASSERT_GT(movie.size(), 8u);
    EXPECT_EQ(memcmp(movie.data() + 4, "moov", 4), 0);
    ASSERT_TRUE(f->close());
    // The file ends with that movie box at that place; the media data size
    // is rewritten last.
    ASSERT_GE(collector.blocks.size(), 2u);
    const auto& [at, bytes] = collector.blocks[collector.blocks.size() - 2];
    EXPECT_EQ(at, where["seekpos"]);
    EXPECT_EQ(bytes, movie);
    EXPECT_EQ(collector.blocks.back().first, 40);
}

TEST(FilePackageComponent, FailuresAndTheirCodes)
{
    TComPtr<IFilePackage> none = create<IFilePackage>("zvps");
    EXPECT_FALSE(none->open("/tmp/never-written.dav"));
    EXPECT_EQ(getLastError(), 1u);
    FrameInfoMap map = videoMap();
    uint8_t b = 0;
    EXPECT_FALSE(none->inputFrame(&b, 1, map));
    EXPECT_EQ(getLastError(), 1u);
    EXPECT_FALSE(none->close());
    EXPECT_EQ(getLastError(), 1u);

    TComPtr<IFilePackage> dav = create<IFilePackage>("DAV");
    EXPECT_FALSE(dav->open(static_cast<const char*>(nullptr)));
    EXPECT_EQ(getLastError(), 5u);
    EXPECT_FALSE(dav->open("/nonexistent-dir/x.dav"));
    EXPECT_EQ(getLastError(), 5u);

    // A disk that takes nothing: every frame and the close report it, for a
    // writer that appends and one that writes at file offsets alike.
    for (const char* type : {"DAV", "AVI", "MP4"}) {
        SCOPED_TRACE(type);
        TComPtr<IFilePackage> full = create<IFilePackage>(type);
        ASSERT_TRUE(full->open("/dev/full"));
        Bytes body = {0, 0, 0, 1, 0x65, 1, 2, 3};
        FrameInfoMap key = videoMap();
        EXPECT_FALSE(full->inputFrame(body.data(), int32_t(body.size()), key));
        EXPECT_EQ(getLastError(), 5u);
        setLastError(0);
        EXPECT_FALSE(full->close());
        EXPECT_EQ(getLastError(), 5u);
    }
}

TEST(FilePackageComponent, EveryFileTypeBeginsAndEnds)
{
    // The writers' begin and end answers reach the caller now: every type
    // opens and closes, with and without a frame (ZVAV, which wants a
    // parameter record the front end never has, too).
    struct Sink {
        void take(FrameInfoMap&, DataPtr) {}
    };
    Bytes key = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 1, 2, 3};
    for (const char* type : {"MP4", "mp464", "MOV", "MOV64", "3GP", "MP4NOSEEK", "ASF", "MKV", "AVI", "DAV", "FLV",
                             "WAV"}) {
        for (bool frame : {false, true}) {
            SCOPED_TRACE(std::string(type) + (frame ? " with a frame" : ""));
            TComPtr<IFilePackage> f = create<IFilePackage>(type);
            Sink sink;
            ASSERT_TRUE(f->open(IFilePackage::OutputProc(&Sink::take, &sink)));
            FrameInfoMap map = videoMap();
            if (frame)
                f->inputFrame(key.data(), int32_t(key.size()), map);
            setLastError(0);
            EXPECT_TRUE(f->close());
            EXPECT_EQ(getLastError(), 0u);
        }
    }
}

TEST(FilePackageComponent, WriterThatCannotBeginOrEndFailsOpenOrClose)
{
    Memory::CPacketManager::config(Memory::CPacketManager::policySystem);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vl_filepackage_end_" + std::to_string(getpid()) + ".mp4")).string();
    Bytes key = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 1, 2, 3};
    {
        // An MP4 whose movie box cannot be written: the frames went out, but
        // the file has no movie box and close says so.
        CFilePackage mp4(new Mp4WithoutMovieBox);
        ASSERT_TRUE(mp4.open(path.c_str()));
        FrameInfoMap map = videoMap();
        ASSERT_TRUE(mp4.inputFrame(key.data(), int32_t(key.size()), map));
        setLastError(0);
        EXPECT_FALSE(mp4.close());
        EXPECT_EQ(getLastError(), 4u);
        const Bytes file = readAll(path);
        EXPECT_TRUE(holds(file, "ftyp"));
        EXPECT_TRUE(holds(file, "mdat"));
        EXPECT_FALSE(holds(file, "moov"));
    }
    {
        // A Matroska writer without its work buffer cannot write the header
        // area: open fails, for a file and a procedure alike.
        SGCreateParam param{};
        param.allocate = &noMemory;
        CFilePackage mkv(new CMkvPacket(CMkvPacket::kTypeCode, &param));
        setLastError(0);
        EXPECT_FALSE(mkv.open(path.c_str()));
        EXPECT_EQ(getLastError(), 4u);
        struct Sink {
            void take(FrameInfoMap&, DataPtr) {}
        } sink;
        setLastError(0);
        EXPECT_FALSE(mkv.open(IFilePackage::OutputProc(&Sink::take, &sink)));
        EXPECT_EQ(getLastError(), 4u);
        FrameInfoMap map = videoMap();
        EXPECT_FALSE(mkv.inputFrame(key.data(), int32_t(key.size()), map));
    }
    std::filesystem::remove(path);
}

} // namespace vl_test_StreamPackageTest
