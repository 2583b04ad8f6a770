#pragma once
// What ends the tool from outside the normal flow: a floating-point trap inside a module call, and
// an interruption (SIGINT, SIGTERM, SIGHUP, Ctrl-C). A trap is reported as misuse, status 3, in one
// line; either way the child process at work is ended and reaped, and the temporary files of an
// output being written and of the child's result are removed first. An interruption then ends the
// tool by the signal itself, so that its caller sees it (status 130, 143 or 129 in a shell).
#include <cstdint>
#include <string>

namespace usrhost {

// Installs the handlers for this process (not in a validator child, whose parent reports crashes).
void GuardProcess();
// Puts the system's handling back (a validator child, whose parent reports how it ended).
void UnguardProcess();

// In a validator child: a crash appends "entry NAME" (the entry point that ran) to this file, then
// ends the process as the crash would have.
void ReportCrashesTo(const std::string& path);

// The entry point being called, named in a trap's report; null outside module calls.
void SetCallInProgress(const char* entryPoint);
const char* CallInProgress();

// The temporary file being written, removed if the process is ended; null when none.
void SetPendingTemporary(const char* path);
// The file a child process writes its result to, removed the same way; null when none.
void SetChildResultFile(const char* path);
// The child process at work (a process id, or a process handle on Windows), ended and reaped if
// this process is ended; 0 when none.
void SetRunningChild(intptr_t process);
#if !defined(_WIN32)
// fork() with the child registered before an interruption can be handled; the child runs with the
// signal mask as it was and is killed when this process dies, however it dies.
int ForkChild();
#endif

}  // namespace usrhost
