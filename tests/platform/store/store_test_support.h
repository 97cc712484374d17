#pragma once
// Helpers for settings-store tests: a temporary folder, and a second, read-only look at a
// store's file that does not go through the store.

#include "platform/log/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace hw::store::testing {

using hw::testing::TempDir;

/// How many of the log's captured lines contain `part`.
inline int capturedCount(const std::string& part) {
  int n = 0;
  for (const auto& line : log::capturedLines())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

struct FileRow {
  int type = 0;          // 1 int, 2 float
  double value = 0.0;    // INTEGER or REAL as read by SQLite
  bool isNull = false;
};

/// The rows of the settings table as another connection sees them; empty when the file or
/// the table is missing.
inline std::map<std::string, FileRow> readFileRows(const std::filesystem::path& file) {
  std::map<std::string, FileRow> rows;
  if (!std::filesystem::exists(file)) return rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        FileRow row;
        row.type = sqlite3_column_int(stmt, 1);
        row.isNull = sqlite3_column_type(stmt, 2) == SQLITE_NULL;
        row.value = sqlite3_column_double(stmt, 2);
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = row;
      }
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

/// Runs `sql` on `file` through a plain connection (to build files the store did not write).
inline void runSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Caps the size of every file this process writes; extending one fails with EFBIG instead
// of raising SIGXFSZ. Lifted again by lift() or at the end of the scope.
class FileSizeCap {
 public:
  FileSizeCap() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeCap() {
    lift();
    signal(SIGXFSZ, previousHandler_);
  }
  bool cap(rlim_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

}  // namespace hw::store::testing
