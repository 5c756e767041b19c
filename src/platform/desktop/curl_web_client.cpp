/*
 * Runs HTTP transfers on one worker thread with a curl multi handle and delivers the results on
 * the thread that calls Poll. Send and Cancel leave their work in incoming_ and cancelled_ and
 * wake the worker, which starts, drives and ends transfers and puts each response in finished_.
 * The mutex guards those three queues and stop_. callbacks_ is used without it, so Send, Cancel,
 * Poll and PendingCount must all be called from one thread. The destructor stops and joins the
 * worker before the multi handle is freed.
 */
#include "platform/desktop/curl_web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "platform/log.h"

namespace jollop::platform::desktop {
namespace {

// curl's global setup must come before its other calls; call_once keeps it to a single run even
// when clients are created on several threads.
void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set badbit, so only a real read error gives false here.
  return !in.bad();
}

std::string Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A header that would let its text add lines to the request is refused outright.
bool ValidHeader(const std::pair<std::string, std::string>& header) {
  const auto& [name, value] = header;
  if (name.empty()) return false;
  if (name.find_first_of(":\r\n \t") != std::string::npos) return false;
  return value.find_first_of("\r\n") == std::string::npos && value.find('\0') == std::string::npos;
}

WebResponse Failure(std::string reason) {
  WebResponse response;
  response.result = WebResponse::Result::ConnectionError;
  response.error = std::move(reason);
  return response;
}

}  // namespace

// One transfer owned by the worker thread.
struct CurlWebClient::Transfer {
  RequestId id = 0;
  // Kept for the whole transfer because curl reads the POST body straight from this string.
  WebRequest request;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  WebResponse response;
  // curl writes here while the transfer runs, so the buffer has to live as long as the easy
  // handle.
  char errorText[CURL_ERROR_SIZE] = {};

  // The handle must already be out of the multi handle. The header list is freed after it, since
  // curl does not copy the list and may use it until cleanup.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    static_cast<Transfer*>(self)->response.body.append(data, size * count);
    // Any other count would make curl abort the transfer with a write error.
    return size * count;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto& headers = static_cast<Transfer*>(self)->response.headers;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      // A new status line: headers of an interim answer (100 Continue) are dropped.
      headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      // "Content-Type: text/html\r\n" becomes "Content-Type" and "text/html". The search finds the
      // first colon, so later ones stay in the value.
      headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
  }
};

CurlWebClient::CurlWebClient(std::string extraCaBundlePath) {
  GlobalInitOnce();
  if (!extraCaBundlePath.empty()) {
    std::string extra;
    if (!ReadFile(extraCaBundlePath, extra) || extra.empty()) {
      LogError("web: cannot read the extra CA bundle " + extraCaBundlePath + "; using the system store only");
    } else {
      // The blob replaces curl's CA file, so it carries the system bundle too.
      std::string system;
      const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
      // cainfo is null when curl was built without a default CA file.
      if (info->cainfo) ReadFile(info->cainfo, system);
      // Without a line break, the last line of the system bundle would run into the first line of
      // the extra one.
      if (!system.empty() && system.back() != '\n') system.push_back('\n');
      caBlob_ = system + extra;
    }
  }
  multi_ = curl_multi_init();
  // Started last, because the worker reads multi_ and caBlob_ without a lock.
  worker_ = std::thread([this] { WorkerLoop(); });
}

CurlWebClient::~CurlWebClient() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Ends a wait in curl_multi_poll at once; otherwise the join could take up to a second longer.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

RequestId CurlWebClient::Send(WebRequest request, WebCallback done) {
  const RequestId id = nextId_++;
  // Filed before the header check, so an invalid request is also answered through Poll and its
  // callback never runs inside Send.
  callbacks_.emplace(id, std::move(done));
  const bool headersOk = std::all_of(request.headers.begin(), request.headers.end(), ValidHeader);
  {
    std::lock_guard lock(mutex_);
    if (!headersOk) {
      finished_.push_back({id, Failure("invalid request header")});
      return id;
    }
    incoming_.emplace_back(id, std::move(request));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  return id;
}

void CurlWebClient::Cancel(RequestId id) {
  // An unknown, finished or already cancelled id needs no work from the worker.
  if (callbacks_.erase(id) == 0) return;
  {
    std::lock_guard lock(mutex_);
    cancelled_.push_back(id);
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlWebClient::Poll() {
  std::deque<Finished> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole queue lets the callbacks run without the lock, so they can call Send or
    // Cancel, which lock the same mutex. Responses that arrive meanwhile wait for the next Poll.
    batch.swap(finished_);
  }
  while (!batch.empty()) {
    Finished item = std::move(batch.front());
    batch.pop_front();
    auto it = callbacks_.find(item.id);
    if (it == callbacks_.end()) continue;  // cancelled
    WebCallback done = std::move(it->second);
    // Removed before the call, so PendingCount no longer includes this request while its callback
    // runs, and a throwing callback is not run twice.
    callbacks_.erase(it);
    if (!done) continue;
    try {
      done(item.response);
    } catch (...) {
      // Keep the rest of the batch for the next Poll instead of losing it.
      std::lock_guard lock(mutex_);
      // Put back at the front, since these finished before anything the worker has queued in the
      // meantime.
      finished_.insert(finished_.begin(), std::make_move_iterator(batch.begin()),
                       std::make_move_iterator(batch.end()));
      throw;
    }
  }
}

std::size_t CurlWebClient::PendingCount() const { return callbacks_.size(); }

void CurlWebClient::WorkerLoop() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  std::unordered_map<RequestId, std::unique_ptr<Transfer>> running;

  auto finish = [&](Transfer& transfer, CURLcode code) {
    WebResponse& response = transfer.response;
    if (code != CURLE_OK) {
      response.result = WebResponse::Result::ConnectionError;
      response.status = 0;
      // The buffer usually says more than the general text for the code, but curl may leave it
      // empty.
      response.error = transfer.errorText[0] ? std::string(transfer.errorText) : curl_easy_strerror(code);
    } else {
      long status = 0;
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
      response.status = status;
      if (status >= 200 && status < 300) {
        response.result = WebResponse::Result::Success;
      } else {
        response.result = WebResponse::Result::ProtocolError;
        response.error = "HTTP status " + std::to_string(status);
      }
    }
    std::lock_guard lock(mutex_);
    // The response is moved out, so the transfer is good only for erasing after this.
    finished_.push_back({transfer.id, std::move(response)});
  };

  auto start = [&](RequestId id, WebRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    const WebRequest& req = transfer->request;
    CURL* easy = curl_easy_init();
    if (!easy) {
      std::lock_guard lock(mutex_);
      finished_.push_back({id, Failure("cannot create a transfer")});
      return;
    }
    transfer->easy = easy;
    // Lets the completion loop get from curl's easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which are unsafe in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A request is small and answered at once: Nagle's wait for an ACK only adds latency.
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBlob_.empty()) {
      // curl keeps only the pointer, so caBlob_ must stay unchanged while transfers run; it is set
      // once, before the worker starts.
      curl_blob blob{caBlob_.data(), caBlob_.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    if (req.timeoutSeconds > 0) {
      // Rounded up because curl reads 0 as no limit: 0.0004 s is 0.4 ms and becomes 1, not 0. The
      // cap keeps the value within a 32-bit long.
      const double ms = std::ceil(req.timeoutSeconds * 1000.0);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min(ms, 2147483647.0)));
    }
    if (req.method == WebRequest::Method::Post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // Gives the exact length, so a body with zero bytes is sent whole and not measured as a C
      // string.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.data());
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : req.headers) {
      // "Name;" is curl's way to send a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    if (req.method == WebRequest::Method::Post) {
      // No "Expect: 100-continue" round trip before small bodies.
      transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    }
    if (transfer->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      std::lock_guard lock(mutex_);
      finished_.push_back({id, Failure("cannot start the transfer")});
      // The transfer is not in running yet, so returning destroys it together with its handle and
      // header list.
      return;
    }
    running.emplace(id, std::move(transfer));
  };

  for (;;) {
    std::deque<std::pair<RequestId, WebRequest>> incoming;
    std::unordered_set<RequestId> cancelled;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      // Both queues are taken under one lock, so a request sent and cancelled between two rounds
      // is seen in both and never started.
      incoming.swap(incoming_);
      cancelled.insert(cancelled_.begin(), cancelled_.end());
      cancelled_.clear();
    }
    for (RequestId id : cancelled) {
      auto it = running.find(id);
      if (it == running.end()) continue;
      // An easy handle has to leave the multi handle before the Transfer's destructor cleans it
      // up.
      curl_multi_remove_handle(multi, it->second->easy);
      running.erase(it);
    }
    for (auto& [id, request] : incoming) {
      if (!cancelled.contains(id)) start(id, std::move(request));
    }

    int active = 0;
    curl_multi_perform(multi, &active);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      // Copied now because curl's message is no longer valid once the handle is removed.
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, message->easy_handle);
      finish(*transfer, code);
      running.erase(transfer->id);
    }
    // Sleeps until a socket is ready, curl's own timers are due, a wakeup arrives or 1000 ms pass.
    // A wakeup sent before this call still counts, so work queued during the round is not delayed.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // Transfers still running at shutdown are dropped without a response, so their callbacks do not
  // run.
  for (auto& [id, transfer] : running) curl_multi_remove_handle(multi, transfer->easy);
  running.clear();
}

}  // namespace jollop::platform::desktop
