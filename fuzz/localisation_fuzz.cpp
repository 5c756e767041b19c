// A localisation table as the game loads it (served as every language), then look-ups and
// the placeholder formatting over its texts.
#include "data/localisation/lt_localization.h"
#include "data/startup/text_resources.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jollop;
  fuzz::Quiet();
  const std::string input(fuzz::Text(data, size));
  data::TextResources::SetLoader([&input](std::string_view path) -> std::optional<std::string> {
    if (path.rfind(data::LTLocalization::kResourcePrefix, 0) == 0) return input;
    return std::nullopt;
  });
  data::LTLocalization::Reset();
  data::LTLocalization::Init();
  if (const data::LTLocalization* lt = data::LTLocalization::Current()) {
    for (const auto& [key, text] : lt->CurrentTable()) {
      (void)data::LTLocalization::GetText(key, {"1", "two", "{0}"});
      (void)data::LTLocalization::FormatText(text, {"a", "b", "c"});
    }
  }
  (void)data::LTLocalization::FormatText(input, {"x", "y"});
  data::LTLocalization::Reset();
  data::TextResources::SetLoader({});
  return 0;
}
