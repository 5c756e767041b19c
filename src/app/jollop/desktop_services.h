#pragma once
// The platform services of the desktop game: preferences and save files under the data
// directory and the web client, each wired in once its desktop implementation is part of the
// build. They are made current for the life of this object.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace jollop::app {

class DesktopServices {
 public:
  explicit DesktopServices(const std::string& dataDir);
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

 private:
  struct Owned;
  std::unique_ptr<Owned> owned_;
  platform::Services previous_;
};

}  // namespace jollop::app
