#include "framework/widgets/orra_text.h"

#include "engine/core/node.h"
#include "engine/ui.h"

namespace jollop::framework {
namespace {
// Kept across hosts: the localisation installs it once per process.
OrraText::Lookup& TheLookup() {
  static OrraText::Lookup lookup;
  return lookup;
}
}  // namespace

void OrraText::SetLookup(Lookup lookup) { TheLookup() = std::move(lookup); }

std::string OrraText::Localise(std::string_view key) {
  return TheLookup() ? TheLookup()(key) : std::string(key);
}

void OrraText::OnStart() {
  if (auto* text = node().GetComponent<engine::Text>()) text->text = Localise(textKey);
}

}  // namespace jollop::framework
