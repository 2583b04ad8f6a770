// Discovery through the module's records, captured in the guest as every host captures them.
#include "host/abi.hpp"
#include "tools/hostkit/stack_thunk.hpp"
#include "tools/release_runner/guest/runtime.hpp"

namespace runner {

void Describe(DescribeRecord& d) {
  hostkit::CaptureRecord(d.module, [&](uint8_t* record) {
    const uint32_t args[3] = {0, 0, reinterpret_cast<uint32_t>(record)};
    hostkit::CallWithStackOffset(reinterpret_cast<const void*>(d.getModuleInfo), args, 3, 0);
  });
  d.paramsCaptured = hostkit::ParamsToRead(d.module, kMaxParams);
  for (int32_t i = 0; i < d.paramsCaptured; ++i) {
    hostkit::CaptureRecord(d.params[i], [&](uint8_t* record) {
      const uint32_t args[3] = {0, static_cast<uint32_t>(i), reinterpret_cast<uint32_t>(record)};
      hostkit::CallWithStackOffset(reinterpret_cast<const void*>(d.getParamInfo), args, 3, 0);
    });
  }
}

}  // namespace runner
