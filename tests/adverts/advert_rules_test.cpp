// The open-screen advert is held back only while the mask is both switched on and in force:
// either flag alone lets it through.
#include "adverts/ad_manager.h"

#include "adverts/advert_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hw::adverts {
namespace {

using testing::AdvertWorld;
using testing::managerScene;

TEST(AdvertRules, TheOpenScreenAdvertIsHeldBackOnlyWhenTheMaskIsOnAndInForce) {
  struct Row {
    bool enableMask;
    bool currentMask;
    bool shown;  // the host is asked for the "HomePage" advert
  };
  for (const Row& r : {Row{true, true, false}, Row{true, false, true}, Row{false, true, true}, Row{false, false, true}}) {
    SCOPED_TRACE(std::string("enableMask ") + (r.enableMask ? "on" : "off") + ", currentMask " +
                 (r.currentMask ? "on" : "off"));
    AdvertWorld w("2024-03-06T13:00:00+08:00");
    w.load(managerScene(1));
    w.frame();
    ADManager& m = *w.manager();
    // The flags as a mask rule or the scene leaves them.
    m.enableMask = r.enableMask;
    m.currentMask = r.currentMask;
    m.OpenScreenVido();
    const std::vector<std::string> calls = w.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "HomePage"), r.shown ? 1 : 0);
  }
}

}  // namespace
}  // namespace hw::adverts
