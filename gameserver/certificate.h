#pragma once
// Certificates for a development server: a leaf for localhost and 127.0.0.1 (ECDSA
// P-256, not a CA) signed by a throwaway development authority, written as PEM files.
#include <string>

namespace jollop::gameserver {

// Writes the authority's certificate to `caPath` (what a client trusts), the server's
// certificate to `certPath` and its key to `keyPath` (readable by its owner only). The
// authority's key is never written. Throws std::runtime_error when OpenSSL or the files
// fail.
void WriteDevCertificate(const std::string& caPath, const std::string& certPath, const std::string& keyPath,
                         int days = 365);

}  // namespace jollop::gameserver
