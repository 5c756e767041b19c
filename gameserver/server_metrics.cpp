#include "server_metrics.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace jollop::gameserver {

ServerMetrics::ServerMetrics(std::vector<std::string> routes) : routes_(std::move(routes)) {}

std::string ServerMetrics::ResultOf(const RequestRecord& record, bool gameRoute) {
  if (record.body && record.status == 200) {
    // Answers are written by our own serialiser: {"Code":"1005",...}.
    const std::string& body = *record.body;
    const auto at = body.find("\"Code\":\"");
    if (at != std::string::npos && at < 64) {
      const auto begin = at + 8;
      const auto end = body.find('"', begin);
      if (end != std::string::npos && end - begin <= 8) return body.substr(begin, end - begin);
    }
    if (gameRoute) return "1005";
  }
  return std::to_string(record.status);
}

void ServerMetrics::Count(const RequestRecord& record, const std::string& code) {
  const std::string route =
      std::find(routes_.begin(), routes_.end(), record.path) != routes_.end() ? record.path : "other";
  std::lock_guard lock(mutex_);
  ++requests_[{route, code}];
  if (code == "1010") ++storeErrors_;
  Latency& l = latency_[route];
  for (std::size_t i = 0; i < kBuckets.size(); ++i)
    if (record.seconds <= kBuckets[i]) ++l.buckets[i];
  ++l.count;
  l.sum += record.seconds;
}

std::string ServerMetrics::Text(const FrontStats& front, std::int64_t durableCommits, const std::string& extra) const {
  std::ostringstream out;
  std::lock_guard lock(mutex_);
  out << "# HELP jollop_requests_total Answered requests by route and result code.\n"
         "# TYPE jollop_requests_total counter\n";
  for (const auto& [key, count] : requests_)
    out << "jollop_requests_total{route=\"" << key.first << "\",code=\"" << key.second << "\"} " << count << "\n";
  out << "# HELP jollop_request_duration_seconds Time from a request's last byte to its answer.\n"
         "# TYPE jollop_request_duration_seconds histogram\n";
  char number[32];
  for (const auto& [route, l] : latency_) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      std::snprintf(number, sizeof number, "%g", kBuckets[i]);
      out << "jollop_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << number << "\"} "
          << l.buckets[i] << "\n";
    }
    out << "jollop_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << l.count << "\n";
    std::snprintf(number, sizeof number, "%.6f", l.sum);
    out << "jollop_request_duration_seconds_sum{route=\"" << route << "\"} " << number << "\n";
    out << "jollop_request_duration_seconds_count{route=\"" << route << "\"} " << l.count << "\n";
  }
  out << "# HELP jollop_store_errors_total Requests answered 1010 (the store failed).\n"
         "# TYPE jollop_store_errors_total counter\n"
         "jollop_store_errors_total "
      << storeErrors_ << "\n";
  out << "# HELP jollop_store_durable_commits_total Durable commits of the SQLite store (one per batch).\n"
         "# TYPE jollop_store_durable_commits_total counter\n"
         "jollop_store_durable_commits_total "
      << durableCommits << "\n";
  out << "# HELP jollop_buffered_bytes Request bytes the connections hold now.\n"
         "# TYPE jollop_buffered_bytes gauge\n"
         "jollop_buffered_bytes "
      << front.buffered.load() << "\n";
  out << "# HELP jollop_connections_open Open client connections.\n"
         "# TYPE jollop_connections_open gauge\n"
         "jollop_connections_open "
      << front.open.load() << "\n";
  struct Counter {
    const char* name;
    const char* help;
    std::int64_t value;
  };
  for (const Counter& c : {Counter{"jollop_connections_accepted_total", "Connections accepted.", front.accepted.load()},
                           Counter{"jollop_connections_refused_total", "Connections refused over a connection cap.",
                                   front.refused.load()},
                           Counter{"jollop_connections_timed_out_total", "Connections closed by an idle or read time-out.",
                                   front.timedOut.load()},
                           Counter{"jollop_requests_header_too_large_total",
                                   "Requests refused for the size or number of their header lines.",
                                   front.headerTooLarge.load()},
                           Counter{"jollop_requests_body_too_large_total", "Requests refused for their body size.",
                                   front.bodyTooLarge.load()},
                           Counter{"jollop_requests_over_buffer_budget_total",
                                   "Requests refused because the request bytes held in all were at their cap.",
                                   front.overBudget.load()}})
    out << "# HELP " << c.name << " " << c.help << "\n# TYPE " << c.name << " counter\n"
        << c.name << " " << c.value << "\n";
  out << extra;
  return out.str();
}

}  // namespace jollop::gameserver
