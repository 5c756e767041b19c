#pragma once
// A host activity that records the toasts and links it is asked to show, and quits.
#include <string>
#include <vector>

#include "platform/host_activity.h"

namespace jollop::testing {

class FakeHostActivity final : public platform::HostActivity {
 public:
  void ShowToast(std::string_view message) override { toasts.emplace_back(message); }
  void OpenUrl(std::string_view url) override { urls.emplace_back(url); }
  void Quit() override { ++quits; }
  std::string DeviceUniqueId() override { return "device-1"; }
  std::string SystemLanguage() override { return "English"; }
  std::string PackageId() override { return "com.jollop.game"; }
  std::string AppVersion() override { return "1.0"; }
  std::string ProductName() override { return "Jollop Blast"; }

  std::vector<std::string> toasts;
  std::vector<std::string> urls;
  int quits = 0;
};

}  // namespace jollop::testing
