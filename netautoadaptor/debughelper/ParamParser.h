// CParamParser: the argument reader of the "naastat" console command.
// Options are words that begin with "-" followed by anything but a digit;
// each may take the next plain word (or negative number) as its value.
// Not locked: one command runs at a time.
#pragma once

#include <map>
#include <string>

namespace Zolva {
namespace NetAutoAdaptor {

class CParamParser {
public:
    void reset();
    // True when at least one option was found.
    bool parse(int argc, char** argv);
    // Option text -> value text, in the alphabetical order of the options.
    const std::map<std::string, std::string>& options() const { return m_options; }

    // Splits "a:b:c" into decimal numbers. On entry `count` is the
    // capacity of `values`; more words than that log a line and fail.
    bool getMultiParam(const std::string& text, int values[], unsigned& count) const;

private:
    std::map<std::string, std::string> m_options;
    std::string m_current;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
