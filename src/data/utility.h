#pragma once
// Shared class-level helpers: the MD5 digest, the AES cipher of the table resource and
// the server protocol, random text, the system toast, the outbound links (store page,
// developer e-mail, policy pages) and the touch-blocking mask.
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace jollop::engine { class Node; }

namespace jollop::data {

// Bad Base64 text, a ciphertext that does not decipher under the key, or a bad key.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The addresses the link operations open. The e-mail and the two policy pages come from
// the settings asset's pluginManagerConfig; the store address from resources/settings.json.
struct LinkSettings {
  std::string developerEmail;
  std::string policyAddress;
  std::string termAddress;
  std::string storeAddress;

  // Reads the three pluginManagerConfig members of a parsed settings asset; missing
  // members stay empty.
  static LinkSettings FromSettingsAsset(const nlohmann::json& asset);
  // The settings asset "GameData/OrraGameData" plus "storeAddress" of "settings";
  // throws std::runtime_error when either resource is missing or not JSON.
  static LinkSettings Load();
};

class Utility {
 public:
  // The 32-character key of the table resource: the program's own key when it gave one
  // (SetProgramDataKey), else "dataKey" of the resource "settings". Loaded on first use;
  // throws std::runtime_error when it is missing or not 32 printable ASCII characters.
  static const std::string& DataKey();
  static void SetDataKey(std::string key);  // validates as above
  // The key from the program's options (JOLLOP_DATA_KEY), checked when it is loaded; empty:
  // none given. A different key than before drops the loaded one.
  static void SetProgramDataKey(std::string key);
  static std::string LoadDataKey();

  // 32 lower-case hexadecimal digits of the MD5 digest of the bytes.
  static std::string Md5Sum(std::string_view text);
  // AES (ECB, PKCS#7) under the key's bytes (16, 24 or 32 of them), Base64 output.
  static std::string RijndaelEncrypt(std::string_view text, std::string_view key);
  // The inverse; throws CryptoError for bad Base64, a ciphertext that does not decipher
  // (wrong key, damaged or cut text) or a result that is not UTF-8.
  static std::string RijndaelDecrypt(std::string_view base64, std::string_view key);
  static std::string Base64Encode(std::string_view bytes);
  // Standard alphabet with padding; white space is skipped. Throws CryptoError.
  static std::string Base64Decode(std::string_view text);

  // `length` characters drawn uniformly from `custom` followed by the chosen classes
  // (digits, lower case, upper case, ASCII punctuation). Throws std::invalid_argument when
  // characters are asked for from an empty alphabet.
  static std::string GetRnd(int length, bool useNum, bool useLow, bool useUpp, bool useSpe,
                            std::string_view custom = "");

  static void MakeToast(std::string_view message);
  static void RateUs();
  static void SendEmail();
  static std::string MyEscapeURL(std::string_view text);
  static void PrivacyPolicy();
  static void TermOfUse();
  static bool IsBangScreen() { return false; }

  // The link addresses: the ones set here, else LinkSettings::Load() on first use.
  static const LinkSettings& Links();
  static void SetLinks(LinkSettings links);

  // A touch-blocking overlay: a new child "mask" of `parent` holding a plain image that
  // takes touches, tinted with `colour`, stretched over the parent with 5 units of
  // overhang on every side, at local position zero and scale one, drawn above its
  // siblings. It stays until the caller removes it.
  static engine::Node& CreateUIMask(engine::Color colour, engine::Node& parent);
};

}  // namespace jollop::data
