#pragma once
// The first load of a file the user named, made safe: the image is checked before any loader sees
// it, and a copy of this process (forked on Linux, this program started again on Windows) loads it,
// reads its declaration and unloads it first, so that a loader or a module that crashes or hangs
// on a damaged file ends the copy, not the tool.
#include <string>

namespace usrhost {

// False with the reason when the file cannot be loaded safely; true when the real load may follow
// (it may still fail, and then says why itself).
bool ProbeLoad(const std::string& path, std::string& error);

#if defined(_WIN32)
// Windows has no fork: the copy is this program started again as `usrhost load-probe FILE` (no
// command a user types; main hands it here before parsing), which loads FILE as the probe does and
// says by its exit status how that went.
constexpr const char* kLoadProbeCommand = "load-probe";
int RunLoadProbe(const std::string& path);
#endif

}  // namespace usrhost
