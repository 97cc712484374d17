// Durability, not speed: values handed to the writer by tick() must survive the process
// being killed without a flush, as a phone kills a game in the background.

#include "platform/log/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace hw::store {
namespace {

TEST(SettingsStoreKillTest, TickedValuesSurviveSigkill) {
  log::setConsoleEnabled(false);
  testing::TempDir dir;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto store = SettingsStore::open(dir.path());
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
      if (now > 30.0) _exit(3);  // never outlive a parent that failed to kill us
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  close(pipeFds[1]);
  char ready = 0;
  const bool signalled = read(pipeFds[0], &ready, 1) == 1;
  close(pipeFds[0]);
  if (signalled) std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(signalled) << "the child did not get as far as setting its keys";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;

  auto store = SettingsStore::open(dir.path());
  EXPECT_EQ(store->getInt("totalCoins"), 5035);
  EXPECT_EQ(store->getInt("GoatNum"), 2);
  EXPECT_EQ(store->getFloat("crimeRate"), 0.05f);
  EXPECT_EQ(store->getFloat("edge"), 1.0000001f);
}

}  // namespace
}  // namespace hw::store
