#include "server/msg.h"

#include <fmt/format.h>

#include <cstdlib>
#include <limits>

namespace jollop::server {
namespace {

using ordered = nlohmann::ordered_json;

ordered TextJson(const Text& text) { return text ? ordered(*text) : ordered(nullptr); }

// A float written as its shortest decimal form (99.9, not 99.9000015258789).
ordered FloatJson(float value) {
  return ordered(std::strtod(fmt::format("{}", value).c_str(), nullptr));
}

[[noreturn]] void WrongType(const char* member, const char* expected) {
  throw MessageError(std::string("member ") + member + " is not " + expected);
}

void ReadText(const nlohmann::json& o, const char* member, Text& out) {
  auto it = o.find(member);
  if (it == o.end()) return;
  if (it->is_null()) out.reset();
  else if (it->is_string()) out = it->get<std::string>();
  else WrongType(member, "a text or null");
}

void ReadInt(const nlohmann::json& o, const char* member, int& out) {
  auto it = o.find(member);
  if (it == o.end()) return;
  if (it->is_number_integer()) {
    const auto v = it->get<long long>();
    if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
      WrongType(member, "a 32-bit integer");
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) WrongType(member, "a 32-bit integer");
    out = static_cast<int>(v);
    return;
  }
  WrongType(member, "an integer");
}

void ReadInt64(const nlohmann::json& o, const char* member, std::optional<std::int64_t>& out) {
  auto it = o.find(member);
  if (it == o.end() || it->is_null()) return;
  if (!it->is_number_integer() ||
      (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())))
    WrongType(member, "a 64-bit integer");
  out = it->get<std::int64_t>();
}

void ReadFloat(const nlohmann::json& o, const char* member, float& out) {
  auto it = o.find(member);
  if (it == o.end()) return;
  if (!it->is_number()) WrongType(member, "a number");
  const double v = it->get<double>();
  if (!(v >= -std::numeric_limits<float>::max() && v <= std::numeric_limits<float>::max()))
    WrongType(member, "a finite 32-bit number");
  out = static_cast<float>(v);
}

}  // namespace

bool Msg::IsKnownName(std::string_view name) {
  return name == AuthRequest::kName || name == UserData::kName || name == CashOutData::kName ||
         name == ResultCode::kName || name == RequestCode::kName || name == EarningsData::kName ||
         name == BalanceData::kName;
}

std::string_view Msg::NameOf(const Message& message) {
  return std::visit([](const auto& m) -> std::string_view { return m.name; }, message);
}

nlohmann::ordered_json Msg::ToJson(const Message& message) {
  ordered j;
  std::visit(
      [&j](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        j["name"] = m.name;
        if constexpr (std::is_same_v<T, AuthRequest>) {
          j["DeviceId"] = TextJson(m.DeviceId);
          j["FacebookId"] = TextJson(m.FacebookId);
          j["GameId"] = TextJson(m.GameId);
          j["Table"] = TextJson(m.Table);
          if (m.Time) j["Time"] = *m.Time;
          if (m.Nonce) j["Nonce"] = *m.Nonce;
        } else if constexpr (std::is_same_v<T, UserData>) {
          j["UserId"] = TextJson(m.UserId);
          j["Version"] = m.Version;
          j["Table"] = TextJson(m.Table);
          j["Coin"] = m.Coin;
          j["Dollar"] = FloatJson(m.Dollar);
          j["Ads"] = m.Ads;
          j["UserName"] = TextJson(m.UserName);
          j["Avatar"] = TextJson(m.Avatar);
          j["GameData"] = TextJson(m.GameData);
        } else if constexpr (std::is_same_v<T, CashOutData>) {
          j["UserId"] = TextJson(m.UserId);
          j["CashOutType"] = m.CashOutType;
          j["Email"] = TextJson(m.Email);
          j["AdsCount"] = m.AdsCount;
          j["GameId"] = TextJson(m.GameId);
          if (m.RequestId) j["RequestId"] = *m.RequestId;
        } else if constexpr (std::is_same_v<T, ResultCode>) {
          j["Code"] = TextJson(m.Code);
          if (m.RequestId) j["RequestId"] = *m.RequestId;
          if (m.Member) j["Member"] = *m.Member;
        } else if constexpr (std::is_same_v<T, EarningsData>) {
          j["UserId"] = TextJson(m.UserId);
          j["Earnings"] = TextJson(m.Earnings);
        } else if constexpr (std::is_same_v<T, BalanceData>) {
          j["UserId"] = TextJson(m.UserId);
          j["Coin"] = m.Coin;
          j["Dollar"] = FloatJson(m.Dollar);
          j["Done"] = TextJson(m.Done);
        } else {
          j["UserId"] = TextJson(m.UserId);
          j["Code"] = TextJson(m.Code);
        }
      },
      message);
  return j;
}

std::string Msg::Write(const Message& message) { return ToJson(message).dump(); }

Message Msg::FromJson(const nlohmann::json& o) {
  if (!o.is_object()) throw MessageError("the message is not a JSON object");
  auto nameIt = o.find("name");
  if (nameIt == o.end() || !nameIt->is_string()) throw MessageError("the message has no name");
  const std::string name = nameIt->get<std::string>();
  if (name == AuthRequest::kName) {
    AuthRequest m;
    ReadText(o, "DeviceId", m.DeviceId);
    ReadText(o, "FacebookId", m.FacebookId);
    ReadText(o, "GameId", m.GameId);
    ReadText(o, "Table", m.Table);
    ReadInt64(o, "Time", m.Time);
    ReadText(o, "Nonce", m.Nonce);
    return m;
  }
  if (name == UserData::kName) {
    UserData m;
    m.Table.reset();  // the table is the sender's, not assumed
    ReadText(o, "UserId", m.UserId);
    ReadInt(o, "Version", m.Version);
    ReadText(o, "Table", m.Table);
    ReadInt(o, "Coin", m.Coin);
    ReadFloat(o, "Dollar", m.Dollar);
    ReadInt(o, "Ads", m.Ads);
    ReadText(o, "UserName", m.UserName);
    ReadText(o, "Avatar", m.Avatar);
    ReadText(o, "GameData", m.GameData);
    return m;
  }
  if (name == CashOutData::kName) {
    CashOutData m;
    ReadText(o, "UserId", m.UserId);
    ReadInt(o, "CashOutType", m.CashOutType);
    ReadText(o, "Email", m.Email);
    ReadInt(o, "AdsCount", m.AdsCount);
    ReadText(o, "GameId", m.GameId);
    ReadText(o, "RequestId", m.RequestId);
    return m;
  }
  if (name == ResultCode::kName) {
    ResultCode m;
    ReadText(o, "Code", m.Code);
    ReadText(o, "RequestId", m.RequestId);
    ReadText(o, "Member", m.Member);
    return m;
  }
  if (name == EarningsData::kName) {
    EarningsData m;
    ReadText(o, "UserId", m.UserId);
    ReadText(o, "Earnings", m.Earnings);
    return m;
  }
  if (name == BalanceData::kName) {
    BalanceData m;
    ReadText(o, "UserId", m.UserId);
    ReadInt(o, "Coin", m.Coin);
    ReadFloat(o, "Dollar", m.Dollar);
    ReadText(o, "Done", m.Done);
    return m;
  }
  if (name == RequestCode::kName) {
    RequestCode m;
    ReadText(o, "UserId", m.UserId);
    ReadText(o, "Code", m.Code);
    return m;
  }
  throw MessageError("unknown message name '" + name + "'");
}

Message Msg::Parse(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) throw MessageError("the body is not JSON");
  return FromJson(json);
}

}  // namespace jollop::server
