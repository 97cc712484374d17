#pragma once
// Trace writer: JSON lines, one event per line, each with the frame number and game time.
// It records what a test or a bug report needs: scene loads, spawns and destroys, delayed
// calls, store writes, log lines and host calls.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <string_view>

namespace hw::log {

class Trace {
 public:
  static Trace& instance();

  /// Opens (truncates) the trace file. Returns false, with a log line, when it cannot.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return file_ != nullptr; }

  /// The frame loop keeps these current so every event carries them.
  void setClock(long long frame, double gameTime) {
    frame_ = frame;
    time_ = gameTime;
  }

  /// Writes one event; `fields` is merged into the line beside "event", "frame" and "time".
  void emit(std::string_view event, nlohmann::json fields = nlohmann::json::object());

  void logLine(std::string_view level, std::string_view text);

  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

 private:
  Trace() = default;
  ~Trace();

  std::FILE* file_ = nullptr;
  long long frame_ = 0;
  double time_ = 0.0;
  bool inLogLine_ = false;
};

}  // namespace hw::log
