#include "platform/store/store_writer.h"

#include <algorithm>
#include <utility>

namespace hw::store {

StoreWriter::StoreWriter(std::unique_ptr<StoreDatabase> database)
    : database_(std::move(database)), thread_([this] { run(); }) {}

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
    const bool ok = batch.empty() || database_->write(batch, error);

    lock.lock();
    if (!ok) {
      // Keep the rows for the next hand-over unless the main thread queued newer values.
      const std::size_t count = batch.size();
      merge(queued_, std::move(batch), false);
      if (lastOk_)
        report_ = Report{true, "settings store: cannot write " + std::to_string(count) + " key(s) to '" +
                  database_->file().string() + "' (" + error +
                  "); they stay in memory and are retried at the next write. Check free disk space "
                  "and the folder's permissions"};
    } else if (!lastOk_) {
      report_ = Report{false, "settings store: writes to '" + database_->file().string() + "' work again"};
    }
    lastOk_ = ok;
    written_ = target;
    done_.notify_all();
  }
}

}  // namespace hw::store
