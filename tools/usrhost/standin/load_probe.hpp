#pragma once
// The first load of a file the user named, made safe: the image is checked before any loader sees
// it, and (where processes fork) a copy of this process loads it and reads its declaration first,
// so that a loader or a module that crashes on a damaged file ends the copy, not the tool.
#include <string>

namespace usrhost {

// False with the reason when the file cannot be loaded safely; true when the real load may follow
// (it may still fail, and then says why itself).
bool ProbeLoad(const std::string& path, std::string& error);

}  // namespace usrhost
