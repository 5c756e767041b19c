#include "server_config.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace jollop::gameserver {
namespace {

template <typename T>
void Read(const nlohmann::json& j, const char* member, T& out) {
  auto it = j.find(member);
  if (it == j.end()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error(std::string("configuration member '") + member + "' has the wrong type");
  }
}

}  // namespace

ServerConfig ServerConfig::FromJsonText(const std::string& text) {
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("the configuration is not a JSON object");
  ServerConfig c;
  Read(j, "listen", c.listenAddress);
  Read(j, "port", c.port);
  Read(j, "certificate", c.certificatePath);
  Read(j, "privateKey", c.privateKeyPath);
  Read(j, "database", c.database);
  Read(j, "databasePool", c.databasePool);
  Read(j, "signingKey", c.signingKey);
  Read(j, "tokenLifetimeSeconds", c.tokenLifetimeSeconds);
  Read(j, "maxBodyBytes", c.maxBodyBytes);
  Read(j, "threads", c.threads);
  Read(j, "cashOutLimit", c.cashOutLimit);
  Read(j, "cardPrices", c.cardPrices);
  if (auto it = j.find("rateLimits"); it != j.end()) {
    if (!it->is_object()) throw std::runtime_error("configuration member 'rateLimits' is not an object");
    Read(*it, "requestsPerAddressPerMinute", c.limits.requestsPerAddressPerMinute);
    Read(*it, "authPerDevicePerMinute", c.limits.authPerDevicePerMinute);
    Read(*it, "cashOutsPerUserPerHour", c.limits.cashOutsPerUserPerHour);
  }
  Read(j, "openingCoins", c.openingCoins);
  Read(j, "openingCents", c.openingCents);
  Read(j, "maxDollars", c.maxDollars);
  Read(j, "cashOutRepeatWindowSeconds", c.cashOutRepeatWindowSeconds);
  Read(j, "authTimeWindowSeconds", c.authTimeWindowSeconds);
  Read(j, "authNonceStore", c.authNonceStore);
  Read(j, "acceptLegacyAuth", c.acceptLegacyAuth);
  Read(j, "adReceiptKey", c.adReceiptKey);
  if (auto it = j.find("earningRules"); it != j.end()) {
    if (!it->is_object()) throw std::runtime_error("configuration member 'earningRules' is not an object");
    for (auto& [kind, rule] : it->items()) {
      if (!rule.is_object()) throw std::runtime_error("earning rule '" + kind + "' is not an object");
      EarningRule& r = c.earningRules[kind];
      Read(rule, "coins", r.coins);
      Read(rule, "cents", r.cents);
      Read(rule, "dailyCoins", r.dailyCoins);
      Read(rule, "dailyCents", r.dailyCents);
      Read(rule, "needsReceipt", r.needsReceipt);
    }
  }
  if (auto it = j.find("remoteSettings"); it != j.end()) {
    if (!it->is_object()) throw std::runtime_error("configuration member 'remoteSettings' is not an object");
    for (auto& [name, value] : it->items()) {
      if (!value.is_number_integer()) throw std::runtime_error("remote setting '" + name + "' is not an integer");
      c.remoteSettings[name] = value.get<int>();
    }
  }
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
  if (const char* key = std::getenv("JOLLOP_SIGNING_KEY"); key && *key) signingKey = key;
  if (const char* db = std::getenv("JOLLOP_DATABASE"); db && *db) database = db;
  if (const char* key = std::getenv("JOLLOP_AD_RECEIPT_KEY"); key && *key) adReceiptKey = key;
}

std::string ServerConfig::Problem(bool needCertificate) const {
  if (signingKey.size() != 17) return "the signing key must be 17 printable characters (signingKey or JOLLOP_SIGNING_KEY)";
  for (char ch : signingKey)
    if (ch < 0x20 || ch > 0x7e) return "the signing key must be 17 printable characters";
  if (needCertificate && (certificatePath.empty() || privateKeyPath.empty()))
    return "HTTPS needs a certificate and a private key (certificate, privateKey)";
  if (port < 0 || port > 65535) return "the port must be from 0 to 65535";
  if (cashOutLimit <= 0) return "cashOutLimit must be positive";
  for (int price : cardPrices)
    if (price <= 0) return "every card price must be positive";
  if (tokenLifetimeSeconds <= 0) return "tokenLifetimeSeconds must be positive";
  if (maxBodyBytes < 1024) return "maxBodyBytes must be at least 1024";
  if (threads < 1) return "threads must be at least 1";
  if (maxDollars <= 0 || maxDollars > 1000000000) return "maxDollars must be from 1 to 1000000000";
  if (cashOutLimit > maxDollars) return "cashOutLimit must not exceed maxDollars";
  if (openingCoins < 0 || openingCents < 0 || openingCents > std::int64_t{maxDollars} * 100)
    return "openingCoins and openingCents must be from 0 to the maxima";
  if (cashOutRepeatWindowSeconds < 0) return "cashOutRepeatWindowSeconds must not be negative";
  if (authTimeWindowSeconds <= 0) return "authTimeWindowSeconds must be positive";
  if (authNonceStore != "database" && authNonceStore != "memory") return "authNonceStore must be database or memory";
  for (const auto& [kind, r] : earningRules)
    if (r.coins < 0 || r.cents < 0 || r.dailyCoins < 0 || r.dailyCents < 0)
      return "earning rule '" + kind + "' has a negative amount";
  return {};
}

}  // namespace jollop::gameserver
