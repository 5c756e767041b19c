/*
 * Exercises helpers for digests, Base64, AES text sealing, random strings, URL escaping, links and
 * the data key. Pure functions are compared with fixed vectors or taken through a round trip, and
 * bad input must end in an exception. The link test reaches the platform through a fixture that
 * installs a fake host and removes it afterwards. Links and data keys are state shared by the
 * whole program, so the key test depends on the order of its calls.
 */
#include "data/utility.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "data/fake_host_activity.h"
#include "platform/platform.h"

namespace jollop::data {
namespace {

// Exactly 32 characters, the key length of AES-256; RijndaelEncrypt throws on a shorter key.
constexpr char kKey[] = "0123456789abcdefghijklmnopqrstuv";

TEST(Utility, Md5SumGivesTheReferenceDigests) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(Utility::Md5Sum(text), digest) << text;
}

TEST(Utility, RijndaelRoundTripsAnyText) {
  // The lengths cover both sides of the block rule below: empty text seals to 16 bytes, sixteen
  // characters to 32 and a thousand to 1008. The others carry the table separator and multi-byte
  // UTF-8.
  const std::string texts[] = {"", "a", "exactly sixteen!", "Dollar \t`\t 12.5\nline", "héllo 世界 🎉",
                               std::string(1000, 'z')};
  for (const auto& text : texts) {
    const std::string sealed = Utility::RijndaelEncrypt(text, kKey);
    EXPECT_EQ(Utility::RijndaelDecrypt(sealed, kKey), text);
    // PKCS#7 always adds a block's worth at most: whole blocks, one more when aligned.
    EXPECT_EQ(Utility::Base64Decode(sealed).size(), (text.size() / 16 + 1) * 16);
  }
}

TEST(Utility, RijndaelMatchesKnownAes256EcbVector) {
  // AES-256 of one block of zeros under the all-zero key, plus the padding block.
  const std::string zeroKey(32, '\0');
  const std::string sealed = Utility::Base64Decode(Utility::RijndaelEncrypt(std::string(16, '\0'), zeroKey));
  static constexpr std::array<unsigned char, 16> kExpected = {0xdc, 0x95, 0xc0, 0x78, 0xa2, 0x40, 0x89, 0x89,
                                                              0xad, 0x48, 0xa2, 0x14, 0x92, 0x84, 0x20, 0x87};
  ASSERT_EQ(sealed.size(), 32u);
  // ECB enciphers each block by itself, so the first can be compared alone; the second holds only
  // padding.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kExpected.data()), 16), sealed.substr(0, 16));
}

TEST(Utility, RijndaelDecryptRejectsDamagedInputWithAMessage) {
  // Fifteen characters and one padding byte make a single block, which is 24 Base64 characters
  // ending in two padding signs.
  const std::string good = Utility::RijndaelEncrypt("some table text", kKey);
  std::string flipped = good;
  // The fourth character from the end is the last group's first data character, not padding.
  // Choosing between A and B makes sure it really changes, and one changed bit scrambles the whole
  // deciphered block.
  flipped[flipped.size() - 4] = flipped[flipped.size() - 4] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      "not base64!!",                       // bad characters
      "abc",                                // bad length
      "QUJD",                               // decodes to 3 bytes: not whole blocks
      "",                                   // nothing to decipher
      good.substr(0, good.size() - 24) + "AAAAAAAAAAAAAAAAAAAAAA==",  // last block replaced
      flipped,
  };
  for (const auto& input : cases) {
    // Caught by hand instead of with EXPECT_THROW so that the message can be checked too.
    try {
      Utility::RijndaelDecrypt(input, kKey);
      ADD_FAILURE() << "accepted " << input;
    } catch (const CryptoError& e) {
      EXPECT_GT(std::string(e.what()).size(), 10u);
    }
  }
  EXPECT_THROW(Utility::RijndaelDecrypt(good, "another key of thirty-two chars!"), CryptoError);
  EXPECT_THROW(Utility::RijndaelEncrypt("x", "short"), CryptoError);
}

TEST(Utility, Base64DecodeSkipsWhiteSpaceAndHonoursPadding) {
  EXPECT_EQ(Utility::Base64Decode("SGVs\nbG8=\r\n"), "Hello");
  // One padding sign leaves two bytes in the last group and two signs leave one. A sign before a
  // data character, or a group without data, is refused.
  EXPECT_EQ(Utility::Base64Decode("SGk="), "Hi");
  EXPECT_EQ(Utility::Base64Decode("SA=="), "H");
  EXPECT_EQ(Utility::Base64Encode("Hi"), "SGk=");
  EXPECT_THROW(Utility::Base64Decode("S=k="), CryptoError);
  EXPECT_THROW(Utility::Base64Decode("===="), CryptoError);
}

TEST(Utility, GetRndDrawsFromTheChosenAlphabet) {
  EXPECT_EQ(Utility::GetRnd(0, true, true, true, true, ""), "");
  const std::string spe = Utility::GetRnd(400, false, false, false, true, "");
  for (char c : spe) EXPECT_TRUE(std::ispunct(static_cast<unsigned char>(c))) << c;
  const std::string mixed = Utility::GetRnd(400, false, true, false, false, "#");
  for (char c : mixed) EXPECT_TRUE(c == '#' || (c >= 'a' && c <= 'z')) << c;
  // With 27 equally likely characters, 400 draws would miss the extra one about three times in ten
  // million.
  EXPECT_NE(mixed.find('#'), std::string::npos);
  EXPECT_EQ(Utility::GetRnd(5, false, false, false, false, "q"), "qqqqq");
  EXPECT_THROW(Utility::GetRnd(1, false, false, false, false, ""), std::invalid_argument);
}

TEST(Utility, GetRndDigitsAreUniformInEveryPosition) {
  constexpr int kDraws = 20000;
  std::array<std::array<int, 10>, 8> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const std::string s = Utility::GetRnd(8, true, false, false, false, "");
    ASSERT_EQ(s.size(), 8u);
    for (int p = 0; p < 8; ++p) {
      // Fatal on purpose, since another character would index outside the ten counters.
      ASSERT_TRUE(s[p] >= '0' && s[p] <= '9');
      ++counts[p][s[p] - '0'];
    }
  }
  // Chi-square with 9 degrees of freedom; 33.7 is the 0.9999 quantile.
  for (int p = 0; p < 8; ++p) {
    double chi = 0;
    // Each digit is expected 2000 times per position, so a count of 2050 adds 50 * 50 / 2000 =
    // 1.25 to the sum.
    for (int d = 0; d < 10; ++d) chi += (counts[p][d] - kDraws / 10.0) * (counts[p][d] - kDraws / 10.0) / (kDraws / 10.0);
    EXPECT_LT(chi, 33.7) << "position " << p;
  }
}

TEST(Utility, MyEscapeUrlEscapesAsTheMailLinkNeeds) {
  // A space becomes %20 and never a plus sign, hex digits are lower case, and non-ASCII text is
  // escaped byte by byte, so é gives two escapes.
  const std::pair<const char*, const char*> cases[] = {
      {"To the developer team!", "To%20the%20developer%20team%21"},
      {"To:Jollop", "To%3aJollop"},
      {"a+b c", "a%2bb%20c"},
      {"keep-_.~()*", "keep-_.~()*"},
      {"\"#$%&'/,;=?@[\\]^`{|}", "%22%23%24%25%26%27%2f%2c%3b%3d%3f%40%5b%5c%5d%5e%60%7b%7c%7d"},
      {"é\n\x7f", "%c3%a9%0a%7f"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utility::MyEscapeURL(in), out) << in;
}

class UtilityLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Services services;
    services.host = &host;
    platform::SetCurrent(services);
  }
  // Runs before the fixture's members are destroyed, so the current services never point at a dead
  // host.
  void TearDown() override { platform::SetCurrent({}); }
  testing::FakeHostActivity host;
};

TEST_F(UtilityLinks, LinksGoThroughTheHostWithTheShippedSettings) {
  Utility::SetLinks(LinkSettings::Load());
  const LinkSettings& links = Utility::Links();
  // Without these two checks, empty settings would still match the addresses built from them
  // below.
  ASSERT_FALSE(links.developerEmail.empty());
  ASSERT_FALSE(links.storeAddress.empty());

  Utility::RateUs();
  Utility::SendEmail();
  Utility::PrivacyPolicy();
  Utility::TermOfUse();
  Utility::MakeToast("Saved!");
  ASSERT_EQ(host.urls.size(), 4u);
  EXPECT_EQ(host.urls[0], links.storeAddress + "/store/apps/details?id=com.jollop.game");
  // Only the values are escaped; the signs that separate subject and body stay as they are.
  EXPECT_EQ(host.urls[1], "mailto:" + links.developerEmail +
                              "?subject=To%3aJollop%20Blast&body=To%20the%20developer%20team%21");
  EXPECT_EQ(host.urls[2], links.policyAddress);
  EXPECT_EQ(host.urls[3], links.termAddress);
  EXPECT_EQ(host.toasts, std::vector<std::string>{"Saved!"});
  EXPECT_FALSE(Utility::IsBangScreen());
}

TEST(LinkSettings, ReadsThePluginManagerConfigOfASettingsAsset) {
  auto asset = nlohmann::json::parse(R"({"pluginManagerConfig":{"developerEmail":"dev@x.example",
      "policyAddress":"https://x.example/p","termAddress":"https://x.example/t"}})");
  LinkSettings links = LinkSettings::FromSettingsAsset(asset);
  EXPECT_EQ(links.developerEmail, "dev@x.example");
  EXPECT_EQ(links.policyAddress, "https://x.example/p");
  EXPECT_EQ(links.termAddress, "https://x.example/t");
  // A missing section gives empty fields, not an exception.
  EXPECT_EQ(LinkSettings::FromSettingsAsset(nlohmann::json::object()).developerEmail, "");
}

TEST(Utility, DataKeyComesFromSettingsOrTheProgram) {
  Utility::SetProgramDataKey("");
  const std::string shipped = Utility::LoadDataKey();
  EXPECT_EQ(shipped.size(), 32u);
  Utility::SetProgramDataKey(kKey);
  EXPECT_EQ(Utility::LoadDataKey(), kKey);
  // LoadDataKey also makes the key it returns the current one.
  EXPECT_EQ(Utility::DataKey(), kKey);
  Utility::SetProgramDataKey("too short");
  EXPECT_THROW(Utility::LoadDataKey(), std::runtime_error);
  Utility::SetProgramDataKey("");
  // This key has the right length and is refused for its tab character.
  EXPECT_THROW(Utility::SetDataKey("tab\tin the key of 32 characters!"), std::runtime_error);
  // The last key loaded with success was kKey, so this shows that changing the program key does
  // not leave the earlier one in use, and that the refused SetDataKey changed nothing.
  EXPECT_EQ(Utility::DataKey(), shipped);
}

}  // namespace
}  // namespace jollop::data
