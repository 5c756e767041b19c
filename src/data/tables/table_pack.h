#pragma once
// The table resource format: six table texts joined by TAB-backquote-TAB, enciphered
// with AES-256-ECB/PKCS#7 under the data key and written as Base64.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::data {

struct TablePack {
  static constexpr std::string_view kSeparator = "\t`\t";
  static constexpr std::size_t kTableCount = 6;
  // The table order inside the resource, also the names of the plain table sources.
  static constexpr std::array<const char*, kTableCount> kTableNames = {
      "claim_timer_data", "global_const_data", "iap_product", "profile", "sign_in_data", "stage_data"};

  // The pieces of a deciphered resource, cut at every separator.
  static std::vector<std::string> Split(std::string_view text);
  // Joins six tables; throws std::invalid_argument when a table holds the separator.
  static std::string Join(const std::vector<std::string>& tables);
  // Join + encipher + Base64.
  static std::string Pack(const std::vector<std::string>& tables, std::string_view key);
  // Base64 + decipher + Split; throws CryptoError.
  static std::vector<std::string> Unpack(std::string_view resource, std::string_view key);
  // Parses every table as the game does (no save files touched); throws TableError.
  static void Validate(const std::vector<std::string>& tables);
};

}  // namespace jollop::data
