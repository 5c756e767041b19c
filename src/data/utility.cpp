/*
 * Holds the data key and the link addresses in process-wide slots that are filled on first use,
 * and offers the cipher, digest, random text, URL and mask helpers. Encryption runs the AES step
 * and then Base64; decryption reverses this and also checks length and UTF-8. The link openers
 * take their addresses from Links() and hand the finished URL to the platform host. The slots have
 * no lock, so setting them while another thread reads them needs outside ordering.
 */
#include "data/utility.h"

#if JOLLOP_CRYPTO_OPENSSL
#include <openssl/evp.h>
#else
#include "data/crypto/aes.h"
#include "data/crypto/md5.h"
#endif

#include <array>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "data/startup/text_resources.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "platform/platform.h"

namespace jollop::data {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An empty optional means that no key is loaded yet. As a function-local static the slot is built
// on its first call, whatever the order of other static objects.
std::optional<std::string>& DataKeySlot() {
  static std::optional<std::string> key;
  return key;
}

std::string& ProgramDataKeySlot() {
  static std::string key;
  return key;
}

std::optional<LinkSettings>& LinksSlot() {
  static std::optional<LinkSettings> links;
  return links;
}

// The size is counted in bytes, and 32 bytes make CipherForKey choose AES-256.
void ValidateDataKey(const std::string& key) {
  if (key.size() != 32) throw std::runtime_error("data key must be 32 characters, got " + std::to_string(key.size()));
  for (unsigned char c : key)
    if (c < 0x20 || c > 0x7e) throw std::runtime_error("data key must be printable ASCII");
}

#if JOLLOP_CRYPTO_OPENSSL
const EVP_CIPHER* CipherForKey(std::string_view key) {
  switch (key.size()) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: throw CryptoError("AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
  }
}

// Lets CipherCtx free the context on the throwing paths of RunCipher too.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Handles both directions. ECB takes no initialisation vector, hence the null argument, and
// OpenSSL applies PKCS#7 padding by default.
std::string RunCipher(std::string_view input, std::string_view key, bool encrypt) {
  const EVP_CIPHER* cipher = CipherForKey(key);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw CryptoError("cannot create cipher context");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
    throw CryptoError("cannot initialise cipher");
  // Padding adds 1 to 16 bytes, so one spare block is enough: 32 bytes of input encrypt to 48.
  std::string out(input.size() + 16, '\0');
  int written = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    throw CryptoError("cipher failed");
  // Writes behind the bytes that the update step produced. When encrypting it emits the padded
  // last block; when deciphering it checks and strips the padding, which is where a wrong key
  // usually shows.
  if (EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
    throw CryptoError("ciphertext does not decipher under this key (wrong key, or damaged or cut text)");
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}
#else
// Same signature as the OpenSSL variant, so the callers below do not depend on the build.
std::string RunCipher(std::string_view input, std::string_view key, bool encrypt) {
  return crypto::AesEcb(input, key, encrypt);
}
#endif

// Decodes each sequence to its code point and then tests the value, so overlong forms and
// surrogates fail as well. The bytes c0 80 decode to 0, which is below the two-byte minimum 0x80.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xe0) == 0xc0) { extra = 1; cp = c & 0x1f; }
    else if ((c & 0xf0) == 0xe0) { extra = 2; cp = c & 0x0f; }
    else if ((c & 0xf8) == 0xf0) { extra = 3; cp = c & 0x07; }
    else return false;
    // i + extra is the index of the last byte of the sequence, so it must lie inside the text.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Indexed by the number of continuation bytes: the smallest code point that needs that many.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

// One generator per thread, seeded on that thread's first use, so draws need no lock.
std::mt19937_64& Rng() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

}  // namespace

LinkSettings LinkSettings::FromSettingsAsset(const nlohmann::json& asset) {
  LinkSettings links;
  auto config = asset.find("pluginManagerConfig");
  if (config == asset.end() || !config->is_object()) return links;
  // A member that is present but not a string also gives an empty text.
  auto text = [&](const char* name) {
    auto it = config->find(name);
    return it != config->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  links.developerEmail = text("developerEmail");
  links.policyAddress = text("policyAddress");
  links.termAddress = text("termAddress");
  return links;
}

LinkSettings LinkSettings::Load() {
  auto parse = [](const char* path) {
    auto text = TextResources::Load(path);
    if (!text) throw std::runtime_error(std::string("missing resource ") + path);
    // With exceptions turned off a syntax error yields a discarded value, so the error thrown
    // below can name the resource.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw std::runtime_error(std::string("resource is not a JSON object: ") + path);
    return json;
  };
  LinkSettings links = FromSettingsAsset(parse("GameData/OrraGameData"));
  // A missing storeAddress is no fault and leaves the address empty.
  links.storeAddress = parse("settings").value("storeAddress", std::string());
  return links;
}

// Reads the source afresh on every call and leaves the slot alone; DataKey() does the caching.
std::string Utility::LoadDataKey() {
  if (const std::string& given = ProgramDataKeySlot(); !given.empty()) {
    ValidateDataKey(given);
    return given;
  }
  auto text = TextResources::Load("settings");
  if (!text) throw std::runtime_error("data key: resource \"settings\" is missing");
  auto json = nlohmann::json::parse(*text, nullptr, false);
  // The contains test must precede the [] access, which on a mutable object would insert a null
  // member for an absent name.
  if (json.is_discarded() || !json.is_object() || !json.contains("dataKey") || !json["dataKey"].is_string())
    throw std::runtime_error("data key: \"dataKey\" is missing from resource \"settings\"");
  std::string key = json["dataKey"].get<std::string>();
  ValidateDataKey(key);
  return key;
}

const std::string& Utility::DataKey() {
  // If loading throws, the slot stays empty and the next call tries again. The returned reference
  // points into the slot, so it does not survive a SetProgramDataKey call that changes the key.
  if (!DataKeySlot()) DataKeySlot() = LoadDataKey();
  return *DataKeySlot();
}

void Utility::SetDataKey(std::string key) {
  // Checked before the assignment, so a bad key leaves the current one in place.
  ValidateDataKey(key);
  DataKeySlot() = std::move(key);
}

void Utility::SetProgramDataKey(std::string key) {
  // Giving the same key again keeps the loaded one, including a key put there by SetDataKey.
  if (key == ProgramDataKeySlot()) return;
  ProgramDataKeySlot() = std::move(key);
  DataKeySlot().reset();  // the next DataKey() loads the new choice
}

std::string Utility::Md5Sum(std::string_view text) {
#if JOLLOP_CRYPTO_OPENSSL
  // The buffer fits the largest digest OpenSSL has; size tells how many bytes MD5 filled.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
    throw CryptoError("MD5 digest failed");
#else
  const std::array<std::uint8_t, 16> digest = crypto::Md5(text);
  const unsigned int size = 16;
#endif
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: the byte 0x3f becomes "3f".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

std::string Utility::Base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes remain, with zero bits filling the rest. The single byte 0x41 gives v =
  // 0x410000, whose top two groups are both 16, so the result is "QQ==".
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Utility::Base64Decode(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') symbols += c;
  if (symbols.size() % 4 != 0) throw CryptoError("invalid Base64 text: length is not a multiple of 4");
  // At most two signs count as padding; the loop below rejects an "=" anywhere before them.
  std::size_t padding = 0;
  if (!symbols.empty() && symbols.back() == '=') ++padding;
  if (symbols.size() >= 2 && symbols[symbols.size() - 2] == '=') ++padding;
  std::string out;
  out.reserve(symbols.size() / 4 * 3);
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const char c = symbols[i];
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' && i >= symbols.size() - padding) v = 0;
    else throw CryptoError("invalid Base64 text: bad character at position " + std::to_string(i));
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    // Four symbols make 24 bits, that is three bytes. Clearing acc keeps the next group's top byte
    // free of old bits.
    if (i % 4 == 3) {
      out += static_cast<char>(acc >> 16);
      out += static_cast<char>((acc >> 8) & 0xff);
      out += static_cast<char>(acc & 0xff);
      acc = 0;
    }
  }
  // Drops the bytes that came from padding: "QQ==" decodes to 41 00 00 and is cut to the single
  // byte 41.
  out.resize(out.size() - padding);
  return out;
}

std::string Utility::RijndaelEncrypt(std::string_view text, std::string_view key) {
  return Base64Encode(RunCipher(text, key, true));
}

std::string Utility::RijndaelDecrypt(std::string_view base64, std::string_view key) {
  const std::string cipherText = Base64Decode(base64);
  // Padding turns even an empty text into one 16-byte block, so an empty ciphertext cannot come
  // from RijndaelEncrypt.
  if (cipherText.size() % 16 != 0 || cipherText.empty())
    throw CryptoError("ciphertext length " + std::to_string(cipherText.size()) + " is not a positive multiple of 16");
  std::string plain = RunCipher(cipherText, key, false);
  // A wrong key can leave valid padding by chance; this second test catches most such results.
  if (!IsUtf8(plain)) throw CryptoError("deciphered text is not UTF-8 (wrong key?)");
  return plain;
}

// A character that occurs twice in the alphabet is drawn twice as often: custom "0" with useNum
// gives "0" in 2 of 11 draws.
std::string Utility::GetRnd(int length, bool useNum, bool useLow, bool useUpp, bool useSpe, std::string_view custom) {
  std::string alphabet(custom);
  if (useNum) alphabet += "0123456789";
  if (useLow) alphabet += "abcdefghijklmnopqrstuvwxyz";
  if (useUpp) alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (useSpe) alphabet += "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  // Comes before the alphabet test, so asking for no characters succeeds even with an empty
  // alphabet.
  if (length <= 0) return {};
  if (alphabet.empty()) throw std::invalid_argument("GetRnd: empty alphabet");
  // Both bounds are inclusive, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  out.reserve(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) out += alphabet[pick(Rng())];
  return out;
}

void Utility::MakeToast(std::string_view message) { platform::Host().ShowToast(message); }

void Utility::RateUs() {
  platform::Host().OpenUrl(Links().storeAddress + "/store/apps/details?id=" + MyEscapeURL(platform::Host().PackageId()));
}

void Utility::SendEmail() {
  // Escaped because a raw "&" in the product name would end the subject parameter.
  const std::string subject = MyEscapeURL("To:" + platform::Host().ProductName());
  const std::string body = MyEscapeURL("To the developer team!");
  platform::Host().OpenUrl("mailto:" + Links().developerEmail + "?subject=" + subject + "&body=" + body);
}

// Works byte by byte and keeps letters, digits and ( ) * - . _ ~ as they are. "a/b c" becomes
// "a%2fb%20c". The percent sign is escaped too, so text that was escaped before gets escaped
// twice.
std::string Utility::MyEscapeURL(std::string_view text) {
  auto escaped = [](unsigned char c) {
    return c < 32 || c > 126 || (c >= 33 && c <= 39) || c == 43 || c == 44 || c == 47 || (c >= 58 && c <= 64) ||
           (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 125);
  };
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : text) {
    // Unsigned, so that bytes from 0x80 up give a valid index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += "%20";  // the space's "+" and its later "%20" form in one step
    } else if (escaped(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Makes a new mask on each call and does not look for an earlier one under the same parent.
engine::Node& Utility::CreateUIMask(engine::Color colour, engine::Node& parent) {
  engine::Node& mask = parent.CreateChild("mask");
  auto& image = mask.AddComponent<engine::Image>();
  image.raycastTarget = true;
  image.color = colour;
  mask.StretchToParent(5);
  mask.set_localPosition({0, 0, 0});
  mask.set_localScale({1, 1, 1});
  mask.SetAsLastSibling();
  return mask;
}

void Utility::PrivacyPolicy() { platform::Host().OpenUrl(Links().policyAddress); }
void Utility::TermOfUse() { platform::Host().OpenUrl(Links().termAddress); }

const LinkSettings& Utility::Links() {
  // Links given through SetLinks beforehand keep the resources from being read. A failed load
  // leaves the slot empty, so the next call tries again.
  if (!LinksSlot()) LinksSlot() = LinkSettings::Load();
  return *LinksSlot();
}

// Replaces the whole set, and a reference obtained from Links() earlier then shows the new
// addresses.
void Utility::SetLinks(LinkSettings links) { LinksSlot() = std::move(links); }

}  // namespace jollop::data
