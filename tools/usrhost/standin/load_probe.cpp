#include "tools/usrhost/standin/load_probe.hpp"

#include "tools/usrhost/standin/discovery.hpp"
#include "tools/usrhost/standin/module_image.hpp"
#include "tools/usrhost/standin/plugin_library.hpp"
#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/usrhost/standin/subprocess.hpp"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace usrhost {
namespace {

constexpr int kLoaded = 10;    // the copy loaded the file and read its declaration
constexpr int kNotLoaded = 11; // the loader refused it cleanly: the real load says why

// The copy's work: `passedLoader` marks the point past which a crash is the module's (its
// constructors ran; now its discovery), not the loader's.
template <typename Mark>
int LoadDescribeUnload(const std::string& path, Mark passedLoader) {
  PluginLibrary library;
  if (!library.Load(path)) return kNotLoaded;
  if (!passedLoader()) return kNotLoaded;
  if (library.complete()) Describe(library);
  // Unloading runs the module's destructors, which a damaged file can send anywhere (its
  // relocations cut short): better here than at the tool's exit.
  library.Unload();
  return kLoaded;
}

std::string ProbeFailure(bool pastLoader, const std::string& how) {
  return pastLoader ? "the module crashed while its declaration was read or it was unloaded (" + how + ")"
                    : "loading it crashed (" + how + "): a damaged or truncated file, or start-up code that faults";
}

}  // namespace

#if defined(_WIN32)

namespace {
// Generous: where 32-bit programs are emulated, starting this program again takes a while.
constexpr double kLoadProbeSeconds = 300.0;

// A fault nobody handles ends the copy at once with its code, which the parent names; left to the
// system it would start a debugger (wine's hangs when the fault is inside its loader).
LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* info) {
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

int RunLoadProbe(const std::string& path) {
  UnguardProcess();  // the parent reports how the copy ended
  SetUnhandledExceptionFilter(&EndWithExceptionCode);
  // A loader's complaint is the real load's to make.
  if (std::freopen("NUL", "w", stderr) == nullptr) return kNotLoaded;
  return LoadDescribeUnload(path, [] { return std::fputs("L", stdout) >= 0 && std::fflush(stdout) == 0; });
}

bool ProbeLoad(const std::string& path, std::string& error) {
  if (!CheckModuleImage(path, error)) return false;
  const ChildResult r = RunChild({SelfPath(""), kLoadProbeCommand, path}, kLoadProbeSeconds);
  if (!r.started) return true;  // no copy: the real load goes unprobed
  if (!r.timedOut && !r.crashed && (r.exitCode == kLoaded || r.exitCode == kNotLoaded)) return true;
  const bool pastLoader = r.output.find('L') != std::string::npos;
  if (r.timedOut) {
    error = std::string(pastLoader ? "reading its declaration or unloading it" : "loading it") + " did not end (" + r.how + ")";
  } else {
    error = ProbeFailure(pastLoader, r.crashed ? r.how : "exit status " + std::to_string(r.exitCode));
  }
  return false;
}

#else

namespace {

// In the copy: nothing of the parent's handlers, no output (a loader's complaint is the real
// load's to make), and no return into the parent's code.
[[noreturn]] void LoadInCopy(const std::string& path, int mark) {
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  _exit(LoadDescribeUnload(path, [mark] { return write(mark, "L", 1) == 1; }));
}

std::string SignalText(int signal) { return "signal " + std::to_string(signal) + ", " + strsignal(signal); }

}  // namespace

bool ProbeLoad(const std::string& path, std::string& error) {
  if (!CheckModuleImage(path, error)) return false;
  int mark[2];
  if (pipe(mark) != 0) return true;  // no copy: the real load goes unprobed
  const pid_t pid = ForkChild();
  if (pid < 0) {
    close(mark[0]);
    close(mark[1]);
    return true;
  }
  if (pid == 0) {
    close(mark[0]);
    LoadInCopy(path, mark[1]);
  }
  close(mark[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  SetRunningChild(0);
  char loaded = 0;
  const bool pastLoader = read(mark[0], &loaded, 1) == 1;
  close(mark[0]);
  if (WIFEXITED(status) && (WEXITSTATUS(status) == kLoaded || WEXITSTATUS(status) == kNotLoaded)) return true;
  error = ProbeFailure(pastLoader, WIFSIGNALED(status) ? SignalText(WTERMSIG(status))
                                                       : "exit status " + std::to_string(WEXITSTATUS(status)));
  return false;
}

#endif

}  // namespace usrhost
