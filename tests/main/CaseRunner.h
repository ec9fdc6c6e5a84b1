// CCaseRunner: runs every test case the filter selects in a process of its
// own, one after another, from a test program started once. The tests were
// written for a fresh process each (they start process-wide pools and
// singletons), but starting a sanitized test program costs a second or two,
// far more than most cases take. So the program starts once, lists its
// cases, and forks a child per case that runs only that case; where forking
// is unsafe (a thread already runs) it starts itself again per case instead.
// The runner prints a summary naming every case that failed, crashed or hung
// and ends non-zero when any did.
#pragma once

#include <string>
#include <vector>

namespace VlTest {

class CCaseRunner {
public:
    // The full names ("Suite.Case") of the cases that gtest's flags (filter,
    // disabled tests, sharding) select, in gtest's order. Runs gtest once in
    // listing mode with its output discarded.
    static std::vector<std::string> selectedCases();

    // Runs each case in a child process and returns the program's exit code.
    // `args` is the command line as the program got it (before gtest took
    // its flags out). `runHere` runs the one case the filter now names in
    // the current process and never returns; a forked child calls it.
    static int runEach(const std::vector<std::string>& cases, const std::vector<std::string>& args,
                       int hangSeconds, void (*runHere)());

    // Whether the process runs more than one thread (fork is only safe with
    // one: a child copies no thread but the caller, and the others' locks).
    static bool threaded();
};

} // namespace VlTest
