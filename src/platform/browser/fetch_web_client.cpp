/*
 * Runs web requests through the page's fetch() and hands their results to callbacks on the
 * caller's schedule. Send files the callback under a fresh id and starts the script; when the
 * transfer ends, the script calls jollop_fetch_done, which builds the response and passes it to
 * Finished. That finds the client in the shared owner map and queues the response until Poll runs
 * the callback. A request is pending as long as its id is in callbacks_, so Cancel only has to
 * erase it there for a late response to be dropped.
 */
#include "platform/browser/fetch_web_client.h"

#include <emscripten.h>

#include <string>
#include <string_view>

namespace jollop::platform::browser {
namespace {

// Which client a running transfer belongs to (ids are unique across clients).
std::unordered_map<RequestId, FetchWebClient*>& Owners() {
  static std::unordered_map<RequestId, FetchWebClient*> owners;
  return owners;
}

// Send increments before use, so the first id is 1. Ids cross into the script as doubles, which
// hold whole numbers exactly up to 2^53.
RequestId& LastId() {
  static RequestId id = 0;
  return id;
}

// Headers travel as "name\nvalue\n" pairs; bodies as bytes.
EM_JS(void, jollop_fetch_start,
      (double id, int post, const char* url, const char* body, int bodyLength, const char* headers, double timeoutMs), {
  var running = Module.jollopFetches || (Module.jollopFetches = {});
  var lines = UTF8ToString(headers).split("\n");
  var init = {method: post ? "POST" : "GET", headers: [], cache: "no-store", redirect: "follow"};
  for (var i = 0; i + 1 < lines.length; i += 2) init.headers.push([lines[i], lines[i + 1]]);
  if (post) init.body = HEAPU8.slice(body, body + bodyLength);
  var controller = new AbortController();
  init.signal = controller.signal;
  var entry = {controller: controller, timer: 0, timedOut: false};
  running[id] = entry;
  if (timeoutMs > 0) {
    entry.timer = setTimeout(function() {
      entry.timedOut = true;
      controller.abort();
    }, timeoutMs);
  }
  var finish = function(kind, status, bytes, headerText, error) {
    if (entry.timer) clearTimeout(entry.timer);
    // jollop_fetch_abort deletes the entry before it aborts, so the rejection that the abort
    // causes ends here and reports nothing.
    if (running[id] !== entry) return;  // cancelled
    delete running[id];
    var n = bytes ? bytes.length : 0;
    // The extra byte keeps the allocation above zero for an empty body; the length passed on is
    // still n.
    var b = _malloc(n + 1);
    if (n) HEAPU8.set(bytes, b);
    var h = _malloc(lengthBytesUTF8(headerText) + 1);
    stringToUTF8(headerText, h, lengthBytesUTF8(headerText) + 1);
    var e = _malloc(lengthBytesUTF8(error) + 1);
    stringToUTF8(error, e, lengthBytesUTF8(error) + 1);
    _jollop_fetch_done(id, kind, status, b, n, h, e);
    _free(b);
    _free(h);
    _free(e);
  };
  var url_ = UTF8ToString(url);
  fetch(url_, init).then(function(response) {
    var headerText = "";
    response.headers.forEach(function(value, name) { headerText += name + "\n" + value + "\n"; });
    // A body that breaks off midway rejects this inner promise too, and so ends in the catch below
    // as a connection error.
    return response.arrayBuffer().then(function(buffer) {
      var ok = response.status >= 200 && response.status < 300;
      finish(ok ? 0 : 2, response.status, new Uint8Array(buffer), headerText, ok ? "" : "HTTP status " + response.status);
    });
  }).catch(function(error) {
    // A timeout reaches this point as an ordinary abort, and only the flag set by the timer tells
    // it from a network failure.
    var reason = entry.timedOut ? "Operation timed out after " + Math.round(timeoutMs) + " milliseconds"
                                : "Could not reach " + url_ + ": " + (error && error.message ? error.message : error);
    finish(1, 0, null, "", reason);
  });
});

EM_JS(void, jollop_fetch_abort, (double id), {
  var running = Module.jollopFetches || {};
  var entry = running[id];
  if (!entry) return;
  delete running[id];
  if (entry.timer) clearTimeout(entry.timer);
  entry.controller.abort();
});

}  // namespace

// The script frees the three buffers as soon as this returns, so the body, headers and error text
// are all copied into the response.
extern "C" EMSCRIPTEN_KEEPALIVE void jollop_fetch_done(double id, int kind, int status, const char* body, int bodyLength,
                                                     const char* headers, const char* error) {
  WebResponse response;
  response.result = kind == 0   ? WebResponse::Result::Success
                    : kind == 2 ? WebResponse::Result::ProtocolError
                                : WebResponse::Result::ConnectionError;
  response.status = status;
  response.body.assign(body, static_cast<std::size_t>(bodyLength));
  std::string_view rest = headers;
  // For "etag\nabc\n", nameEnd is 4 and valueEnd is 8, giving "etag" and "abc"; nine characters
  // are then removed and the next find ends the loop.
  while (true) {
    const auto nameEnd = rest.find('\n');
    if (nameEnd == std::string_view::npos) break;
    const auto valueEnd = rest.find('\n', nameEnd + 1);
    if (valueEnd == std::string_view::npos) break;
    response.headers.emplace_back(rest.substr(0, nameEnd), rest.substr(nameEnd + 1, valueEnd - nameEnd - 1));
    rest.remove_prefix(valueEnd + 1);
  }
  response.error = error;
  FetchWebClient::Finished(static_cast<RequestId>(id), std::move(response));
}

FetchWebClient::~FetchWebClient() {
  for (const auto& [id, callback] : callbacks_) {
    jollop_fetch_abort(static_cast<double>(id));
    // Without this the shared map would keep a pointer to a destroyed client.
    Owners().erase(id);
  }
}

RequestId FetchWebClient::Send(WebRequest request, WebCallback done) {
  const RequestId id = ++LastId();
  // Filed before the headers are checked, so a refused request also reports through Poll and not
  // from inside Send.
  callbacks_[id] = std::move(done);
  // A header whose text could add lines is refused, as on the desktop.
  std::string headers;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || name.find_first_of(":\r\n \t") != std::string::npos ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      WebResponse refused;
      refused.error = "refused request header: " + name;
      finished_.emplace_back(id, std::move(refused));
      return id;
    }
    headers += name + "\n" + value + "\n";
  }
  Owners()[id] = this;
  const bool post = request.method == WebRequest::Method::Post;
  // The script copies the texts and the body before it returns, so the request may be destroyed
  // when Send ends.
  jollop_fetch_start(static_cast<double>(id), post ? 1 : 0, request.url.c_str(), request.body.data(),
                     static_cast<int>(request.body.size()), headers.c_str(), request.timeoutSeconds * 1000.0);
  return id;
}

void FetchWebClient::Cancel(RequestId id) {
  if (callbacks_.erase(id) == 0) return;
  // The owner entry is already gone when the response is waiting in finished_; there is then
  // nothing to abort, and Poll skips the response.
  if (Owners().erase(id)) jollop_fetch_abort(static_cast<double>(id));
}

void FetchWebClient::Finished(RequestId id, WebResponse response) {
  auto owner = Owners().find(id);
  if (owner == Owners().end()) return;
  FetchWebClient* client = owner->second;
  Owners().erase(owner);
  client->finished_.emplace_back(id, std::move(response));
}

void FetchWebClient::Poll() {
  while (!finished_.empty()) {
    auto [id, response] = std::move(finished_.front());
    finished_.pop_front();
    auto it = callbacks_.find(id);
    if (it == callbacks_.end()) continue;  // cancelled
    WebCallback done = std::move(it->second);
    // Erased before the callback runs, so the callback may itself call Send or Cancel without
    // disturbing an iterator in use here.
    callbacks_.erase(it);
    if (done) done(response);
  }
}

}  // namespace jollop::platform::browser
