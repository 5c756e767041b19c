#pragma once
// A real jollop-server process on loopback for tests and benchmarks, and a throwaway
// PostgreSQL cluster started from the Debian server binaries.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jollop::testing {

// A nonce no other sign-in of this test run uses: the process id, a counter and the time.
std::string UniqueNonce();

inline constexpr const char* kTestSigningKey = "Test-Signing-Key!";  // 17 characters

// The path of the built jollop-server (next to the test binaries).
std::string ServerExecutable();

// A PostgreSQL cluster in its own directory, listening on 127.0.0.1 and a socket in that
// directory; stopped and removed when destroyed. As root it runs as the "postgres" (or
// "nobody") user, since initdb refuses to run as root.
class PostgresCluster {
 public:
  // Nothing when the server binaries are missing or the cluster does not start; `why`
  // then says what failed.
  static std::unique_ptr<PostgresCluster> Start(std::string* why);
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // A libpq connection string for a new, empty database of this cluster.
  std::string NewDatabase(const std::string& name);
  int port() const { return port_; }

 private:
  PostgresCluster() = default;
  bool Run(const std::vector<std::string>& args, std::string* why);
  std::filesystem::path dir_;
  std::string bin_;
  int port_ = 0;
  bool asOtherUser_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool started_ = false;
};

class ServerProcess {
 public:
  struct Options {
    std::string database;              // sqlite:PATH or a PostgreSQL connection string
    std::filesystem::path dir;         // certificate, configuration and log go here
    std::string extraConfig = "{}";    // JSON members merged into the configuration
    bool quiet = false;
  };

  explicit ServerProcess(Options options);
  ~ServerProcess();  // stops the process (SIGTERM, then SIGKILL)
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the process and waits until it listens (again on the same port after a stop or
  // a kill); throws std::runtime_error with its log
  // when it does not come up within 20 s.
  void Start();
  // SIGKILL: the process gets no chance to finish anything.
  void Kill();
  void Stop();
  // SIGTERM, then waits up to `wait` for the exit: its exit code, or -1 (then SIGKILL).
  int Terminate(int waitSeconds);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  int port() const { return port_; }
  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // The certificate a client trusts: the development authority that signed the server's.
  const std::string& certificatePath() const { return authority_; }
  const std::string& serverCertificatePath() const { return certificate_; }
  std::string Log() const;

  // Runs `jollop-server ARGS --database DB --config FILE` to completion; the exit code
  // and standard output.
  struct Result {
    int exitCode = -1;
    std::string output;
  };
  Result Command(const std::vector<std::string>& args) const;

 private:
  Options options_;
  std::string certificate_, authority_, key_, configPath_, portFile_, logPath_, config_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace jollop::testing
