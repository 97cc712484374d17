#pragma once
// The settings store: a persistent map from case-sensitive string keys to int32 or float.
// An absent key reads 0. Every get and set works on memory only; dirty keys reach the disk
// in one SQLite transaction, at most every 2 s from tick() and at once from flush(), and
// the SQLite work itself runs on a writer thread so the frame never waits for the disk.
// A value is on disk at most kWriteInterval, a tick and one transaction after it was set,
// which keeps it safe from a kill 3 s later.
//
// Threading: a store is used from one thread (the engine's main thread). Only the writer
// thread it owns touches the database connection.

#include "platform/store/value_type.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hw::log {
class Trace;
}

namespace hw::store {

class StoreWriter;

class SettingsStore {
 public:
  using Entry = StoredValue;

  static constexpr double kWriteInterval = 2.0;  // seconds of the tick() clock between writes
  static constexpr const char* kFileName = "settings.db";
  /// Held (flock) by the store that writes the folder's file, so a second game on the same
  /// folder cannot bank over the first one's coins.
  static constexpr const char* kLockFileName = "settings.db.lock";

  /// What open() backed a store's values with.
  enum class Backing {
    File,       // written to the file
    FileLater,  // the file is sound but the disk refused it at open: written once it opens
    Memory,     // changes last only this run (inMemory(), or open() had to fall back)
  };

  /// Opens or creates <dir>/settings.db, creating `dir`. A damaged file is renamed aside
  /// (settings.db.damaged-YYYYMMDD-HHMMSS, with its -wal and -shm) with one error line,
  /// and a fresh file is used; if no file can be made the store runs in memory. A file or
  /// folder the permissions keep from us is left in place with one error line, and the store
  /// runs in memory on what could be read. A full disk or an I/O error at open leaves the
  /// file in place too; the store runs on what it read and keeps trying to write. When
  /// another process holds the folder's lock the store reads the file and runs in memory,
  /// with one error line. Never throws.
  static std::unique_ptr<SettingsStore> open(const std::filesystem::path& dir);

  /// What <dir>/settings.db holds, read without writing, locking or moving anything.
  struct Snapshot {
    bool readable = true;         // false: the file is there but cannot be read (see problem)
    std::string problem;
    std::filesystem::path file;
    std::vector<StoredValue> values;  // sorted by key
  };
  static Snapshot read(const std::filesystem::path& dir);
  /// A store with no file behind it (tests, or the fallback of open()).
  static std::unique_ptr<SettingsStore> inMemory();

  ~SettingsStore();  // flushes
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  /// Absent -> 0; a key holding a float reads 0 here.
  std::int32_t getInt(std::string_view key) const;
  /// Absent -> 0.0; a key holding an int reads 0 here.
  float getFloat(std::string_view key) const;
  /// Overwrite value and type. No allocation when the key exists, no disk work ever.
  void setInt(std::string_view key, std::int32_t value);
  void setFloat(std::string_view key, float value);

  ValueType typeOf(std::string_view key) const;
  bool has(std::string_view key) const;
  /// Every key, sorted by key.
  std::vector<Entry> entries() const;

  /// Called between frames with a monotonic wall clock (seconds). Hands the dirty keys to
  /// the writer, and retries the rows of a failed write, when kWriteInterval has passed since
  /// the last hand-over; the first hand-over does not wait. Never waits for the disk.
  void tick(double wallSeconds);
  /// Hands the dirty keys to the writer and waits until everything handed over is on disk.
  /// Returns false when a write failed (already logged; the keys are retried next time).
  bool flush();
  /// Waits for the batches already handed over, without handing over new ones.
  bool waitForWriter();

  /// Where sets, hand-overs and disk writes are traced; nullptr (the default) for none.
  /// Disk-write lines come from the writer thread; the writes of hand-overs made before
  /// this call still go to the old trace, and are done when it returns. Unset it before the
  /// trace goes away.
  void setTrace(log::Trace* trace);

  /// Keys changed since they were last handed to the writer.
  std::size_t pendingKeys() const { return dirtyCount_; }
  /// True when values reach a file (now, or once the disk takes them); false for inMemory()
  /// and when open() had to fall back to memory.
  bool persistent() const { return writer_ != nullptr; }
  Backing backing() const { return backing_; }
  /// The database file; empty when not persistent.
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Slot {
    ValueType type = ValueType::None;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    bool dirty = false;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

  SettingsStore();
  Slot& slotFor(std::string_view key);
  void markWritten(std::string_view key, Slot& slot);
  void handOver(bool retry);
  void logReports();

  Map values_;
  std::size_t dirtyCount_ = 0;
  bool handedOver_ = false;    // by tick(), since open
  double lastHandOver_ = 0.0;  // seconds of the tick() clock
  log::Trace* trace_ = nullptr;
  std::uint64_t handOvers_ = 0;  // to the writer, by tick() and flush()
  std::filesystem::path file_;
  Backing backing_ = Backing::Memory;
  int lockFd_ = -1;  // the folder's lock, held while this store may write
  std::unique_ptr<StoreWriter> writer_;
};

}  // namespace hw::store
