// The product-definition box, the event managers, the upgrader, the video
// capability objects and the storage components.
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/local/DeviceIdentity.h"
#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/IEventManager.h"
#include "app/local/IEventManagerEx.h"
#include "app/local/IMagicBox.h"
#include "app/local/IStorage.h"
#include "app/local/IUpgrader.h"
#include "app/local/Upgrader.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/infra3/Version.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"

namespace vl_test_DeviceBoxTest {

using namespace Zolva;
using Component::TComPtr;
using Component::emptyServerInfo;
using Component::localClassId;

namespace {

template <class I>
TComPtr<I> lookup()
{
    return Component::getLocalInstance<I>();
}

Json::Value definition(const char* name, Json::Value start = Json::Value())
{
    Json::Value value = start;
    EXPECT_TRUE(lookup<Manager::IMagicBox>()->getProductDefinition(name, value)) << name;
    return value;
}

bool notImplemented(bool answer)
{
    return !answer && Infra::getLastError() == Component::errorNotImplemented;
}

using DeviceBoxTest = LocalTest::LocalDeviceFixture;

} // namespace

TEST_F(DeviceBoxTest, ProductDefinitionWithoutFileIsZero)
{
    EXPECT_EQ(definition("MaxLocalInputChannels"), Json::Value(0));
    EXPECT_EQ(definition("MaxNetInputChannels"), Json::Value(0));
    EXPECT_EQ(definition("MaxRemoteInputChannels"), Json::Value(0));
}

TEST_F(DeviceBoxTest, ProductDefinitionLimits)
{
    writeProductDefinition(4, 2);
    EXPECT_EQ(definition("MaxLocalInputChannels"), Json::Value(4));
    EXPECT_EQ(definition("MaxNetInputChannels"), Json::Value(2));
    EXPECT_EQ(definition("MaxRemoteInputChannels"), Json::Value(6));
    EXPECT_TRUE(definition("Encryption").isNull());
    EXPECT_EQ(definition("VideoStandards", "kept"), Json::Value("kept"));
    Json::Value value;
    EXPECT_FALSE(lookup<Manager::IMagicBox>()->getProductDefinition(nullptr, value));

    // Read once: a later change of the file needs a restart.
    writeProductDefinition(8, 8);
    EXPECT_EQ(definition("MaxRemoteInputChannels"), Json::Value(6));
}

TEST_F(DeviceBoxTest, AbsurdLimitsAreBounded)
{
    LocalTest::writeFile(m_dir.file("ProductDefinition.ini"),
                         "[InputChannel]\nMaxLocalChannel=2147483647\nMaxNetChannel=-5\n");
    EXPECT_EQ(definition("MaxLocalInputChannels"), Json::Value(1024));
    EXPECT_EQ(definition("MaxNetInputChannels"), Json::Value(0));
    EXPECT_EQ(definition("MaxRemoteInputChannels"), Json::Value(1024));
}

TEST_F(DeviceBoxTest, Identity)
{
    TComPtr<Manager::IMagicBox> box = lookup<Manager::IMagicBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box.get(), lookup<Manager::IMagicBox>().get());
    std::string text;
    EXPECT_TRUE(box->getDeviceClass(text));
    EXPECT_EQ(text, "DVR");
    EXPECT_TRUE(box->getDeviceType(text));
    EXPECT_EQ(text, "DVR");
    EXPECT_TRUE(box->getSerialNo(text));
    EXPECT_EQ(text, Manager::kDeviceSerialNo);
    EXPECT_TRUE(notImplemented(box->reboot()));
    EXPECT_TRUE(notImplemented(box->getHardwareVersion(text)));
    EXPECT_STREQ(box->getVersion().name, "CMagicBox");
}

TEST_F(DeviceBoxTest, DeviceEventManagerImplementsNothing)
{
    TComPtr<Manager::IEventManager> events = lookup<Manager::IEventManager>();
    ASSERT_TRUE(events);
    Json::Value data;
    EXPECT_TRUE(notImplemented(events->notify("KickOut", 1, Manager::IEventManager::actionPulse, nullptr, &data)));
    EXPECT_TRUE(notImplemented(events->attachAction("RPCSubscribe", Manager::IEventManager::EventProc())));
    EXPECT_TRUE(notImplemented(events->getCaps(data)));
    EXPECT_EQ(events.get(), lookup<Manager::IEventManager>().get());
}

TEST_F(DeviceBoxTest, TaskEventsReachTheOneSubscriber)
{
    struct Window
    {
        void onState(int channel, const char* state)
        {
            ++calls;
            lastChannel = channel;
            lastState = state;
        }
        int calls = 0;
        int lastChannel = -1;
        std::string lastState;
    } first, second;
    using Proc = Media::IEventManagerEx::Proc;

    TComPtr<Media::IEventManagerEx> events = lookup<Media::IEventManagerEx>();
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->notify(0, "Warning")) << "no subscriber yet";
    EXPECT_TRUE(events->attach(Proc(&Window::onState, &first)));
    EXPECT_TRUE(events->notify(3, "Warning"));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.lastChannel, 3);
    EXPECT_EQ(first.lastState, "Warning");

    EXPECT_TRUE(events->attach(Proc(&Window::onState, &second)));
    EXPECT_TRUE(events->notify(1, "Normal"));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.lastState, "Normal");

    EXPECT_TRUE(events->detach(Proc(&Window::onState, &second)));
    EXPECT_TRUE(events->notify(2, "Warning"));
    EXPECT_EQ(second.calls, 2) << "detach keeps the subscriber";
}

TEST_F(DeviceBoxTest, UpgraderWritesThePiecesInOrder)
{
    TComPtr<Manager::IUpgrader> upgrader = lookup<Manager::IUpgrader>();
    ASSERT_TRUE(upgrader);
    EXPECT_FALSE(upgrader->prepare()) << "no Upgrade folder";
    EXPECT_FALSE(upgrader->execute(0)) << "not prepared";

    ASSERT_EQ(::mkdir(m_dir.file("Upgrade").c_str(), 0700), 0);
    ASSERT_TRUE(upgrader->prepare());
    EXPECT_TRUE(upgrader->appendBuffer("abc", 3));
    Memory::CPacket packet(5);
    ASSERT_TRUE(packet.valid());
    packet.resize(0);
    packet.putBuffer("defgh", 5);
    EXPECT_TRUE(upgrader->appendData(packet, 0));
    EXPECT_FALSE(upgrader->appendBuffer(nullptr, 4));
    EXPECT_TRUE(upgrader->setFile("x"));
    EXPECT_TRUE(upgrader->start());
    EXPECT_TRUE(upgrader->execute(1));
    EXPECT_EQ(LocalTest::readFile(m_dir.file("Upgrade/LibTest.exe")), "abcdefgh");
    EXPECT_FALSE(upgrader->execute(1)) << "the file was closed";

    // A second upgrade starts from an empty file and list; cancel drops.
    ASSERT_TRUE(upgrader->prepare());
    EXPECT_TRUE(upgrader->appendBuffer("zz", 2));
    EXPECT_TRUE(upgrader->cancel());
    EXPECT_TRUE(upgrader->appendBuffer("y", 1));
    EXPECT_TRUE(upgrader->execute(0));
    EXPECT_EQ(LocalTest::readFile(m_dir.file("Upgrade/LibTest.exe")), "y");
    Json::Value state;
    EXPECT_TRUE(notImplemented(upgrader->getState(state)));
}

TEST_F(DeviceBoxTest, UpgraderKeepsItsPiecesBetweenLookups)
{
    ASSERT_EQ(::mkdir(m_dir.file("Upgrade").c_str(), 0700), 0);
    ASSERT_TRUE(lookup<Manager::IUpgrader>()->prepare());
    ASSERT_TRUE(lookup<Manager::IUpgrader>()->appendBuffer("1234", 4));
    ASSERT_TRUE(lookup<Manager::IUpgrader>()->execute(0));
    EXPECT_EQ(LocalTest::readFile(m_dir.file("Upgrade/LibTest.exe")), "1234");
}

TEST_F(DeviceBoxTest, UpgraderReportsWriteErrors)
{
    ASSERT_EQ(::mkdir(m_dir.file("Upgrade").c_str(), 0700), 0);
    // The child's file size limit makes the write come up short.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
            _exit(2);
        }
        TComPtr<Manager::IUpgrader> upgrader = lookup<Manager::IUpgrader>();
        std::string data(4096, 'u');
        if (!upgrader->prepare() || !upgrader->appendBuffer(data.data(), static_cast<unsigned>(data.size()))) {
            _exit(3);
        }
        _exit(upgrader->execute(0) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DeviceBoxTest, UpgraderRefusesAnEndlessPackage)
{
    ASSERT_EQ(::mkdir(m_dir.file("Upgrade").c_str(), 0700), 0);
    TComPtr<Manager::IUpgrader> upgrader = lookup<Manager::IUpgrader>();
    ASSERT_TRUE(upgrader->prepare());
    const std::string piece(1 << 20, 'p');
    uint64_t total = 0;
    while (upgrader->appendBuffer(piece.data(), static_cast<unsigned>(piece.size()))) {
        total += piece.size();
        ASSERT_LE(total, Manager::CUpgrader::maxPackageSize);
    }
    EXPECT_EQ(total, Manager::CUpgrader::maxPackageSize);
    EXPECT_TRUE(upgrader->cancel());
    EXPECT_TRUE(upgrader->appendBuffer(piece.data(), static_cast<unsigned>(piece.size())));
}

TEST_F(DeviceBoxTest, VideoInput)
{
    TComPtr<Media::IDevVideoIn> a =
        Component::getComponentInstance<Media::IDevVideoIn>(0, localClassId, emptyServerInfo);
    TComPtr<Media::IDevVideoIn> b =
        Component::getComponentInstance<Media::IDevVideoIn>(0, localClassId, emptyServerInfo);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());

    Media::IDevVideoIn::Size size {};
    EXPECT_TRUE(a->getMaxSize(size));
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
    Json::Value caps(Json::objectValue);
    caps["Other"] = "kept";
    EXPECT_TRUE(a->getCaps(caps));
    EXPECT_EQ(caps["MaxWidth"], Json::Value(1920));
    EXPECT_EQ(caps["MaxHeight"], Json::Value(1080));
    EXPECT_EQ(caps["Other"], Json::Value("kept"));
    EXPECT_EQ(caps.size(), 3u);
    float fps = 0;
    EXPECT_TRUE(notImplemented(a->getMaxFrameRate(1920, 1080, fps)));

    int channels = -1;
    EXPECT_TRUE(Component::getFactoryCount<Media::IDevVideoIn>(channels, localClassId, emptyServerInfo));
    EXPECT_EQ(channels, 0);
}

TEST_F(DeviceBoxTest, VideoEncoder)
{
    TComPtr<Media::IDevVideoEnc> enc =
        Component::getComponentInstance<Media::IDevVideoEnc>(0, 0, 0, localClassId, emptyServerInfo);
    ASSERT_TRUE(enc);
    Json::Value types(Json::objectValue);
    types["Old"] = 1;
    EXPECT_TRUE(enc->getCompressionTypes(types));
    Json::Value expected(Json::arrayValue);
    expected.append("MPEG4");
    expected.append("H.264");
    EXPECT_EQ(types, expected);

    Json::Value format = "untouched";
    EXPECT_TRUE(notImplemented(enc->getTemporaryFormat(format)));
    EXPECT_EQ(format, Json::Value("untouched"));
    EXPECT_TRUE(notImplemented(enc->setTemporaryFormat(format)));
    EXPECT_TRUE(notImplemented(enc->restorePresetFormat()));
    EXPECT_TRUE(notImplemented(enc->setIFrame()));
    Infra::setLastError(0);
    EXPECT_FALSE(enc->getSnapshot(0).valid());
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
}

TEST_F(DeviceBoxTest, StorageHasNothing)
{
    TComPtr<Storage::IMediaFileFind> finder =
        Component::createComponentObject<Storage::IMediaFileFind>(localClassId, emptyServerInfo);
    ASSERT_TRUE(finder);
    Json::Value condition, infos = "untouched";
    int found = -7;
    EXPECT_TRUE(finder->findFile(condition));
    EXPECT_TRUE(finder->findNextFile(1, found, infos));
    EXPECT_EQ(found, -7);
    EXPECT_EQ(infos, Json::Value("untouched"));
    EXPECT_TRUE(finder->close());
    unsigned count = 0;
    EXPECT_TRUE(notImplemented(finder->getCount(count)));

    // The one finder outlives its takers.
    Storage::IMediaFileFind* first = finder.get();
    finder = TComPtr<Storage::IMediaFileFind>();
    TComPtr<Storage::IMediaFileFind> again =
        Component::createComponentObject<Storage::IMediaFileFind>(localClassId, emptyServerInfo);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), first);
    EXPECT_TRUE(again->findFile(condition));
    EXPECT_FALSE(Component::createComponentObject<Storage::IMediaFileFind>(0, localClassId, emptyServerInfo));

    TComPtr<Storage::IStorageDeviceManager> storage = lookup<Storage::IStorageDeviceManager>();
    ASSERT_TRUE(storage);
    Json::Value devices;
    EXPECT_TRUE(storage->getDeviceInfo("", devices));
    EXPECT_TRUE(devices.isNull());
}

} // namespace vl_test_DeviceBoxTest
