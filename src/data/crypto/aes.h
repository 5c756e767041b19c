#pragma once
// A portable AES block cipher (FIPS-197) in ECB mode with PKCS#7 padding, for builds without
// OpenSSL (the browser). The native build ciphers with OpenSSL; tests check that both agree.
#include <string>
#include <string_view>

namespace jollop::data::crypto {

// Enciphers (or deciphers) `input` under a 16-, 24- or 32-byte key. Throws data::CryptoError
// for another key length, or when deciphering text whose length is not a whole number of
// blocks or whose padding is not valid (a wrong key, damaged or cut text).
std::string AesEcb(std::string_view input, std::string_view key, bool encrypt);

}  // namespace jollop::data::crypto
