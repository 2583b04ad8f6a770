/*
 * Keeps in globals what a signal or exception handler needs (the entry point being called, the
 * running child, two file paths), so that the handlers can end the child, remove the files and
 * report without allocating. GuardProcess installs the trap and interruption handlers for the tool
 * itself, and UnguardProcess puts the defaults back in a copy whose parent watches it.
 * ReportCrashesTo installs a separate crash handler that appends the entry point's name to a file.
 * Callers set and clear the globals around each module call, child and temporary file; the
 * handlers only read them.
 */
#include "tools/usrhost/standin/process_guard.hpp"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tools/hostkit/exit_status.hpp"

namespace usrhost {
namespace {

// Read by the handlers, so plain storage written before the handlers can need it.
const char* volatile g_call = nullptr;
// A process id on POSIX or a process handle on Windows, held as an integer; 0 means no child.
volatile intptr_t g_child = 0;

// A path kept where a handler can reach it without allocating.
struct PendingFile {
  volatile bool pending = false;
#if defined(_WIN32)
  wchar_t path[4096];
#else
  char path[4096];
#endif
  void Set(const char* utf8) {
    // Cleared before the path is overwritten and set only after, so a handler that fires mid-copy
    // never removes a half-written path.
    pending = false;
    if (utf8 == nullptr) return;
#if defined(_WIN32)
    // A path that does not fit the buffer, or does not convert, leaves nothing pending.
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, path, sizeof path / sizeof path[0]) == 0) return;
#else
    // A path of 4096 bytes or more is not kept at all, rather than kept cut short.
    if (std::strlen(utf8) >= sizeof path) return;
    std::strcpy(path, utf8);
#endif
    pending = true;
  }
  void Remove() const {
    if (!pending) return;
#if defined(_WIN32)
    DeleteFileW(path);
#else
    unlink(path);
#endif
  }
};
PendingFile g_temporary, g_childResult;

// Writes straight to the error stream with no buffering or allocation, since it runs inside a
// handler; null parts are skipped.
void WriteError(const char* a, const char* b, const char* c) {
  for (const char* s : {a, b, c}) {
    if (s == nullptr) continue;
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s, static_cast<DWORD>(std::strlen(s)), &written, nullptr);
#else
    ssize_t ignored = write(STDERR_FILENO, s, std::strlen(s));
    (void)ignored;
#endif
  }
}

// The child first: it may still be writing its result file.
void EndChildAndRemoveTemporaries() {
  // The child is read once; it is ended and waited for before any file is removed, so it cannot
  // recreate its result file afterwards.
  if (const intptr_t child = g_child; child != 0) {
#if defined(_WIN32)
    TerminateProcess(reinterpret_cast<HANDLE>(child), 1);
    // The wait is bounded at 5000 ms, so a child that will not die cannot hold up the cleanup for
    // ever.
    WaitForSingleObject(reinterpret_cast<HANDLE>(child), 5000);
#else
    kill(static_cast<pid_t>(child), SIGKILL);
    waitpid(static_cast<pid_t>(child), nullptr, 0);
#endif
  }
  g_childResult.Remove();
  g_temporary.Remove();
}

constexpr const char* kTrapText = " raised a floating-point exception the host has unmasked (a trap in a real host)\n";

#if defined(_WIN32)
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case 0xC00002B4:  // STATUS_FLOAT_MULTIPLE_FAULTS (SSE)
    case 0xC00002B5:  // STATUS_FLOAT_MULTIPLE_TRAPS (SSE)
      // Outside a module call the trap is not this handler's to report; other handlers and the
      // system's handling decide.
      if (g_call == nullptr) return EXCEPTION_CONTINUE_SEARCH;
      EndChildAndRemoveTemporaries();
      WriteError("usrhost: misuse: ", g_call, kTrapText);
      TerminateProcess(GetCurrentProcess(), hostkit::kExitMisuse);
      return EXCEPTION_CONTINUE_SEARCH;
    default:
      return EXCEPTION_CONTINUE_SEARCH;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD) {
  EndChildAndRemoveTemporaries();
  return FALSE;  // the default handler ends the process
}
#else
void OnTrap(int signal) {
  if (g_call == nullptr) {
    // The default action is restored and the signal raised again, so the process ends exactly as
    // it would have without the handler.
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  EndChildAndRemoveTemporaries();
  WriteError("usrhost: misuse: ", g_call, kTrapText);
  _exit(hostkit::kExitMisuse);
}

void OnInterrupt(int signal) {
  EndChildAndRemoveTemporaries();
  std::signal(signal, SIG_DFL);
  raise(signal);
}
#endif

}  // namespace

#if defined(_WIN32)
static void* g_handler = nullptr;
#endif

void GuardProcess() {
#if defined(_WIN32)
  // Added only once, and first in line; the handle is kept so that UnguardProcess can remove it.
  if (g_handler == nullptr) g_handler = AddVectoredExceptionHandler(1, &OnException);
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
  // SIGFPE is the only fault caught here; other faults keep their default action.
  std::signal(SIGFPE, &OnTrap);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, &OnInterrupt);
#endif
}

void UnguardProcess() {
#if defined(_WIN32)
  if (g_handler != nullptr) RemoveVectoredExceptionHandler(g_handler);
  g_handler = nullptr;
  SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
#else
  for (int s : {SIGFPE, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
#endif
}

void SetCallInProgress(const char* entryPoint) { g_call = entryPoint; }
const char* CallInProgress() { return g_call; }

void SetPendingTemporary(const char* path) { g_temporary.Set(path); }
void SetChildResultFile(const char* path) { g_childResult.Set(path); }
void SetRunningChild(intptr_t process) { g_child = process; }

#if !defined(_WIN32)
int ForkChild() {
  sigset_t interruptions, before;
  sigemptyset(&interruptions);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interruptions, s);
  // The interruptions are blocked until the child is registered, so a handler cannot run after
  // fork() but before g_child holds the pid and leave the child running. Both processes then
  // restore the earlier mask.
  sigprocmask(SIG_BLOCK, &interruptions, &before);
  const pid_t pid = fork();
  if (pid == 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (pid > 0) SetRunningChild(pid);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pid;
}
#endif

namespace {
#if defined(_WIN32)
HANDLE g_crashFile = INVALID_HANDLE_VALUE;

LONG CALLBACK OnCrash(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  // Only what ends a process; debugger notices and C++ exceptions pass by.
  if ((code & 0xF0000000u) != 0xC0000000u || g_call == nullptr || g_crashFile == INVALID_HANDLE_VALUE) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  DWORD written = 0;
  for (const char* s : {"entry ", static_cast<const char*>(g_call), "\n"}) {
    WriteFile(g_crashFile, s, static_cast<DWORD>(std::strlen(s)), &written, nullptr);
  }
  // The search goes on after the note, so the fault still ends the process as it otherwise would.
  return EXCEPTION_CONTINUE_SEARCH;
}
#else
int g_crashFile = -1;

// The crash handler runs on whatever stack the module left, in whatever state: it keeps to
// write() and raise(), with nothing on its own stack that AddressSanitizer would watch.
#if defined(__GNUC__)
#define USRHOST_UNINSTRUMENTED __attribute__((no_sanitize_address))
#else
#define USRHOST_UNINSTRUMENTED
#endif

USRHOST_UNINSTRUMENTED void WriteCrashText(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  ssize_t ignored = write(g_crashFile, s, n);
  (void)ignored;
}

USRHOST_UNINSTRUMENTED void OnCrash(int signal) {
  const char* call = g_call;
  if (call != nullptr && g_crashFile >= 0) {
    WriteCrashText("entry ");
    WriteCrashText(call);
    WriteCrashText("\n");
  }
  // After the note, the default action is restored and the signal raised again, so the parent sees
  // the real signal.
  std::signal(signal, SIG_DFL);
  raise(signal);
}
#endif
}  // namespace

void ReportCrashesTo(const std::string& path) {
#if defined(_WIN32)
  wchar_t wide[4096];
  // A path that does not convert leaves crash reporting off.
  if (MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, 4096) == 0) return;
  g_crashFile = CreateFileW(wide, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // If CreateFileW failed, g_crashFile holds INVALID_HANDLE_VALUE and OnCrash writes nothing.
  AddVectoredExceptionHandler(1, &OnCrash);
#else
  // Appending keeps earlier reports; on failure the value is -1, and OnCrash then skips the write
  // but still ends by the signal.
  g_crashFile = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // SIGTERM is how the parent ends a hung child: the report then names the entry point it hung in.
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM}) std::signal(s, &OnCrash);
#endif
}

}  // namespace usrhost
