// The advert bridge: the host hears the action name only, for a plain advert and for a
// rewarded video alike; the video's completion waits in the game for the host's report.
#include "adverts/open_ad.h"

#include "platform/host/host_bridge.h"
#include "platform/log/log.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

namespace hw::adverts {
namespace {

class AdvertBridge : public testing::SceneFixture {
 protected:
  AdvertBridge() { log::setConsoleEnabled(false); }
  ~AdvertBridge() override { log::setConsoleEnabled(true); }
};

TEST_F(AdvertBridge, TheHostHearsTheActionNameOnlyAndTheVideosCompletionStaysInTheGame) {
  auto& host = *rt().service<host::HostBridge>();
  OpenAD::Instance(rt()).YSAD("OpenSet", true);
  OpenAD::Instance(rt()).ADVideo("ad2000", {"Popups", "addCoins"});
  ASSERT_EQ(host.recentCalls().size(), 2u);
  EXPECT_EQ(host.recentCalls()[0].method, "OpenSet");
  EXPECT_EQ(host.recentCalls()[1].method, "ad2000");
  for (const host::HostCall& c : host.recentCalls()) EXPECT_TRUE(c.args.empty()) << c.method;
  EXPECT_EQ(host.pendingRewards(), 1u);
  EXPECT_TRUE(host.videoPanel().playing()) << "the desktop host plays the video it was asked for";
  EXPECT_TRUE(host.rewardEarned("ad2000"));
  EXPECT_EQ(host.pendingRewards(), 0u);
}

}  // namespace
}  // namespace hw::adverts
