#pragma once
// The file of a module, checked before any loader maps it: an ELF or PE image whose headers,
// segments or sections reach beyond the end of the file (a truncated copy, a damaged header) is
// refused with the reason, where the loader would map pages past the end and fault on them; and a
// PE image with what Windows' loader refuses up front (an image base off its grid, more than 16
// data directories, a directory or section outside the image), on which wine's loader crashes.
#include <string>

namespace usrhost {

// False with the reason ("truncated or damaged: segment 2 ends at byte 9500 of 8192") when the
// image cannot be mapped whole. A file of another kind, or one that cannot be read, passes: the
// loader says what it is.
bool CheckModuleImage(const std::string& path, std::string& error);

}  // namespace usrhost
