/*
 * Keeps a map of integer settings that a web request refreshes and the getters read between
 * fetches. FetchNow sends the request, and its callback parses the body into a fresh map. Every
 * outcome of a started fetch, good or bad, ends in Complete, which swaps the map and runs the
 * handlers. pending_, sentWith_ and request_ describe the one fetch in flight.
 */
#include "platform/stand_ins/web_remote_settings.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/web.h"

namespace jollop::platform::sim {

WebRemoteSettings::WebRemoteSettings(std::string url, WebClient* web) : url_(std::move(url)), web_(web) {}

WebRemoteSettings::~WebRemoteSettings() {
  // The callback holds a bare this, so an unfinished fetch is cancelled before the object goes.
  // sentWith_ is only compared, not called, when the platform has changed its client since.
  if (pending_ && sentWith_ && sentWith_ == (web_ ? web_ : Current().web)) sentWith_->Cancel(request_);
}

void WebRemoteSettings::AddCompletedHandler(RemoteSettingsCompleted handler) {
  if (handler) handlers_.push_back(std::move(handler));
}

void WebRemoteSettings::FetchNow() {
  if (pending_) return;  // one fetch at a time
  WebClient* web = web_ ? web_ : Current().web;
  if (!web) {
    LogWarning("remote settings: no web client to reach " + url_);
    Complete(false, {}, 0);
    return;
  }
  pending_ = true;
  sentWith_ = web;
  WebRequest request;
  request.url = url_;
  request.timeoutSeconds = kTimeoutSeconds;
  request.headers = {{"Accept", "application/json"}};
  request_ = web->Send(std::move(request), [this](const WebResponse& response) {
    // Cleared before Complete runs, so that a handler may call FetchNow again.
    pending_ = false;
    const int status = static_cast<int>(response.status);
    if (!response.ok()) {
      LogWarning("remote settings: " + url_ + " failed: " + response.error);
      Complete(false, {}, status);
      return;
    }
    IntegerSettings fresh;
    std::string reason;
    if (!ParseIntegerSettings(response.body, fresh, &reason)) {
      LogWarning("remote settings: the answer of " + url_ + " " + reason);
      Complete(false, {}, status);
      return;
    }
    Complete(true, std::move(fresh), status);
  });
}

void WebRemoteSettings::Complete(bool updated, IntegerSettings fresh, int response) {
  // Compared before the move below; an answer equal to the held values gives updated true, changed
  // false.
  const bool changed = updated && fresh != values_;
  if (updated) values_ = std::move(fresh);
  const auto handlers = handlers_;  // a handler may add another
  for (const auto& handler : handlers) handler(updated, changed, response);
}

int WebRemoteSettings::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

bool WebRemoteSettings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

}  // namespace jollop::platform::sim
