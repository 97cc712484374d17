// Durability, not speed: values handed to the writer by tick() must survive the process
// being killed without a flush, as a phone kills a game in the background.

#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace hw::store {
namespace {

const std::vector<std::string> kKeys = {"GoatNum", "crimeRate", "edge", "totalCoins"};

// True once the trace holds a successful disk write that carried every key: the kill must
// come after the writer said the transaction is done, however slowly a loaded machine gets
// there.
bool traceShowsKeysOnDisk(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const auto event = nlohmann::json::parse(line, nullptr, false);  // the last line may be cut short
    if (event.is_discarded() || event.value("event", "") != "store_disk_write_end" || !event.value("ok", false))
      continue;
    auto keys = event["keys"].get<std::vector<std::string>>();
    std::sort(keys.begin(), keys.end());
    if (std::includes(keys.begin(), keys.end(), kKeys.begin(), kKeys.end())) return true;
  }
  return false;
}

TEST(SettingsStoreKillTest, TickedValuesSurviveSigkill) {
  log::setConsoleEnabled(false);
  testing::TempDir dir;
  const auto tracePath = dir.path() / "trace.jsonl";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    log::Trace trace;
    if (!trace.open(tracePath.string())) _exit(4);
    auto store = SettingsStore::open(dir.path());
    store->setTrace(&trace);
    store->setInt("totalCoins", 5035);
    store->setInt("GoatNum", 2);
    store->setFloat("crimeRate", 0.05f);
    store->setFloat("edge", 1.0000001f);
    const char ready = 'r';
    if (write(pipeFds[1], &ready, 1) != 1) _exit(2);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      store->tick(now);
      if (now > 120.0) _exit(3);  // never outlive a parent that failed to kill us
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  close(pipeFds[1]);
  char ready = 0;
  const bool signalled = read(pipeFds[0], &ready, 1) == 1;
  close(pipeFds[0]);
  bool onDisk = false;
  bool childEnded = false;
  int status = 0;
  if (signalled) {
    // Well inside the child's own limit above.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(onDisk = traceShowsKeysOnDisk(tracePath)) && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(child, &status, WNOHANG) == child) {
        childEnded = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!childEnded) {
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(signalled) << "the child did not get as far as setting its keys";
  ASSERT_TRUE(onDisk) << "the trace never showed the keys written to disk";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;

  auto store = SettingsStore::open(dir.path());
  EXPECT_EQ(store->getInt("totalCoins"), 5035);
  EXPECT_EQ(store->getInt("GoatNum"), 2);
  EXPECT_EQ(store->getFloat("crimeRate"), 0.05f);
  EXPECT_EQ(store->getFloat("edge"), 1.0000001f);
}

}  // namespace
}  // namespace hw::store
