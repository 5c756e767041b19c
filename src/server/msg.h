#pragma once
// The message records of the game-server protocol. Every message, in both directions, is
// one JSON object whose first member "name" names its type; all members are written, in
// the fixed order of each record, with JSON null for an absent text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace jollop::server {

using Text = std::optional<std::string>;  // absent is written as JSON null

// The table (game) every client-built record belongs to.
inline constexpr const char* kTableName = "jollop";

struct AuthRequest {
  static constexpr const char* kName = "AuthRequest";
  std::string name = kName;
  Text DeviceId;
  Text FacebookId;
  Text GameId;
  Text Table = std::string(kTableName);
  // Trailing members of newer clients, written only when set: the client's clock (Unix
  // seconds) and a single-use random text, both covered by the request's signature, so
  // that a captured request cannot be replayed.
  std::optional<std::int64_t> Time;
  Text Nonce;
};

struct UserData {
  static constexpr const char* kName = "UserData";
  std::string name = kName;
  Text UserId;
  int Version = 0;
  Text Table = std::string(kTableName);
  int Coin = 0;
  float Dollar = 0;
  int Ads = 0;
  Text UserName;
  Text Avatar;
  Text GameData;  // the storage snapshot of the saved state
};

struct CashOutData {
  static constexpr const char* kName = "CashOutData";
  std::string name = kName;
  Text UserId;
  int CashOutType = 0;  // 0..2 the gift card of that index, 3 the PayPal cash-out
  Text Email;
  int AdsCount = 0;
  Text GameId;
  // Trailing member of newer clients, written only when set: a unique id the client makes
  // per request and reuses when it retries, so that a request is paid once.
  Text RequestId;
};

struct ResultCode {
  static constexpr const char* kName = "ResultCode";
  std::string name = kName;
  Text Code;
  // Trailing members, written only when set: the RequestId of the cash-out this answers,
  // and for a refused request the member at fault.
  Text RequestId;
  Text Member;
};

// Client to server at every synchronisation: the coins and dollars earned or spent since
// the last one, as a JSON array text of earning records (see the server's README). The
// server credits what its rules allow, each record once by its id.
struct EarningsData {
  static constexpr const char* kName = "EarningsData";
  std::string name = kName;
  Text UserId;
  Text Earnings;
};

// Server to client, the answer to EarningsData: the server's balances (the game adopts
// them) and the ids of the records it has finished with (credited, already known or
// refused), as a JSON array text.
struct BalanceData {
  static constexpr const char* kName = "BalanceData";
  std::string name = kName;
  Text UserId;
  int Coin = 0;
  float Dollar = 0;
  Text Done;
};

struct RequestCode {
  static constexpr const char* kName = "RequestCode";
  std::string name = kName;
  Text UserId;
  Text Code;
};

// Result codes: success from the server, and the three the client makes locally.
namespace codes {
inline constexpr const char* kSuccess = "1005";
inline constexpr const char* kNetworkFailure = "1000";
inline constexpr const char* kHttpError = "1001";
inline constexpr const char* kUnreadable = "1009";
}  // namespace codes

using Message = std::variant<AuthRequest, UserData, CashOutData, ResultCode, RequestCode, EarningsData, BalanceData>;

// A record's member is not of its type, or the text is not a JSON object.
class MessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Msg {
 public:
  // The table of known message names.
  static bool IsKnownName(std::string_view name);

  // One compact JSON object, members in record order.
  static nlohmann::ordered_json ToJson(const Message& message);
  static std::string Write(const Message& message);

  // The record named by the object's "name". Members missing from the object keep their
  // defaults; a member of the wrong type throws MessageError, as does an unknown name.
  static Message FromJson(const nlohmann::json& object);
  // Parses text; throws MessageError for text that is not a JSON object.
  static Message Parse(std::string_view text);

  static std::string_view NameOf(const Message& message);
};

}  // namespace jollop::server
