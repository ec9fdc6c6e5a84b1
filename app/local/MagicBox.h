// Manager::CMagicBox: the device's identity and product definition, one
// object per process (its factory keeps it).
//
// The channel limits come from "./ProductDefinition.ini", section
// "InputChannel", read at the first question and kept for the life of the
// process (a changed file needs a restart). Any thread may ask.
#pragma once

#include <atomic>

#include "app/local/IMagicBox.h"

namespace Zolva {
namespace Manager {

class CMagicBox : public IMagicBox
{
public:
    // The product definition file, relative to the current directory.
    static constexpr const char* definitionFile = "./ProductDefinition.ini";
    // Larger channel counts in the file are taken as this many: the logic
    // channel table is sized from them.
    static constexpr int maxChannels = 1024;

    CMagicBox();
    ~CMagicBox() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool getDeviceClass(std::string& type) override;
    bool getDeviceType(std::string& type) override;
    bool getSerialNo(std::string& serial) override;
    bool getProductDefinition(const char* name, Json::Value& value) override;

private:
    void readDefinition();

    std::atomic<int> m_localInputs {-1};
    std::atomic<int> m_networkInputs {-1};
};

} // namespace Manager
} // namespace Zolva
