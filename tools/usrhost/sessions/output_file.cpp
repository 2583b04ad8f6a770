#include "tools/usrhost/sessions/output_file.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/usrhost/standin/text_io.hpp"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace usrhost {
namespace {

// The reason of the last failed file operation, from the system that failed it.
std::string LastFileError() {
#if defined(_WIN32)
  return SystemErrorText(GetLastError());
#else
  return std::strerror(errno);
#endif
}

// The file a chain of links ends at (the path itself when it is no link).
fs::path ThroughLinks(fs::path p) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
    fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

// Devices a program writes to in place: /dev/null, a terminal, a pipe; NUL and CON on Windows.
bool IsDevice(const fs::path& p) {
  std::error_code ec;
  const fs::file_status s = fs::status(p, ec);
  if (!ec && fs::exists(s) && !fs::is_regular_file(s) && !fs::is_directory(s)) return true;
#if defined(_WIN32)
  std::string stem = p.filename().u8string();
  stem = stem.substr(0, stem.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* d : {"NUL", "CON", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"}) {
    if (stem == d) return true;
  }
#endif
  return false;
}

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// The folder a file lands in, as a message names it.
std::string FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? "the current folder" : "the folder " + folder.u8string();
}

// How many names an existing file has; 0 when it does not exist.
unsigned long HardLinks(const fs::path& p) {
#if defined(_WIN32)
  // The C runtime's stat counts one link always.
  const HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return known ? info.nNumberOfLinks : 0;
#else
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_nlink) : 0;
#endif
}

// The replacement keeps what the file it replaces had: its mode, and its owner where allowed.
void KeepAttributes(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
  (void)from, (void)to;
#else
  struct stat st {};
  if (stat(from.c_str(), &st) != 0) return;
  // Only root may give a file away; for others this fails and the file stays theirs. The owner
  // first: changing it clears the set-user-ID bit a mode might set.
  [[maybe_unused]] const int given = chown(to.c_str(), st.st_uid, st.st_gid);
  [[maybe_unused]] const int kept = chmod(to.c_str(), st.st_mode & 07777);
#endif
}

bool WriteWhole(const fs::path& p, const std::string& text, bool truncate) {
  std::ofstream file(p, std::ios::binary | (truncate ? std::ios::trunc : std::ios::out));
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.flush();
  const bool ok = static_cast<bool>(file);
  file.close();
  return ok && !file.fail();
}

}  // namespace

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (path == "-") {
    toStdout_ = true;
    return true;
  }
  if (path.empty()) return (error = std::string("cannot write: ") + kEmptyPath, false);
  const fs::path target = ThroughLinks(PathOf(path));
  target_ = target.u8string();
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  direct_ = IsDevice(target);
  if (direct_) return true;
  // Replacing a file with other hard links would leave them holding the old text, and writing in
  // place could leave it half-written.
  const unsigned long links = HardLinks(target);
  if (links > 1) {
    error = "cannot write " + path + ": it has " + std::to_string(links) +
            " hard links, and replacing it would cut it off from the others (usrhost writes a file whole, "
            "never in place); name another file";
    return false;
  }
  // A trial file beside the target, removed at once: the folder takes new files.
  const fs::path probe = PathOf(target_ + ".tmp-" + std::to_string(ProcessId()));
  SetPendingTemporary(probe.u8string().c_str());
  errno = 0;
  std::ofstream trial(probe, std::ios::binary | std::ios::trunc);
  const bool writable = static_cast<bool>(trial);
  const int why = errno;
  trial.close();
  fs::remove(probe, ec);
  SetPendingTemporary(nullptr);
  if (!writable) {
    // The file itself may well be writable: what refuses is the folder the new text is made in.
    const bool folder = why == EACCES || why == EPERM || why == EROFS;
    error = "cannot write " + path + ": " + (folder ? FolderOf(target) + " is not writable" : std::strerror(why));
    return false;
  }
  return true;
}

std::ostream& OutputFile::stream() { return toStdout_ ? std::cout : buffer_; }

bool OutputFile::Commit(std::string& error) {
  if (toStdout_) {
    std::cout.flush();
    if (!std::cout) error = "cannot write to standard output";
    return static_cast<bool>(std::cout);
  }
  const std::string text = buffer_.str();
  if (direct_) {
    if (WriteWhole(PathOf(target_), text, false)) return true;
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  const std::string temp = target_ + ".tmp-" + std::to_string(ProcessId());
  const fs::path tempPath = PathOf(temp);
  SetPendingTemporary(temp.c_str());
  std::error_code ec;
  if (!WriteWhole(tempPath, text, true)) {
    fs::remove(tempPath, ec);
    SetPendingTemporary(nullptr);
    error = "cannot write " + path_ + ": the data did not all land (disk full?)";
    return false;
  }
  if (fs::exists(PathOf(target_), ec)) KeepAttributes(PathOf(target_), tempPath);
#if defined(_WIN32)
  const bool renamed = MoveFileExW(tempPath.c_str(), PathOf(target_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  const bool renamed = std::rename(temp.c_str(), target_.c_str()) == 0;
#endif
  if (!renamed) error = "cannot replace " + path_ + ": " + LastFileError();
  if (!renamed) fs::remove(tempPath, ec);
  SetPendingTemporary(nullptr);
  return renamed;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const fs::path pa = PathOf(a), pb = PathOf(b);
  if (fs::exists(pa, ea) && fs::exists(pb, eb)) return fs::equivalent(pa, pb, ea) && !ea;
  // One does not exist yet: the same name, once links in the folders that exist are followed.
  const fs::path ca = fs::weakly_canonical(fs::absolute(pa, ea), ea), cb = fs::weakly_canonical(fs::absolute(pb, eb), eb);
  return !ea && !eb && ca == cb;
}

namespace {

std::string Lowercase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whether an output's name promises something else than what is written to it.
bool ExtensionMisleads(const OutputName& o) {
  // A device or a folder (refused when opened) says nothing by its name.
  std::error_code ec;
  const fs::file_status status = fs::status(ThroughLinks(PathOf(o.path)), ec);
  if (o.extension.empty() || o.path == "-" || (fs::exists(status) && !fs::is_regular_file(status))) return false;
  const std::string extension = Lowercase(PathOf(o.path).extension().u8string());
  return !extension.empty() && extension != o.extension && extension != ".txt";
}

}  // namespace

bool CheckFileNames(const std::vector<InputFile>& inputs, const std::vector<OutputName>& outputs, std::string& error) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (inputs[i].path == "-" && inputs[k].path == "-") {
        return (error = "- (standard input) is named twice; it can be read once", false);
      }
    }
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    const OutputName& o = outputs[i];
    if (o.path.empty()) continue;  // refused as such where it is opened
    for (const InputFile& in : inputs) {
      if (in.path.empty() || in.path == "-" || o.path == "-" || !SameFile(in.path, o.path)) continue;
      return (error = o.option + " " + o.path + " is " + in.what + " " + in.path + "; an output needs a name of its own", false);
    }
    for (size_t k = 0; k < i; ++k) {
      const OutputName& p = outputs[k];
      if (o.path == "-" && p.path == "-") return (error = p.option + " and " + o.option + " cannot both be standard output", false);
      // Two outputs may well share a device (/dev/null).
      if (o.path == "-" || p.path == "-" || IsDevice(ThroughLinks(PathOf(o.path))) || !SameFile(o.path, p.path)) continue;
      return (error = p.option + " " + p.path + " and " + o.option + " " + o.path +
                      " are the same file; each output needs a name of its own",
              false);
    }
  }
  for (const OutputName& o : outputs) {
    if (ExtensionMisleads(o)) return (error = o.option + " " + o.path + ": " + o.writes + "; name the file " + o.extension, false);
  }
  return true;
}

}  // namespace usrhost
