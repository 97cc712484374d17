/*
 * Formats log lines, makes them fit for a terminal and hands them to one spdlog logger with two
 * sinks. The console sink prints to stderr, while the capture sink stores the text and forwards it
 * to the calling thread's current trace. Both sinks and the logger live in a single state object
 * built on first use.
 */
#include "platform/log/log.h"

#include "platform/log/trace.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace hw::log {

namespace {

// The base class holds mutex_ while it calls sink_it_, so the accessors lock the same mutex and
// sink_it_ must not lock it again.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  // At 4096 stored lines the oldest 2048 are dropped before the new one is added, leaving 2049.
  // Erasing half at once keeps the cost of shifting the vector rare.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string text(msg.payload.data(), msg.payload.size());
    // Bounded so a long run that logs every frame cannot grow without end.
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
    lines_.push_back(text);
    if (Trace* trace = currentTrace()) trace->logLine(spdlog::level::to_string_view(msg.level).data(), text);
  }
  void flush_() override {}

 private:
  static constexpr size_t kMaxLines = 4096;
  std::vector<std::string> lines_;
};

struct LogState {
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console =
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  std::shared_ptr<spdlog::logger> logger;

  // The logger lets debug lines through for the capture sink; the console filters them out with
  // its own, higher level.
  LogState() {
    console->set_pattern("[%l] %v");
    logger = std::make_shared<spdlog::logger>("hornwild", spdlog::sinks_init_list{capture, console});
    logger->set_level(spdlog::level::debug);
    console->set_level(spdlog::level::info);
  }
};

LogState& state() {
  static LogState s;
  return s;
}

spdlog::level::level_enum toSpdlog(Level level) {
  switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  // Reached only by a value outside the enumerators, which is then logged as an error.
  return spdlog::level::err;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Writes two hex digits, high half first: byte 0x1B becomes the four characters \x1B.
void escapeByte(std::string& out, unsigned char b) {
  out += "\\x";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

/// Length of the well-formed UTF-8 sequence at the start of `s` (RFC 3629: no overlong forms,
/// no surrogates, nothing above U+10FFFF), 0 when there is none.
size_t utf8Length(std::string_view s) {
  // Reads the first byte unchecked, so `s` must not be empty; both callers pass a remainder of at
  // least one byte.
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    // Only the second byte needs a narrower range: after E0 a byte below A0 would be overlong, and
    // after ED one above 9F would be a surrogate. F0 and F4 below likewise bar overlong forms and
    // values above U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

std::string clean(std::string_view text, bool escapeBackslash) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F || (escapeBackslash && b == '\\')) escapeByte(out, b);
      else out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (const size_t n = utf8Length(text.substr(i))) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only this one byte is escaped, and decoding resumes at the next, so a valid character
      // after a broken one is kept.
      escapeByte(out, b);
      ++i;
    }
  }
  return out;
}

// Must flag the same bytes as clean() with escapeBackslash false, otherwise a line would skip its
// escaping. Lets ordinary lines go out without a second copy.
bool needsCleaning(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t n = utf8Length(text.substr(i));
    if (n == 0) return true;
    i += n;
  }
  return false;
}

}  // namespace

std::string printable(std::string_view text) { return clean(text, true); }

void write(Level level, fmt::string_view format, fmt::format_args args) {
  const spdlog::level::level_enum lvl = toSpdlog(level);
  spdlog::logger& logger = *state().logger;
  // Formatted only when some sink takes the line, as spdlog itself would.
  if (!logger.should_log(lvl)) return;
  fmt::memory_buffer text;
  fmt::vformat_to(fmt::appender(text), format, args);
  const std::string_view line(text.data(), text.size());
  // One line each, readable in any terminal, whatever outside text it quotes.
  if (needsCleaning(line)) {
    // Backslashes stay as they are, since text that went through printable() already holds \xNN
    // escapes that would otherwise be escaped twice.
    const std::string cleaned = clean(line, false);
    logger.log(lvl, spdlog::string_view_t(cleaned.data(), cleaned.size()));
    return;
  }
  logger.log(lvl, spdlog::string_view_t(line.data(), line.size()));
}

std::vector<std::string> capturedLines() { return state().capture->lines(); }
void clearCaptured() { state().capture->clear(); }

// Searches a copy of the buffer, so the sink is locked only while copying.
bool captured(const std::string& text) {
  for (const auto& line : capturedLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void setConsoleEnabled(bool enabled) {
  // Enabling returns to info, the level set at start, so debug lines stay off the console.
  state().console->set_level(enabled ? spdlog::level::info : spdlog::level::off);
}

}  // namespace hw::log
