// Faults at open that say nothing about the file: a full disk (here the file-size limit, whose
// EFBIG SQLite reports as a disk I/O error while it makes the -shm) and a second game on the
// same folder. The good file stays where it is with its values, the store runs on what it
// read, and nothing either run banks is lost.

#include "platform/log/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::store {
namespace {

using testing::capturedCount;
using testing::FileSizeCap;
using testing::readFileRows;
using testing::TempDir;

bool anyDamagedCopy(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) return true;
  return false;
}

class StoreOpenFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setConsoleEnabled(false);
    auto store = SettingsStore::open(dir.path());
    store->setInt("totalCoins", 77);
    store->setFloat("crimeRate", 0.5f);
    ASSERT_TRUE(store->flush());
    log::clearCaptured();
  }
  TempDir dir;
  std::filesystem::path file = dir.path() / SettingsStore::kFileName;
};

TEST_F(StoreOpenFaultTest, AFullDiskAtOpenKeepsTheFileRunsOnItsValuesAndWritesOnceTheDiskTakesThem) {
  std::unique_ptr<SettingsStore> store;
  {
    FileSizeCap cap;
    ASSERT_TRUE(cap.cap(4096)) << "cannot lower RLIMIT_FSIZE";
    store = SettingsStore::open(dir.path());
    EXPECT_EQ(store->getInt("totalCoins"), 77) << "the good file's values are read";
    EXPECT_EQ(store->getFloat("crimeRate"), 0.5f);
    EXPECT_EQ(store->backing(), SettingsStore::Backing::FileLater);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(anyDamagedCopy(dir.path())) << "a full disk is not damage";
    EXPECT_EQ(capturedCount("cannot open '" + file.string() + "' for writing now"), 1);
    EXPECT_EQ(capturedCount("not damaged"), 1);

    store->setInt("totalCoins", 87);  // a game banked 10 on the full disk
    store->tick(100.0);
    EXPECT_FALSE(store->waitForWriter());
    EXPECT_EQ(capturedCount("cannot write 1 key(s)"), 1);
    store->tick(102.5);  // still full: tried again, not logged again
    EXPECT_FALSE(store->waitForWriter());
    EXPECT_EQ(capturedCount("cannot write 1 key(s)"), 1);
  }
  EXPECT_EQ(readFileRows(file)["totalCoins"].value, 77.0) << "nothing half-written";
  store->tick(105.0);  // the disk has room again
  EXPECT_TRUE(store->waitForWriter());
  EXPECT_EQ(capturedCount("work again"), 1);
  EXPECT_EQ(readFileRows(file)["totalCoins"].value, 87.0);
  store.reset();
  auto again = SettingsStore::open(dir.path());
  EXPECT_EQ(again->getInt("totalCoins"), 87);
  EXPECT_EQ(again->getFloat("crimeRate"), 0.5f);
  EXPECT_EQ(again->backing(), SettingsStore::Backing::File);
}

TEST_F(StoreOpenFaultTest, AGameThatEndsOnAFullDiskSaysItsChangesWereNotWritten) {
  {
    FileSizeCap cap;
    ASSERT_TRUE(cap.cap(4096));
    auto store = SettingsStore::open(dir.path());
    store->setInt("totalCoins", 87);
    store.reset();
    EXPECT_EQ(capturedCount("the game ends with changes not written to '" + file.string() + "'"), 1);
  }
  EXPECT_EQ(readFileRows(file)["totalCoins"].value, 77.0);
  log::clearCaptured();
  SettingsStore::open(dir.path()).reset();  // a store with nothing left to write ends quietly
  EXPECT_EQ(capturedCount("the game ends with changes not written"), 0);
}

TEST_F(StoreOpenFaultTest, ASecondStoreOnTheFolderReadsButNeverWritesOverTheFirst) {
  auto first = SettingsStore::open(dir.path());
  ASSERT_EQ(first->backing(), SettingsStore::Backing::File);
  auto second = SettingsStore::open(dir.path());
  EXPECT_EQ(second->backing(), SettingsStore::Backing::Memory);
  EXPECT_FALSE(second->persistent());
  EXPECT_EQ(second->getInt("totalCoins"), 77);
  EXPECT_EQ(capturedCount("another hornwild is using '" + file.string() + "'"), 1);

  // Both bank 10 on the 77 they read: only the first one's reaches the file.
  first->setInt("totalCoins", first->getInt("totalCoins") + 10);
  second->setInt("totalCoins", second->getInt("totalCoins") + 10);
  EXPECT_TRUE(second->flush());
  EXPECT_TRUE(first->flush());
  second.reset();
  EXPECT_EQ(readFileRows(file)["totalCoins"].value, 87.0);
  first->setInt("totalCoins", 97);
  first.reset();
  EXPECT_EQ(readFileRows(file)["totalCoins"].value, 97.0);

  // The lock goes with the store that held it.
  auto third = SettingsStore::open(dir.path());
  EXPECT_EQ(third->backing(), SettingsStore::Backing::File);
  EXPECT_EQ(third->getInt("totalCoins"), 97);
}

TEST_F(StoreOpenFaultTest, ReadingTheValuesChangesNothingAndSaysWhenTheyCannotBeRead) {
  auto snapshot = SettingsStore::read(dir.path());
  EXPECT_TRUE(snapshot.readable);
  ASSERT_EQ(snapshot.values.size(), 2u);
  EXPECT_EQ(snapshot.values[1].key, "totalCoins");
  EXPECT_EQ(snapshot.values[1].intValue, 77);

  const std::string original = testing::readBytes(file);
  testing::writeBytes(file, "not a database at all, but long enough to have a header of a hundred bytes......."
                            "...........................................");
  snapshot = SettingsStore::read(dir.path());
  EXPECT_FALSE(snapshot.readable);
  EXPECT_NE(snapshot.problem.find("not a database"), std::string::npos) << snapshot.problem;
  EXPECT_FALSE(anyDamagedCopy(dir.path())) << "reading moves nothing aside";
  testing::writeBytes(file, original);

  const TempDir empty;
  snapshot = SettingsStore::read(empty.path() / "none");
  EXPECT_TRUE(snapshot.readable) << "no file yet: nothing saved";
  EXPECT_TRUE(snapshot.values.empty());
  EXPECT_FALSE(std::filesystem::exists(empty.path() / "none")) << "reading creates nothing";
}

}  // namespace
}  // namespace hw::store
