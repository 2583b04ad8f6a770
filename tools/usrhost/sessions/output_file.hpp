#pragma once
// Output files that appear whole or not at all: written beside the target and renamed over it when
// complete, with the target's mode. A link is written through (its target is replaced, the link
// stays); a device (/dev/null, NUL) is written to directly; a folder, a file with other hard links
// (replacing would cut it off from them) and a folder that takes no new file are refused when the
// file is opened, before any work.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace usrhost {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() = default;

  // Checks now that the target can be written, so that an unwritable one fails before any work.
  // "-" is standard output.
  bool Open(const std::string& path, std::string& error);
  std::ostream& stream();
  // Writes the text; false with the reason when it did not all land, the target then unchanged.
  bool Commit(std::string& error);
  // The file the text lands in (a link's target), empty for standard output.
  const std::string& target() const { return target_; }

 private:
  // The text waits in memory and a file is open only inside Commit: a file held open while the
  // validator starts its children would be inherited by them (and on Windows by a crash handler
  // they start), and an interrupted command would leave it behind.
  std::string path_, target_;
  std::ostringstream buffer_;
  bool toStdout_ = false;
  bool direct_ = false;  // a device: written in place, nothing to rename
};

// Whether two paths name the same file: through links, ./ paths and hard links where it exists,
// by its absolute path where it does not yet.
bool SameFile(const std::string& a, const std::string& b);

// A file a command reads: what it is ("the module", "the session file") and its path.
struct InputFile {
  std::string what, path;
};
// A file a command writes: the option as typed ("-o", "--json"), its path, what is written ("plot
// writes SVG") and the extension that says so (".svg").
struct OutputName {
  std::string option, path, writes, extension;
};
// The checks of a command's file names, before any work: no output may be one of its inputs or
// another output; a name with an extension has the one of what is written, or .txt (every output
// is text), while a name without one, a device and - are taken as given; - as an input (standard
// input) is read once.
bool CheckFileNames(const std::vector<InputFile>& inputs, const std::vector<OutputName>& outputs, std::string& error);

}  // namespace usrhost
