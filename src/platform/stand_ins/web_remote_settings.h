#pragma once
// Remote settings fetched from the game server: a GET of an address that answers one JSON
// object whose integer members are the settings. The platform's web client carries it; its
// completion runs the handlers on the main thread, success or not. A failed fetch keeps the
// values held before (none until one succeeds, so every key answers its default).
#include <string>
#include <vector>

#include "platform/remote_settings.h"
#include "platform/stand_ins/file_remote_settings.h"

namespace jollop::platform {
class WebClient;
}

namespace jollop::platform::sim {

class WebRemoteSettings final : public RemoteSettings {
 public:
  static constexpr double kTimeoutSeconds = 5.0;

  // `web` null: the platform's current web client at each fetch.
  explicit WebRemoteSettings(std::string url, WebClient* web = nullptr);
  ~WebRemoteSettings() override;

  bool FetchPending() const { return pending_; }
  const std::string& url() const { return url_; }

  void AddCompletedHandler(RemoteSettingsCompleted handler) override;
  void FetchNow() override;
  int GetInt(std::string_view key, int fallback) const override;
  bool HasKey(std::string_view key) const override;

 private:
  void Complete(bool updated, IntegerSettings fresh, int response);

  std::string url_;
  WebClient* web_;
  WebClient* sentWith_ = nullptr;
  std::uint64_t request_ = 0;
  bool pending_ = false;
  IntegerSettings values_;
  std::vector<RemoteSettingsCompleted> handlers_;
};

}  // namespace jollop::platform::sim
