/*
 * Loads a module library by path with immediate binding, resolves each entry point by its plain
 * name into a table indexed by EntryPoint, and keeps the reason a load failed or the names it
 * lacks. The names table and the do-nothing flags are both built from the same list macro, so each
 * stays in enum order. Calls run through a thunk on the tool's own stack; an entry point that
 * comes back with the stack pointer moved is noted once, and Unload clears the addresses and those
 * notes together.
 */
#include "tools/usrhost/standin/plugin_library.hpp"

#include "tools/hostkit/stack_thunk.hpp"
#include "tools/usrhost/standin/text_io.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace usrhost {

// Both kinds of list entry expand to their name as a string, in enum order, so kEntryPointNames[e]
// is the exported name of entry point e.
#define USRHOST_ENTRY_NAME(name) #name,
const char* const kEntryPointNames[kEntryPointCount] = {
    USR_ENTRY_POINT_LIST(USRHOST_ENTRY_NAME, USRHOST_ENTRY_NAME)};
#undef USRHOST_ENTRY_NAME

namespace {
#define USRHOST_WORKS(name) false,
#define USRHOST_IDLE(name) true,
// The list's second macro marks the entry points that must do nothing; only those get true here.
constexpr bool kDoesNothing[kEntryPointCount] = {USR_ENTRY_POINT_LIST(USRHOST_WORKS, USRHOST_IDLE)};
#undef USRHOST_WORKS
#undef USRHOST_IDLE
}  // namespace

// The range is checked first, so a value outside the enum reads no table entry and gives false.
bool IsDoNothingEntryPoint(EntryPoint e) { return e >= 0 && e < kEntryPointCount && kDoesNothing[e]; }

namespace {

// A file name without a folder means the file in the current folder, as everywhere else on the
// command line; the loaders would search their library paths for it instead.
std::string AsFilePath(const std::string& path) {
  // An empty path is passed on unchanged, so the loader reports it.
  if (path.empty()) return path;
#if defined(_WIN32)
  // A colon also counts as a folder here, so "C:x.dll" is kept as given while "x.dll" becomes
  // ".\x.dll".
  if (path.find_first_of("/\\:") == std::string::npos) return ".\\" + path;
#else
  if (path.find('/') == std::string::npos) return "./" + path;
#endif
  return path;
}

#if defined(_WIN32)
std::string WindowsErrorText(DWORD code, const std::string& path) {
  switch (code) {  // the usual causes, in the words a user looks for
    case ERROR_MOD_NOT_FOUND: return "the file, or a library it needs, was not found (error 126)";
    case ERROR_BAD_EXE_FORMAT: return "not a 32-bit Windows library: " + SystemErrorText(code, path);
    case ERROR_ACCESS_DENIED: return "access denied (a folder?) (error 5)";
    default: return SystemErrorText(code, path);
  }
}
#endif

}  // namespace

bool PluginLibrary::Load(const std::string& path) {
  // Loading again first releases any earlier library, so one object never holds two handles.
  Unload();
  path_ = path;
#if defined(_WIN32)
  // No error dialog of the system's for a file that is not a library.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(PathOf(AsFilePath(path)).c_str());
  // Read at once, before SetErrorMode runs.
  const DWORD code = GetLastError();
  SetErrorMode(oldMode);
  if (module == nullptr) {
    error_ = WindowsErrorText(code, path);
    return false;
  }
  handle_ = reinterpret_cast<void*>(module);
  for (int e = 0; e < kEntryPointCount; ++e) {
    addresses_[e] = reinterpret_cast<void*>(GetProcAddress(module, kEntryPointNames[e]));
  }
#else
  handle_ = dlopen(AsFilePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "dlopen failed";
    return false;
  }
  for (int e = 0; e < kEntryPointCount; ++e) addresses_[e] = dlsym(handle_, kEntryPointNames[e]);
#endif
  error_.clear();
  // A library missing names still counts as loaded and returns true; error() then lists each
  // missing name, e.g. "missing entry points: Process".
  if (!complete()) {
    error_ = "missing entry points:";
    for (int e = 0; e < kEntryPointCount; ++e) {
      if (addresses_[e] == nullptr) error_ += std::string(" ") + kEntryPointNames[e];
    }
  }
  return true;
}

void PluginLibrary::Unload() {
  if (handle_ == nullptr) return;
#if defined(_WIN32)
  FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
  handle_ = nullptr;
  // The table goes back to all null, so complete() is false until the next load.
  addresses_.fill(nullptr);
  stackFaults_.clear();
  stackFaulted_.fill(false);
}

uint32_t PluginLibrary::Call(EntryPoint e, std::initializer_list<uint32_t> args) const {
  const hostkit::ThunkResult r = hostkit::CallOnOwnStack(addresses_[e], args.begin(), static_cast<int>(args.size()), 0);
  NoteStackMove(e, r.stackMoved);
  return r.eax;
}

void PluginLibrary::NoteStackMove(EntryPoint e, int32_t moved) const {
  // Only the first move of each entry point is noted, so repeated calls add one line, not one per
  // call.
  if (moved == 0 || stackFaulted_[e]) return;
  stackFaulted_[e] = true;
  stackFaults_.push_back(StackMoveText(kEntryPointNames[e], moved));
}

std::string StackMoveText(const char* entryPoint, int32_t moved) {
  // Negated in 64 bits so that the most negative int32 does not overflow. For example, moved = 8
  // gives "popped 8 bytes…" and moved = -4 gives "left 4 bytes on the stack".
  const std::string bytes = std::to_string(moved < 0 ? -int64_t{moved} : int64_t{moved}) + " bytes";
  const std::string did = moved > 0 ? "popped " + bytes + " of its own arguments (stdcall?)"
                                    : "left " + bytes + " on the stack";
  return std::string(entryPoint) + " " + did + "; entry points are cdecl: the caller pops the arguments " +
         "(declare the exports cdecl, not stdcall or WINAPI)";
}

bool PluginLibrary::complete() const {
  for (void* a : addresses_) {
    if (a == nullptr) return false;
  }
  return true;
}

}  // namespace usrhost
