#pragma once
// Counters of the served requests, shown in the Prometheus text format: requests by route
// and result code, a latency histogram per route, store errors, and the connection
// figures of the front. Routes are a fixed set, so the label values stay few.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http_front.h"

namespace jollop::gameserver {

class ServerMetrics {
 public:
  // `routes` are the paths served; anything else is counted as "other".
  explicit ServerMetrics(std::vector<std::string> routes);

  // The result code of an answer: the protocol's code in a ResultCode body, "1005" for
  // another answer of a game endpoint, else the HTTP status.
  static std::string ResultOf(const RequestRecord& record, bool gameRoute);

  void Count(const RequestRecord& record, const std::string& code);
  // The text of the counters; `extra` (already formatted lines) is appended.
  std::string Text(const FrontStats& front, std::int64_t durableCommits, const std::string& extra) const;

  static constexpr std::array<double, 13> kBuckets{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                   0.1,    0.25,  0.5,    1,     2.5,   5};

 private:
  struct Latency {
    std::array<std::int64_t, kBuckets.size()> buckets{};
    std::int64_t count = 0;
    double sum = 0;
  };
  std::vector<std::string> routes_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::int64_t> requests_;  // (route, code)
  std::map<std::string, Latency> latency_;
  std::int64_t storeErrors_ = 0;
};

}  // namespace jollop::gameserver
