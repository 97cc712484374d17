/*
 * Writes events as JSON lines to a file and tracks which trace each thread's log lines belong to.
 * An event is stamped with the last clock set, serialised, written and flushed under one lock, so
 * lines from several threads do not interleave. The first write that fails closes the file for
 * good, until open() is called again.
 */
#include "platform/log/trace.h"

#include "platform/log/log.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>
#include <mutex>

namespace hw::log {

namespace {
thread_local Trace* tCurrent = nullptr;
}

Trace* currentTrace() { return tCurrent; }

// Scopes nest: each one remembers the trace it replaced and puts it back, so they must end in
// reverse order on the thread that began them.
TraceScope::TraceScope(Trace& trace) : previous_(tCurrent) { tCurrent = &trace; }
TraceScope::~TraceScope() { tCurrent = previous_; }

// The mutex guards the file, path and clock. The two flags are atomic so that they can be read
// without it.
struct Trace::State {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::atomic<bool> open{false};
  std::atomic<bool> failed{false};
  std::string path;
  long long frame = 0;
  double time = 0.0;
};

Trace::Trace() : state_(std::make_unique<State>()) {}

Trace::~Trace() { close(); }

bool Trace::isOpen() const { return state_->open.load(std::memory_order_relaxed); }

bool Trace::open(const std::string& path) {
  // Takes the lock itself, so it has to run before the lock below. An earlier trace ends even when
  // the new file cannot be opened.
  close();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error("cannot write the trace file '{}'", path);
    return false;
  }
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->file = f;
  state_->open = true;
  state_->failed = false;
  state_->path = path;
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
  // Copies the fields, because the overload below moves the values out of its argument.
  if (isOpen()) emit(event, nlohmann::json(fields));
}

void Trace::emit(std::string_view event, nlohmann::json&& fields) {
  if (!isOpen()) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Checked again under the lock: another thread may have closed the file since isOpen().
  if (!state_->file) return;
  nlohmann::json line = nlohmann::json::object();
  line["event"] = event;
  line["frame"] = state_->frame;
  line["time"] = state_->time;
  // A field named "event", "frame" or "time" replaces the stamped value; fields that are not an
  // object are left out.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = std::move(it.value());
  // Invalid UTF-8 is replaced instead of making dump() throw.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back('\n');
  // The offset where this line starts, and so the length to cut back to if writing fails.
  const long before = std::ftell(state_->file);
  const bool written = std::fwrite(text.data(), 1, text.size(), state_->file) == text.size();
  // Flushed per line: a trace must survive a crash or a kill of the game.
  if (std::fflush(state_->file) == 0 && written) return;
  // Not through the log: its lines come back here. The half-written line is cut off, so the
  // trace ends on whole lines, and nothing more is written to it.
  const int why = errno;
  // Needs the file still open for its descriptor, and errno already saved, since these calls may
  // change it.
  const bool cut = before >= 0 && ::ftruncate(::fileno(state_->file), before) == 0;
  std::fclose(state_->file);
  state_->file = nullptr;
  state_->open = false;
  state_->failed = true;
  std::fprintf(stderr, "hornwild: the trace '%s' stopped at frame %lld: it could not be written (%s)%s\n",
               state_->path.c_str(), state_->frame, std::strerror(why), cut ? "; it ends on its last whole line" : "");
}

bool Trace::failed() const { return state_->failed.load(); }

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
