#pragma once
// A self-signed certificate for a development server: an ECDSA P-256 key and a
// certificate valid for localhost and 127.0.0.1, written as PEM files.
#include <string>

namespace jollop::gameserver {

// Writes `certPath` and `keyPath` (the key readable by its owner only); throws
// std::runtime_error when OpenSSL or the files fail.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath, int days = 365);

}  // namespace jollop::gameserver
