#pragma once
// URL checks and encoding shared by the settings and the URL opener.

#include <string>
#include <string_view>

namespace hw::host {

/// RFC 3986 percent-encoding of a query value: letters, digits and "-._~" stay, every other
/// byte becomes %XX (upper-case hex).
std::string percentEncode(std::string_view text);

/// Why a URL may not be opened in a browser, or an empty text when it may: only http:// and
/// https:// (scheme in any case) with a host, printable ASCII only (no spaces or control
/// characters), at most 8192 bytes.
std::string urlProblem(std::string_view url);
inline bool isOpenableUrl(std::string_view url) { return urlProblem(url).empty(); }

/// The text with control characters and non-ASCII bytes shown as \xNN, for log lines.
std::string printable(std::string_view text);

}  // namespace hw::host
