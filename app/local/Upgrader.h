// Manager::CUpgrader: collects an upgrade package in memory and writes it to
// "<current directory>/Upgrade/LibTest.exe" when the upgrade is executed.
// Nothing in the program runs that file.
//
// One object per process (its factory keeps it), shared by the DVRIP and
// JSON-RPC upgrade paths; a lock keeps concurrent callers from tearing the
// piece list. Owns the output file while prepared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/local/IUpgrader.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Manager {

class CUpgrader : public IUpgrader
{
public:
    // A package is held in memory until it is executed; a peer must not be
    // able to grow it without bound.
    static constexpr uint64_t maxPackageSize = uint64_t(256) << 20;

    CUpgrader();
    ~CUpgrader() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    // Creates (or cuts to zero) the output file; the folder "Upgrade" must
    // exist. Drops pieces appended before.
    bool prepare() override;
    bool appendData(const Memory::CPacket& packet, int flag) override;
    // False for null data with a length, or when the package would exceed
    // maxPackageSize.
    bool appendBuffer(const void* data, unsigned int length) override;
    bool setFile(const char* name) override;
    bool cancel() override;
    // Writes the pieces in order and closes the file. False when prepare
    // was not called (or failed) or any write fails.
    bool execute(int autoReboot) override;
    bool check(Json::Value& info) override;
    bool start() override;
    bool setUrl(const char* url, const CheckInfo& check) override;

    // The file prepare writes to, relative to the current directory.
    static std::string outputPath();

private:
    void closeFile();

    Infra::CMutex m_lock;
    int m_fd = -1;
    std::vector<std::vector<uint8_t>> m_pieces;
    uint64_t m_size = 0;
};

} // namespace Manager
} // namespace Zolva
