#pragma once
// The engine's debug log (spdlog). Every line also goes to the trace when one is open,
// and to a capture buffer that tests can read.

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace hw::log {

/// The shared logger; created on first use with a console sink on stderr.
spdlog::logger& logger();

template <typename... Args>
void info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().info(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().error(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().debug(fmt, std::forward<Args>(args)...);
}

/// Lines logged since the last clear (message text only), for tests.
std::vector<std::string> capturedLines();
void clearCaptured();
/// True when some captured line contains `text`.
bool captured(const std::string& text);

/// Silences the console (tests and benchmarks); capture and trace still receive lines.
void setConsoleEnabled(bool enabled);

}  // namespace hw::log
