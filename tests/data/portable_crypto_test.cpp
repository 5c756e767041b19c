// The portable MD5 and AES (used where OpenSSL is not available, as in the browser) give
// exactly what the OpenSSL-backed Utility gives, on every padding boundary and key size.
#include <gtest/gtest.h>

#include <string>

#include "data/crypto/aes.h"
#include "data/crypto/md5.h"
#include "data/utility.h"

namespace jollop::data {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned char, since a negative char would shift to a negative index. Byte 0xa9 gives
  // 'a' from 0xa9 >> 4 and '9' from 0xa9 & 15.
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Steps by 0x11 and wraps at 256: Bytes(1, 3) gives 01 12 23. The start value lets each length
// have different content.
std::string Bytes(int from, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>((from + i * 0x11) & 0xff);
  return s;
}

std::string Sequence(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(i);
  return s;
}

TEST(PortableCrypto, Md5AgreesWithOpenSslAcrossBlockBoundaries) {
  // MD5 adds at least nine bytes of padding to 64-byte blocks, so 55 bytes still fit one block and
  // 56 need a second. The range up to 130 passes that edge twice, the second time at 119 and 120.
  for (int length = 0; length <= 130; ++length) {
    std::string text = Bytes(length, length);
    const auto digest = crypto::Md5(text);
    EXPECT_EQ(Hex({reinterpret_cast<const char*>(digest.data()), digest.size()}), Utility::Md5Sum(text))
        << "length " << length;
  }
}

TEST(PortableCrypto, AesMatchesTheStandardsBlockVectorsForEveryKeySize) {
  // FIPS-197 appendix C: plaintext 00112233...ff under keys 000102... of 16, 24 and 32 bytes.
  std::string plain;
  for (int i = 0; i < 16; ++i) plain += static_cast<char>(i * 0x11);
  const std::pair<int, const char*> cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                              {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                              {32, "8ea2b7ca516745bfeafc49904b496089"}};
  for (const auto& [keySize, expected] : cases) {
    const std::string sealed = crypto::AesEcb(plain, Sequence(keySize), true);
    ASSERT_EQ(sealed.size(), 32u);  // the block plus a whole block of padding
    // Only the first block is the standard's vector; the second is the enciphered padding.
    EXPECT_EQ(Hex(sealed.substr(0, 16)), expected) << keySize;
  }
}

TEST(PortableCrypto, AesAgreesWithOpenSslBothWays) {
  // Exactly 16, 24 and 32 characters, one for each AES key size; the middle text is cut short to
  // fit.
  const std::string keys[] = {"sixteen byte key", "a key of twenty-four byt", "0123456789abcdefghijklmnopqrstuv"};
  for (const std::string& key : keys)
    for (int length : {0, 1, 15, 16, 17, 31, 32, 33, 255, 1000}) {
      const std::string text = Bytes(length * 7, length);
      const std::string sealed = crypto::AesEcb(text, key, true);
      // The Utility returns Base64, so the portable bytes are encoded before comparing. Lengths 0,
      // 16 and 32 bring in a whole block of padding.
      EXPECT_EQ(Utility::Base64Encode(sealed), Utility::RijndaelEncrypt(text, key)) << key.size() << "/" << length;
      EXPECT_EQ(crypto::AesEcb(sealed, key, false), text);
    }
}

TEST(PortableCrypto, AesRejectsWhatDoesNotDecipher) {
  const std::string key = "0123456789abcdefghijklmnopqrstuv";
  const std::string sealed = crypto::AesEcb("the coins are 120", key, true);
  const std::string wrongKey = "0123456789abcdefghijklmnopqrstuX";
  // The text has 17 bytes and seals to 32. Lengths 0, 15 and 31 are not whole blocks, or hold
  // none.
  const std::string cases[] = {"", sealed.substr(0, 15), sealed.substr(0, sealed.size() - 1)};
  for (const std::string& bad : cases) EXPECT_THROW(crypto::AesEcb(bad, key, false), CryptoError) << bad.size();
  // A wrong key: whatever OpenSSL decides about the padding, the portable cipher decides too.
  bool openSslThrew = false;
  // A wrong key can by chance leave padding that looks valid, so a throw cannot simply be
  // expected. The two ciphers are compared instead.
  try {
    Utility::RijndaelDecrypt(Utility::Base64Encode(sealed), wrongKey);
  } catch (const CryptoError&) {
    openSslThrew = true;
  }
  bool portableThrew = false;
  try {
    crypto::AesEcb(sealed, wrongKey, false);
  } catch (const CryptoError&) {
    portableThrew = true;
  }
  EXPECT_EQ(portableThrew, openSslThrew);
  for (int size : {0, 15, 33}) EXPECT_THROW(crypto::AesEcb("x", std::string(size, 'k'), true), CryptoError) << size;
}

}  // namespace
}  // namespace jollop::data
