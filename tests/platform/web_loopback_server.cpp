/*
 * Gives a web test its three supports: a scratch directory, a self-signed certificate and an HTTP
 * or HTTPS server running on its own thread. For HTTPS the order is fixed: the certificate files
 * are written first, then their paths go to the server's constructor, which loads them. Routes are
 * registered before Start(), and a URL is useful only after it, because the port is 0 until the
 * bind.
 */
#include "web_loopback_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace jollop::test {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's in this buffer, so the string must be writable and
  // is copied to path_ only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "jollop-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

void AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject. The "hash" value reads the subject's public key
  // through this context, so the key must be set before that extension is added.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("bad certificate extension " + value);
  // X509_add_ext stores a copy, so this function still owns ext and frees it.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void WritePem(const std::string& path, auto write) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  // The result is kept until the file is closed, so a failed write does not leak the handle when
  // it throws.
  const bool ok = write(file);
  std::fclose(file);
  if (!ok) throw std::runtime_error("cannot write PEM " + path);
}

}  // namespace

CertificateFiles MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& stem,
                                           const std::string& subjectAltName) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation failed");
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Starting an hour in the past keeps a small clock difference from making the certificate not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(stem.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert, NID_subject_key_identifier, "hash");
  AddExtension(cert, NID_subject_alt_name, subjectAltName);
  // The signature covers the names, dates, key and extensions, so signing comes after all of them.
  if (X509_sign(cert, key, EVP_sha256()) <= 0) throw std::runtime_error("signing failed");

  CertificateFiles files{(dir / (stem + ".crt")).string(), (dir / (stem + ".key")).string()};
  WritePem(files.certPath, [&](FILE* f) { return PEM_write_X509(f, cert) == 1; });
  WritePem(files.keyPath,
           [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const CertificateFiles& certificate)
    : server_(std::make_unique<httplib::SSLServer>(certificate.certPath.c_str(), certificate.keyPath.c_str())),
      https_(true) {
  // The SSLServer constructor does not throw on unreadable files; is_valid() is where that shows.
  if (!server_->is_valid()) throw std::runtime_error("HTTPS server could not load its certificate");
}

void LoopbackServer::Start() {
  // Binding on the caller's thread means the port is known, and a bind failure can throw, before
  // the thread exists.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only works once the accept loop runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  // Without a successful Start() there is no thread and nothing to stop. A running one must be
  // joined, since destroying a joinable std::thread terminates the program.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string LoopbackServer::Url(const std::string& path) const {
  // The path is appended as it is, so it must bring its own leading slash.
  return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace jollop::test
