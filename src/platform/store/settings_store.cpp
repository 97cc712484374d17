#include "platform/store/settings_store.h"

#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/store/store_database.h"
#include "platform/store/store_writer.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace hw::store {

namespace {

// The double whose shortest text is the float's, so the trace shows 0.05 and not 0.0500000007.
double traceNumber(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
  if (ec != std::errc()) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() {
  // The failure itself was logged when it began; that it outlived the run is news.
  if (!flush())
    log::error("settings store: the game ends with changes not written to '{}' (the disk still refuses them); "
               "the file keeps the values it held",
               file_.string());
  writer_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);  // after the last write
}

std::unique_ptr<SettingsStore> SettingsStore::inMemory() {
  return std::unique_ptr<SettingsStore>(new SettingsStore());
}

namespace {

enum class Lock { Held, Busy, Unavailable };

// An advisory lock on a file beside the store: the kernel drops it when the process ends,
// a kill included, so a stale lock never keeps the next start out.
Lock lockFolder(const std::filesystem::path& dir, int& fd) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  fd = ::open((dir / SettingsStore::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Lock::Unavailable;  // a read-only folder: the store cannot write there anyway
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
  const int error = errno;
  ::close(fd);
  fd = -1;
  return error == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
}

}  // namespace

std::unique_ptr<SettingsStore> SettingsStore::open(const std::filesystem::path& dir) {
  std::unique_ptr<SettingsStore> store(new SettingsStore());
  const std::filesystem::path file = dir / kFileName;
  if (lockFolder(dir, store->lockFd_) == Lock::Busy) {
    Snapshot snapshot = read(dir);
    log::error("settings store: another hornwild is using '{}' (it holds {}); this one read {} saved value(s) "
               "and keeps its changes only for this run, so the other's are not overwritten. Quit the other "
               "game, or pass another --data-dir",
               file.string(), (dir / kLockFileName).string(), snapshot.values.size());
    for (StoredValue& v : snapshot.values)
      store->values_.emplace(std::move(v.key), Slot{v.type, v.intValue, v.floatValue, false});
    return store;
  }
  StoreDatabase::Opened opened = StoreDatabase::open(file);
  store->values_.reserve(opened.values.size());
  for (StoredValue& v : opened.values)
    store->values_.emplace(std::move(v.key), Slot{v.type, v.intValue, v.floatValue, false});
  if (opened.database) {
    store->file_ = opened.database->file();
    store->writer_ = std::make_unique<StoreWriter>(std::move(opened.database));
    store->backing_ = Backing::File;
  } else if (opened.openLater) {
    store->file_ = file;
    store->writer_ = std::make_unique<StoreWriter>(file);
    store->backing_ = Backing::FileLater;
  }
  return store;
}

SettingsStore::Snapshot SettingsStore::read(const std::filesystem::path& dir) {
  Snapshot snapshot;
  snapshot.file = dir / kFileName;
  snapshot.readable = StoreDatabase::readValues(snapshot.file, snapshot.values, snapshot.problem);
  std::sort(snapshot.values.begin(), snapshot.values.end(),
            [](const StoredValue& a, const StoredValue& b) { return a.key < b.key; });
  return snapshot;
}

std::int32_t SettingsStore::getInt(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.type == ValueType::Int ? it->second.intValue : 0;
}

float SettingsStore::getFloat(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.type == ValueType::Float ? it->second.floatValue : 0.0f;
}

ValueType SettingsStore::typeOf(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() ? it->second.type : ValueType::None;
}

bool SettingsStore::has(std::string_view key) const { return values_.find(key) != values_.end(); }

SettingsStore::Slot& SettingsStore::slotFor(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) return it->second;
  return values_.emplace(std::string(key), Slot{}).first->second;
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) {
  Slot& slot = slotFor(key);
  if (slot.type == ValueType::Int && slot.intValue == value) return;
  slot.type = ValueType::Int;
  slot.intValue = value;
  slot.floatValue = 0.0f;
  markWritten(key, slot);
}

void SettingsStore::setFloat(std::string_view key, float value) {
  Slot& slot = slotFor(key);
  // Bits, not ==: 0.0 after -0.0 is a change, and NaN after the same NaN is not.
  if (slot.type == ValueType::Float && std::bit_cast<std::uint32_t>(slot.floatValue) == std::bit_cast<std::uint32_t>(value))
    return;
  slot.type = ValueType::Float;
  slot.floatValue = value;
  slot.intValue = 0;
  markWritten(key, slot);
}

void SettingsStore::markWritten(std::string_view key, Slot& slot) {
  if (!slot.dirty) {
    slot.dirty = true;
    ++dirtyCount_;
  }
  // Building the event costs allocations; skip it when nobody reads it.
  if (!trace_ || !trace_->isOpen()) return;
  const double wall = monotonicSeconds();
  if (slot.type == ValueType::Int)
    trace_->emit("store_write", {{"key", key}, {"type", "int"}, {"value", slot.intValue}, {"wall", wall}});
  else
    trace_->emit("store_write",
                 {{"key", key}, {"type", "float"}, {"value", traceNumber(slot.floatValue)}, {"wall", wall}});
}

void SettingsStore::setTrace(log::Trace* trace) {
  trace_ = trace;
  if (writer_) writer_->setTrace(trace);
}

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
  std::vector<Entry> list;
  list.reserve(values_.size());
  for (const auto& [key, slot] : values_) list.push_back({key, slot.type, slot.intValue, slot.floatValue});
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return list;
}

void SettingsStore::handOver(bool retry) {
  std::vector<StoredValue> rows;
  rows.reserve(dirtyCount_);
  for (auto& [key, slot] : values_) {
    if (!slot.dirty) continue;
    slot.dirty = false;
    rows.push_back({key, slot.type, slot.intValue, slot.floatValue});
  }
  dirtyCount_ = 0;
  if (!writer_) return;
  ++handOvers_;
  if (trace_ && trace_->isOpen()) {
    nlohmann::json keys = nlohmann::json::array();
    for (const StoredValue& row : rows) keys.push_back(row.key);
    // "handover" numbers them as the disk-write lines' "handovers" counts them.
    trace_->emit("store_handover", {{"handover", handOvers_},
                                    {"keys", std::move(keys)},
                                    {"retry", retry},
                                    {"wall", monotonicSeconds()}});
  }
  writer_->submit(std::move(rows));
}

void SettingsStore::logReports() {
  if (!writer_) return;
  if (auto report = writer_->takeReport()) {
    if (report->failure)
      log::error("{}", report->text);
    else
      log::info("{}", report->text);
  }
}

void SettingsStore::tick(double wallSeconds) {
  logReports();
  // A failed write is retried at the same pace as new values, and without one: its rows wait
  // in the writer's queue, where nothing else would send them while no key changes.
  const bool retry = writer_ && writer_->retryPending();
  if (dirtyCount_ == 0 && !retry) return;
  if (handedOver_ && wallSeconds - lastHandOver_ < kWriteInterval) return;
  handOver(retry);
  handedOver_ = true;
  lastHandOver_ = wallSeconds;
}

bool SettingsStore::flush() {
  // Hands over even with nothing dirty, so rows of a failed write are retried.
  handOver(writer_ && writer_->retryPending());
  return waitForWriter();
}

bool SettingsStore::waitForWriter() {
  if (!writer_) return true;
  const bool ok = writer_->wait();
  logReports();
  return ok;
}

}  // namespace hw::store
