#include "platform/log/trace.h"

#include "platform/log/log.h"

namespace hw::log {

namespace {
thread_local Trace* tCurrent = nullptr;
}

Trace* currentTrace() { return tCurrent; }

TraceScope::TraceScope(Trace& trace) : previous_(tCurrent) { tCurrent = &trace; }
TraceScope::~TraceScope() { tCurrent = previous_; }

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path) {
  close();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error("cannot write the trace file '{}'", path);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = f;
  open_ = true;
  return true;
}

void Trace::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void Trace::setClock(long long frame, double gameTime) {
  if (!isOpen()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  frame_ = frame;
  time_ = gameTime;
}

void Trace::emit(std::string_view event, nlohmann::json fields) {
  if (!isOpen()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  nlohmann::json line = nlohmann::json::object();
  line["event"] = event;
  line["frame"] = frame_;
  line["time"] = time_;
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) line[k] = v;
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), file_);
  // Flushed per line: a trace must survive a crash or a kill of the game.
  std::fflush(file_);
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
