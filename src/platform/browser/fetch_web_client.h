#pragma once
// Web requests in the browser through the page's fetch(): the transfer runs in the browser,
// and its completion is queued for Poll() on the frame loop, as the desktop client does.
// Results mean what they mean there: a fetch that never gets an answer (refused, blocked by
// the browser, unresolvable, timed out) is a ConnectionError; an answer outside 2xx is a
// ProtocolError with its status. Response header names come lower-cased, as fetch gives them.
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "platform/web.h"

namespace jollop::platform::browser {

class FetchWebClient final : public WebClient {
 public:
  FetchWebClient() = default;
  // Aborts the transfers still running; their callbacks never run.
  ~FetchWebClient() override;
  FetchWebClient(const FetchWebClient&) = delete;
  FetchWebClient& operator=(const FetchWebClient&) = delete;

  RequestId Send(WebRequest request, WebCallback done) override;
  void Cancel(RequestId id) override;
  void Poll() override;
  std::size_t PendingCount() const override { return callbacks_.size(); }

  // Called by the page's script when a transfer ends (through jollop_fetch_done).
  static void Finished(RequestId id, WebResponse response);

 private:
  std::unordered_map<RequestId, WebCallback> callbacks_;
  std::deque<std::pair<RequestId, WebResponse>> finished_;
};

}  // namespace jollop::platform::browser
