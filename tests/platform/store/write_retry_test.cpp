// A write that fails for real on the disk, then works again: the rows must reach the file
// from tick() alone, with no key changing, and the failure must be logged once.
//
// The failure comes from the file-size limit (RLIMIT_FSIZE), which holds for root too,
// where permission bits would not stop a write.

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

struct RetryStep {
  double at;        // tick() clock
  bool diskWorks;   // the cap is lifted before this tick
  int onDisk;       // GameCoins in the file after the tick; -1 for no row
  int failLines;    // "cannot write" lines logged so far
  int backLines;    // "work again" lines logged so far
};

// GameCoins = 10 is set once, before the first tick, and never again. Retries keep the
// write pace: had the tick at 102 not retried, the one at 103 would write.
const RetryStep kRetrySteps[] = {
    {100.0, false, -1, 1, 0},  // the write fails
    {101.0, false, -1, 1, 0},
    {102.0, false, -1, 1, 0},  // tried again and failing: not logged again
    {103.0, true, -1, 1, 0},   // the disk works, but the last try was 1 s ago
    {104.0, true, 10, 1, 1},   // the retry writes it
    {107.0, true, 10, 1, 1},
};

TEST(SettingsStoreRetryTest, FailedWriteReachesTheDiskFromLaterTicksAlone) {
  log::setConsoleEnabled(false);
  log::clearCaptured();
  TempDir dir;
  auto store = SettingsStore::open(dir.path());
  ASSERT_TRUE(store->persistent());
  store->setInt("GameCoins", 10);

  FileSizeCap cap;
  ASSERT_TRUE(cap.cap(1)) << "cannot lower RLIMIT_FSIZE";
  for (const RetryStep& step : kRetrySteps) {
    if (step.diskWorks) cap.lift();
    store->tick(step.at);
    EXPECT_EQ(store->waitForWriter(), step.onDisk >= 0) << "tick at " << step.at;
    EXPECT_EQ(store->pendingKeys(), 0u) << "the key itself never changes again";
    auto rows = readFileRows(store->file());
    if (step.onDisk < 0) {
      EXPECT_EQ(rows.count("GameCoins"), 0u) << "tick at " << step.at;
    } else {
      ASSERT_EQ(rows.count("GameCoins"), 1u) << "tick at " << step.at;
      EXPECT_EQ(rows["GameCoins"].value, step.onDisk) << "tick at " << step.at;
    }
    EXPECT_EQ(capturedCount("cannot write 1 key(s)"), step.failLines) << "tick at " << step.at;
    EXPECT_EQ(capturedCount("work again"), step.backLines) << "tick at " << step.at;
  }
  store.reset();
  EXPECT_EQ(SettingsStore::open(dir.path())->getInt("GameCoins"), 10);
}

// A newer value set while a failed batch waits wins over the failed one.
TEST(SettingsStoreRetryTest, NewerValueReplacesTheFailedOne) {
  log::setConsoleEnabled(false);
  log::clearCaptured();
  TempDir dir;
  auto store = SettingsStore::open(dir.path());
  store->setInt("GameCoins", 10);
  store->setInt("GoatNum", 2);
  {
    FileSizeCap cap;
    ASSERT_TRUE(cap.cap(1));
    store->tick(10.0);
    EXPECT_FALSE(store->waitForWriter());
    store->setInt("GameCoins", 30);
  }
  store->tick(12.0);
  EXPECT_TRUE(store->waitForWriter());
  auto rows = readFileRows(store->file());
  EXPECT_EQ(rows["GameCoins"].value, 30.0);
  EXPECT_EQ(rows["GoatNum"].value, 2.0);
}

}  // namespace
}  // namespace hw::store
