#pragma once
// Checks of incoming messages before they reach the store: money values within their
// ranges, and AuthRequests that carry a fresh signed time and an unused nonce.
#include <cstdint>
#include <optional>
#include <string>

#include "server/msg.h"
#include "server_config.h"

namespace jollop::gameserver {

class GameStore;

// The first member whose value is outside its range (dollars 0 to maxDollars with two
// decimals, coins and counts 0 to INT_MAX, versions not negative), or nothing.
std::optional<std::string> MemberOutOfBounds(const server::Message& message, const ServerConfig& config);

// Empty when the AuthRequest may be served, else why not. A request with Time and Nonce
// must be within the time window and its nonce unused (it is taken now); one without
// them passes only while acceptLegacyAuth is set.
std::string CheckAuthFreshness(const server::AuthRequest& auth, const ServerConfig& config, GameStore& store,
                               std::int64_t now);

}  // namespace jollop::gameserver
