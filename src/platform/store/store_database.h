#pragma once
// The settings store's SQLite file.
//
// File format (settings.db, WAL journal, synchronous=NORMAL, PRAGMA user_version = 1):
//   CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)
//   type 1 = int32, value an INTEGER; type 2 = float, value the float's exact value as a
//   REAL (a double holds every float exactly, so a cast back to float is bit-exact).
//   SQLite stores a NaN as NULL, so a float row whose value is NULL reads back as NaN.
// A file that does not match (not a database, other tables or columns, another
// user_version, a failing quick_check) counts as damaged.

#include "platform/store/value_type.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hw::store {

class StoreDatabase {
 public:
  struct Opened {
    std::unique_ptr<StoreDatabase> database;  // null: nothing could be opened, run in memory
    std::vector<StoredValue> values;          // what the file held
    bool openLater = false;  // no database now, but the file is sound: reopen() it to write
  };

  /// Opens or creates `file` (and its folder). A damaged file is moved aside with one error
  /// line naming both paths and a fresh one is made. Logs and returns no database when even
  /// a fresh file cannot be made, or when permissions forbid reading or writing the file or
  /// its folder (then the file stays where it is, and `values` holds what could be read).
  /// A full disk or an I/O error leaves the file where it is too: `values` holds what it
  /// read and `openLater` is set when the values could be read.
  static Opened open(const std::filesystem::path& file);
  /// Opens an existing, sound `file` for writing, without logging and never moving it: for
  /// the writer thread, after open() said `openLater`. Null with the reason in `error`.
  static std::unique_ptr<StoreDatabase> reopen(const std::filesystem::path& file, std::string& error);
  /// Reads what `file` holds without writing anything (a WAL file in a read-only folder
  /// included). True with no values when there is no file; false with the reason when the
  /// file cannot be read or is not a store.
  static bool readValues(const std::filesystem::path& file, std::vector<StoredValue>& values, std::string& reason);

  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  /// Writes `rows` in one transaction. On failure rolls back and describes it in `error`.
  /// Does not log: it runs on the writer thread.
  bool write(const std::vector<StoredValue>& rows, std::string& error);

  const std::filesystem::path& file() const { return file_; }

 private:
  StoreDatabase(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  bool prepare(std::string& error);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::filesystem::path file_;
};

}  // namespace hw::store
