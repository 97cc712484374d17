#pragma once
// The settings store's writer thread: takes batches of dirty keys from the main thread and
// writes each hand-over in one transaction, so the frame never waits for SQLite.
//
// It never logs (the log belongs to the main thread); failures and recoveries are reported
// through takeReport(), which the store polls and logs. Trace lines of a write are emitted
// from this thread as the write starts and ends, so a trace cut by a kill still tells what
// reached the disk.

#include "platform/store/store_database.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hw::log {
class Trace;
}

namespace hw::store {

/// Seconds of the monotonic clock (CLOCK_MONOTONIC), the "wall" field of the store's trace lines.
double monotonicSeconds();

class StoreWriter {
 public:
  explicit StoreWriter(std::unique_ptr<StoreDatabase> database);
  /// A writer whose file could not be opened for writing yet: each write first tries to open
  /// it (StoreDatabase::reopen), and fails like any write while that fails.
  explicit StoreWriter(std::filesystem::path file);
  /// Writes what is still queued, then stops the thread.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  /// Queues rows (a later value of a key replaces a queued one) and wakes the thread.
  /// An empty batch still wakes it, which retries rows of a failed write.
  void submit(std::vector<StoredValue> rows);
  /// Blocks until every batch submitted so far has been tried; true when the last try worked.
  bool wait();
  /// True while rows of a failed write wait in the queue for another try.
  bool retryPending() const { return retryPending_.load(std::memory_order_acquire); }
  struct Report {
    bool failure = false;  // true: an error to log; false: writes work again
    std::string text;
  };
  /// What to log about a failed write or a recovery, once per change of state.
  std::optional<Report> takeReport();
  /// Where write lines go; nullptr for none. Waits for the batches submitted so far, which
  /// still go to the old trace; that one may be closed or destroyed once this returns.
  void setTrace(log::Trace* trace);

 private:
  void run();
  void traceWrite(std::uint64_t handOvers, const std::vector<StoredValue>& batch, const bool* ok,
                  const std::string& error);
  static void merge(std::vector<StoredValue>& into, std::vector<StoredValue>&& rows, bool newerWins);

  std::unique_ptr<StoreDatabase> database_;  // null until the file opens (writer thread only)
  std::filesystem::path file_;
  std::atomic<log::Trace*> trace_{nullptr};
  std::atomic<bool> retryPending_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<StoredValue> queued_;  // unique keys
  std::uint64_t submitted_ = 0;      // hand-overs so far
  std::uint64_t written_ = 0;        // hand-overs tried so far
  bool lastOk_ = true;
  bool stop_ = false;
  std::optional<Report> report_;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace hw::store
