#include "platform/log/trace.h"

#include "platform/log/log.h"

namespace hw::log {

Trace& Trace::instance() {
  static Trace trace;
  return trace;
}

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error("cannot write the trace file '{}'; the run goes on without a trace", path);
    return false;
  }
  return true;
}

void Trace::close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void Trace::emit(std::string_view event, nlohmann::json fields) {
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
  if (!file_ || inLogLine_) return;
  inLogLine_ = true;
  emit("log", {{"level", level}, {"text", text}});
  inLogLine_ = false;
}

}  // namespace hw::log
