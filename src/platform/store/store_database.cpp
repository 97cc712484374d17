#include "platform/store/store_database.h"

#include "platform/log/log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace hw::store {

namespace {

constexpr int kFormatVersion = 1;       // PRAGMA user_version of our files
constexpr int kBusyTimeoutMs = 2000;    // another process (`hornwild settings set`) may hold the lock
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;

// One statement of the open-time checks, finalized on every path out.
class Query {
 public:
  Query(sqlite3* db, const char* sql) : db_(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool ok() const { return rc_ == SQLITE_OK || rc_ == SQLITE_ROW || rc_ == SQLITE_DONE; }
  /// Steps once; true while there is a row.
  bool next() {
    if (!stmt_ || (rc_ != SQLITE_OK && rc_ != SQLITE_ROW)) return false;
    rc_ = sqlite3_step(stmt_);
    return rc_ == SQLITE_ROW;
  }
  std::string error() const { return sqlite3_errmsg(db_); }
  sqlite3_stmt* get() const { return stmt_; }
  std::string text(int col) const {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool exec(sqlite3* db, const char* sql, std::string& reason) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  reason = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

bool checkIntegrity(sqlite3* db, std::string& reason) {
  Query q(db, "PRAGMA quick_check");
  if (!q.next()) {
    reason = q.error();
    return false;
  }
  std::string first = q.text(0);
  if (first != "ok") {
    // SQLite's report spans lines and can be long; the log line stays one readable line.
    static constexpr std::size_t kMaxReport = 160;
    std::string flat;
    for (char c : first) {
      if (c == '\n') {
        if (!flat.empty()) flat += "; ";
      } else if (c != '*' && !(c == ' ' && (flat.empty() || flat.back() == ' '))) {
        flat += c;
      }
    }
    if (flat.size() > kMaxReport) flat = flat.substr(0, kMaxReport) + "...";
    reason = "integrity check failed: " + flat;
    return false;
  }
  return true;
}

bool useWal(sqlite3* db, const std::filesystem::path& file, std::string& reason) {
  Query q(db, "PRAGMA journal_mode=WAL");
  if (!q.next()) {
    reason = q.error();
    return false;
  }
  // Some file systems cannot map the WAL index; the store still works with a rollback journal.
  if (q.text(0) != "wal")
    log::warn("settings store: '{}' cannot use a WAL journal (got '{}'); writes will be slower",
              file.string(), q.text(0));
  return exec(db, "PRAGMA synchronous=NORMAL", reason);
}

int userVersion(sqlite3* db) {
  Query q(db, "PRAGMA user_version");
  return q.next() ? sqlite3_column_int(q.get(), 0) : -1;
}

// Checks that an existing file is ours; `empty` tells a file with no tables yet (new, or
// created but never written), which is made ours by createSchema(). Only reads.
bool checkSchema(sqlite3* db, bool& empty, std::string& reason) {
  std::vector<std::string> tables;
  {
    // SQLite's own tables (sqlite_stat1 after an ANALYZE, ...) say nothing about the content.
    Query q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                "ORDER BY name");
    while (q.next()) tables.push_back(q.text(0));
    if (!q.ok()) {
      reason = q.error();
      return false;
    }
  }
  empty = tables.empty();
  if (empty) return true;
  if (tables != std::vector<std::string>{"settings"}) {
    reason = "it holds tables other than 'settings'";
    return false;
  }
  struct Column {
    const char* name;
    int primaryKey;
  };
  static constexpr Column kColumns[] = {{"key", 1}, {"type", 0}, {"value", 0}};
  Query q(db, "PRAGMA table_info(settings)");
  std::size_t n = 0;
  while (q.next()) {
    if (n >= std::size(kColumns) || q.text(1) != kColumns[n].name ||
        sqlite3_column_int(q.get(), 5) != kColumns[n].primaryKey) {
      reason = "its 'settings' table has other columns than (key, type, value)";
      return false;
    }
    ++n;
  }
  if (n != std::size(kColumns)) {
    reason = "its 'settings' table has other columns than (key, type, value)";
    return false;
  }
  if (int version = userVersion(db); version != kFormatVersion) {
    reason = "its format version is " + std::to_string(version) + ", expected " +
             std::to_string(kFormatVersion);
    return false;
  }
  return true;
}

bool createSchema(sqlite3* db, std::string& reason) {
  return exec(db,
              "BEGIN;"
              "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
              "PRAGMA user_version = 1;"
              "COMMIT;",
              reason);
}

bool loadValues(sqlite3* db, const std::filesystem::path& file, std::vector<StoredValue>& values,
                std::string& reason) {
  Query q(db, "SELECT key, type, value FROM settings ORDER BY key");
  int skipped = 0;
  while (q.next()) {
    sqlite3_stmt* s = q.get();
    StoredValue v;
    v.key = q.text(0);
    int type = sqlite3_column_int(s, 1);
    int valueType = sqlite3_column_type(s, 2);
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
      ++skipped;
      continue;
    }
    if (type == kTypeInt && valueType == SQLITE_INTEGER) {
      sqlite3_int64 i = sqlite3_column_int64(s, 2);
      if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
        ++skipped;
        continue;
      }
      v.type = ValueType::Int;
      v.intValue = static_cast<std::int32_t>(i);
    } else if (type == kTypeFloat && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
      v.type = ValueType::Float;
      v.floatValue = static_cast<float>(sqlite3_column_double(s, 2));
    } else if (type == kTypeFloat && valueType == SQLITE_NULL) {
      v.type = ValueType::Float;
      v.floatValue = std::numeric_limits<float>::quiet_NaN();
    } else {
      ++skipped;
      continue;
    }
    values.push_back(std::move(v));
  }
  if (!q.ok()) {
    reason = q.error();
    return false;
  }
  if (skipped > 0)
    log::warn("settings store: '{}': skipped {} row(s) with an unknown type or a value out of range; "
              "those keys read 0",
              file.string(), skipped);
  return true;
}

// A non-empty file must start with SQLite's header. Checked by hand so that SQLite never
// opens such a file: it would take a -wal beside it for its own, rewrite the -shm, and
// delete both on close, destroying what the damaged file is kept aside for.
bool hasDatabaseHeader(const std::filesystem::path& file, std::string& reason) {
  static constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with its NUL
  static constexpr std::size_t kHeaderPageSize = 100;   // the header SQLite reads before anything
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size == 0) return true;  // missing or empty: SQLite makes a new database
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) {
    reason = std::string("it cannot be read: ") + std::strerror(errno);
    return false;
  }
  char head[sizeof kHeader] = {};
  in.read(head, sizeof head);
  if (!in || size < kHeaderPageSize || std::memcmp(head, kHeader, sizeof kHeader) != 0) {
    reason = "file is not a database";
    return false;
  }
  return true;
}

bool deniedByPermissions(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// What the permissions of the file and of its folder (where SQLite makes the -wal and -shm)
// forbid, or empty. Such a file is not damaged, so it must not be moved aside.
std::string permissionProblem(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && ::access(file.c_str(), R_OK | W_OK) != 0 && deniedByPermissions(errno))
    // Appended: GCC 12 warns falsely (-Wrestrict) on "text" + std::string once this is inlined.
    return std::string("'").append(file.string()).append("' cannot be read and written: ").append(std::strerror(errno));
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  if (::access(folder.c_str(), W_OK | X_OK) != 0 && deniedByPermissions(errno))
    return "its folder '" + folder.string() + "' is not writable: " + std::strerror(errno);
  return {};
}

// "file:" URI of a path, for the query parameters plain names cannot take.
std::string fileUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

// Opens and validates `file`; on failure closes it and says why in `reason`, with SQLite's
// error code in `code` (SQLITE_OK when our own checks refused it). Nothing is written to a
// file until it has passed every check, so a file that fails is moved aside exactly as it
// was. `readOnly` only loads the values; the connection is closed.
sqlite3* tryOpen(const std::filesystem::path& file, std::vector<StoredValue>& values, std::string& reason, int& code,
                 bool readOnly = false, bool immutable = false) {
  values.clear();
  code = SQLITE_OK;
  if (!hasDatabaseHeader(file, reason)) return nullptr;
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = immutable ? sqlite3_open_v2((fileUri(file) + "?immutable=1").c_str(), &db, flags | SQLITE_OPEN_URI, nullptr)
                     : sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    code = db ? sqlite3_errcode(db) : rc;
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing a WAL database checkpoints it into the main file; a file that fails the checks
  // must be closed untouched.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  bool empty = false;
  if (readOnly) {
    if (!(checkIntegrity(db, reason) && checkSchema(db, empty, reason) && (empty || loadValues(db, file, values, reason)))) {
      code = sqlite3_errcode(db);
      values.clear();
    }
    sqlite3_close(db);
    return nullptr;
  }
  if (checkIntegrity(db, reason) && checkSchema(db, empty, reason) && (!empty || createSchema(db, reason)) &&
      useWal(db, file, reason) && loadValues(db, file, values, reason)) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return db;
  }
  code = sqlite3_errcode(db);
  values.clear();
  sqlite3_close(db);
  return nullptr;
}

// A fault of the disk or of the moment (full, EFBIG, an I/O error, no memory, a lock held
// too long), not of the file: it is left where it is and opened again later.
bool isTemporary(int code) {
  switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_READONLY:
      return true;
    default:
      return false;
  }
}

bool hasLiveJournal(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
  return !ec && size > 0;
}

std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the file with its -wal and -shm to a free "<name>.damaged-<stamp>[-N]" beside it.
// Returns the new main path, or empty with `error` set.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error) {
  namespace fs = std::filesystem;
  const std::string base = file.string() + ".damaged-" + timeStamp();
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
    aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path from = file.string() + suffix;
    if (fs::exists(from, ec)) {
      fs::rename(from, aside.string() + suffix, ec);
      // A journal left behind would be replayed into the fresh file; drop it instead.
      if (ec) fs::remove(from, ec);
    }
  }
  return aside;
}

}  // namespace

bool StoreDatabase::readValues(const std::filesystem::path& file, std::vector<StoredValue>& values, std::string& reason) {
  values.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return !ec;
  int code = SQLITE_OK;
  tryOpen(file, values, reason, code, true);
  if (reason.empty()) return true;
  // A WAL file read where its -shm cannot be made (a read-only folder, a full disk): with no
  // journal beside it the main file holds everything, and SQLite may read it as it is.
  if (isTemporary(code) && !hasLiveJournal(file)) {
    reason.clear();
    tryOpen(file, values, reason, code, true, true);
  }
  return reason.empty();
}

std::unique_ptr<StoreDatabase> StoreDatabase::reopen(const std::filesystem::path& file, std::string& error) {
  std::vector<StoredValue> ignored;
  int code = SQLITE_OK;
  sqlite3* db = tryOpen(file, ignored, error, code);
  if (!db) return nullptr;
  std::unique_ptr<StoreDatabase> database(new StoreDatabase(db, file));
  if (!database->prepare(error)) return nullptr;
  return database;
}

StoreDatabase::Opened StoreDatabase::open(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  Opened opened;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    log::error("settings store: cannot create the folder '{}' ({}); saved values will last only "
               "this run. Check that the data folder is writable or pass --data-dir",
               file.parent_path().string(), ec.message());
    return opened;
  }

  if (std::string denied = permissionProblem(file); !denied.empty()) {
    // What can still be read is kept for this run.
    std::string ignored;
    readValues(file, opened.values, ignored);
    log::error("settings store: not using '{}' because {}; the file is not damaged and is left as it "
               "is, {} saved value(s) were read, and they cannot be written: changes last only this run. "
               "Fix the permissions of the file and its folder",
               file.string(), denied, opened.values.size());
    return opened;
  }

  std::string reason;
  int code = SQLITE_OK;
  sqlite3* db = tryOpen(file, opened.values, reason, code);
  if (!db && isTemporary(code) && fs::exists(file, ec)) {
    // A full disk or an I/O error says nothing about the file: keep it, run on what it holds,
    // and let the writer open it once the disk takes writes again.
    std::string readReason;
    if (readValues(file, opened.values, readReason)) {
      opened.openLater = true;
      log::error("settings store: cannot open '{}' for writing now ({}); the file is not damaged and is left "
                 "as it is. {} saved value(s) were read; changes stay in memory and are written as soon as "
                 "the disk takes them. Check free disk space",
                 file.string(), reason, opened.values.size());
    } else {
      log::error("settings store: cannot open '{}' now ({}), nor read it ({}); the file is not damaged and is "
                 "left as it is. This run starts from 0 and saves nothing, so the file keeps its values. "
                 "Check free disk space",
                 file.string(), reason, readReason);
    }
    return opened;
  }
  if (!db) {
    if (!fs::exists(file, ec)) {
      log::error("settings store: cannot create '{}' ({}); saved values will last only this run. "
                 "Check that the data folder is writable or pass --data-dir",
                 file.string(), reason);
      return opened;
    }
    std::string moveError;
    fs::path aside = moveAside(file, moveError);
    if (aside.empty()) {
      log::error("settings store: '{}' cannot be used ({}) and cannot be moved aside ({}); saved "
                 "values will last only this run. Move or delete the file by hand",
                 file.string(), reason, moveError);
      return opened;
    }
    log::error("settings store: '{}' cannot be used ({}); kept it as '{}' and started a fresh store, "
               "so saved values read 0",
               file.string(), reason, aside.string());
    std::string freshReason;
    db = tryOpen(file, opened.values, freshReason, code);
    if (!db) {
      log::error("settings store: cannot create a fresh '{}' ({}); saved values will last only this run",
                 file.string(), freshReason);
      return opened;
    }
  }

  opened.database.reset(new StoreDatabase(db, file));
  if (!opened.database->prepare(reason)) {
    log::error("settings store: cannot prepare writes to '{}' ({}); saved values will last only this run",
               file.string(), reason);
    opened.database.reset();
  }
  return opened;
}

bool StoreDatabase::prepare(std::string& error) {
  auto make = [&](const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db_);
    return false;
  };
  return make("BEGIN IMMEDIATE", &begin_) && make("COMMIT", &commit_) && make("ROLLBACK", &rollback_) &&
         make("INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
              &upsert_);
}

StoreDatabase::~StoreDatabase() {
  sqlite3_finalize(begin_);
  sqlite3_finalize(commit_);
  sqlite3_finalize(rollback_);
  sqlite3_finalize(upsert_);
  sqlite3_close(db_);
}

bool StoreDatabase::write(const std::vector<StoredValue>& rows, std::string& error) {
  auto run = [&](sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  };
  if (!run(begin_)) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  for (const StoredValue& row : rows) {
    sqlite3_bind_text(upsert_, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_STATIC);
    if (row.type == ValueType::Float) {
      sqlite3_bind_int(upsert_, 2, kTypeFloat);
      sqlite3_bind_double(upsert_, 3, static_cast<double>(row.floatValue));
    } else {
      sqlite3_bind_int(upsert_, 2, kTypeInt);
      sqlite3_bind_int64(upsert_, 3, row.intValue);
    }
    bool ok = run(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (!ok) {
      error = sqlite3_errmsg(db_);
      run(rollback_);
      return false;
    }
  }
  if (!run(commit_)) {
    error = sqlite3_errmsg(db_);
    run(rollback_);
    return false;
  }
  return true;
}

}  // namespace hw::store
