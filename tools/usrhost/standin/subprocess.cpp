/*
 * Starts a child program with its standard output on a pipe, gathers that output until the child
 * ends or a time limit passes, and sorts the end into a normal exit, a crash or a timeout in a
 * ChildResult. Windows and POSIX each have their own RunChild and SelfPath, chosen at compile
 * time, while TimedOutText is shared so both word a timeout alike. The Windows child's process
 * handle goes to SetRunningChild while it runs, and both versions call SetRunningChild(0) once the
 * child has been waited for. On POSIX a hung child is sent SIGTERM and given about a second before
 * SIGKILL.
 */
#include "tools/usrhost/standin/subprocess.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/usrhost/standin/text_io.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

namespace usrhost {

// %g keeps up to six significant digits and drops trailing zeros, so 0.25 gives "timed out after
// 0.25 s" and 3 gives "timed out after 3 s"; 48 bytes leave room for any double.
std::string TimedOutText(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "timed out after %g s", seconds);
  return text;
}

#if defined(_WIN32)

namespace {
// One argument as the C runtime splits a command line: quoted, a quote escaped, and the
// backslashes before a quote (or before the closing one) doubled.
std::string Quote(const std::string& arg) {
  // A run of backslashes is held back until the next character shows whether it precedes a quote:
  // before a quote it becomes twice as many plus one escaping the quote, elsewhere it is copied as
  // is. Example: a\"b becomes "a\\\"b" (three backslashes, then the quote), while a\b stays "a\b".
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
}
}  // namespace

// Gives a readable suffix for a handful of exception codes; any other code gets an empty suffix,
// so the crash text shows just the hex number.
static const char* ExceptionName(DWORD code) {
  switch (code) {
    case 0xC0000005: return " (access violation)";
    case 0xC00000FD: return " (stack overflow)";
    case 0xC000008E: return " (floating-point division by zero)";
    case 0xC000008F: return " (floating-point inexact result)";
    case 0xC0000090: return " (floating-point invalid operation)";
    case 0xC0000091: return " (floating-point overflow)";
    case 0xC0000093: return " (floating-point underflow)";
    case 0xC00002B4: return " (floating-point exceptions, SSE)";
    case 0xC00002B5: return " (floating-point exceptions, SSE)";
    default: return "";
  }
}

ChildResult RunChild(const std::vector<std::string>& argv, double timeoutSeconds) {
  ChildResult r;
  // The pipe is made inheritable so the child can receive the write end; the read end then has
  // inheritance taken away so that only the write end passes to the child.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // On failure r.started stays false and every other field keeps its default.
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return r;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  std::string line;
  // Arguments are joined with single spaces, each quoted, argv[0] included; with no application
  // name passed, CreateProcessW takes the program from this first quoted argument.
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + Quote(a);
  // The arguments are UTF-8: the wide call passes any path, where the ANSI one would garble what
  // the code page lacks.
  std::wstring wideLine = PathOf(line).wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  // Only standard output is captured; standard error and standard input are the tool's own, passed
  // through.
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // A crashing module must not open an error dialog that waits for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Inheritance must be on (TRUE) for the write end to reach the child; the line buffer is
  // writable because CreateProcessW may modify it.
  if (!CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return r;
  }
  // The parent's copy of the write end is closed at once, leaving the child as the only writer.
  CloseHandle(writeEnd);
  SetRunningChild(reinterpret_cast<intptr_t>(pi.hProcess));
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  char buf[4096];
  for (;;) {
    DWORD avail = 0;
    // ReadFile runs only when PeekNamedPipe reports bytes waiting, so it never blocks on a child
    // that is alive but silent; after each read the loop goes straight back to reading before
    // checking anything else.
    if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      DWORD got = 0;
      if (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) r.output.append(buf, got);
      continue;
    }
    // With nothing to read, waits up to 20 ms for the child to end; once it has, whatever is still
    // in the pipe is drained before leaving.
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
      DWORD got = 0;
      while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
             ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) {
        r.output.append(buf, got);
      }
      break;
    }
    // The deadline is only tested when the pipe is empty and the child still runs.
    // TerminateProcess sets exit code 1, so exitCode reads 1 after a timeout, and the infinite
    // wait makes sure the process is gone before its code is read.
    if (std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
      r.timedOut = true;
      break;
    }
  }
  SetRunningChild(0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  r.exitCode = static_cast<int>(code);
  // A code with both top bits set counts as a crash, e.g. "exception 0xc0000005 (access
  // violation)"; a plain code such as 3 is only stored in exitCode. A timeout is never also a
  // crash.
  if (!r.timedOut && (code & 0xC0000000u) == 0xC0000000u) {
    r.crashed = true;
    char how[96];
    std::snprintf(how, sizeof how, "exception 0x%08lx%s", static_cast<unsigned long>(code), ExceptionName(code));
    r.how = how;
  }
  if (r.timedOut) r.how = TimedOutText(timeoutSeconds);
  CloseHandle(readEnd);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

std::string SelfPath(const char* argv0) {
  wchar_t path[32768];
  // A return of 32768 means the name was cut short, so that case, like a failed call returning 0,
  // falls back to argv0.
  const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
  return n > 0 && n < 32768 ? std::filesystem::path(std::wstring(path, n)).u8string() : std::string(argv0);
}

#else

namespace {
// Asked first, so that a validator child can say which entry point hangs; then ended for sure.
void EndHungChild(pid_t pid, int& status) {
  kill(pid, SIGTERM);
  // Up to 500 checks 2 ms apart, about one second, before SIGKILL; the final blocking waitpid
  // makes sure status is filled in and the child reaped on every path.
  for (int waited = 0; waited < 1000; waited += 2) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(2000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}
}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, double timeoutSeconds) {
  ChildResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const pid_t pid = ForkChild();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  // In the child the pipe's write end becomes standard output and both pipe descriptors are
  // closed. execv takes argv[0] as the path itself, with no PATH search; if it fails, _exit(127)
  // ends the child without running exit handlers or flushing stdio buffers copied from the parent,
  // and the parent sees exit code 127.
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // Closing the parent's write end is what lets read return 0 once the child has closed its
  // standard output.
  close(fds[1]);
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      r.timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Each poll lasts at most 100 ms; inside the last 100 ms it waits left + 1 ms, so with 37.4 ms
    // left the poll waits 38 ms and the next round finds the deadline passed. A poll with nothing
    // ready just returns to the deadline test.
    const int ready = poll(&p, 1, static_cast<int>(left < 100 ? left + 1 : 100));
    if (ready > 0) {
      const ssize_t got = read(fds[0], buf, sizeof buf);
      // A read error also ends the loop this way.
      if (got <= 0) break;  // the child closed its output: it is ending
      r.output.append(buf, static_cast<size_t>(got));
    }
  }
  close(fds[0]);
  int status = 0;
  // After a timeout in the read loop this wait is skipped and the child goes straight to
  // EndHungChild.
  if (!r.timedOut) {
    // The output is closed; give the child the rest of the time limit to end.
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        r.timedOut = true;
        break;
      }
      usleep(2000);
    }
  }
  if (r.timedOut) EndHungChild(pid, status);
  SetRunningChild(0);
  // On a timeout exitCode stays 0, and a child ended by a signal keeps exitCode 0 with crashed
  // set; only a normal exit fills exitCode.
  if (r.timedOut) {
    r.how = TimedOutText(timeoutSeconds);
  } else if (WIFSIGNALED(status)) {
    r.crashed = true;
    // The text is the signal number followed by strsignal's description in parentheses.
    r.how = std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status)) {
    r.exitCode = WEXITSTATUS(status);
  }
  return r;
}

std::string SelfPath(const char* argv0) {
  char path[4096];
  // readlink writes no terminating NUL, so the returned length n builds the string; a failure (-1)
  // or empty result falls back to argv0.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(argv0);
}

#endif

}  // namespace usrhost
