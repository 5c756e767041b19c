// Test programs read the shipped data from the source tree, as an installed program reads
// its own copy: the resource folder is set before any test runs.
#include "data/startup/text_resources.h"

namespace {
const bool kResourceRootSet = [] {
  jollop::data::TextResources::SetRoot(JOLLOP_RESOURCE_DIR);
  return true;
}();
}  // namespace
