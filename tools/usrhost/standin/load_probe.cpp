#include "tools/usrhost/standin/load_probe.hpp"

#include "tools/usrhost/standin/discovery.hpp"
#include "tools/usrhost/standin/module_image.hpp"
#include "tools/usrhost/standin/plugin_library.hpp"
#include "tools/usrhost/standin/process_guard.hpp"

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace usrhost {

#if defined(_WIN32)

// The system's loader checks the image and fails cleanly; a fault inside a module's own code is
// reported by the command that calls it.
bool ProbeLoad(const std::string& path, std::string& error) { return CheckModuleImage(path, error); }

#else

namespace {

constexpr int kLoaded = 10;    // the copy loaded the file and read its declaration
constexpr int kNotLoaded = 11; // the loader refused it cleanly: the real load says why

// In the copy: nothing of the parent's handlers, no output (a loader's complaint is the real
// load's to make), and no return into the parent's code.
[[noreturn]] void LoadInCopy(const std::string& path, int mark) {
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  PluginLibrary library;
  if (!library.Load(path)) _exit(kNotLoaded);
  // From here a crash is the module's (its constructors ran; now its discovery), not the loader's.
  if (write(mark, "L", 1) != 1) _exit(kNotLoaded);
  if (library.complete()) Describe(library);
  // Unloading runs the module's destructors, which a damaged file can send anywhere (its
  // relocations cut short): better here than at the tool's exit.
  library.Unload();
  _exit(kLoaded);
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
  const std::string how = WIFSIGNALED(status) ? SignalText(WTERMSIG(status))
                                              : "exit status " + std::to_string(WEXITSTATUS(status));
  error = pastLoader ? "the module crashed while its declaration was read or it was unloaded (" + how + ")"
                     : "the dynamic loader failed on it (" + how + "): a damaged or truncated file";
  return false;
}

#endif

}  // namespace usrhost
