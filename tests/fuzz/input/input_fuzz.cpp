// The input-file parser, with every event kind the game registers. A file is either read or
// refused with at least one problem, never both and never neither.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input/playthrough.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bw::input::InputFileLoad load = bw::input::ParseInputFile(text, "fuzz.json");
  if (load.file.has_value() == !load.errors.empty()) std::abort();
  return 0;
}
