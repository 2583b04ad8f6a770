/*
 * Converts between the tool's UTF-8 strings and the system's paths, arguments and error messages,
 * and reads whole text files from disk or standard input under a size limit. On Windows the wide
 * system calls are used and their results turned into UTF-8; elsewhere strings pass through
 * unchanged and StandardStreamsAsBytes does nothing. ReadTextFile reports every failure as one
 * message built from FileLabel, so a caller only prints error.
 */
#include "tools/usrhost/standin/text_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace usrhost {

fs::path PathOf(const std::string& utf8) { return fs::u8path(utf8); }

void StandardStreamsAsBytes() {
#if defined(_WIN32)
  // Each of the three streams is switched to binary mode, so text written and read is bytes as
  // given.
  for (FILE* f : {stdin, stdout, stderr}) _setmode(_fileno(f), _O_BINARY);
#endif
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#if defined(_WIN32)
  int n = 0;
  // If CommandLineToArgvW fails, the code falls through to argv as the C runtime gave it.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide != nullptr) {
    for (int i = 0; i < n; ++i) args.push_back(fs::path(wide[i]).u8string());
    LocalFree(wide);
    return args;
  }
#endif
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

#if defined(_WIN32)
std::string SystemErrorText(unsigned long code, const std::string& file) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n > 0 && text != nullptr ? std::string(text, n) : "";
  if (text != nullptr) LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.')) why.pop_back();
  // Messages such as "Bad EXE format for %1" name the file through a placeholder.
  for (size_t at; (at = why.find("%1")) != std::string::npos;) why.replace(at, 2, file.empty() ? "the file" : file);
  // When the system has no text for the code, the result is "Windows error (error N)".
  return (why.empty() ? "Windows error" : why) + " (error " + std::to_string(code) + ")";
}
#endif

std::string FileLabel(const std::string& path) { return path == "-" ? "standard input" : path; }

bool ReadTextFile(const std::string& path, const std::string& what, std::string& text, std::string& error) {
  const std::string failed = "cannot read " + what + " " + FileLabel(path) + ": ";
  // The comma expression stores the message and then returns false, the same pattern as each early
  // return below.
  if (path.empty()) return (error = failed + kEmptyPath, false);
  const fs::path p = PathOf(path);
  std::error_code ec;
  // A path whose kind cannot be examined is not rejected here; ec is ignored and the open below
  // decides.
  if (path != "-" && fs::is_directory(p, ec)) return (error = failed + "it is a folder", false);
  std::ifstream file;
  if (path != "-") file.open(p, std::ios::binary);
  if (path != "-" && !file) return (error = failed + std::strerror(errno), false);
  // For - the folder test and the open are skipped and std::cin is read in their place.
  std::istream& in = path == "-" ? std::cin : file;
  // Read in pieces, so that an endless source (/dev/zero, a pipe) stops at the limit.
  text.clear();
  char piece[65536];
  // A short last piece sets failbit, so read() is false, yet gcount() still holds its bytes and
  // the second test appends them; the loop ends on a read that gets nothing.
  while (in.read(piece, sizeof piece) || in.gcount() > 0) {
    text.append(piece, static_cast<size_t>(in.gcount()));
    // Tested after each append, so up to one piece past the limit may be held before failing, and
    // text keeps that partial content. kMaxTextFileBytes >> 20 prints as 64.
    if (text.size() > kMaxTextFileBytes) {
      error = failed + "larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MiB";
      return false;
    }
  }
  // End of file sets eof and fail as expected; only badbit counts as a read error.
  if (in.bad()) return (error = failed + "read error", false);
  return true;
}

}  // namespace usrhost
