// Remote settings from a server on loopback through the real web client: the integers of
// its answer; a failing answer still completes and keeps the earlier values.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/desktop/curl_web_client.h"
#include "platform/stand_ins/web_remote_settings.h"
#include "web_loopback_server.h"

namespace jollop::platform::sim {
namespace {

// One call of the completed handler. The defaulted comparison lets a test check all three values
// in a single expectation.
struct Completion {
  bool updated, changed;
  int response;
  bool operator==(const Completion&) const = default;
};

TEST(WebRemoteSettings, ReadsTheServersIntegersAndCompletesOnFailureToo) {
  jollop::test::LoopbackServer server;
  int answers = 0;
  // The counter picks the answer: the first request gets the JSON, each later one a bare 503. The
  // route is registered before Start(), so no request can miss it.
  server.server().Get("/metrix/settings", [&answers](const httplib::Request&, httplib::Response& res) {
    if (++answers == 1) {
      res.set_content(R"({"android_middle": 30, "start": 5, "label": "x"})", "application/json");
    } else {
      res.status = 503;
    }
  });
  server.Start();
  desktop::CurlWebClient web;
  WebRemoteSettings settings(server.Url("/metrix/settings"), &web);
  std::vector<Completion> completions;
  settings.AddCompletedHandler([&completions](bool u, bool c, int r) { completions.push_back({u, c, r}); });
  // Runs one fetch to its completion, polling the client on this thread for up to 15 seconds.
  // Comparing with the count taken beforehand stops the second fetch from passing on the first
  // one's completion.
  auto fetch = [&] {
    const std::size_t before = completions.size();
    settings.FetchNow();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (completions.size() == before && std::chrono::steady_clock::now() < deadline) {
      web.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(completions.size(), before) << "no completion";
  };
  fetch();
  EXPECT_EQ(completions.back(), (Completion{true, true, 200}));
  EXPECT_EQ(settings.GetInt("android_middle", 100), 30);
  EXPECT_EQ(settings.GetInt("start", 100), 5);
  // The label's value is text, and only integers are kept, so the key must not exist at all.
  EXPECT_FALSE(settings.HasKey("label"));
  fetch();
  // A failure still reports the HTTP status, with both flags false.
  EXPECT_EQ(completions.back(), (Completion{false, false, 503}));
  EXPECT_EQ(settings.GetInt("android_middle", 100), 30) << "a failed fetch keeps the values held before";
}

TEST(WebRemoteSettings, WithoutAWebClientTheFetchFailsAtOnce) {
  WebRemoteSettings settings("http://127.0.0.1:9/metrix/settings");
  int completions = 0;
  // A failed completion adds 1 and a successful one 100, so a total of 1 proves exactly one
  // failure; two failures would give 2.
  settings.AddCompletedHandler([&completions](bool updated, bool, int) { completions += updated ? 100 : 1; });
  settings.FetchNow();
  // Nothing is polled or waited for in between: the completion must arrive inside FetchNow()
  // itself.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(settings.GetInt("end", 100), 100);
}

}  // namespace
}  // namespace jollop::platform::sim
