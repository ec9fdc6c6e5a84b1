#include "netautoadaptor/debughelper/ConsoEmployer.h"

#include "infra/component/Component.h"
#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NaaLog.h"
#include "app/local/IConsole.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelError;
using Infra::printLevelInfo;

namespace {
const char kCommand[] = "naastat";
const char kHelpName[] = "naastat -h";

const char* const kHelp[] = {
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n",
    "+  usage: naastat OPTION1 [ARG1] [OPTION2] [ARG2]               +\n",
    "+ -bs n:n:n      #set buffer strategy to server                 +\n",
    "+  #n:n:n stand for channel:stream:bufferStrategy               +\n",
    "+  #bufferStrategy 0-default 1-fluency 2-realtime               +\n",
    "+ -alg n:n:n:n[:n] #set algorithm to channel:stream             +\n",
    "+  #n:n:n:n:n stand for channel:stream:alg:enable:param         +\n",
    "+ -conf n:n:n:n:n:n:n:n #set config to channel:stream           +\n",
    "+  #n:n:n:n:n:n:n:n stand for channel:stream:$NAAConfig$        +\n",
    "+ -dump n:n      #print NAAPolicy details of channel:stream     +\n",
    "+ -log n         #set log level, see @NetAutoAdaptor::LogLevel  +\n",
    "+ -v             #print svn version and compiling time          +\n",
    "+ -h             #print a help synopsis                         +\n",
    "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n",
};
}  // namespace

CConsoEmployer* CConsoEmployer::instance()
{
    static CConsoEmployer* employer = new CConsoEmployer;
    return employer;
}

bool CConsoEmployer::registerCmd()
{
    Component::TComPtr<Manager::IConsole> console = Component::getLocalInstance<Manager::IConsole>();
    if (!console) {
        NAA_PRINT(printLevelError, "obj:%pgetComponentInstance<Manager::IConsole> failed.\n",
                  static_cast<const void*>(this));
        return false;
    }
    return console->registerCommand(Manager::IConsole::Proc(&CConsoEmployer::onCommand, this), kCommand, kHelpName);
}

bool CConsoEmployer::unregisterCmd()
{
    Component::TComPtr<Manager::IConsole> console = Component::getLocalInstance<Manager::IConsole>();
    if (!console) {
        NAA_PRINT(printLevelError, "obj:%pgetComponentInstance<Manager::IConsole> failed.\n",
                  static_cast<const void*>(this));
        return false;
    }
    return console->unregisterCommand(kCommand);
}

int CConsoEmployer::onCommand(int argc, char** argv)
{
    Infra::CGuard guard(m_mutex);
    m_parser.reset();
    if (!m_parser.parse(argc, argv))
        return -1;
    for (const auto& option : m_parser.options())
        execute(option.first, option.second);
    return 0;
}

void CConsoEmployer::execute(const std::string& option, const std::string& value)
{
    CNAAManagerImp* manager = CNAAManagerImp::instance();
    int v[8] = {};
    unsigned count = 0;
    if (option == "-bs") {
        count = 3;
        if (m_parser.getMultiParam(value, v, count) && count == 3)
            manager->setBufferStrategy(v[0], v[1], v[2]);
    } else if (option == "-dump") {
        count = 2;
        if (m_parser.getMultiParam(value, v, count) && count == 2)
            manager->dump(v[0], v[1]);
        else
            manager->dump(-1, -1);
    } else if (option == "-log") {
        count = 1;
        if (m_parser.getMultiParam(value, v, count) && count == 1)
            manager->setLogLevel(static_cast<uint32_t>(v[0]));
    } else if (option == "-alg") {
        count = 5;
        if (m_parser.getMultiParam(value, v, count) && (count == 4 || count == 5))
            manager->setAlgorithm(v[0], v[1], v[2], v[3], count == 5 ? static_cast<unsigned>(v[4]) : 0u);
    } else if (option == "-conf") {
        count = 8;
        if (m_parser.getMultiParam(value, v, count) && count == 8) {
            NAAConfig config;
            config.policy = static_cast<uint32_t>(v[2]);
            config.maxQueueDelay = v[3];
            config.maxDataLength = v[4];
            config.threshold = v[5];
            config.statSlot = v[6];
            config.resumeSlot = v[7];
            manager->config(v[0], v[1], config);
        }
    } else if (option == "-v") {
        execVersion();
    } else {
        execHelp();
    }
}

void CConsoEmployer::execVersion() { NAA_PRINT(printLevelInfo, "Version:%s, Date:%s\n", "Unknown", __DATE__); }

void CConsoEmployer::execHelp()
{
    for (const char* line : kHelp)
        NAA_PRINT(printLevelInfo, "%s", line);
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
