#include "platform/web/web_client.h"

#include "platform/host/url.h"
#include "platform/log/log.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace hw::web {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<WebRequest*>(user);
  const size_t bytes = size * count;
  // Returning short makes libcurl stop with a write error; finish() names the cap.
  return request->appendBody(data, bytes) ? bytes : 0;
}

}  // namespace

std::string withoutUserInfo(const std::string& url) {
  std::string shown = url;
  // "scheme://user:password@host/...": the user info ends at the last '@' before the path,
  // the query or the fragment.
  if (const size_t scheme = shown.find("://"); scheme != std::string::npos) {
    const size_t authority = scheme + 3;
    const size_t end = std::min(shown.find_first_of("/?#", authority), shown.size());
    const size_t at = shown.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
  }
  return shown;
}

std::string urlLabel(const std::string& url) {
  const std::string shown = withoutUserInfo(url);
  return host::printable(shown.substr(0, shown.find_first_of("?#")));
}

WebClient::WebClient() {
  initCurlOnce();
  multi_ = curl_multi_init();
}

WebClient::~WebClient() {
  for (auto& r : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
    curl_easy_cleanup(static_cast<CURL*>(r->easy_));
    r->easy_ = nullptr;
    r->error_ = "the web client shut down before the answer came";
    r->done_ = true;
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<WebRequest> WebClient::get(const std::string& url, const RequestOptions& options) {
  auto request = std::make_shared<WebRequest>();
  request->label_ = urlLabel(url);
  request->maxBodyBytes_ = options.maxBodyBytes;
  const std::string problem = host::urlProblem(url);
  CURL* easy = problem.empty() && multi_ ? curl_easy_init() : nullptr;
  if (!easy) {
    request->error_ = problem.empty() ? "the web client could not start a request" : problem;
    request->done_ = true;
    log::warn("web: GET {} not sent: {}", request->label_, request->error_);
    return request;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    request->error_ = "the web client could not queue the request";
    request->done_ = true;
    return request;
  }
  request->easy_ = easy;
  active_.push_back(request);
  return request;
}

void WebClient::pump() {
  if (active_.empty()) return;
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* easy = msg->easy_handle;
    WebRequest* request = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
    const int code = msg->data.result;
    curl_multi_remove_handle(multi, easy);
    if (request) finish(*request, code);
    curl_easy_cleanup(easy);
  }
  std::erase_if(active_, [](const std::shared_ptr<WebRequest>& r) { return r->done_; });
}

void WebClient::finish(WebRequest& request, int curlCode) {
  auto* easy = static_cast<CURL*>(request.easy_);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request.status_);
  request.easy_ = nullptr;
  request.done_ = true;
  if (request.tooLarge_ || curlCode == CURLE_FILESIZE_EXCEEDED) {
    request.error_ = "the answer is larger than " + std::to_string(request.maxBodyBytes_) + " bytes";
  } else if (curlCode != CURLE_OK) {
    request.error_ = curl_easy_strerror(static_cast<CURLcode>(curlCode));
  } else if (request.status_ < 200 || request.status_ >= 300) {
    request.error_ = "HTTP " + std::to_string(request.status_);
  }
  if (!request.error_.empty()) {
    request.text_.clear();
    log::warn("web: GET {} failed: {}", request.label_, request.error_);
  }
}

bool WebRequest::appendBody(const char* data, size_t bytes) {
  if (text_.size() + bytes > maxBodyBytes_) {
    tooLarge_ = true;
    return false;
  }
  text_.append(data, bytes);
  return true;
}

scene::WaitUntil finished(std::shared_ptr<const WebRequest> request) {
  return scene::until([request = std::move(request)] { return !request || request->done(); });
}

}  // namespace hw::web
