#pragma once
// Non-blocking HTTP GET on libcurl's multi interface. The client is a runtime service pumped
// once per frame on the main thread (beginFrame); a request never blocks a frame, whatever the
// peer does: slow or silent peers end on the connect or total timeout, oversized answers on the
// body cap. TLS peers are verified; only http and https are spoken, redirects included.
//
//   auto req = web->get(url);
//   co_await web::finished(req);            // inside a timed sequence
//   if (req->error().empty()) use(req->text());
//
// Log lines and errors name the URL without its query and user info: both may carry secrets.

#include "platform/scene/sequence.h"
#include "platform/scene/service.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace hw::web {

struct RequestOptions {
  long connectTimeoutMs = 5000;        // milliseconds to establish the connection (TLS included)
  long totalTimeoutMs = 10000;         // milliseconds for the whole request, body included
  size_t maxBodyBytes = 1024 * 1024;   // bytes; a longer answer fails
  long maxRedirects = 3;               // followed redirects, http/https only
};

class WebRequest {
 public:
  bool done() const { return done_; }
  /// Empty when the request succeeded with a 2xx answer; otherwise why it failed.
  const std::string& error() const { return error_; }
  /// The answer's body (empty on failure).
  const std::string& text() const { return text_; }
  /// HTTP status of the last answer, 0 when none came.
  long status() const { return status_; }
  /// The URL without its user info and query, for messages.
  const std::string& label() const { return label_; }
  /// Called by libcurl's write callback; false once the body would pass its cap.
  bool appendBody(const char* data, size_t bytes);

 private:
  friend class WebClient;
  std::string label_;
  std::string text_;
  std::string error_;
  long status_ = 0;
  size_t maxBodyBytes_ = 0;
  bool tooLarge_ = false;
  bool done_ = false;
  void* easy_ = nullptr;  // the CURL handle while in flight
};

class WebClient : public scene::Service {
 public:
  WebClient();
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  /// Starts a GET. A URL that is not http(s) or cannot be started gives a request that is
  /// already done with its error.
  std::shared_ptr<WebRequest> get(const std::string& url, const RequestOptions& options);
  /// A GET with this client's default options.
  std::shared_ptr<WebRequest> get(const std::string& url) { return get(url, defaults_); }
  /// The options of get(url): a test shortens the timeouts, a build may lengthen them.
  void setDefaultOptions(const RequestOptions& options) { defaults_ = options; }
  const RequestOptions& defaultOptions() const { return defaults_; }

  /// Moves every request on without waiting; finished ones become done. Called each frame.
  void pump();
  size_t inFlight() const { return active_.size(); }

  void beginFrame(scene::SceneRuntime&) override { pump(); }

 private:
  void finish(WebRequest& request, int curlCode);

  void* multi_ = nullptr;
  RequestOptions defaults_;
  std::vector<std::shared_ptr<WebRequest>> active_;
};

/// The URL without user info ("user:password@"), query or fragment: what log and trace may show.
std::string urlLabel(const std::string& url);
/// The URL without its user info only, for messages that must show the query.
std::string withoutUserInfo(const std::string& url);

/// Waits in a timed sequence until the request is done (checked once per frame).
scene::WaitUntil finished(std::shared_ptr<const WebRequest> request);

}  // namespace hw::web
