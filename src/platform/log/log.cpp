#include "platform/log/log.h"

#include "platform/log/trace.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>

namespace hw::log {

namespace {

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
  return spdlog::level::err;
}

}  // namespace

void write(Level level, fmt::string_view format, fmt::format_args args) {
  const spdlog::level::level_enum lvl = toSpdlog(level);
  spdlog::logger& logger = *state().logger;
  // Formatted only when some sink takes the line, as spdlog itself would.
  if (!logger.should_log(lvl)) return;
  fmt::memory_buffer text;
  fmt::vformat_to(fmt::appender(text), format, args);
  logger.log(lvl, spdlog::string_view_t(text.data(), text.size()));
}

std::vector<std::string> capturedLines() { return state().capture->lines(); }
void clearCaptured() { state().capture->clear(); }

bool captured(const std::string& text) {
  for (const auto& line : capturedLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void setConsoleEnabled(bool enabled) {
  state().console->set_level(enabled ? spdlog::level::info : spdlog::level::off);
}

}  // namespace hw::log
