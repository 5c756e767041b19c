#pragma once
// The signed reward receipt of the simulated ad network, in the form the game server
// verifies (as real networks sign their server-side reward callbacks):
// "r1.REWARD.USER.TIME.SIGNATURE", SIGNATURE the lower-case hex HMAC-SHA256, under the
// network's receipt key, of the text before the last dot. Plain C++, so it runs in the
// browser build too.
#include <cstdint>
#include <string>
#include <string_view>

namespace jollop::platform::sim {

std::string Sha256Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view data);
std::string SignRewardReceipt(std::string_view key, std::string_view rewardId, std::string_view userId,
                              std::int64_t unixTime);

}  // namespace jollop::platform::sim
