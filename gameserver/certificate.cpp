/*
 * Generates two P-256 keys, builds a self-signed authority and a server certificate signed by it,
 * and writes three PEM files. Both certificates start from the same unsigned base, then get their
 * issuer, their extensions and last their signature. The files are written only after both are
 * signed, so a failure in OpenSSL leaves the paths untouched.
 */
#include "certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace jollop::gameserver {
namespace {

template <typename Write>
void WritePem(const std::string& path, mode_t mode, Write write) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  chmod(path.c_str(), mode);
  // The file is closed even after a failed write, as fclose stands first in the test below. Its
  // result counts too: buffered bytes may reach the disk only then.
  const bool ok = write(f);
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Cert NewCertificate(EVP_PKEY* key, const char* commonName, int days) {
  Cert cert(X509_new(), X509_free);
  // Versions count from 0, so 2 means X.509 v3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clears the sign bit, so the serial is not negative and fits its 8 bytes: a first byte of 0x9c
  // becomes 0x1c.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Valid from an hour ago, so a client whose clock runs a little behind accepts it at once.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  // Widened before multiplying: 365 days are 31536000 seconds, but an int would overflow from
  // 24856 days on.
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

void Extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // "hash" and "keyid:always" are not literal values: OpenSSL works them out from the subject and
  // issuer given here.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("cannot make a certificate extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

}  // namespace

void WriteDevCertificate(const std::string& caPath, const std::string& certPath, const std::string& keyPath,
                         int days) {
  // The authority's key lives only here: once the leaf is signed nothing else can ever be
  // signed by it, so trusting its certificate trusts this one server certificate.
  Key caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!caKey || !key) throw std::runtime_error("key generation failed");
  Cert ca = NewCertificate(caKey.get(), "jollop-server dev CA", days);
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  Extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  Extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must be set before the leaf is built: the leaf's authority key identifier is taken from this
  // extension.
  Extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // The signature covers the whole content, so a change after this line would invalidate it.
  if (X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) throw std::runtime_error("certificate signing failed");

  Cert cert = NewCertificate(key.get(), "jollop-server dev", days);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  Extension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  Extension(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  Extension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  Extension(cert.get(), ca.get(), NID_subject_key_identifier, "hash");
  Extension(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Clients match the host against these names. "IP:::1" is the prefix "IP:" followed by the IPv6
  // address ::1.
  Extension(cert.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  if (X509_sign(cert.get(), caKey.get(), EVP_sha256()) <= 0) throw std::runtime_error("certificate signing failed");
  WritePem(keyPath, 0600,
           [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1; });
  WritePem(certPath, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
  WritePem(caPath, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
}

}  // namespace jollop::gameserver
