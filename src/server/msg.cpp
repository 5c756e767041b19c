/*
 * Turns message records into JSON objects and back, driven by one member table per record type.
 * Writing visits the variant and walks the table of its type in order; reading looks at "name",
 * finds the variant alternative with that kName and walks the same table. Overloads of WriteValue
 * and ReadValue choose the conversion from the field's C++ type. A new message type needs a place
 * in the Message variant and a Members specialisation, and a new field type needs both overloads.
 * Input that does not fit is reported as a MessageError.
 */
#include "server/msg.h"

#include <fmt/format.h>

#include <cstdlib>
#include <limits>
#include <tuple>

namespace jollop::server {
namespace {

using ordered = nlohmann::ordered_json;

ordered TextJson(const Text& text) { return text ? ordered(*text) : ordered(nullptr); }

// A float written as its shortest decimal form (99.9, not 99.9000015258789).
ordered FloatJson(float value) {
  // Reading the text back gives the double nearest to the short decimal, which is then written as
  // that decimal; a plain cast would carry the float's rounding along.
  return ordered(std::strtod(fmt::format("{}", value).c_str(), nullptr));
}

[[noreturn]] void WrongType(const char* member, const char* expected) {
  throw MessageError(std::string("member ") + member + " is not " + expected);
}

// A missing member leaves the field's default, while an explicit null clears it. The two differ
// for a field such as Table, whose default is not empty.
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
    // Large unsigned values are tested in their own type, since 18446744073709551615 read as a
    // long long becomes -1 and would pass the range test below.
    if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
      WrongType(member, "a 32-bit integer");
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) WrongType(member, "a 32-bit integer");
    out = static_cast<int>(v);
    return;
  }
  // A number written with a fraction, even 5.0, is held as floating point and refused here.
  WrongType(member, "an integer");
}

void ReadInt64(const nlohmann::json& o, const char* member, std::optional<std::int64_t>& out) {
  auto it = o.find(member);
  // Null counts as missing here, so the field keeps what it had; in a new record that is an empty
  // optional.
  if (it == o.end() || it->is_null()) return;
  // 9223372036854775808 is one above the largest signed value and would turn negative in the
  // conversion.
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
  // The range is tested in double before narrowing, so 1e39 is refused. Writing it as a negated
  // test also refuses NaN, for which both comparisons are false.
  if (!(v >= -std::numeric_limits<float>::max() && v <= std::numeric_limits<float>::max()))
    WrongType(member, "a finite 32-bit number");
  out = static_cast<float>(v);
}

// One member of a record: its name on the wire and its field. A trailing member (of newer
// peers) is written only when set; every other member is always written, null for an
// absent text.
template <typename T, typename V>
struct Member {
  const char* name;
  V T::*field;
  // Only writing looks at this flag; reading treats a missing member alike in both cases.
  bool trailing = false;
};

// Each record's members in the order they go over the wire, after "name".
template <typename T>
constexpr auto Members();

// Time and Nonce come last and are left out when unset, so a request without them has just the
// four older members after its name.
template <>
constexpr auto Members<AuthRequest>() {
  using M = AuthRequest;
  return std::tuple{Member<M, Text>{"DeviceId", &M::DeviceId}, Member<M, Text>{"FacebookId", &M::FacebookId},
                    Member<M, Text>{"GameId", &M::GameId}, Member<M, Text>{"Table", &M::Table},
                    Member<M, std::optional<std::int64_t>>{"Time", &M::Time, true},
                    Member<M, Text>{"Nonce", &M::Nonce, true}};
}
template <>
constexpr auto Members<UserData>() {
  using M = UserData;
  return std::tuple{Member<M, Text>{"UserId", &M::UserId},     Member<M, int>{"Version", &M::Version},
                    Member<M, Text>{"Table", &M::Table},       Member<M, int>{"Coin", &M::Coin},
                    Member<M, float>{"Dollar", &M::Dollar},    Member<M, int>{"Ads", &M::Ads},
                    Member<M, Text>{"UserName", &M::UserName}, Member<M, Text>{"Avatar", &M::Avatar},
                    Member<M, Text>{"GameData", &M::GameData}};
}
template <>
constexpr auto Members<CashOutData>() {
  using M = CashOutData;
  return std::tuple{Member<M, Text>{"UserId", &M::UserId},   Member<M, int>{"CashOutType", &M::CashOutType},
                    Member<M, Text>{"Email", &M::Email},     Member<M, int>{"AdsCount", &M::AdsCount},
                    Member<M, Text>{"GameId", &M::GameId},   Member<M, Text>{"RequestId", &M::RequestId, true}};
}
template <>
constexpr auto Members<ResultCode>() {
  using M = ResultCode;
  return std::tuple{Member<M, Text>{"Code", &M::Code}, Member<M, Text>{"RequestId", &M::RequestId, true},
                    Member<M, Text>{"Member", &M::Member, true}};
}
template <>
constexpr auto Members<EarningsData>() {
  using M = EarningsData;
  return std::tuple{Member<M, Text>{"UserId", &M::UserId}, Member<M, Text>{"Earnings", &M::Earnings}};
}
template <>
constexpr auto Members<BalanceData>() {
  using M = BalanceData;
  return std::tuple{Member<M, Text>{"UserId", &M::UserId}, Member<M, int>{"Coin", &M::Coin},
                    Member<M, float>{"Dollar", &M::Dollar}, Member<M, Text>{"Done", &M::Done}};
}
template <>
constexpr auto Members<RequestCode>() {
  using M = RequestCode;
  return std::tuple{Member<M, Text>{"UserId", &M::UserId}, Member<M, Text>{"Code", &M::Code}};
}

// An unset UserId is written as null, while an unset RequestId, being trailing, gets no key at
// all.
void WriteValue(ordered& j, const char* name, const Text& v, bool trailing) {
  if (!trailing || v) j[name] = TextJson(v);
}
void WriteValue(ordered& j, const char* name, const std::optional<std::int64_t>& v, bool trailing) {
  if (v) j[name] = *v;
  else if (!trailing) j[name] = nullptr;
}
// A plain number has no unset state, so the trailing flag is ignored and the value is written even
// when it is 0.
void WriteValue(ordered& j, const char* name, int v, bool) { j[name] = v; }
void WriteValue(ordered& j, const char* name, float v, bool) { j[name] = FloatJson(v); }

void ReadValue(const nlohmann::json& o, const char* name, Text& out) { ReadText(o, name, out); }
void ReadValue(const nlohmann::json& o, const char* name, std::optional<std::int64_t>& out) { ReadInt64(o, name, out); }
void ReadValue(const nlohmann::json& o, const char* name, int& out) { ReadInt(o, name, out); }
void ReadValue(const nlohmann::json& o, const char* name, float& out) { ReadFloat(o, name, out); }

template <typename T>
void WriteRecord(ordered& j, const T& m) {
  // Written first because the ordered object keeps insertion order, and the fold below then adds
  // the members from left to right.
  j["name"] = m.name;
  std::apply([&](const auto&... member) { (WriteValue(j, member.name, m.*member.field, member.trailing), ...); },
             Members<T>());
}

template <typename T>
T ReadRecord(const nlohmann::json& o) {
  // The record's own name keeps its default, which equals the name it was chosen by. The first
  // member that does not fit throws, so no half-read record gets out.
  T m;
  // Only UserData loses its default table; a missing Table in an AuthRequest still reads as
  // kTableName.
  if constexpr (std::is_same_v<T, UserData>) m.Table.reset();  // the table is the sender's, not assumed
  std::apply([&](const auto&... member) { (ReadValue(o, member.name, m.*member.field), ...); }, Members<T>());
  return m;
}

// The record of `name` among the message types, read from `o`; nothing for an unknown name.
template <std::size_t I = 0>
std::optional<Message> ReadNamed(const std::string& name, const nlohmann::json& o) {
  // The recursion tries the alternatives in variant order and ends one past the last, where the
  // name is unknown.
  if constexpr (I == std::variant_size_v<Message>) {
    return std::nullopt;
  } else {
    using T = std::variant_alternative_t<I, Message>;
    if (name == T::kName) return Message(ReadRecord<T>(o));
    return ReadNamed<I + 1>(name, o);
  }
}

template <std::size_t I = 0>
bool KnownName(std::string_view name) {
  // Walks the same variant as ReadNamed, so a name known here is one that ReadNamed can build.
  if constexpr (I == std::variant_size_v<Message>) return false;
  else return name == std::variant_alternative_t<I, Message>::kName || KnownName<I + 1>(name);
}

}  // namespace

bool Msg::IsKnownName(std::string_view name) { return KnownName(name); }

// The view points into the message's own name, so the message must outlive it.
std::string_view Msg::NameOf(const Message& message) {
  return std::visit([](const auto& m) -> std::string_view { return m.name; }, message);
}

nlohmann::ordered_json Msg::ToJson(const Message& message) {
  ordered j;
  std::visit([&j](const auto& m) { WriteRecord(j, m); }, message);
  return j;
}

std::string Msg::Write(const Message& message) { return ToJson(message).dump(); }

Message Msg::FromJson(const nlohmann::json& o) {
  // Checked first because a lookup by member name makes sense only on an object. Members that no
  // table lists are ignored.
  if (!o.is_object()) throw MessageError("the message is not a JSON object");
  auto nameIt = o.find("name");
  if (nameIt == o.end() || !nameIt->is_string()) throw MessageError("the message has no name");
  const std::string name = nameIt->get<std::string>();
  if (auto message = ReadNamed(name, o)) return std::move(*message);
  throw MessageError("unknown message name '" + name + "'");
}

Message Msg::Parse(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Only broken text stops here; valid JSON that is no object, such as 12, is refused by FromJson.
  if (json.is_discarded()) throw MessageError("the body is not JSON");
  return FromJson(json);
}

}  // namespace jollop::server
