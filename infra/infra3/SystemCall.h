// Runs a program with arguments as a child process and waits for it.
#pragma once

namespace Zolva {
namespace Infra {

// `command` is a program and its arguments separated by blanks; double
// quotes group an argument that holds blanks. No shell is involved, so
// shell syntax ($, |, ;, redirections) is passed through as plain text.
// The program is looked up in PATH unless it contains a '/'. The child gets
// the caller's environment and current directory and none of its open
// descriptors beyond standard input, output and error.
// Returns 1 for a null command, -1 when the command has 260 characters or
// more or the program cannot be started, otherwise 0 once the child has
// ended (its exit code is not looked at).
int systemCall(const char* command);

} // namespace Infra
} // namespace Zolva
