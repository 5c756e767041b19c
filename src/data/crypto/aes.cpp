/*
 * Encrypts and decrypts byte strings with AES in ECB mode, each 16-byte block on its own, with
 * padding that records its own length. The substitution tables are computed once on first use and
 * shared; a cipher object expands the key at construction and then transforms blocks in place.
 * Decryption throws when the length or the padding does not fit.
 */
#include "data/crypto/aes.h"

#include <array>
#include <cstdint>

#include "data/utility.h"

namespace jollop::data::crypto {
namespace {

using Byte = std::uint8_t;

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
Byte Mul(Byte a, Byte b) {
  // Shift-and-add: a doubles each turn and is added by XOR where b has a bit set. For 0x80 times
  // 2, the doubling overflows the byte and is reduced to 0x1b, which is the result.
  Byte p = 0;
  while (b) {
    if (b & 1) p ^= a;
    a = static_cast<Byte>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return p;
}

struct Boxes {
  std::array<Byte, 256> sbox{}, inverse{};
  Boxes() {
    // The S-box is the multiplicative inverse followed by the affine map of the standard.
    for (int x = 0; x < 256; ++x) {
      // Zero has no inverse and keeps 0 here, so sbox[0] becomes 0x63.
      Byte inv = 0;
      for (int y = 1; y < 256 && x; ++y)
        if (Mul(static_cast<Byte>(x), static_cast<Byte>(y)) == 1) {
          inv = static_cast<Byte>(y);
          break;
        }
      Byte s = inv;
      // XORs in the inverse rotated left by 1 to 4 bits. For x = 1 the inverse is 1, the sum 0x1f,
      // and the entry 0x7c.
      for (int k = 1; k <= 4; ++k) s ^= static_cast<Byte>((inv << k) | (inv >> (8 - k)));
      s ^= 0x63;
      sbox[x] = s;
      inverse[s] = static_cast<Byte>(x);
    }
  }
};

const Boxes& Tables() {
  static const Boxes boxes;
  return boxes;
}

class Cipher {
 public:
  // Gives 10, 12 or 14 rounds for 16, 24 or 32 key bytes. The key length must already be checked,
  // as AesEcb does.
  explicit Cipher(std::string_view key) : rounds_(static_cast<int>(key.size()) / 4 + 6) {
    const int nk = static_cast<int>(key.size()) / 4;
    const auto& sbox = Tables().sbox;
    const int words = 4 * (rounds_ + 1);
    for (int i = 0; i < nk * 4; ++i) schedule_[i] = static_cast<Byte>(key[i]);
    Byte rcon = 1;
    for (int i = nk; i < words; ++i) {
      Byte t[4];
      for (int k = 0; k < 4; ++k) t[k] = schedule_[(i - 1) * 4 + k];
      if (i % nk == 0) {
        // Kept because t[0] is overwritten before the rotation needs it for t[3].
        const Byte first = t[0];
        t[0] = static_cast<Byte>(sbox[t[1]] ^ rcon);
        t[1] = sbox[t[2]];
        t[2] = sbox[t[3]];
        t[3] = sbox[first];
        rcon = Mul(rcon, 2);
      } else if (nk > 6 && i % nk == 4) {
        // Reached only with 32-byte keys (nk = 8), which substitute once more halfway through each
        // group of eight words.
        for (Byte& b : t) b = sbox[b];
      }
      for (int k = 0; k < 4; ++k) schedule_[i * 4 + k] = schedule_[(i - nk) * 4 + k] ^ t[k];
    }
  }

  void Encrypt(Byte* s) const {
    const auto& sbox = Tables().sbox;
    AddRoundKey(s, 0);
    for (int round = 1; round <= rounds_; ++round) {
      for (int i = 0; i < 16; ++i) s[i] = sbox[s[i]];
      ShiftRows(s, false);
      if (round != rounds_) MixColumns(s, false);
      AddRoundKey(s, round);
    }
  }

  // Undoes Encrypt from the last round key back to the first. The final pass skips the column
  // mixing, since Encrypt starts with a bare key addition.
  void Decrypt(Byte* s) const {
    const auto& inverse = Tables().inverse;
    AddRoundKey(s, rounds_);
    for (int round = rounds_ - 1; round >= 0; --round) {
      ShiftRows(s, true);
      for (int i = 0; i < 16; ++i) s[i] = inverse[s[i]];
      AddRoundKey(s, round);
      if (round != 0) MixColumns(s, true);
    }
  }

 private:
  void AddRoundKey(Byte* s, int round) const {
    for (int i = 0; i < 16; ++i) s[i] ^= schedule_[round * 16 + i];
  }
  // Bytes are laid out column by column: row r of column c is s[r + 4c].
  static void ShiftRows(Byte* s, bool inverse) {
    Byte t[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        // Adding 4 keeps the index from going negative: for row 1, column 0 the inverse reads
        // column 3, while the forward shift reads column 1.
        const int from = inverse ? (c - r + 4) % 4 : (c + r) % 4;
        t[r + 4 * c] = s[r + 4 * from];
      }
    for (int i = 0; i < 16; ++i) s[i] = t[i];
  }
  static void MixColumns(Byte* s, bool inverse) {
    const Byte m[4] = {static_cast<Byte>(inverse ? 14 : 2), static_cast<Byte>(inverse ? 11 : 3),
                       static_cast<Byte>(inverse ? 13 : 1), static_cast<Byte>(inverse ? 9 : 1)};
    for (int c = 0; c < 4; ++c) {
      Byte* col = s + 4 * c;
      // A copy of the column, because each output byte needs all four old values.
      const Byte a[4] = {col[0], col[1], col[2], col[3]};
      for (int r = 0; r < 4; ++r)
        col[r] = Mul(a[r], m[0]) ^ Mul(a[(r + 1) % 4], m[1]) ^ Mul(a[(r + 2) % 4], m[2]) ^ Mul(a[(r + 3) % 4], m[3]);
    }
  }

  int rounds_;
  // Room for the longest schedule: 15 round keys of 16 bytes, for 14 rounds.
  std::array<Byte, 240> schedule_{};
};

}  // namespace

std::string AesEcb(std::string_view input, std::string_view key, bool encrypt) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32)
    throw CryptoError("AES key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
  const Cipher cipher(key);
  std::string out;
  if (encrypt) {
    // Padding is always added, 1 to 16 bytes: 5 input bytes get 11 more, and 16 get a whole extra
    // block. That lets decryption remove it without ambiguity.
    const std::size_t pad = 16 - input.size() % 16;
    out.assign(input);
    out.append(pad, static_cast<char>(pad));
    for (std::size_t i = 0; i < out.size(); i += 16) cipher.Encrypt(reinterpret_cast<Byte*>(out.data() + i));
    return out;
  }
  const char* undecipherable = "ciphertext does not decipher under this key (wrong key, or damaged or cut text)";
  // Encryption yields at least one full block, so empty text cannot be its output.
  if (input.empty() || input.size() % 16 != 0) throw CryptoError(undecipherable);
  out.assign(input);
  for (std::size_t i = 0; i < out.size(); i += 16) cipher.Decrypt(reinterpret_cast<Byte*>(out.data() + i));
  const auto pad = static_cast<Byte>(out.back());
  if (pad == 0 || pad > 16) throw CryptoError(undecipherable);
  for (std::size_t i = out.size() - pad; i < out.size(); ++i)
    if (static_cast<Byte>(out[i]) != pad) throw CryptoError(undecipherable);
  out.resize(out.size() - pad);
  return out;
}

}  // namespace jollop::data::crypto
