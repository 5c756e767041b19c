/*
 * Turns a JSON text into a ServerConfig, lets environment variables override three of its values,
 * and checks the result. Parsing starts from the defaults and throws on a wrong type or an unknown
 * name, while most ranges are left to Problem. That split matters because the environment and the
 * command line can still change values after the file is read, so Problem has to be called last,
 * on the final configuration.
 */
#include "server_config.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <limits>
#include <set>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace jollop::gameserver {
namespace {

// Reads the members of one JSON object and remembers which it read, so that a member
// nobody reads (a misspelt name) is refused instead of silently ignored.
class Members {
 public:
  // Keeps a reference to the JSON, which must outlive this object. The prefix, such as
  // "rateLimits.", only serves to give the full member name in error messages.
  Members(const nlohmann::json& j, std::string prefix) : j_(j), prefix_(std::move(prefix)) {}

  template <typename T>
  void Read(const char* member, T& out) {
    known_.insert(member);
    auto it = j_.find(member);
    // An absent member leaves out as it was, which is how the defaults survive.
    if (it == j_.end()) return;
    try {
      // Tested before the integer case because bool is an integral type too and would otherwise
      // accept numbers.
      if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) throw std::runtime_error("");
        out = it->get<bool>();
      } else if constexpr (std::is_integral_v<T>) {
        // A whole number that fits: no fractions, no wrap-around of negative sizes.
        if (!it->is_number_integer()) throw std::runtime_error("");
        const auto v = it->get<std::int64_t>();
        // For an int, 3000000000 is above 2147483647 and is refused; for an unsigned size, -1 is
        // below the minimum 0. The upper comparison is made unsigned, after v > 0, so that the
        // largest size_t is not turned into a negative number.
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
          throw std::runtime_error("");
        out = static_cast<T>(v);
      } else {
        out = it->get<T>();
      }
    } catch (const std::exception&) {
      // Replaces the empty messages thrown above and the library's own type errors with one that
      // names the member.
      throw std::runtime_error("configuration member '" + prefix_ + member + "' has the wrong type or is out of range");
    }
  }
  // Gives a nested section for a Members of its own, or null when it is absent, in which case its
  // defaults stay.
  const nlohmann::json* Object(const char* member) {
    known_.insert(member);
    auto it = j_.find(member);
    if (it == j_.end()) return nullptr;
    if (!it->is_object())
      throw std::runtime_error("configuration member '" + prefix_ + member + "' is not an object");
    return &*it;
  }
  // Has to run after the last Read or Object call: a member not asked for by then is reported as
  // unknown, even if it is spelt correctly.
  void RefuseUnknown() const {
    for (auto& [name, value] : j_.items())
      if (!known_.count(name)) throw std::runtime_error("unknown configuration member '" + prefix_ + name + "'");
  }

 private:
  const nlohmann::json& j_;
  std::string prefix_;
  std::set<std::string> known_;
};

// A trusted proxy entry: an IPv4 or IPv6 address, optionally with a prefix length.
bool IsAddressOrNetwork(const std::string& text) {
  const auto slash = text.find('/');
  // Without a slash, find gives npos and substr takes the whole text.
  const std::string address = text.substr(0, slash);
  unsigned char buffer[16];
  const bool v4 = inet_pton(AF_INET, address.c_str(), buffer) == 1;
  // IPv6 is tried only when IPv4 failed, so the limit for the prefix length below follows the
  // family that matched.
  const bool v6 = !v4 && inet_pton(AF_INET6, address.c_str(), buffer) == 1;
  if (!v4 && !v6) return false;
  if (slash == std::string::npos) return true;
  const std::string bits = text.substr(slash + 1);
  if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoi(bits) <= (v4 ? 32 : 128);
}

}  // namespace

ServerConfig ServerConfig::FromJsonText(const std::string& text) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  // Malformed text ends here too, since parsing without exceptions gives a value that is not an
  // object.
  if (!j.is_object()) throw std::runtime_error("the configuration is not a JSON object");
  ServerConfig c;
  Members m(j, "");
  m.Read("listen", c.listenAddress);
  m.Read("port", c.port);
  m.Read("certificate", c.certificatePath);
  m.Read("privateKey", c.privateKeyPath);
  m.Read("database", c.database);
  m.Read("databasePool", c.databasePool);
  m.Read("signingKey", c.signingKey);
  m.Read("tokenLifetimeSeconds", c.tokenLifetimeSeconds);
  m.Read("historyVersions", c.historyVersions);
  m.Read("maxBodyBytes", c.maxBodyBytes);
  m.Read("threads", c.threads);
  m.Read("maxHeaderBytes", c.maxHeaderBytes);
  m.Read("maxHeaderCount", c.maxHeaderCount);
  m.Read("readTimeoutSeconds", c.readTimeoutSeconds);
  m.Read("idleTimeoutSeconds", c.idleTimeoutSeconds);
  m.Read("connectionsPerAddress", c.connectionsPerAddress);
  m.Read("maxConnections", c.maxConnections);
  m.Read("maxBufferedBytes", c.maxBufferedBytes);
  m.Read("shutdownSeconds", c.shutdownSeconds);
  m.Read("trustedProxies", c.trustedProxies);
  m.Read("cashOutLimit", c.cashOutLimit);
  m.Read("cardPrices", c.cardPrices);
  if (const auto* limits = m.Object("rateLimits")) {
    Members r(*limits, "rateLimits.");
    r.Read("requestsPerAddressPerMinute", c.limits.requestsPerAddressPerMinute);
    r.Read("authPerDevicePerMinute", c.limits.authPerDevicePerMinute);
    r.Read("cashOutsPerUserPerHour", c.limits.cashOutsPerUserPerHour);
    // Each nested object checks its own names; the outer check only sees the name of the section.
    r.RefuseUnknown();
  }
  m.Read("openingCoins", c.openingCoins);
  m.Read("openingCents", c.openingCents);
  m.Read("maxDollars", c.maxDollars);
  m.Read("cashOutRepeatWindowSeconds", c.cashOutRepeatWindowSeconds);
  m.Read("authTimeWindowSeconds", c.authTimeWindowSeconds);
  m.Read("authNonceStore", c.authNonceStore);
  m.Read("acceptLegacyAuth", c.acceptLegacyAuth);
  m.Read("adReceiptKey", c.adReceiptKey);
  if (const auto* rules = m.Object("earningRules")) {
    for (auto& [kind, rule] : rules->items()) {
      // Only the kinds of earning the server knows: a misspelt one would change nothing.
      if (!c.earningRules.count(kind)) throw std::runtime_error("unknown earning rule '" + kind + "'");
      if (!rule.is_object()) throw std::runtime_error("earning rule '" + kind + "' is not an object");
      Members r(rule, "earningRules." + kind + ".");
      // The kind is known to exist, so this refers to its default rule and adds none. Members left
      // out of the JSON keep that rule's values.
      EarningRule& e = c.earningRules[kind];
      r.Read("coins", e.coins);
      r.Read("cents", e.cents);
      r.Read("dailyCoins", e.dailyCoins);
      r.Read("dailyCents", e.dailyCents);
      r.Read("needsReceipt", e.needsReceipt);
      r.RefuseUnknown();
    }
  }
  if (const auto* settings = m.Object("remoteSettings")) {
    for (auto& [name, value] : settings->items()) {
      // Only names that already have a default can be set, so the file can change a setting but
      // not invent one.
      if (!c.remoteSettings.count(name)) throw std::runtime_error("unknown remote setting '" + name + "'");
      if (!value.is_number_integer()) throw std::runtime_error("remote setting '" + name + "' is not an integer");
      c.remoteSettings[name] = value.get<int>();
    }
  }
  // Stays behind all the reads above; a new member read after this line would be refused as
  // unknown.
  m.RefuseUnknown();
  return c;
}

ServerConfig ServerConfig::FromFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the configuration file " + path);
  std::stringstream text;
  text << in.rdbuf();
  return FromJsonText(text.str());
}

void ServerConfig::ApplyEnvironment() {
  // A variable that is set but empty counts as not set and does not erase the configured value.
  if (const char* key = std::getenv("JOLLOP_SIGNING_KEY"); key && *key) signingKey = key;
  if (const char* db = std::getenv("JOLLOP_DATABASE"); db && *db) database = db;
  if (const char* key = std::getenv("JOLLOP_AD_RECEIPT_KEY"); key && *key) adReceiptKey = key;
}

// Returns the first problem found, or an empty string when there is none. Later checks may rely on
// the ranges established by earlier ones.
std::string ServerConfig::Problem(bool needCertificate) const {
  if (signingKey.size() != 17) return "the signing key must be 17 printable characters (signingKey or JOLLOP_SIGNING_KEY)";
  // Allows the ASCII characters from space to tilde. Bytes above 127 are refused whether char is
  // signed, where they are negative, or unsigned, where they exceed 0x7e.
  for (char ch : signingKey)
    if (ch < 0x20 || ch > 0x7e) return "the signing key must be 17 printable characters";
  if (needCertificate && (certificatePath.empty() || privateKeyPath.empty()))
    return "HTTPS needs a certificate and a private key (certificate, privateKey)";
  struct Range {
    const char* name;
    std::int64_t value, low, high;
  };
  // Both ends are allowed. maxBodyBytes is capped at 2^40 before its cast, so a huge size cannot
  // turn negative; the capped value is still far above the limit of 64 MiB and is refused.
  const Range ranges[] = {
      {"port", port, 0, 65535},
      {"databasePool", databasePool, 1, 1000},
      {"historyVersions", historyVersions, 1, 100000},
      {"tokenLifetimeSeconds", tokenLifetimeSeconds, 1, 366LL * 24 * 3600},
      {"maxBodyBytes", static_cast<std::int64_t>(std::min<std::size_t>(maxBodyBytes, 1ULL << 40)), 1024, 64 << 20},
      {"threads", threads, 1, 4096},
      {"maxHeaderBytes", maxHeaderBytes, 1024, 1 << 20},
      {"maxHeaderCount", maxHeaderCount, 8, 1000},
      {"readTimeoutSeconds", readTimeoutSeconds, 1, 600},
      {"idleTimeoutSeconds", idleTimeoutSeconds, 1, 3600},
      {"connectionsPerAddress", connectionsPerAddress, 1, 1000000},
      {"maxConnections", maxConnections, 1, 1000000},
      {"maxBufferedBytes", maxBufferedBytes, 1 << 20, 1LL << 40},
      {"shutdownSeconds", shutdownSeconds, 0, 3600},
      {"cashOutLimit", cashOutLimit, 1, 1000000},
      {"rateLimits.requestsPerAddressPerMinute", limits.requestsPerAddressPerMinute, 0, 1000000},
      {"rateLimits.authPerDevicePerMinute", limits.authPerDevicePerMinute, 0, 1000000},
      {"rateLimits.cashOutsPerUserPerHour", limits.cashOutsPerUserPerHour, 0, 1000000},
  };
  for (const Range& r : ranges)
    if (r.value < r.low || r.value > r.high)
      return std::string(r.name) + " must be from " + std::to_string(r.low) + " to " + std::to_string(r.high);
  for (int price : cardPrices)
    if (price <= 0) return "every card price must be positive";
  if (maxDollars <= 0 || maxDollars > 1000000000) return "maxDollars must be from 1 to 1000000000";
  // A cash-out limit above the largest balance a player may hold could not be reached.
  if (cashOutLimit > maxDollars) return "cashOutLimit must not exceed maxDollars";
  // One request of the largest size must fit.
  if (maxBufferedBytes < static_cast<std::int64_t>(maxBodyBytes) + 2LL * maxHeaderBytes + (64 << 10))
    return "maxBufferedBytes must hold one request of maxBodyBytes and maxHeaderBytes";
  // The product is taken in 64 bits: the largest maxDollars, 1000000000, gives 100000000000 cents,
  // which does not fit in an int.
  if (openingCoins < 0 || openingCents < 0 || openingCents > std::int64_t{maxDollars} * 100)
    return "openingCoins and openingCents must be from 0 to the maxima";
  if (cashOutRepeatWindowSeconds < 0) return "cashOutRepeatWindowSeconds must not be negative";
  if (authTimeWindowSeconds <= 0) return "authTimeWindowSeconds must be positive";
  if (authNonceStore != "database" && authNonceStore != "memory") return "authNonceStore must be database or memory";
  for (const auto& [kind, r] : earningRules)
    if (r.coins < 0 || r.cents < 0 || r.dailyCoins < 0 || r.dailyCents < 0)
      return "earning rule '" + kind + "' has a negative amount";
  // Parsing accepts any integer for these settings, so the sign is checked here.
  for (const auto& [name, value] : remoteSettings)
    if (value < 0) return "remote setting '" + name + "' must not be negative";
  for (const std::string& proxy : trustedProxies)
    if (!IsAddressOrNetwork(proxy)) return "trustedProxies: '" + proxy + "' is not an address or network";
  return {};
}

}  // namespace jollop::gameserver
