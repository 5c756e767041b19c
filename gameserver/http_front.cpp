#include "http_front.h"

#include <arpa/inet.h>
#include <sched.h>
#include <httplib.h>
#include <openssl/ssl.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "fiber.h"
#include "game_store.h"
#include "server_log.h"

namespace jollop::gameserver {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// TLS 1.2 offers only AEAD suites with forward secrecy; TLS 1.3 suites are all of that kind.
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

bool ParseAddress(const std::string& text, unsigned char (&bytes)[16], int& size) {
  std::string address = text;
  if (address.starts_with("::ffff:") && address.find('.') != std::string::npos) address = address.substr(7);
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) {
    size = 4;
    return true;
  }
  if (inet_pton(AF_INET6, address.c_str(), bytes) == 1) {
    size = 16;
    return true;
  }
  return false;
}

std::string Trim(std::string s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t");
  return s.substr(begin, end - begin + 1);
}

}  // namespace

bool AddressMatches(const std::string& address, const std::string& entry) {
  const auto slash = entry.find('/');
  unsigned char a[16], n[16];
  int aSize = 0, nSize = 0;
  if (!ParseAddress(address, a, aSize) || !ParseAddress(entry.substr(0, slash), n, nSize) || aSize != nSize)
    return false;
  const int bits = slash == std::string::npos ? nSize * 8 : std::atoi(entry.c_str() + slash + 1);
  for (int i = 0; i < nSize && i * 8 < bits; ++i) {
    const int take = std::min(8, bits - i * 8);
    const unsigned char mask = static_cast<unsigned char>(0xff << (8 - take));
    if ((a[i] & mask) != (n[i] & mask)) return false;
  }
  return true;
}

std::string ClientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  auto trusted = [&](const std::string& a) {
    for (const auto& entry : trustedProxies)
      if (AddressMatches(a, entry)) return true;
    return false;
  };
  if (forwardedFor.empty() || !trusted(peer)) return peer;
  // Each proxy appends the address it received from; the first untrusted one from the
  // right is the client (entries left of it could be anything the client wrote).
  std::string client = peer;
  std::size_t end = forwardedFor.size();
  while (end > 0) {
    const auto comma = forwardedFor.rfind(',', end - 1);
    const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
    const std::string hop = Trim(forwardedFor.substr(begin, end - begin));
    unsigned char bytes[16];
    int size = 0;
    if (!ParseAddress(hop, bytes, size)) break;  // garbage: keep the last believable hop
    client = hop;
    if (!trusted(hop)) break;
    if (comma == std::string::npos) break;
    end = comma;
  }
  return client;
}

struct HttpFront::Impl {
  explicit Impl(const ServerConfig& c) : config(c), tls(ssl::context::tls_server) {}

  class Session;

  const ServerConfig& config;
  ssl::context tls;
  bool useTls = false;
  bool tlsValid = true;
  std::map<std::pair<std::string, std::string>, Handler> routes;  // (method, path)
  ExceptionHandler onException;
  Handler onError;
  std::function<void(const RequestRecord&)> observer;
  FrontStats stats;
  std::string idPrefix = RandomHex(4);
  std::atomic<std::uint64_t> nextId{0};

  std::mutex mutex;  // guards the members below
  std::condition_variable closed;
  std::unordered_map<std::string, int> perAddress;
  std::set<std::weak_ptr<Session>, std::owner_less<std::weak_ptr<Session>>> sessions;
  bool stopping = false;
  Clock::time_point lastRefusalLog{};

  // Declared last so that they go first: connections still held by the loop release
  // themselves into the members above.
  std::unique_ptr<net::thread_pool> workers;
  // One event loop per thread, each with its own connections: no loop waits on another's
  // lock, and a handler's answer goes back to the loop that holds its connection.
  std::vector<std::unique_ptr<net::io_context>> loops;
  std::size_t nextLoop = 0;  // the loop the next accepted connection goes to (accept's thread only)
  // Keep the loops running while a handler is out on a worker and nothing else waits.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
  std::optional<tcp::acceptor> acceptor;

  // Loop threads for the cores this process may use: about one for every two (the other
  // half is the store's: the SQLite writer, PostgreSQL and its runners), from 2 to 8. Six
  // loops on six cores measured slower than three under the load benchmark.
  static std::size_t LoopCount() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus)
                                                                      : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<std::size_t>(std::clamp(usable / 2, 2, 8));
  }

  bool Trusted(const std::string& address) const {
    for (const auto& entry : config.trustedProxies)
      if (AddressMatches(address, entry)) return true;
    return false;
  }

  void Accept();
  void Admit(tcp::socket socket);
  // Handlers running on fibers now (suspended ones included).
  std::atomic<int> fibers{0};
  void FiberDone() {
    if (fibers.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex);
      closed.notify_all();
    }
  }

  void Release(const std::string& address, const std::weak_ptr<Session>& session) {
    {
      std::lock_guard lock(mutex);
      if (auto it = perAddress.find(address); it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
      sessions.erase(session);
    }
    stats.open.fetch_sub(1);
    closed.notify_all();
  }
};

// One client connection: TLS handshake, then requests one after another. Every step runs
// on the connection's strand, the handler on a fiber there (or on a worker past the cap).
class HttpFront::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& front, tcp::socket socket, std::string peer)
      : front_(front),
        peer_(std::move(peer)),
        buffer_(BufferLimit(front.config)),
        executor_(socket.get_executor()),
        helloTimer_(socket.get_executor()) {
    plainStream_.emplace(std::move(socket));
  }
  ~Session() {
    front_.stats.buffered.fetch_sub(held_);
    front_.Release(peer_, weak_from_this());
  }

  void Start() {
    if (!front_.useTls) {
      handshakeDone_ = true;
      return ReadRequest();
    }
    // The TLS state (some 40 KB) is made when the client's first byte arrives: a
    // connection that sends nothing costs only its socket until the read time-out.
    helloTimer_.expires_after(std::chrono::seconds(front_.config.readTimeoutSeconds));
    helloTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->front_.stats.timedOut.fetch_add(1);
      self->Cut();
    });
    plainStream_->socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      self->helloTimer_.cancel();
      if (ec || !self->plainStream_->socket().is_open()) return self->Close(ec);
      beast::tcp_stream tcp = std::move(*self->plainStream_);
      self->plainStream_.reset();
      self->tlsStream_.emplace(std::move(tcp), self->front_.tls);
      self->Handshake();
    });
  }

  void Handshake() {
    Tcp().expires_after(std::chrono::seconds(front_.config.readTimeoutSeconds));
    tlsStream_->async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
      if (ec == beast::error::timeout) self->front_.stats.timedOut.fetch_add(1);
      if (ec) return self->Close(ec);
      self->handshakeDone_ = true;
      self->ReadRequest();
    });
  }

  // On the strand: a connection with no request under way closes now; one in the middle
  // of a request gets its answer with "Connection: close".
  void StopIfIdle() {
    net::dispatch(executor_, [self = shared_from_this()] {
      if (!self->busy_ && (self->linger_ || !self->handshakeDone_ || !self->Started())) self->Cut();
    });
  }
  // The connection's strand (safe to read from any thread: the streams change on it).
  const tcp::socket::executor_type& Executor() const { return executor_; }
  // Ends the connection whatever it is doing.
  void Cut() {
    beast::error_code ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Tcp().socket().close(ignored);
  }

 private:
  static constexpr std::size_t kKeptBufferBytes = 16 * 1024;
  static std::size_t BufferLimit(const ServerConfig& c) {
    return static_cast<std::size_t>(c.maxHeaderBytes) + 64 * 1024;
  }
  beast::tcp_stream& Tcp() { return tlsStream_ ? beast::get_lowest_layer(*tlsStream_) : *plainStream_; }
  template <typename Op>
  void WithStream(Op&& op) {
    if (tlsStream_) op(*tlsStream_);
    else op(*plainStream_);
  }
  bool Started() const { return buffer_.size() > 0 || (parser_ && parser_->got_some()); }

  // The bytes this connection holds: its read buffer and the body being read (which the
  // parser reserves in full once the head gives its length).
  std::int64_t Footprint() const {
    std::int64_t bytes = static_cast<std::int64_t>(buffer_.capacity());
    if (parser_) bytes += static_cast<std::int64_t>(parser_->get().body().capacity());
    return bytes;
  }
  // Brings the front's count up to date; false (the count unchanged) when this
  // connection's growth would take it past the cap.
  bool Account() {
    const std::int64_t now = Footprint();
    const std::int64_t delta = now - held_;
    if (delta > 0 && front_.stats.buffered.fetch_add(delta) + delta > front_.config.maxBufferedBytes) {
      front_.stats.buffered.fetch_sub(delta);
      return false;
    }
    if (delta <= 0) front_.stats.buffered.fetch_add(delta);
    held_ = now;
    return true;
  }
  // Gives back what the last request held (its body went with its answer).
  void ReleaseBuffers() {
    if (parser_) parser_.reset();
    if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
    Account();
  }

  void ReadRequest() {
    if (Stopping()) return Cut();
    ReleaseBuffers();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(front_.config.maxHeaderBytes));
    parser_->body_limit(front_.config.maxBodyBytes);
    idleDeadline_ = Clock::now() + std::chrono::seconds(front_.config.idleTimeoutSeconds);
    readDeadline_.reset();
    headerChecked_ = false;
    ReadSome();
  }

  void ReadSome() {
    // Waiting for a request's first byte is idle time; from then on the whole request
    // must arrive within the read time-out, however slowly it trickles.
    if (!readDeadline_ && Started())
      readDeadline_ = Clock::now() + std::chrono::seconds(front_.config.readTimeoutSeconds);
    Tcp().expires_at(readDeadline_ ? *readDeadline_ : idleDeadline_);
    WithStream([this](auto& stream) {
      http::async_read_some(stream, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      front_.stats.headerTooLarge.fetch_add(1);
      return Refuse(431, "header_too_large");
    }
    if (ec == http::error::body_limit) {
      front_.stats.bodyTooLarge.fetch_add(1);
      return Refuse(413, "body_too_large");
    }
    if (ec == beast::error::timeout) {
      front_.stats.timedOut.fetch_add(1);
      return Close(ec);
    }
    if (ec) return Close(ec);
    if (!Account()) {
      front_.stats.overBudget.fetch_add(1);
      return Refuse(503, "over_buffer_budget");
    }
    if (parser_->is_header_done() && !headerChecked_) {
      headerChecked_ = true;
      const auto& fields = parser_->get();
      if (std::distance(fields.begin(), fields.end()) > front_.config.maxHeaderCount) {
        front_.stats.headerTooLarge.fetch_add(1);
        return Refuse(431, "too_many_headers");
      }
      // A client that waits for leave to send its body (curl does for bodies over a few
      // kilobytes) gets it at once rather than after its own time-out.
      if (!parser_->is_done() && beast::iequals(fields[http::field::expect], "100-continue")) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        WithStream([this](auto& stream) {
          net::async_write(stream, net::buffer(kContinue),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return self->Close(ec);
                             self->ReadSome();
                           });
        });
        return;
      }
    }
    if (!parser_->is_done()) return ReadSome();
    Dispatch();
  }

  // The handler runs on a fiber on this connection's loop (on a worker when the fibers in
  // flight are at their cap); the answer is written back on the strand.
  void Dispatch() {
    auto& message = parser_->get();
    auto req = std::make_shared<httplib::Request>();
    req->method = std::string(message.method_string());
    const std::string target(message.target());
    req->target = target;
    req->path = target.substr(0, target.find('?'));
    for (const auto& field : message)
      req->headers.emplace(std::string(field.name_string()), std::string(field.value()));
    req->body = std::move(message.body());
    req->remote_addr = ClientAddress(peer_, req->get_header_value("X-Forwarded-For"), front_.config.trustedProxies);
    keepAlive_ = message.keep_alive();
    busy_ = true;
    auto run = [self = shared_from_this(), req] {
      auto res = std::make_shared<httplib::Response>();
      RequestRecord record;
      record.requestId = self->front_.idPrefix + "-" + std::to_string(self->front_.nextId.fetch_add(1) + 1);
      record.method = req->method;
      record.path = req->path;
      record.remote = req->remote_addr;
      const auto start = Clock::now();
      {
        RequestScope scope(record.requestId);
        self->Handle(*req, *res);
        res->set_header("X-Request-Id", record.requestId);
        record.status = res->status;
        record.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        record.body = &res->body;
        if (self->front_.observer) self->front_.observer(record);
      }
      net::post(self->executor_, [self, res] { self->Write(*res); });
    };
    if (front_.fibers.fetch_add(1) < front_.config.threads) {
      StartFiber(executor_, [run = std::move(run), &front = front_] {
        run();
        front.FiberDone();
      });
      return;
    }
    front_.fibers.fetch_sub(1);
    net::post(*front_.workers, std::move(run));
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    auto it = front_.routes.find({req.method, req.path});
    if (it == front_.routes.end()) {
      res.status = 404;
      return;
    }
    res.status = 200;
    try {
      it->second(req, res);
    } catch (...) {
      if (front_.onException) front_.onException(req, res, std::current_exception());
      else res.status = 500;
    }
  }

  void Write(const httplib::Response& res) {
    auto answer = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(res.status == -1 ? 500 : res.status), 11);
    for (const auto& [name, value] : res.headers) answer->insert(name, value);
    answer->body() = res.body;
    const bool keep = keepAlive_ && !Stopping();
    answer->keep_alive(keep);
    answer->prepare_payload();
    Tcp().expires_after(std::chrono::seconds(front_.config.readTimeoutSeconds));
    WithStream([&](auto& stream) {
      http::async_write(stream, *answer, [self = shared_from_this(), answer, keep](beast::error_code ec, std::size_t) {
        self->busy_ = false;
        if (ec) return self->Close(ec);
        if (!keep && self->linger_) return self->Linger();
        if (!keep) return self->Cut();
        self->ReadRequest();
      });
    });
  }

  // An answer the front makes itself, then the connection closes: the rest of what the
  // client sends is not read.
  void Refuse(int status, const char* event) {
    httplib::Request req;
    req.remote_addr = peer_;
    if (parser_ && parser_->is_header_done()) req.path = std::string(parser_->get().target());
    ReleaseBuffers();  // nothing more of this request is read
    httplib::Response res;
    res.status = status;
    if (status == 503) res.set_header("Retry-After", "1");
    if (front_.onError) front_.onError(req, res);
    if (status != 413) LogEvent(LogLevel::Warning, event, {{"remote", peer_}, {"path", req.path}});  // 413: onError logs
    keepAlive_ = false;
    linger_ = status == 413 || status == 503;  // a flood of header lines is cut at once
    busy_ = true;
    Write(res);
  }

  // After a refusal the client may still be sending what the front does not read. Closing
  // with those bytes unread makes the system reset the connection, and the reset can reach
  // the client before the answer. So the front stops sending and drops what still comes
  // until the client closes its side, for a few seconds and a few bodies' worth at most.
  void Linger() {
    beast::error_code ignored;
    Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
    Tcp().expires_after(std::chrono::seconds(std::clamp(front_.config.readTimeoutSeconds, 1, 5)));
    DrainSome(std::make_shared<std::array<char, 16384>>(), 4 * static_cast<std::uint64_t>(front_.config.maxBodyBytes));
  }
  void DrainSome(std::shared_ptr<std::array<char, 16384>> scratch, std::uint64_t budget) {
    if (Stopping()) return Cut();
    Tcp().async_read_some(net::buffer(*scratch),
                          [self = shared_from_this(), scratch, budget](beast::error_code ec, std::size_t n) {
                            if (ec || n >= budget) return self->Cut();
                            self->DrainSome(scratch, budget - n);
                          });
  }

  void Close(beast::error_code) { Cut(); }

  bool Stopping() {
    std::lock_guard lock(front_.mutex);
    return front_.stopping;
  }

  Impl& front_;
  std::string peer_;
  std::optional<beast::ssl_stream<beast::tcp_stream>> tlsStream_;
  std::optional<beast::tcp_stream> plainStream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Clock::time_point idleDeadline_;
  std::optional<Clock::time_point> readDeadline_;
  bool headerChecked_ = false;
  bool keepAlive_ = true;
  bool linger_ = false;  // the answer is a refusal: drain what the client still sends
  bool busy_ = false;
  bool handshakeDone_ = false;
  tcp::socket::executor_type executor_;
  net::steady_timer helloTimer_;  // the read time-out before the first byte
  std::int64_t held_ = 0;         // bytes counted in the front's buffered total
};

void HttpFront::Impl::Accept() {
  net::io_context& loop = *loops[nextLoop++ % loops.size()];
  acceptor->async_accept(net::make_strand(loop), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (!ec) Admit(std::move(socket));
    else if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of sockets: let some close
    Accept();
  });
}

void HttpFront::Impl::Admit(tcp::socket socket) {
  beast::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  if (ec) return;
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  const std::string peer = address.to_string();
  {
    std::lock_guard lock(mutex);
    const bool full = stats.open.load() >= config.maxConnections;
    const bool overAddress = !Trusted(peer) && perAddress[peer] >= config.connectionsPerAddress;
    if (stopping || full || overAddress) {
      if (perAddress[peer] == 0) perAddress.erase(peer);
      stats.refused.fetch_add(1);
      const auto now = Clock::now();
      if (!stopping && now - lastRefusalLog > std::chrono::seconds(1)) {
        lastRefusalLog = now;
        LogEvent(LogLevel::Warning, "connection_refused",
                 {{"remote", peer}, {"reason", full ? "connection cap" : "address connection cap"}});
      }
      socket.close(ec);
      return;
    }
    ++perAddress[peer];
  }
  stats.open.fetch_add(1);
  stats.accepted.fetch_add(1);
  // Answers go out as soon as they are written: no waiting for the client's ACK.
  socket.set_option(tcp::no_delay(true), ec);
  auto session = std::make_shared<Session>(*this, std::move(socket), peer);
  {
    std::lock_guard lock(mutex);
    sessions.insert(session);
  }
  net::dispatch(session->Executor(), [session] { session->Start(); });
}

HttpFront::HttpFront(const ServerConfig& config) : impl_(std::make_unique<Impl>(config)) {
  // Handlers past `threads` at once wait for a worker; a few are enough for that overflow.
  impl_->workers = std::make_unique<net::thread_pool>(static_cast<std::size_t>(std::min(config.threads, 64)));
  for (std::size_t i = 0; i < Impl::LoopCount(); ++i) impl_->loops.push_back(std::make_unique<net::io_context>(1));
  if (config.certificatePath.empty()) return;
  impl_->useTls = true;
  auto& tls = impl_->tls;
  tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                  ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use |
                  ssl::context::no_compression);
  SSL_CTX* ctx = tls.native_handle();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
  // A connection waiting between requests gives its TLS record buffers back.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  beast::error_code ec;
  if (SSL_CTX_set_cipher_list(ctx, kTls12Suites) != 1) impl_->tlsValid = false;
  tls.use_certificate_chain_file(config.certificatePath, ec);
  if (ec) impl_->tlsValid = false;
  tls.use_private_key_file(config.privateKeyPath, ssl::context::pem, ec);
  if (ec) impl_->tlsValid = false;
}

HttpFront::~HttpFront() {
  if (impl_->workers) impl_->workers->join();
}

void HttpFront::Get(const std::string& path, Handler handler) { impl_->routes[{"GET", path}] = std::move(handler); }
void HttpFront::Post(const std::string& path, Handler handler) { impl_->routes[{"POST", path}] = std::move(handler); }
void HttpFront::set_exception_handler(ExceptionHandler handler) { impl_->onException = std::move(handler); }
void HttpFront::set_error_handler(Handler handler) { impl_->onError = std::move(handler); }
void HttpFront::set_observer(std::function<void(const RequestRecord&)> observer) {
  impl_->observer = std::move(observer);
}
bool HttpFront::is_valid() const { return impl_->tlsValid; }
const FrontStats& HttpFront::stats() const { return impl_->stats; }

int HttpFront::Bind(const std::string& address, int port) {
  beast::error_code ec;
  const auto ip = net::ip::make_address(address, ec);
  if (ec) return -1;
  tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  auto& acceptor = impl_->acceptor.emplace(*impl_->loops.front());
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return -1;
  return acceptor.local_endpoint().port();
}

void HttpFront::Listen() {
  if (!impl_->acceptor || !impl_->acceptor->is_open()) return;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    for (auto& loop : impl_->loops) impl_->keepRunning.push_back(net::make_work_guard(*loop));
  }
  impl_->Accept();
  // The loop threads do all the socket work (TLS included); the handlers run on workers.
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < impl_->loops.size(); ++i) threads.emplace_back([this, i] { impl_->loops[i]->run(); });
  impl_->loops.front()->run();
  for (auto& t : threads) t.join();
}

bool HttpFront::Stop(std::chrono::milliseconds deadline) {
  std::vector<std::shared_ptr<Impl::Session>> live;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (const auto& weak : impl_->sessions)
      if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  net::post(*impl_->loops.front(), [this] {
    beast::error_code ignored;
    if (impl_->acceptor) impl_->acceptor->close(ignored);
  });
  for (auto& s : live) s->StopIfIdle();
  live.clear();
  bool clean = false;
  {
    std::unique_lock lock(impl_->mutex);
    clean = impl_->closed.wait_for(lock, deadline, [this] { return impl_->sessions.empty(); });
    if (!clean)
      for (const auto& weak : impl_->sessions)
        if (auto s = weak.lock()) live.push_back(std::move(s));
  }
  for (auto& s : live) net::post(s->Executor(), [s] { s->Cut(); });
  live.clear();
  {
    // Handlers still waiting for the store are resumed on their loops when it answers:
    // the loops run until the last one has ended, as the workers are joined below.
    std::unique_lock lock(impl_->mutex);
    impl_->closed.wait(lock, [this] { return impl_->fibers.load() == 0; });
    impl_->keepRunning.clear();
  }
  for (auto& loop : impl_->loops) loop->stop();
  impl_->workers->join();
  return clean;
}

}  // namespace jollop::gameserver
