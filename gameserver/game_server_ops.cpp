// What operators and their tools see of a running server: the health check a load
// balancer polls, the metrics page a Prometheus scraper reads, and one log line per
// request with its id and latency.
#include <httplib.h>

#include "game_server.h"
#include "server_log.h"
#include "server_metrics.h"
#include "storage/database.h"

namespace jollop::gameserver {
namespace {

bool FromLoopback(const std::string& address) {
  return AddressMatches(address, "127.0.0.0/8") || AddressMatches(address, "::1");
}

}  // namespace

void GameServer::OperatorRoutes() {
  // The metrics are built from this list, so a new route needs its entry here too.
  const std::vector<std::string> routes{kAuthPath, kJobPath, kTimePath, kSettingsPath, kHealthPath, kMetricsPath};
  // Must exist before the observer and the metrics page run, since both use it unchecked.
  metrics_ = std::make_unique<ServerMetrics>(routes);

  http_->set_observer([this](const RequestRecord& r) {
    const bool game = r.path == kAuthPath || r.path == kJobPath;
    const std::string code = ServerMetrics::ResultOf(r, game);
    // Counted before the log level is looked at, so that quieter logging loses no figures.
    metrics_->Count(r, code);
    if (r.path == kHealthPath || r.path == kMetricsPath) return;  // polled often; the metrics count them
    // A refused game request still has HTTP status 200 and is logged here as Info; its warning is
    // the auth_refused or job_refused line.
    const LogLevel level = r.status == 200 ? LogLevel::Info : LogLevel::Warning;
    if (!LogEnabled(level)) return;
    // The latency is cut, not rounded, to hundredths of a millisecond: 0.0123456 s becomes 1234,
    // then 12.34 ms.
    LogEvent(level, "request",
             {{"method", r.method}, {"path", r.path}, {"remote", r.remote}, {"status", r.status}, {"code", code},
              {"ms", static_cast<double>(static_cast<std::int64_t>(r.seconds * 1e5)) / 100.0}});
  });

  // Healthy: the store answers and its schema is the one this binary knows.
  http_->Get(kHealthPath, [this](const httplib::Request&, httplib::Response& res) {
    std::string problem;
    // Caught here because the server's exception handler would answer with status 200, which a
    // load balancer takes as healthy.
    try {
      const std::int64_t version = SchemaVersion(store_.database());
      if (version != KnownSchemaVersion())
        problem = "schema version " + std::to_string(version) + ", expected " + std::to_string(KnownSchemaVersion());
    } catch (const std::exception& e) {
      problem = std::string("store unreachable: ") + e.what();
    }
    res.status = problem.empty() ? 200 : 503;
    if (!problem.empty()) LogEvent(LogLevel::Warning, "unhealthy", {{"problem", problem}});
    // The reason stays in the log; the caller learns just the state.
    res.set_content(problem.empty() ? "ok\n" : "unhealthy\n", "text/plain");
  });

  // The money figures are business data: only a scraper on this machine (or behind a
  // trusted proxy's own address) reads them.
  http_->Get(kMetricsPath, [this](const httplib::Request& req, httplib::Response& res) {
    if (!FromLoopback(req.remote_addr)) {
      res.status = 404;
      return;
    }
    std::string extra;
    try {
      std::int64_t pending = 0, pendingCents = 0, cents = 0, coins = 0;
      // One transaction reads both sets of figures. The body assigns and never adds, so running it
      // again would not double them.
      store_.database().Run([&](Transaction& tx) {
        // SUM over no rows is NULL, which COALESCE turns into 0; an aggregate without GROUP BY
        // always returns one row, so at(0) holds.
        const auto p = tx.Query(
            "SELECT COUNT(*), COALESCE(SUM(dollar_cents), 0) FROM cashouts WHERE status = 'pending'");
        pending = AsInt(p.at(0)[0]);
        pendingCents = AsInt(p.at(0)[1]);
        // Sums the whole table at each scrape, so the cost grows with the number of players.
        const auto b = tx.Query("SELECT COALESCE(SUM(dollar_cents), 0), COALESCE(SUM(coin), 0) FROM user_data");
        cents = AsInt(b.at(0)[0]);
        coins = AsInt(b.at(0)[1]);
      });
      // Gauges, because these figures can fall as well as rise. Each sample must end with a
      // newline in this text format.
      extra = "# HELP jollop_cashouts_pending Cash-outs waiting for an operator.\n"
              "# TYPE jollop_cashouts_pending gauge\n"
              "jollop_cashouts_pending " + std::to_string(pending) + "\n"
              "# HELP jollop_cashouts_pending_dollar_cents The dollars those cash-outs pay, in cents.\n"
              "# TYPE jollop_cashouts_pending_dollar_cents gauge\n"
              "jollop_cashouts_pending_dollar_cents " + std::to_string(pendingCents) + "\n"
              "# HELP jollop_ledger_dollar_cents Dollar balances of every player, in cents.\n"
              "# TYPE jollop_ledger_dollar_cents gauge\n"
              "jollop_ledger_dollar_cents " + std::to_string(cents) + "\n"
              "# HELP jollop_ledger_coins Coin balances of every player.\n"
              "# TYPE jollop_ledger_coins gauge\n"
              "jollop_ledger_coins " + std::to_string(coins) + "\n"
              "# HELP jollop_store_up Whether the store answered this scrape.\n"
              "# TYPE jollop_store_up gauge\n"
              "jollop_store_up 1\n";
    } catch (const std::exception&) {
      // The money figures are left out rather than sent as 0, so an outage does not look like
      // emptied balances.
      extra = "# HELP jollop_store_up Whether the store answered this scrape.\n"
              "# TYPE jollop_store_up gauge\n"
              "jollop_store_up 0\n";
    }
    res.set_content(metrics_->Text(http_->stats(), store_.database().DurableCommits(), extra),
                    "text/plain; version=0.0.4");
  });
}

}  // namespace jollop::gameserver
