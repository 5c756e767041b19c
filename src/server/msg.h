#pragma once
// The message records of the game-server protocol. Every message, in both directions, is
// one JSON object whose first member "name" names its type; all members are written, in
// the fixed order of each record, with JSON null for an absent text.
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
};

struct ResultCode {
  static constexpr const char* kName = "ResultCode";
  std::string name = kName;
  Text Code;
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

using Message = std::variant<AuthRequest, UserData, CashOutData, ResultCode, RequestCode>;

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
