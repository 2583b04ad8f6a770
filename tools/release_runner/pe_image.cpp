/*
 * Loads a PE DLL into memory below 4 GB for the guest. The file is read whole and its headers and
 * sections are copied into an anonymous mapping. Base relocations are applied when the mapping is
 * not at the preferred base, and imports are bound to addresses the guest provides. Exports are
 * then indexed and TLS data is set up. Attach, run after Load, calls the TLS callbacks and DllMain
 * through the same shared call record Instance uses. The guest takes addresses as 32-bit words, so
 * every mapping is placed below 4 GB.
 */
#include "tools/release_runner/library_image.hpp"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace runner {

// The platform whose floating-point presets and descriptions the checks use for modules.
const usrhost::FpPlatform kModulePlatform = usrhost::FpPlatform::kWindows;
namespace {

// The reason values DllMain and TLS callbacks receive as their second argument.
constexpr uint32_t kDllProcessAttach = 1, kDllProcessDetach = 0;

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Only '/' separates, so a path without one is its own name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool LibraryImage::Load(const GuestImage& guest, const std::string& path, std::string& error) {
  guest_ = &guest;
  name_ = BaseName(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read" +
            (path.find("windows-x86") != std::string::npos ? " (build the windows-x86 preset first: bash scripts/build.sh)" : "");
    return false;
  }
  // The whole file is held in memory; sections are copied out of it by offset.
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The path is prefixed once here. Relocation and binding write into the mapped image, so they
  // need MapSections first.
  if (!MapSections(file, error) || !Relocate(error) || !BindImports(error)) {
    error = path + ": " + error;
    return false;
  }
  // Neither step can fail Load; an export that is absent shows later as address zero.
  ReadExports();
  SetUpTls();
  return true;
}

bool LibraryImage::MapSections(const std::string& file, std::string& error) {
  PeHeaders headers;
  if (!DecodePeHeaders(file, headers, error)) return false;
  entryPoint_ = headers.entryPoint;
  preferredBase_ = headers.preferredBase;
  size_ = headers.imageSize;
  std::memcpy(dirs_, headers.directories, sizeof dirs_);

  // The preferred base when it is free and below 4 GB; else anywhere below 4 GB, relocated.
  void* at = MAP_FAILED;
  // The preferred base is tried only when the whole image ends at or below 4 GB: base 0x10000000
  // with size 0x20000 ends at 0x10020000 and is tried. MAP_FIXED_NOREPLACE fails rather than
  // replace an existing mapping.
  if (static_cast<uint64_t>(preferredBase_) + size_ <= 0x100000000ull) {
    at = mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(preferredBase_)), size_,
              PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  }
  if (at == MAP_FAILED) {
    // Without relocations the image can run only at its preferred base, so no other address is
    // tried.
    if (headers.characteristics & kPeRelocsStripped) {
      error = "its image base is taken and it has no relocations";
      return false;
    }
    // MAP_32BIT places the mapping in the low 2 GB on x86-64 Linux.
    at = mmap(nullptr, size_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  }
  if (at == MAP_FAILED) {
    error = std::string("cannot map it below 4 GB: ") + std::strerror(errno);
    return false;
  }
  base_ = GuestImage::AddressOf(at);
  auto* image = static_cast<uint8_t*>(at);
  // The headers are copied as well, into the start of the image.
  std::memcpy(image, file.data(), headers.headersSize);
  for (uint16_t i = 0; i < headers.sectionCount; ++i) {
    uint32_t virtualSize = 0, rva = 0, rawSize = 0, rawOffset = 0;
    const size_t h = headers.sectionTable + i * kPeSectionHeaderSize;
    if (!ReadAt(file, h + 8, virtualSize) || !ReadAt(file, h + 12, rva) || !ReadAt(file, h + 16, rawSize) ||
        !ReadAt(file, h + 20, rawOffset)) {
      error = "section table cut short";
      return false;
    }
    // The smaller of raw and virtual size is copied, or the raw size when the virtual size is
    // zero; the rest stays zero from the anonymous mapping. With raw 0x400 and virtual 0x320,
    // 0x320 bytes are copied.
    const uint32_t copy = rawSize < virtualSize || virtualSize == 0 ? rawSize : virtualSize;
    // The bounds are checked by subtraction, so large values cannot wrap a sum past the limit.
    if (rva > size_ || copy > size_ - rva || rawOffset > file.size() || copy > file.size() - rawOffset) {
      error = "section " + std::to_string(i) + " lies outside the image or the file";
      return false;
    }
    std::memcpy(image + rva, file.data() + rawOffset, copy);
  }
  return true;
}

bool LibraryImage::Relocate(std::string& error) {
  // Unsigned wraparound makes this work for a lower base too: adding delta modulo 2^32 moves each
  // address by base_ minus preferredBase_.
  const uint32_t delta = base_ - preferredBase_;
  if (delta == 0) return true;
  const auto [rva, size] = std::pair(dirs_[kPeRelocations][0], dirs_[kPeRelocations][1]);
  if (size == 0) {
    error = "its image base is taken and it has no relocations";
    return false;
  }
  uint8_t* image = GuestImage::At<uint8_t>(base_);
  // Blocks are walked while an 8-byte header fits. A block shorter than its header, or one running
  // past the table, ends the walk without an error.
  for (uint32_t at = rva; at + 8 <= rva + size;) {
    uint32_t page, blockSize;
    std::memcpy(&page, image + at, 4);
    std::memcpy(&blockSize, image + at + 4, 4);
    if (blockSize < 8 || at + blockSize > rva + size) break;
    for (uint32_t e = 8; e + 2 <= blockSize; e += 2) {
      uint16_t entry;
      std::memcpy(&entry, image + at + e, 2);
      const unsigned type = entry >> 12;
      // The top 4 bits are the type and the low 12 the offset within the block's page: entry
      // 0x3A10 on page 0x2000 is type 3 at 0x2A10.
      const uint32_t where = page + (entry & 0xFFF);
      if (type == 0) continue;  // padding
      // Only type 3, a full 32-bit address, is applied; any other type fails the load.
      if (type != 3 || where + 4 > size_) {
        char at[16];
        std::snprintf(at, sizeof at, "0x%x", where);
        error = "relocation of type " + std::to_string(type) + " at " + at + " not supported";
        return false;
      }
      uint32_t word;
      std::memcpy(&word, image + where, 4);
      word += delta;
      std::memcpy(image + where, &word, 4);
    }
    at += blockSize;
  }
  return true;
}

bool LibraryImage::BindImports(std::string& error) {
  uint8_t* image = GuestImage::At<uint8_t>(base_);
  // Reads a NUL-terminated name at an RVA without going past the image end; an RVA outside the
  // image reads as empty.
  auto text = [&](uint32_t rva) { return rva < size_ ? std::string(reinterpret_cast<const char*>(image + rva), strnlen(reinterpret_cast<const char*>(image + rva), size_ - rva)) : std::string(); };
  // Reads 20-byte import descriptors while one fits in the image; a zero name with a zero thunk
  // table ends the list.
  for (uint32_t d = dirs_[kPeImports][0]; dirs_[kPeImports][1] != 0 && d + 20 <= size_; d += 20) {
    uint32_t lookup, nameRva, thunks;
    std::memcpy(&lookup, image + d, 4);
    std::memcpy(&nameRva, image + d + 12, 4);
    std::memcpy(&thunks, image + d + 16, 4);
    if (nameRva == 0 && thunks == 0) break;
    const std::string dll = text(nameRva);
    // With no lookup table, the names are read from the thunk table itself.
    if (lookup == 0) lookup = thunks;
    for (uint32_t i = 0;; ++i) {
      uint32_t entry;
      if (lookup + i * 4 + 4 > size_ || thunks + i * 4 + 4 > size_) {
        error = "import table of " + dll + " runs past the image";
        return false;
      }
      std::memcpy(&entry, image + lookup + i * 4, 4);
      if (entry == 0) break;
      // The high bit marks an import by ordinal, which is refused.
      if (entry & 0x80000000u) {
        error = "imports " + dll + " ordinal " + std::to_string(entry & 0xFFFF) + ", which the runner does not provide";
        return false;
      }
      // Skips the 2-byte hint that precedes the name.
      const std::string function = text(entry + 2);
      const uint32_t address = guest_->Find(dll, function);
      if (address == 0) {
        error = "imports " + dll + " " + function + ", which the runner does not provide";
        return false;
      }
      // The thunk is overwritten with the address the guest provides.
      std::memcpy(image + thunks + i * 4, &address, 4);
    }
  }
  return true;
}

void LibraryImage::ReadExports() {
  const uint32_t rva = dirs_[kPeExports][0];
  // A missing or oversized export directory leaves the map empty, so every Export returns zero.
  if (dirs_[kPeExports][1] == 0 || rva + 40 > size_) return;
  const uint8_t* image = GuestImage::At<uint8_t>(base_);
  uint32_t count, functions, names, ordinals;
  std::memcpy(&count, image + rva + 24, 4);
  std::memcpy(&functions, image + rva + 28, 4);
  std::memcpy(&names, image + rva + 32, 4);
  std::memcpy(&ordinals, image + rva + 36, 4);
  // Each name goes with its ordinal entry, which indexes the function table. A name or ordinal
  // table running outside the image stops the walk; a single bad entry is skipped.
  for (uint32_t i = 0; i < count && names + i * 4 + 4 <= size_ && ordinals + i * 2 + 2 <= size_; ++i) {
    uint32_t nameRva, functionRva;
    uint16_t ordinal;
    std::memcpy(&nameRva, image + names + i * 4, 4);
    std::memcpy(&ordinal, image + ordinals + i * 2, 2);
    if (nameRva >= size_ || functions + ordinal * 4u + 4 > size_) continue;
    std::memcpy(&functionRva, image + functions + ordinal * 4u, 4);
    // A repeated name keeps the last address.
    exports_[std::string(reinterpret_cast<const char*>(image + nameRva), strnlen(reinterpret_cast<const char*>(image + nameRva), size_ - nameRva))] = base_ + functionRva;
  }
}

// One thread, one module with TLS at a time: slot 0 of the thread block's TLS array.
void LibraryImage::SetUpTls() {
  const uint32_t rva = dirs_[kPeTls][0];
  if (dirs_[kPeTls][1] == 0 || rva + 24 > size_) return;
  uint32_t tls[6];
  std::memcpy(tls, GuestImage::At<uint8_t>(base_ + rva), sizeof tls);
  // The directory's words are the template's start and end, the address of the index variable, the
  // callback list (read by Attach) and the zero-fill size.
  const uint32_t start = tls[0], end = tls[1], indexAt = tls[2], zeroFill = tls[4];
  // Index 0, because the data goes into slot 0 of the TLS array.
  if (indexAt != 0) *GuestImage::At<uint32_t>(indexAt) = 0;
  const uint32_t dataSize = end > start ? end - start : 0;
  // One page holds the slot array. The template follows, then its zero-fill, which the anonymous
  // mapping already holds as zeros.
  auto* data = static_cast<uint8_t*>(mmap(nullptr, 4096 + dataSize + zeroFill, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  if (data == MAP_FAILED) return;
  auto* slots = reinterpret_cast<uint32_t*>(data);
  slots[0] = GuestImage::AddressOf(data + 4096);
  if (dataSize != 0) std::memcpy(data + 4096, GuestImage::At<uint8_t>(start), dataSize);
  // Offset 0x2C of the thread block holds the TLS array pointer, as on 32-bit Windows; a later
  // module with TLS overwrites it.
  GuestImage::At<uint32_t>(guest_->header().threadBlock)[0x2C / 4] = GuestImage::AddressOf(slots);
}

bool LibraryImage::Attach(std::string& error) {
  const uint32_t rva = dirs_[kPeTls][0];
  if (dirs_[kPeTls][1] != 0 && rva + 24 <= size_) {
    const uint32_t callbacks = GuestImage::At<uint32_t>(base_ + rva)[3];
    // The callbacks form a zero-terminated array of addresses; a zero list address means there are
    // none.
    for (uint32_t* cb = callbacks ? GuestImage::At<uint32_t>(callbacks) : nullptr; cb != nullptr && *cb != 0; ++cb) {
      Call(*cb, {base_, kDllProcessAttach, 0}, "a TLS callback");
    }
  }
  // A DllMain returning zero fails the load; an image without an entry point attaches without a
  // call.
  if (entryPoint_ != 0 && Call(base_ + entryPoint_, {base_, kDllProcessAttach, 0}, "DllMain") == 0) {
    error = name_ + ": its entry point refused process attach";
    return false;
  }
  return true;
}

void LibraryImage::Detach() {
  if (entryPoint_ != 0) Call(base_ + entryPoint_, {base_, kDllProcessDetach, 0}, "DllMain");
}

uint32_t LibraryImage::Export(const std::string& name) const {
  const auto it = exports_.find(name);
  return it == exports_.end() ? 0 : it->second;
}

// A module's texts are in its own image; an address elsewhere may be mapped nowhere.
uint32_t LibraryImage::ReadableBytesAt(uint32_t address) const {
  // Counts the bytes from the address to the image end: base 0x10000000, size 0x5000 and address
  // 0x10004FF0 give 0x10.
  return address >= base_ && address - base_ < size_ ? size_ - (address - base_) : 0;
}

uint32_t LibraryImage::Call(uint32_t function, std::initializer_list<uint32_t> args, const char* what) const {
  CallRecord& c = guest_->shared().call;
  c.function = function;
  c.argCount = static_cast<uint32_t>(args.size());
  std::copy(args.begin(), args.end(), c.args);
  // Library calls use an aligned stack and no host environment, unlike Instance::Call.
  c.stackOffset = 0;
  c.hostEnvSet = 0;
  guest_->shared().command = kCommandCall;
  guest_->Run({name_.c_str(), base_, what, nullptr});
  return c.result;
}

}  // namespace runner
