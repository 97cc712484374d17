#include "platform/log/trace.h"

#include "platform/log/log.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace hw::log {

namespace {
thread_local Trace* tCurrent = nullptr;
}

Trace* currentTrace() { return tCurrent; }

TraceScope::TraceScope(Trace& trace) : previous_(tCurrent) { tCurrent = &trace; }
TraceScope::~TraceScope() { tCurrent = previous_; }

struct Trace::State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::atomic<bool> open{false};
  long long frame = 0;
  double time = 0.0;
};

Trace::Trace() : state_(std::make_unique<State>()) {}

Trace::~Trace() { close(); }

bool Trace::isOpen() const { return state_->open.load(std::memory_order_relaxed); }

bool Trace::open(const std::string& path) {
  close();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error("cannot write the trace file '{}'", path);
    return false;
  }
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->file = f;
  state_->open = true;
  return true;
}

void Trace::close() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->open = false;
  if (state_->file) {
    std::fclose(state_->file);
    state_->file = nullptr;
  }
}

void Trace::setClock(long long frame, double gameTime) {
  if (!isOpen()) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->frame = frame;
  state_->time = gameTime;
}

void Trace::emit(std::string_view event) {
  if (isOpen()) emit(event, nlohmann::json::object());
}

void Trace::emit(std::string_view event, const nlohmann::json& fields) {
  if (isOpen()) emit(event, nlohmann::json(fields));
}

void Trace::emit(std::string_view event, nlohmann::json&& fields) {
  if (!isOpen()) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (!state_->file) return;
  nlohmann::json line = nlohmann::json::object();
  line["event"] = event;
  line["frame"] = state_->frame;
  line["time"] = state_->time;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = std::move(it.value());
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), state_->file);
  // Flushed per line: a trace must survive a crash or a kill of the game.
  std::fflush(state_->file);
}

void Trace::logLine(std::string_view level, std::string_view text) {
  if (!isOpen()) return;
  // A log line raised while a line is written (a failing write logs) must not recurse.
  thread_local bool inLine = false;
  if (inLine) return;
  inLine = true;
  emit("log", {{"level", level}, {"text", text}});
  inLine = false;
}

}  // namespace hw::log
