#pragma once
// Text in and out the same on every system: file names and arguments are UTF-8 inside the tool
// (wide on Windows at the system's edge), text written is bytes as given (no CR added, on standard
// error too), text read is bounded, and - is standard input where a text file is read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace usrhost {

// The largest text file (session, golden file) the tool reads.
constexpr std::uintmax_t kMaxTextFileBytes = 64u << 20;

// What an empty file name is told, wherever one is given.
constexpr char kEmptyPath[] = "an empty path names no file";

// A UTF-8 file name as the system's path type.
std::filesystem::path PathOf(const std::string& utf8);
// The standard streams as bytes: no CR added before each LF on output, none taken away on input,
// and no end at a Ctrl-Z (Windows). Once, before anything is written.
void StandardStreamsAsBytes();
// The command line as UTF-8 (on Windows from the wide command line, whatever the code page).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
#if defined(_WIN32)
// A system error code as text, placeholders filled with `file`: "Bad EXE format for x.usr (error 193)".
std::string SystemErrorText(unsigned long code, const std::string& file = "");
#endif
// A file's name in messages: "standard input" for -.
std::string FileLabel(const std::string& path);
// Reads a whole text file of at most kMaxTextFileBytes, - from standard input; false with "cannot
// read WHAT PATH: why".
bool ReadTextFile(const std::string& path, const std::string& what, std::string& text, std::string& error);

}  // namespace usrhost
