#include "platform/store/store_writer.h"

#include "platform/log/trace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

namespace hw::store {

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

StoreWriter::StoreWriter(std::unique_ptr<StoreDatabase> database)
    : database_(std::move(database)), file_(database_->file()), thread_([this] { run(); }) {}

StoreWriter::StoreWriter(std::filesystem::path file) : file_(std::move(file)), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StoreWriter::merge(std::vector<StoredValue>& into, std::vector<StoredValue>&& rows, bool newerWins) {
  for (StoredValue& row : rows) {
    auto same = std::find_if(into.begin(), into.end(), [&](const StoredValue& v) { return v.key == row.key; });
    if (same == into.end())
      into.push_back(std::move(row));
    else if (newerWins)
      *same = std::move(row);
  }
}

void StoreWriter::submit(std::vector<StoredValue> rows) {
  {
    std::lock_guard lock(mutex_);
    merge(queued_, std::move(rows), true);
    ++submitted_;
  }
  wake_.notify_one();
}

bool StoreWriter::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return written_ == submitted_; });
  return lastOk_;
}

std::optional<StoreWriter::Report> StoreWriter::takeReport() {
  std::lock_guard lock(mutex_);
  return std::exchange(report_, std::nullopt);
}

void StoreWriter::setTrace(log::Trace* trace) {
  // Batches handed over so far are traced where they were handed over. Only the main thread
  // submits, so once they are done the writer is idle until the next hand-over.
  wait();
  trace_.store(trace, std::memory_order_release);
}

// `ok` null: the write starts. Runs on this thread without the lock; the trace's emit is
// the one that has to be safe across threads.
void StoreWriter::traceWrite(std::uint64_t handOvers, const std::vector<StoredValue>& batch, const bool* ok,
                             const std::string& error) {
  log::Trace* trace = trace_.load(std::memory_order_acquire);
  if (!trace) return;
  nlohmann::json keys = nlohmann::json::array();
  for (const StoredValue& row : batch) keys.push_back(row.key);
  nlohmann::json fields = {{"handovers", handOvers}, {"keys", std::move(keys)}, {"wall", monotonicSeconds()}};
  if (!ok) {
    trace->emit("store_disk_write_start", std::move(fields));
    return;
  }
  fields["ok"] = *ok;
  if (!*ok) fields["error"] = error;
  trace->emit("store_disk_write_end", std::move(fields));
}

void StoreWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || written_ != submitted_; });
    if (written_ == submitted_) return;  // stopping with nothing left
    const std::uint64_t target = submitted_;
    std::vector<StoredValue> batch;
    batch.swap(queued_);
    lock.unlock();

    std::string error;
    bool ok = true;
    if (!batch.empty()) {
      traceWrite(target, batch, nullptr, error);
      if (!database_) database_ = StoreDatabase::reopen(file_, error);
      ok = database_ && database_->write(batch, error);
      traceWrite(target, batch, &ok, error);
    }

    lock.lock();
    if (!ok) {
      // Keep the rows for the next hand-over unless the main thread queued newer values.
      const std::size_t count = batch.size();
      merge(queued_, std::move(batch), false);
      if (lastOk_)
        report_ = Report{true, "settings store: cannot write " + std::to_string(count) + " key(s) to '" +
                  file_.string() + "' (" + error +
                  "); they stay in memory and are retried every few seconds. Check free disk space "
                  "and the folder's permissions"};
    } else if (!lastOk_) {
      report_ = Report{false, "settings store: writes to '" + file_.string() + "' work again"};
    }
    lastOk_ = ok;
    retryPending_.store(!ok, std::memory_order_release);
    written_ = target;
    done_.notify_all();
  }
}

}  // namespace hw::store
