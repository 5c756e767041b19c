#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "certificate.h"

extern char** environ;

namespace jollop::testing {

std::string UniqueNonce() {
  static std::atomic<unsigned long> next{0};
  return "test-" + std::to_string(::getpid()) + "-" + std::to_string(++next) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Spawns argv with stdout and stderr to the files (empty: inherited); returns the pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

fs::path MakeTempDir(const std::string& stem) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(rd()) + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

}  // namespace

std::string ServerExecutable() { return std::string(JOLLOP_BINARY_DIR) + "/gameserver/jollop-server"; }

std::unique_ptr<PostgresCluster> PostgresCluster::Start(std::string* why) {
  std::unique_ptr<PostgresCluster> c(new PostgresCluster());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(entry.path() / "bin" / "initdb")) c->bin_ = (entry.path() / "bin").string();
  }
  if (c->bin_.empty()) {
    *why = "no PostgreSQL server binaries under /usr/lib/postgresql (scripts/bootstrap installs them)";
    return nullptr;
  }
  c->dir_ = MakeTempDir("jollop-pg");
  if (geteuid() == 0) {
    // initdb refuses root: the cluster belongs to an unprivileged user.
    const passwd* user = getpwnam("postgres");
    if (!user) user = getpwnam("nobody");
    if (!user) {
      *why = "running as root and neither a 'postgres' nor a 'nobody' user exists";
      return nullptr;
    }
    c->asOtherUser_ = true;
    c->uid_ = user->pw_uid;
    c->gid_ = user->pw_gid;
    if (chown(c->dir_.c_str(), c->uid_, c->gid_) != 0) {
      *why = "cannot hand the cluster directory to the unprivileged user";
      return nullptr;
    }
  }
  const std::string data = (c->dir_ / "data").string();
  if (!c->Run({c->bin_ + "/initdb", "-D", data, "-U", "jollop", "--auth=trust", "-E", "UTF8", "--no-sync"}, why))
    return nullptr;
  c->port_ = FreeLoopbackPort();
  const std::string options = "-p " + std::to_string(c->port_) + " -k " + c->dir_.string() +
                              " -c listen_addresses=127.0.0.1 -c max_connections=120";
  if (!c->Run({c->bin_ + "/pg_ctl", "-D", data, "-w", "-t", "60", "-l", (c->dir_ / "postgres.log").string(), "-o",
               options, "start"},
              why)) {
    *why += "\n" + ReadAll(c->dir_ / "postgres.log");
    return nullptr;
  }
  c->started_ = true;
  return c;
}

bool PostgresCluster::Run(const std::vector<std::string>& args, std::string* why) {
  std::vector<std::string> argv;
  if (asOtherUser_) {
    argv = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
            "--clear-groups", "--"};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = (dir_ / "commands.log").string();
  const int code = Wait(Spawn(argv, log, log));
  if (code != 0) {
    *why = args[0] + " failed (exit " + std::to_string(code) + "): " + ReadAll(log);
    return false;
  }
  return true;
}

PostgresCluster::~PostgresCluster() {
  if (started_) {
    std::string why;
    Run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"}, &why);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string PostgresCluster::NewDatabase(const std::string& name) {
  std::string why;
  if (!Run({bin_ + "/createdb", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "jollop", name}, &why))
    throw std::runtime_error(why);
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=jollop dbname=" + name;
}

ServerProcess::ServerProcess(Options options) : options_(std::move(options)) {
  fs::create_directories(options_.dir);
  certificate_ = (options_.dir / "server.crt").string();
  authority_ = (options_.dir / "ca.crt").string();
  key_ = (options_.dir / "server.key").string();
  configPath_ = (options_.dir / "server.json").string();
  portFile_ = (options_.dir / "port").string();
  logPath_ = (options_.dir / "server.log").string();
  if (!fs::exists(authority_)) gameserver::WriteDevCertificate(authority_, certificate_, key_, 2);
  nlohmann::json config = nlohmann::json::parse(options_.extraConfig);
  config["certificate"] = certificate_;
  config["privateKey"] = key_;
  config["database"] = options_.database;
  config["signingKey"] = kTestSigningKey;
  config_ = config.dump();
  std::ofstream(configPath_) << config_;  // operator commands run before any start too
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::Start() {
  // A restart keeps the port the clients know.
  nlohmann::json config = nlohmann::json::parse(config_);
  config["port"] = port_;
  std::ofstream(configPath_) << config.dump(2);
  std::error_code ec;
  fs::remove(portFile_, ec);
  std::vector<std::string> args{ServerExecutable(), "serve", "--config", configPath_, "--port-file", portFile_};
  if (options_.quiet) args.push_back("--quiet");
  pid_ = Spawn(args, "", logPath_);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(portFile_)) {
      port_ = std::stoi(ReadAll(portFile_));
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("jollop-server exited at start:\n" + Log());
    }
    std::this_thread::sleep_for(10ms);
  }
  Kill();
  throw std::runtime_error("jollop-server did not start listening:\n" + Log());
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Wait(pid_);
  pid_ = -1;
}

void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  Kill();
}

int ServerProcess::Terminate(int waitSeconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(10ms);
  }
  Kill();
  return -1;
}

std::string ServerProcess::Log() const { return ReadAll(logPath_); }

ServerProcess::Result ServerProcess::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{ServerExecutable()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--config", configPath_, "--quiet"});
  const std::string out = (options_.dir / "command.out").string();
  Result r;
  r.exitCode = Wait(Spawn(argv, out, logPath_));
  r.output = ReadAll(out);
  return r;
}

}  // namespace jollop::testing
