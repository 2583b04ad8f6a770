#include "tools/usrhost/standin/module_image.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "tools/usrhost/standin/float_bits.hpp"
#include "tools/usrhost/standin/text_io.hpp"

namespace usrhost {
namespace {

// Little-endian reads at file offsets, each checked against the file's size.
class Image {
 public:
  explicit Image(const std::string& path) : in_(PathOf(path), std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  bool open() const { return static_cast<bool>(in_) && size_ > 0; }
  uint64_t size() const { return size_; }
  bool Read(uint64_t offset, void* to, size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    in_.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in_.read(static_cast<char*>(to), static_cast<std::streamsize>(n)));
  }
  uint32_t U32(uint64_t offset) { return Le(offset, 4); }
  uint32_t U16(uint64_t offset) { return Le(offset, 2); }

 private:
  uint32_t Le(uint64_t offset, size_t n) {
    uint8_t b[4] = {};
    if (!Read(offset, b, n)) return 0;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  std::ifstream in_;
  uint64_t size_ = 0;
};

// "segment 2 ends at byte 9500 of 8192": a piece of the image that reaches past the end.
bool Within(const Image& image, uint64_t offset, uint64_t bytes, const std::string& what, std::string& error) {
  if (offset + bytes <= image.size()) return true;
  error = "truncated or damaged: " + what + " ends at byte " + std::to_string(offset + bytes) + " of " +
          std::to_string(image.size());
  return false;
}

// ELF32: the program headers, every segment's file bytes, the section headers and every section
// with file bytes.
bool CheckElf32(Image& f, std::string& error) {
  constexpr uint64_t kHeader = 52;
  if (!Within(f, 0, kHeader, "the ELF header", error)) return false;
  const uint32_t phoff = f.U32(28), shoff = f.U32(32);
  const uint32_t phentsize = f.U16(42), phnum = f.U16(44), shentsize = f.U16(46), shnum = f.U16(48);
  if (phnum > 0) {
    if (phentsize < 32) {
      error = "damaged: program header entries of " + std::to_string(phentsize) + " bytes";
      return false;
    }
    if (!Within(f, phoff, uint64_t{phentsize} * phnum, "the program header table", error)) return false;
    for (uint32_t i = 0; i < phnum; ++i) {
      const uint64_t ph = phoff + uint64_t{i} * phentsize;
      if (!Within(f, f.U32(ph + 4), f.U32(ph + 16), "segment " + std::to_string(i), error)) return false;
    }
  }
  if (shnum > 0) {
    if (shentsize < 40) {
      error = "damaged: section header entries of " + std::to_string(shentsize) + " bytes";
      return false;
    }
    if (!Within(f, shoff, uint64_t{shentsize} * shnum, "the section header table", error)) return false;
    constexpr uint32_t kNoBits = 8;  // a section that takes no file bytes (.bss)
    for (uint32_t i = 0; i < shnum; ++i) {
      const uint64_t sh = shoff + uint64_t{i} * shentsize;
      if (f.U32(sh + 4) == kNoBits) continue;
      if (!Within(f, f.U32(sh + 16), f.U32(sh + 20), "section " + std::to_string(i), error)) return false;
    }
  }
  return true;
}

// PE: the file header, the symbol table, the section table and every section's raw data.
bool CheckPe(Image& f, std::string& error) {
  if (!Within(f, 0, 64, "the DOS header", error)) return false;
  const uint32_t pe = f.U32(60);
  if (!Within(f, pe, 24, "the PE header", error)) return false;
  char signature[4];
  if (!f.Read(pe, signature, 4) || std::memcmp(signature, "PE\0\0", 4) != 0) return true;  // the loader's to say
  const uint32_t sections = f.U16(pe + 6), optional = f.U16(pe + 20);
  // A symbol table the linker left in: its records, then its strings' length and the strings.
  if (const uint32_t symbols = f.U32(pe + 12); symbols != 0) {
    const uint64_t strings = symbols + uint64_t{f.U32(pe + 16)} * 18;
    if (!Within(f, strings, 4, "the symbol table", error)) return false;
    if (!Within(f, strings, f.U32(strings), "the symbol table's strings", error)) return false;
  }
  // What Windows' loader checks before it maps anything, and wine's does not: it has been seen to
  // hang on a header block far past the file's end or overlapping the sections, and to crash on a
  // data directory outside the image or an image base off its 64 KiB grid.
  const uint64_t opt = uint64_t{pe} + 24;
  constexpr uint32_t kImageBase = 28, kSectionAlignment = 32, kSizeOfImage = 56, kSizeOfHeaders = 60, kDirectoryCount = 92, kDirectories = 96;
  constexpr uint32_t kCertificateDirectory = 4;  // a file offset, not an address in the image
  // Without a whole optional header there is nothing to hold the image to: the loader's to say.
  const uint64_t imageSize = optional >= kDirectories ? f.U32(opt + kSizeOfImage) : UINT64_MAX;
  // The sections follow the headers in the image, in order, none over another.
  uint64_t mappedEnd = 0;
  if (optional >= kDirectories) {
    const uint64_t alignment = std::max<uint32_t>(f.U32(opt + kSectionAlignment), 1);
    mappedEnd = (f.U32(opt + kSizeOfHeaders) + alignment - 1) / alignment * alignment;
  }
  if (optional >= kDirectories) {
    if (f.U32(opt + kImageBase) % 0x10000 != 0) {
      error = "damaged: its image base " + HexWord(f.U32(opt + kImageBase)) + " is not a multiple of 64 KiB";
      return false;
    }
    if (!Within(f, 0, f.U32(opt + kSizeOfHeaders), "the header block (SizeOfHeaders)", error)) return false;
    constexpr uint32_t kMaxDirectories = 16;
    const uint32_t directories = f.U32(opt + kDirectoryCount);
    if (directories > kMaxDirectories || kDirectories + directories * 8 > optional) {
      error = "damaged: it declares " + std::to_string(directories) + " data directories";
      return false;
    }
    for (uint32_t d = 0; d < directories; ++d) {
      const uint64_t rva = f.U32(opt + kDirectories + d * 8), size = f.U32(opt + kDirectories + d * 8 + 4);
      if (d == kCertificateDirectory || size == 0 || rva + size <= imageSize) continue;
      error = "damaged: data directory " + std::to_string(d) + " ends at " + std::to_string(rva + size) +
              ", past the image's " + std::to_string(imageSize) + " bytes";
      return false;
    }
  }
  const uint64_t table = uint64_t{pe} + 24 + optional;
  if (!Within(f, table, uint64_t{sections} * 40, "the section table", error)) return false;
  for (uint32_t i = 0; i < sections; ++i) {
    const uint64_t s = table + uint64_t{i} * 40;
    if (!Within(f, f.U32(s + 20), f.U32(s + 16), "section " + std::to_string(i), error)) return false;
    const uint64_t start = f.U32(s + 12), end = start + (f.U32(s + 8) != 0 ? f.U32(s + 8) : f.U32(s + 16));
    if (start < mappedEnd) {
      error = "damaged: section " + std::to_string(i) + " starts at " + std::to_string(start) + ", inside " +
              (i == 0 ? "the headers, which end" : "section " + std::to_string(i - 1) + ", which ends") + " at " +
              std::to_string(mappedEnd);
      return false;
    }
    mappedEnd = end;
    if (end > imageSize) {
      error = "damaged: section " + std::to_string(i) + " ends at " + std::to_string(end) + ", past the image's " +
              std::to_string(imageSize) + " bytes";
      return false;
    }
  }
  return true;
}

}  // namespace

bool CheckModuleImage(const std::string& path, std::string& error) {
  Image f(path);
  if (!f.open()) return true;
  uint8_t magic[5] = {};
  if (!f.Read(0, magic, f.size() < 5 ? f.size() : 5)) return true;
  constexpr uint8_t kElfClass32 = 1;
  if (std::memcmp(magic, "\x7f" "ELF", 4) == 0 && magic[4] == kElfClass32) return CheckElf32(f, error);
  if (magic[0] == 'M' && magic[1] == 'Z') return CheckPe(f, error);
  return true;
}

}  // namespace usrhost
