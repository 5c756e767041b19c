#pragma once
// A web client whose requests wait until the test answers them, so each protocol case can
// choose exactly what the game receives.
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/web.h"

namespace jollop::testing {

// Makes `web` the web client of the current platform services, the others kept.
inline void UseWebClient(platform::WebClient* web) {
  platform::Services services = platform::Current();
  services.web = web;
  platform::SetCurrent(services);
}

class ScriptedWebClient final : public platform::WebClient {
 public:
  struct Pending {
    platform::WebRequest request;
    platform::WebCallback done;
  };

  platform::RequestId Send(platform::WebRequest request, platform::WebCallback done) override {
    sent.push_back(request);
    pending.push_back({std::move(request), std::move(done)});
    return ++lastId;
  }
  void Cancel(platform::RequestId) override {}
  void Poll() override {}
  std::size_t PendingCount() const override { return pending.size(); }

  // Completes the oldest request with the response.
  void Answer(platform::WebResponse response) {
    Pending p = std::move(pending.front());
    pending.pop_front();
    p.done(response);
  }
  void AnswerBody(std::string body, std::string token = "") {
    platform::WebResponse r;
    r.result = platform::WebResponse::Result::Success;
    r.status = 200;
    r.body = std::move(body);
    if (!token.empty()) r.headers.emplace_back("Token", token);
    Answer(std::move(r));
  }
  void Fail(platform::WebResponse::Result result, long status = 0) {
    platform::WebResponse r;
    r.result = result;
    r.status = status;
    r.error = "scripted failure";
    Answer(std::move(r));
  }

  std::deque<platform::WebRequest> sent;
  std::deque<Pending> pending;
  platform::RequestId lastId = 0;
};

}  // namespace jollop::testing
