#pragma once
// The localised label: at start it sets the text of the text component on its object to the
// localised text for its key. The lookup is the localisation service's, installed by it when
// it loads; with none installed the key itself shows, which makes a missing set-up visible.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace jollop::framework {

class OrraText : public engine::CloneableComponent<OrraText> {
 public:
  using Lookup = std::function<std::string(std::string_view key)>;

  std::string textKey;

  static void SetLookup(Lookup lookup);
  static std::string Localise(std::string_view key);

 protected:
  void OnStart() override;
};

}  // namespace jollop::framework
