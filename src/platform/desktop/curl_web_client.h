#pragma once
// The desktop web client: libcurl transfers on one worker thread (a curl multi handle),
// completions handed back to the caller's thread through Poll().
//
// Certificates are always verified against the system's trust store. An extra CA bundle
// (a PEM file) can be added on top of it, for example to trust a loopback test server's
// self-signed certificate; it never replaces the system store.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/web.h"

namespace jollop::platform::desktop {

class CurlWebClient final : public WebClient {
 public:
  // `extraCaBundlePath`: optional PEM file whose certificates are trusted in addition to
  // the system's. An unreadable file is logged and ignored (only the system store applies).
  explicit CurlWebClient(std::string extraCaBundlePath = "");
  // Stops the worker; transfers still running are abandoned and their callbacks never run.
  ~CurlWebClient() override;

  CurlWebClient(const CurlWebClient&) = delete;
  CurlWebClient& operator=(const CurlWebClient&) = delete;

  RequestId Send(WebRequest request, WebCallback done) override;
  void Cancel(RequestId id) override;
  void Poll() override;
  // Requests sent whose callback has neither run nor been cancelled.
  std::size_t PendingCount() const override;

 private:
  struct Transfer;
  struct Finished {
    RequestId id;
    WebResponse response;
  };

  void WorkerLoop();

  std::string caBlob_;  // system bundle + extra certificates, empty when no extra bundle

  // Main-thread only.
  RequestId nextId_ = 1;
  std::unordered_map<RequestId, WebCallback> callbacks_;

  // Shared between the main thread and the worker, guarded by mutex_.
  mutable std::mutex mutex_;
  std::deque<std::pair<RequestId, WebRequest>> incoming_;
  std::vector<RequestId> cancelled_;
  std::deque<Finished> finished_;
  bool stop_ = false;

  // CURLM*, created before the worker starts and cleaned up after it ends; the main
  // thread only uses it to wake the worker (curl_multi_wakeup is thread-safe).
  void* multi_ = nullptr;

  std::thread worker_;
};

}  // namespace jollop::platform::desktop
