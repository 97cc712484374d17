/*
 * Encodes query values and decides which URLs may be opened. The check goes from cheap to
 * specific: size, then each byte, then scheme and host, and returns the first reason found.
 */
#include "platform/host/url.h"

#include "platform/log/log.h"

#include <cctype>

namespace hw::host {

namespace {

constexpr size_t kMaxUrlBytes = 8192;
constexpr char kHex[] = "0123456789ABCDEF";

// `prefix` must be given in lower case, as only `text` is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string percentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes above 0x7f.
    const auto b = static_cast<unsigned char>(ch);
    if (std::isalnum(b) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: '@' is 0x40 and becomes "%40".
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::string urlProblem(std::string_view url) {
  if (url.empty()) return "the URL is empty";
  if (url.size() > kMaxUrlBytes) return "the URL is longer than 8192 bytes";
  for (char ch : url) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == ' ') return "the URL contains a space (encode it as %20)";
    if (b < 0x20 || b == 0x7f) return "the URL contains a control character";
    if (b > 0x7f) return "the URL contains a non-ASCII byte (percent-encode it)";
  }
  size_t rest = 0;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return "only http:// and https:// URLs are opened";
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return "the URL has no host";
  return {};
}

std::string printable(std::string_view text) { return log::printable(text); }

}  // namespace hw::host
