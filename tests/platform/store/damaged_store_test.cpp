/*
 * Gives SettingsStore::open files it must refuse and checks that each is moved aside byte for
 * byte, explained in one log line and replaced by a fresh, working store. A table of damage cases
 * drives one parameterized test: the case writes the file, the test remembers its bytes, opens the
 * store and compares. Separate tests cover the -wal and -shm files that belong to a database, and
 * single bad rows in a good file, which are skipped while the file stays in place. The checks
 * search the captured log, so the fixture empties it before each test.
 */
#include "platform/log/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace hw::store {
namespace {

using testing::TempDir;

// make must leave a file at the path it is given. name also becomes part of the test's name, so it
// has to stay unique after its spaces turn into underscores.
struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> make;
  const char* reason;  // part of the log line
};

// Each case leaves a file that the store must not use, holding a "totalCoins" it must not read.
const DamageCase kDamageCases[] = {
    {"garbage",
     [](const std::filesystem::path& f) { testing::writeBytes(f, std::string(4096, '\x5a') + "totalCoins=9999"); },
     "not a database"},
    {"truncated header",
     [](const std::filesystem::path& f) { testing::writeBytes(f, "SQLite format 3"); },
     "not a database"},
    {"other table",
     [](const std::filesystem::path& f) {
       // SQLite opens this file without complaint; only a look at its tables shows that it is not
       // a settings store.
       testing::runSql(f, "CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES('totalCoins', 9999);");
     },
     "tables other than"},
    {"settings beside another table",
     [](const std::filesystem::path& f) {
       // The settings table and the version are right here, so the extra table alone must be
       // enough to refuse the file.
       testing::runSql(f,
                       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                       "CREATE TABLE extra(x); PRAGMA user_version = 1;"
                       "INSERT INTO settings VALUES('totalCoins', 1, 9999);");
     },
     "tables other than"},
    {"wrong columns",
     [](const std::filesystem::path& f) {
       // The version is the accepted one, so that the columns and not the version give the reason.
       testing::runSql(f, "CREATE TABLE settings(name TEXT, value INTEGER); PRAGMA user_version = 1;"
                          "INSERT INTO settings VALUES('totalCoins', 9999);");
     },
     "other columns"},
    {"no primary key",
     [](const std::filesystem::path& f) {
       // Column names match this time; what is missing is the key constraint, without which one
       // key could have several rows.
       testing::runSql(f, "CREATE TABLE settings(key TEXT, type INTEGER, value); PRAGMA user_version = 1;"
                          "INSERT INTO settings VALUES('totalCoins', 1, 9999);");
     },
     "other columns"},
    {"corrupt pages",
     [](const std::filesystem::path& f) {
       // 401 rows make the table and the index behind its primary key spread over several pages,
       // so there is something to overwrite beyond page 1.
       testing::runSql(f,
                       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                       "PRAGMA user_version = 1; INSERT INTO settings VALUES('totalCoins', 1, 9999);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                       "INSERT INTO settings SELECT 'k' || i, 1, i FROM n;");
       // Overwrite the table's pages (everything after page 1) with noise, keeping a valid header.
       std::string bytes = testing::readBytes(f);
       // A failed ASSERT returns from this lambda only, not from the test that called it.
       ASSERT_GT(bytes.size(), 3u * 4096u);
       // Page 1 holds the file header and the schema, and the 8 bytes skipped after it begin the
       // header of page 2. Both stay whole, so the file still looks like a settings database until
       // its pages are checked.
       for (std::size_t i = 4096 + 8; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xa5);
       testing::writeBytes(f, bytes);
     },
     "integrity check failed"},
    {"other format version",
     [](const std::filesystem::path& f) {
       // Layout and row are good; the version alone differs from the 1 used in the other cases.
       testing::runSql(f,
                       "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                       "PRAGMA user_version = 7; INSERT INTO settings VALUES('totalCoins', 1, 9999);");
     },
     "format version is 7"},
};

// "settings.db.damaged-YYYYMMDD-HHMMSS". By hand: std::regex draws a false
// maybe-uninitialized warning from GCC 12 under the sanitizers.
bool isAsideName(const std::string& name) {
  const std::string prefix = "settings.db.damaged-";
  const std::string shape = "dddddddd-dddddd";
  // The length check comes first and keeps every index in the loop inside name. It also turns away
  // the same name with "-wal" or "-shm" after it.
  if (name.size() != prefix.size() + shape.size() || !name.starts_with(prefix)) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    // A 'd' in the shape stands for any digit and other characters for themselves, so
    // 99999999-999999 passes too: the form is checked, not the date. isdigit is undefined for
    // negative values, hence the cast.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
  }
  return true;
}

class DamagedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }
  std::filesystem::path file() const { return dir.path() / "settings.db"; }
  std::vector<std::filesystem::path> asideFiles() const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("settings.db.damaged-")) found.push_back(e.path());
    // Directory order is unspecified. Sorting puts the database before its own "-shm" and "-wal",
    // whose names are longer by a suffix, and the tests rely on that when they take the first
    // entry.
    std::sort(found.begin(), found.end());
    return found;
  }

  TempDir dir;
};

class DamageCaseTest : public DamagedStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageCaseTest, FileIsKeptAsideWithOneLineAndAFreshStoreIsUsed) {
  GetParam().make(file());
  // Read before open, which moves the file away.
  const std::string original = testing::readBytes(file());

  auto store = SettingsStore::open(dir.path());
  ASSERT_TRUE(store->persistent()) << "a fresh file must replace the damaged one";
  EXPECT_EQ(store->getInt("totalCoins"), 0);
  EXPECT_TRUE(store->entries().empty());

  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testing::readBytes(aside[0]), original) << "the damaged file is kept as it was";
  EXPECT_TRUE(isAsideName(aside[0].filename().string())) << aside[0];

  int lines = 0;
  for (const auto& line : log::capturedLines()) {
    // The aside name begins with the full path of the damaged file, so this filter also catches a
    // line that names only the copy. Any second message about either file would make the count 2.
    if (line.find(file().string()) == std::string::npos) continue;
    ++lines;
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
  }
  EXPECT_EQ(lines, 1) << "one line names the damaged file and where it went";

  // The fresh file works like any other.
  store->setInt("totalCoins", 12);
  store->flush();
  // The store has to let go of the file before the next one opens it.
  store.reset();
  EXPECT_EQ(SettingsStore::open(dir.path())->getInt("totalCoins"), 12);
  // Still one copy: the fresh file passed the checks on reopening and was not moved as well.
  EXPECT_EQ(asideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageCaseTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "truncated header" becomes "truncated_header".
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(DamagedStoreTest, JournalFilesMoveWithTheDamagedFile) {
  testing::writeBytes(file(), std::string(2048, '\x01'));
  testing::writeBytes(file().string() + "-wal", "wal bytes");
  testing::writeBytes(file().string() + "-shm", "shm bytes");
  auto store = SettingsStore::open(dir.path());
  ASSERT_TRUE(store->persistent());
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 3u);
  // The suffix has to follow the new name, because SQLite looks for a journal under the database's
  // own name plus "-wal".
  EXPECT_EQ(testing::readBytes(aside[0].string() + "-wal"), "wal bytes");
  EXPECT_EQ(testing::readBytes(aside[0].string() + "-shm"), "shm bytes");
}

// A real database whose newest pages live in a -wal that was never checkpointed: SQLite has
// opened it during the checks, and the aside copy must still be the three files as they were.
TEST_F(DamagedStoreTest, LiveJournalMovesWithADatabaseThatFailsTheChecks) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  // Closing the last connection normally copies the journal into the database and deletes it. This
  // switch leaves the -wal behind, as a killed game would.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  char* message = nullptr;
  const int rc = sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                              "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                              "PRAGMA user_version = 7; INSERT INTO settings VALUES('totalCoins', 1, 9999);",
                              nullptr, nullptr, &message);
  // Freeing and closing come before the check of rc, so a failed statement does not leave the
  // database open; sqlite3_free accepts null.
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);
  const std::string wal = file().string() + "-wal";
  ASSERT_GT(std::filesystem::file_size(wal), 0u) << "the rows must still be in the journal";
  const std::string mainBytes = testing::readBytes(file());
  const std::string walBytes = testing::readBytes(wal);
  // Whether a -shm is left after the close is looked up rather than assumed, and the expected
  // number of files follows from it.
  const bool hadShm = std::filesystem::exists(file().string() + "-shm");

  auto store = SettingsStore::open(dir.path());
  ASSERT_TRUE(store->persistent());
  EXPECT_EQ(store->getInt("totalCoins"), 0);
  EXPECT_TRUE(log::captured("format version is 7"));
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), hadShm ? 3u : 2u);
  EXPECT_EQ(testing::readBytes(aside.front()), mainBytes);
  EXPECT_NE(testing::readBytes(wal), walBytes) << "the old journal must not stay under the fresh file's name";
  EXPECT_EQ(testing::readBytes(aside.front().string() + "-wal"), walBytes);
  // The row was written to the journal only, so reading 9999 proves that SQLite finds the moved
  // -wal beside the moved database. This comes after the byte comparisons because opening a
  // database can change its files.
  EXPECT_EQ(testing::readFileRows(aside.front()).at("totalCoins").value, 9999.0) << "the aside copy still opens";
}

TEST_F(DamagedStoreTest, RowsOfUnknownTypeAreSkippedNotFatal) {
  // Three rows are bad, each in its own way: type 9 is unknown, 4294967296 is 2^32 and does not
  // fit a 32-bit int (cut down it would read 0), and 'abc' is no number. The two good rows must
  // still load.
  testing::runSql(file(),
                  "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                  "PRAGMA user_version = 1;"
                  "INSERT INTO settings VALUES('totalCoins', 1, 700);"
                  "INSERT INTO settings VALUES('crimeRate', 2, 0.25);"
                  "INSERT INTO settings VALUES('weird', 9, 1);"
                  "INSERT INTO settings VALUES('huge', 1, 4294967296);"
                  "INSERT INTO settings VALUES('text', 1, 'abc');");
  auto store = SettingsStore::open(dir.path());
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(store->getInt("totalCoins"), 700);
  EXPECT_EQ(store->getFloat("crimeRate"), 0.25f);
  EXPECT_FALSE(store->has("weird"));
  EXPECT_FALSE(store->has("huge"));
  EXPECT_FALSE(store->has("text"));
  EXPECT_TRUE(log::captured("skipped 3 row(s)"));
}

}  // namespace
}  // namespace hw::store
