/*
 * Turns a MisuseEvent into one line of text by expanding the template row for its kind: literal
 * characters are copied and each braced field is replaced from the event, the caller's name for
 * the parameter, or the service's name. Kinds and services beyond their tables fall back to "no
 * misuse" and "a service" rather than indexing past them. Only unknown-handle misuse gets the
 * running entry point appended.
 */
#include "tools/hostkit/misuse_text.hpp"

#include <cstdio>

namespace hostkit {
namespace {

// Indexed by Service, so the order must follow that enum; the last entry stands for kUnusedEntry.
constexpr const char* kServiceNames[kServiceCount] = {"GetValue", "SetValue", "SetArrayLength", "SetArrayElement",
                                                      "a service entry"};

// One row per kind of misuse. {service} {handle} {name} {number} {length} are filled in from the
// event.
constexpr const char* kMisuseTemplates[kMisuseCount] = {
    /* kNoMisuse               */ "no misuse",
    /* kUnknownHandle          */ "{service} with unknown handle {handle}",
    /* kGetValueOfOutput       */ "GetValue on output {name}",
    /* kSetValueOfInput        */ "SetValue on non-output {name}",
    /* kSetValueOfArray        */ "SetValue on array {name}",
    /* kArrayServiceOnScalar   */ "{service} on non-array {name}",
    /* kNegativeArrayLength    */ "SetArrayLength({number}) on {name}",
    /* kArrayLengthBeyondLimit */ "SetArrayLength({number}) on {name} beyond the host's limit",
    /* kArrayIndexOutOfRange   */ "SetArrayElement({number}) on {name} of length {length}",
    /* kServiceNotForModules   */ "call to host service entry at offset {number}, which modules must not use",
};
static_assert(sizeof kMisuseTemplates / sizeof kMisuseTemplates[0] == kMisuseCount, "one text per kind of misuse");

std::string Hex(uint32_t v) {
  char buf[16];
  // Zero-padded to eight digits, e.g. 0x48000010; the 16-byte buffer holds "0x", the digits and
  // the terminator.
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

const char* ServiceName(Service service) { return service < kServiceCount ? kServiceNames[service] : "a service"; }

std::string MisuseText(const MisuseEvent& event, const std::string& name, const char* entryPoint) {
  // Clamps a kind past the table to kNoMisuse, so the lookup below stays in bounds.
  const Misuse kind = event.kind < kMisuseCount ? event.kind : kNoMisuse;
  std::string out;
  for (const char* t = kMisuseTemplates[kind]; *t != '\0'; ++t) {
    if (*t != '{') {
      out += *t;
      continue;
    }
    std::string field;
    while (*++t != '}' && *t != '\0') field += *t;
    if (*t == '\0') break;
    // A field name matching none of these expands to nothing.
    if (field == "service") out += ServiceName(event.service);
    if (field == "handle") out += Hex(event.handle);
    if (field == "name") out += name;
    if (field == "number") out += std::to_string(event.number);
    if (field == "length") out += std::to_string(event.arrayLength);
  }
  // There the handle names no parameter, so the entry point locates the fault, e.g. "SetValue with
  // unknown handle 0x48000020 in Process".
  if (kind == kUnknownHandle && entryPoint != nullptr) out += std::string(" in ") + entryPoint;
  return out;
}

}  // namespace hostkit
