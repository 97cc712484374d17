#pragma once
// Trace writer: JSON lines, one event per line, each with the frame number and game time.
// It records what a test or a bug report needs: scene loads, spawns and destroys, delayed
// calls, store writes, log lines and host calls.
//
// Each scene runtime owns one trace. emit() may be called from any thread (the store's writer
// thread traces its writes); the frame and time are those the main thread set last.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace hw::log {

class Trace {
 public:
  Trace();
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  /// Opens (truncates) the trace file. Returns false, with a log line, when it cannot.
  bool open(const std::string& path);
  void close();
  bool isOpen() const;

  /// The frame loop keeps these current so every event carries them.
  void setClock(long long frame, double gameTime);

  /// Writes one event; `fields` (an object) is merged into the line beside "event", "frame"
  /// and "time". Callers that pass fields include <nlohmann/json.hpp> themselves.
  void emit(std::string_view event, const nlohmann::json& fields);
  void emit(std::string_view event, nlohmann::json&& fields);
  void emit(std::string_view event);

  void logLine(std::string_view level, std::string_view text);

  /// True once a line could not be written (a full disk, a file-size limit): the trace stopped
  /// there, after its last whole line, and said so once on stderr.
  bool failed() const;

 private:
  struct State;  // the file, its lock and the clock; in trace.cpp to keep <mutex> out of here
  std::unique_ptr<State> state_;
};

/// The trace that log lines of this thread go to: the runtime that is running sets it for the
/// span of a frame, a load or its shutdown, so two runtimes never mix their lines.
Trace* currentTrace();

class TraceScope {
 public:
  explicit TraceScope(Trace& trace);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  Trace* previous_;
};

}  // namespace hw::log
