/*
 * Checks what the settings store promises: typed values under case-sensitive keys, which sets
 * count as changes, when those reach the disk, and that they come back bit for bit. A set marks
 * its key as pending, tick() or flush() hands pending keys to a writer, and after a tick the tests
 * call waitForWriter() before they read the file. One fixture works in memory, the other in a
 * folder of its own. Trace tests share one trace and must unset it in the store before they close
 * it and parse its lines.
 */
#include "platform/store/settings_store.h"

#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/store/store_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>

namespace hw::store {
namespace {

// One trace the store tests write to; each test opens and closes it.
log::Trace& testTrace() {
  // Built on the first call and alive until the program ends, so the pointer given to setTrace
  // cannot outlive its target.
  static log::Trace trace;
  return trace;
}

using testing::FileRow;
using testing::readFileRows;
using testing::TempDir;

// Comparing floats with == would call 0.0f and -0.0f equal; their bits differ.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsoleEnabled(false); }
  std::unique_ptr<SettingsStore> store = SettingsStore::inMemory();
};

TEST_F(SettingsStoreTest, AbsentKeyReadsZeroThroughBothGetters) {
  EXPECT_EQ(store->getInt("totalCoins"), 0);
  EXPECT_EQ(bits(store->getFloat("crimeRate")), bits(0.0f));
  EXPECT_FALSE(store->has("totalCoins"));
  // None tells an absent key from one that holds 0, which the getters cannot do.
  EXPECT_EQ(store->typeOf("totalCoins"), ValueType::None);
  // Reading must not create the key.
  EXPECT_TRUE(store->entries().empty());
  EXPECT_FALSE(store->persistent());
}

TEST_F(SettingsStoreTest, GetterOfTheOtherTypeReadsZeroAndSetOverwritesType) {
  store->setInt("k", 7);
  EXPECT_EQ(store->getInt("k"), 7);
  // Nothing is converted between the types: the int 7 reads as 0.0f, not 7.0f, and below the float
  // 2.5f reads as 0, not 2.
  EXPECT_EQ(store->getFloat("k"), 0.0f);
  EXPECT_EQ(store->typeOf("k"), ValueType::Int);

  store->setFloat("k", 2.5f);
  EXPECT_EQ(store->typeOf("k"), ValueType::Float);
  EXPECT_EQ(store->getFloat("k"), 2.5f);
  EXPECT_EQ(store->getInt("k"), 0);

  store->setInt("k", 3);
  EXPECT_EQ(store->typeOf("k"), ValueType::Int);
  // The earlier 2.5f is gone for good, not kept beside the int: a key has one value and one type.
  EXPECT_EQ(store->getInt("k"), 3);
  EXPECT_EQ(store->getFloat("k"), 0.0f);

  // A float set to 0 reads 0 whatever it held before.
  store->setFloat("f", 0.35f);
  store->setFloat("f", 0.0f);
  EXPECT_EQ(bits(store->getFloat("f")), bits(0.0f));
}

TEST_F(SettingsStoreTest, KeysAreCaseSensitive) {
  store->setInt("music", 1);
  store->setInt("Music", 2);
  EXPECT_EQ(store->getInt("music"), 1);
  EXPECT_EQ(store->getInt("Music"), 2);
  // A third spelling finds neither of the two stored keys.
  EXPECT_EQ(store->getInt("MUSIC"), 0);
  EXPECT_FALSE(store->has("MUSIC"));
}

TEST_F(SettingsStoreTest, EntriesAreSortedByKeyWithTheirTypes) {
  store->setInt("b", 2);
  store->setFloat("a", 0.5f);
  store->setInt("C", -3);
  auto list = store->entries();
  ASSERT_EQ(list.size(), 3u);
  // The order is by character code, not alphabetical: "C" (67) comes before "a" (97).
  EXPECT_EQ(list[0].key, "C");
  EXPECT_EQ(list[0].type, ValueType::Int);
  EXPECT_EQ(list[0].intValue, -3);
  EXPECT_EQ(list[1].key, "a");
  EXPECT_EQ(list[1].type, ValueType::Float);
  EXPECT_EQ(list[1].floatValue, 0.5f);
  EXPECT_EQ(list[2].key, "b");
  EXPECT_EQ(list[2].intValue, 2);
}

TEST_F(SettingsStoreTest, OnlyChangesMarkKeysDirty) {
  store->setInt("a", 0);  // absent -> 0 is a change: the key now exists
  EXPECT_EQ(store->pendingKeys(), 1u);
  store->flush();
  EXPECT_EQ(store->pendingKeys(), 0u);
  // Setting the value the key already has leaves nothing to write.
  store->setInt("a", 0);
  EXPECT_EQ(store->pendingKeys(), 0u);
  store->setFloat("a", 0.0f);  // same number, other type
  EXPECT_EQ(store->pendingKeys(), 1u);
  store->setFloat("a", 0.0f);
  // 0.0f == -0.0f holds, so the store has to compare bits to notice this change. The count stays 1
  // because it counts keys, not changes.
  store->setFloat("a", -0.0f);  // other bits
  EXPECT_EQ(store->pendingKeys(), 1u);  // still one key
  store->flush();
  // The flushed value was already -0.0f, so the bits match and the key stays clean.
  store->setFloat("a", -0.0f);
  EXPECT_EQ(store->pendingKeys(), 0u);
}

// Returns the events whose name starts with prefix, in file order, and passes over the rest. A
// half-written line would make parse throw, so the trace has to be closed before this is called.
std::vector<nlohmann::json> readTrace(const std::filesystem::path& file, std::string_view prefix) {
  std::vector<nlohmann::json> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto event = nlohmann::json::parse(line);
    if (event["event"].get<std::string>().starts_with(prefix)) events.push_back(event);
  }
  return events;
}

TEST_F(SettingsStoreTest, TraceGetsOneEventPerChangedValue) {
  TempDir dir;
  const auto tracePath = dir.path() / "trace.jsonl";
  ASSERT_TRUE(testTrace().open(tracePath.string()));
  store->setInt("before", 1);  // no trace set yet: no event
  store->setTrace(&testTrace());
  store->setInt("GameCoins", 10);
  store->setInt("GameCoins", 10);  // unchanged: no event
  store->setInt("GameCoins", 20);
  store->setFloat("crimeRate", 0.05f);
  store->setFloat("crimeRate", 0.05f);
  store->setInt("crimeRate", 0);  // type change is a change
  store->setTrace(nullptr);
  store->setInt("after", 1);
  // Closing comes before reading, so all lines are in the file.
  testTrace().close();

  auto events = readTrace(tracePath, "store_write");
  // Four of the eight sets count: GameCoins to 10 and to 20, crimeRate to 0.05 and its change to
  // int. Two repeat a value, and two happen while no trace is set.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]["key"], "GameCoins");
  EXPECT_EQ(events[0]["type"], "int");
  EXPECT_EQ(events[0]["value"], 10);
  EXPECT_EQ(events[1]["value"], 20);
  EXPECT_EQ(events[2]["key"], "crimeRate");
  EXPECT_EQ(events[2]["type"], "float");
  EXPECT_EQ(events[2]["value"].get<double>(), 0.05);  // the float's shortest text, not 0.0500000007
  EXPECT_EQ(events[3]["type"], "int");
  EXPECT_EQ(events[3]["value"], 0);
  // Two events may carry the same clock reading, so equal times are allowed.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_LE(events[i - 1]["wall"].get<double>(), events[i]["wall"].get<double>());
}

class SettingsStoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setConsoleEnabled(false);
    // Tests here assert that certain messages are absent, so lines from earlier tests must not
    // remain.
    log::clearCaptured();
  }
  std::filesystem::path file() const { return dir.path() / "settings.db"; }

  TempDir dir;
};

TEST_F(SettingsStoreFileTest, CreatesFolderAndFile) {
  // Neither "a" nor "b" exists yet, so open has to make more than one level.
  const auto nested = dir.path() / "a" / "b";
  auto store = SettingsStore::open(nested);
  EXPECT_TRUE(store->persistent());
  EXPECT_EQ(store->file(), nested / "settings.db");
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "settings.db"));
  EXPECT_TRUE(store->entries().empty());
}

TEST_F(SettingsStoreFileTest, ValuesSurviveReopenBitExact) {
  const std::int32_t ints[] = {0, 1, -1, 5000, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()};
  // These are values that decimal text or a plain == could spoil: neighbours of round numbers,
  // both zeros, the smallest denormal, the largest float, infinity and NaN.
  const float floats[] = {0.05f,
                          1.0000001f,
                          0.0f,
                          -0.0f,
                          0.1f + 0.2f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  {
    auto store = SettingsStore::open(dir.path());
    for (std::size_t i = 0; i < std::size(ints); ++i) store->setInt(fmt::format("i{}", i), ints[i]);
    for (std::size_t i = 0; i < std::size(floats); ++i) store->setFloat(fmt::format("f{}", i), floats[i]);
    // One key written with both types before any flush: the file must end up with the later type
    // and value only.
    store->setInt("retyped", 4);
    store->setFloat("retyped", 0.25f);
  }  // the destructor flushes
  // Opened after the block above has ended, so these values can come only from the file.
  auto store = SettingsStore::open(dir.path());
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    const std::string key = fmt::format("i{}", i);
    EXPECT_EQ(store->typeOf(key), ValueType::Int) << key;
    EXPECT_EQ(store->getInt(key), ints[i]) << key;
  }
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    const std::string key = fmt::format("f{}", i);
    EXPECT_EQ(store->typeOf(key), ValueType::Float) << key;
    // NaN is unequal to itself and may come back with other bits, so it is only asked to still be
    // a NaN.
    if (std::isnan(floats[i]))
      EXPECT_TRUE(std::isnan(store->getFloat(key))) << key;
    else
      EXPECT_EQ(bits(store->getFloat(key)), bits(floats[i])) << key << " wrote " << floats[i];
  }
  EXPECT_EQ(store->typeOf("retyped"), ValueType::Float);
  EXPECT_EQ(store->getFloat("retyped"), 0.25f);
  EXPECT_EQ(store->getInt("retyped"), 0);
  // A clean round trip must log nothing about the store, neither at open nor at close.
  EXPECT_FALSE(log::captured("settings store"));
}

// One row of the tick table, applied in order to a single store, so each row depends on the
// hand-overs before it. The times are made up and passed to tick(), so the test does not sleep.
struct TickStep {
  double at;         // tick() clock
  int set;           // GameCoins set before the tick; -1 for none
  int onDisk;        // GameCoins in the file after the tick's write; -1 for no row yet
  std::size_t pendingAfter;
};

// At most one write per 2 s, counted from the last hand-over; a change after a quiet spell
// (and the first one of all) goes at the next tick.
const TickStep kTickSteps[] = {
    {100.0, -1, -1, 0},  // nothing to write
    {100.5, 10, 10, 0},  // the first hand-over does not wait for the interval
    {101.0, 20, 10, 1},
    {102.49, -1, 10, 1},
    {102.5, -1, 20, 0},  // 2 s after the last hand-over, not after the change
    {103.0, 30, 20, 1},
    {104.5, -1, 30, 0},
    {110.0, -1, 30, 0},  // nothing dirty: nothing handed over, so the clock is not reset
    {110.1, 40, 40, 0},  // quiet for more than 2 s: at once
};

TEST_F(SettingsStoreFileTest, TickWritesAtMostOncePerIntervalAndTheFirstChangeAtOnce) {
  auto store = SettingsStore::open(dir.path());
  for (const TickStep& step : kTickSteps) {
    if (step.set >= 0) store->setInt("GameCoins", step.set);
    store->tick(step.at);
    // Read before waiting for the writer: handing a key over is enough to clear it, whether or not
    // it is on disk yet. At 101.0 the 20 is held back, only 0.5 s after the hand-over at 100.5, so
    // the count is 1.
    EXPECT_EQ(store->pendingKeys(), step.pendingAfter) << "tick at " << step.at;
    // The writer works apart from tick(), so without this wait the file could still show the old
    // value.
    ASSERT_TRUE(store->waitForWriter());
    auto rows = readFileRows(file());
    if (step.onDisk < 0) {
      EXPECT_EQ(rows.count("GameCoins"), 0u) << "tick at " << step.at;
    } else {
      ASSERT_EQ(rows.count("GameCoins"), 1u) << "tick at " << step.at;
      EXPECT_EQ(rows["GameCoins"].type, 1);
      // While a change is held back the file must keep the previous value: 10 at 101.0 and 102.49,
      // then 20 at 102.5.
      EXPECT_EQ(rows["GameCoins"].value, step.onDisk) << "tick at " << step.at;
    }
  }
}

TEST_F(SettingsStoreFileTest, TraceTellsEachHandOverAndDiskWrite) {
  const auto tracePath = dir.path() / "trace.jsonl";
  ASSERT_TRUE(testTrace().open(tracePath.string()));
  {
    auto store = SettingsStore::open(dir.path());
    store->setTrace(&testTrace());
    store->setInt("GameCoins", 10);
    store->setFloat("crimeRate", 0.05f);
    store->tick(50.0);
    ASSERT_TRUE(store->waitForWriter());
    store->setInt("GameCoins", 20);
    store->tick(51.0);  // inside the interval: no hand-over
    // flush() does not wait for the interval: 20 goes out although only a second has passed since
    // the hand-over at 50.0.
    ASSERT_TRUE(store->flush());
    // Unset before the trace is closed, and before the store's destructor gets a chance to write
    // to it.
    store->setTrace(nullptr);
  }
  testTrace().close();

  const auto events = readTrace(tracePath, "store_");
  struct Expected {
    const char* event;
    std::vector<std::string> keys;
  };
  // Each hand-over is followed by the start and end of its disk write, all with the same keys. An
  // empty list marks events whose keys are not compared. The keys stand in sorted order, capitals
  // first, to match the sort below.
  const Expected expected[] = {
      {"store_write", {}},
      {"store_write", {}},
      {"store_handover", {"GameCoins", "crimeRate"}},
      {"store_disk_write_start", {"GameCoins", "crimeRate"}},
      {"store_disk_write_end", {"GameCoins", "crimeRate"}},
      {"store_write", {}},
      {"store_handover", {"GameCoins"}},
      {"store_disk_write_start", {"GameCoins"}},
      {"store_disk_write_end", {"GameCoins"}},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  double lastWall = 0.0;
  int lastHandOver = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    EXPECT_EQ(e["event"], expected[i].event) << i;
    EXPECT_GE(e["wall"].get<double>(), lastWall) << i;
    lastWall = e["wall"].get<double>();
    if (expected[i].keys.empty()) continue;
    auto keys = e["keys"].get<std::vector<std::string>>();
    // An event may list its keys in any order, so they are sorted before the comparison.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, expected[i].keys) << i;
    if (e["event"] == "store_disk_write_end") {
      EXPECT_TRUE(e["ok"].get<bool>()) << i;
      EXPECT_FALSE(e.contains("error")) << i;
    }
    if (e["event"] == "store_handover") {
      // No write has failed here, so no hand-over may be marked as a retry.
      EXPECT_FALSE(e["retry"].get<bool>()) << i;
      lastHandOver = e["handover"].get<int>();
    } else {
      // The start and end of a write must carry the number of the latest hand-over, which ties
      // each disk write to the change that caused it.
      EXPECT_EQ(e["handovers"].get<int>(), lastHandOver) << "each write covers the hand-overs before it";
    }
  }
}

// Unsetting the trace waits for the write in flight, so its end line is in the file that is
// closed right after.
TEST_F(SettingsStoreFileTest, UnsettingTheTraceKeepsTheLinesOfTheWriteInFlight) {
  const auto tracePath = dir.path() / "trace.jsonl";
  ASSERT_TRUE(testTrace().open(tracePath.string()));
  auto store = SettingsStore::open(dir.path());
  store->setTrace(&testTrace());
  store->setInt("GameCoins", 10);
  store->tick(1.0);
  // Nothing else here waits for the writer. If this call returned early, the end line would miss
  // the file and only one event would be found.
  store->setTrace(nullptr);
  testTrace().close();
  const auto events = readTrace(tracePath, "store_disk_write");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["event"], "store_disk_write_end");
  EXPECT_TRUE(events[1]["ok"].get<bool>());
}

TEST_F(SettingsStoreFileTest, FlushWritesAtOnceAndASecondStoreSeesIt) {
  auto store = SettingsStore::open(dir.path());
  store->setInt("totalCoins", 5000);
  store->setFloat("crimeRate", 0.15f);
  EXPECT_TRUE(store->flush());
  EXPECT_EQ(store->pendingKeys(), 0u);
  auto rows = readFileRows(file());
  EXPECT_EQ(rows["totalCoins"].value, 5000.0);
  // The file gives back a double; narrowed to float it must be exactly 0.15f again.
  EXPECT_EQ(static_cast<float>(rows["crimeRate"].value), 0.15f);

  // The first store is still open, so these values can come only from what flush() wrote to the
  // file.
  auto second = SettingsStore::open(dir.path());
  EXPECT_EQ(second->getInt("totalCoins"), 5000);
  EXPECT_EQ(second->getFloat("crimeRate"), 0.15f);
}

TEST_F(SettingsStoreFileTest, ZeroByteFileIsAnEmptyStoreNotADamagedOne) {
  // SQLite takes an empty file for a new, empty database, so open has no reason to move it aside.
  testing::writeBytes(file(), "");
  auto store = SettingsStore::open(dir.path());
  EXPECT_TRUE(store->persistent());
  EXPECT_FALSE(log::captured("damaged"));
  EXPECT_FALSE(log::captured("cannot"));
  store->setInt("install", 1);
  store->flush();
  EXPECT_EQ(SettingsStore::open(dir.path())->getInt("install"), 1);
}

TEST_F(SettingsStoreFileTest, FolderThatCannotBeMadeRunsInMemory) {
  // A plain file in the middle of the path stops the folder from being made whatever rights the
  // user has, which removing permissions would not do for root.
  testing::writeBytes(dir.path() / "plain-file", "x");
  auto store = SettingsStore::open(dir.path() / "plain-file" / "sub");
  EXPECT_FALSE(store->persistent());
  EXPECT_TRUE(store->file().empty());
  EXPECT_TRUE(log::captured("plain-file"));
  store->setInt("GoatNum", 2);
  EXPECT_EQ(store->getInt("GoatNum"), 2);
  // With no file behind the store there is nothing to write, so flush() reports success, not a
  // lost change.
  EXPECT_TRUE(store->flush());
}

}  // namespace
}  // namespace hw::store
