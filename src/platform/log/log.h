#pragma once
// The engine's debug log. Every line also goes to the trace when one is open, and to a capture
// buffer that tests can read.
//
// The front end is light on purpose: it checks the format string at compile time (fmt's core
// header) and hands the arguments, type-erased, to log.cpp, which alone sees spdlog.

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

namespace hw::log {

enum class Level { Debug, Info, Warn, Error };

/// Formats and writes one line; the templates below are the way to call it.
void write(Level level, fmt::string_view format, fmt::format_args args);

template <typename... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Info, format, fmt::make_format_args(args...));
}
template <typename... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Warn, format, fmt::make_format_args(args...));
}
template <typename... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Error, format, fmt::make_format_args(args...));
}
template <typename... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::Debug, format, fmt::make_format_args(args...));
}

/// The text as a log line shows it: valid UTF-8 as it is (a city's name in Chinese reads as
/// such), invalid bytes, control characters and the backslash as \xNN, so a line from outside
/// input can neither break the log's lines nor pass for an escape.
std::string printable(std::string_view text);

/// Lines logged since the last clear (message text only), for tests.
std::vector<std::string> capturedLines();
void clearCaptured();
/// True when some captured line contains `text`.
bool captured(const std::string& text);

/// Silences the console (tests and benchmarks); capture and trace still receive lines.
void setConsoleEnabled(bool enabled);

}  // namespace hw::log
