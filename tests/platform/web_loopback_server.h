#pragma once
// A cpp-httplib server on 127.0.0.1 for web tests (plain HTTP or HTTPS), plus a
// self-signed certificate maker and a temporary directory.
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace jollop::test {

// A fresh directory under the system temp dir, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CertificateFiles {
  std::string certPath;  // PEM certificate (also usable as a CA bundle)
  std::string keyPath;   // PEM private key
};

// Writes a self-signed certificate valid for `subjectAltName` (for example
// "IP:127.0.0.1,DNS:localhost") into `dir`, named after `stem`.
CertificateFiles MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& stem,
                                           const std::string& subjectAltName);

// Register routes on server(), then Start(); the destructor stops and joins.
class LoopbackServer {
 public:
  LoopbackServer();                                                   // plain HTTP
  explicit LoopbackServer(const CertificateFiles& certificate);       // HTTPS
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return *server_; }
  void Start();
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path (https for an HTTPS server).
  std::string Url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool https_ = false;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace jollop::test
