// CConsoEmployer: the console command "naastat", through which an operator
// inspects and retunes the adaptation policies of a channel and stream
// (buffer strategy, algorithms, configuration, dumps, log mask, version).
// It is registered with the console component when there is one; the
// command procedure may also be called directly. One command runs at a time.
#pragma once

#include <string>

#include "infra/infra3/Mutex.h"
#include "netautoadaptor/debughelper/ParamParser.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CConsoEmployer {
public:
    static CConsoEmployer* instance();

    // False (with a logged line) when there is no console component.
    bool registerCmd();
    bool unregisterCmd();

    // The command procedure: -1 when no option was found, else 0 after
    // running the options in the alphabetical order of their texts.
    int onCommand(int argc, char** argv);

private:
    CConsoEmployer() = default;
    void execute(const std::string& option, const std::string& value);
    void execVersion();
    void execHelp();

    Infra::CMutex m_mutex;
    CParamParser m_parser;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
