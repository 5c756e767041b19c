#pragma once
// A portable MD5 digest (RFC 1321), for builds without OpenSSL (the browser). The native
// build digests with OpenSSL; tests check that both agree.
#include <array>
#include <cstdint>
#include <string_view>

namespace jollop::data::crypto {

std::array<std::uint8_t, 16> Md5(std::string_view bytes);

}  // namespace jollop::data::crypto
