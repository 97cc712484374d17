#include "platform/host/host_bridge.h"

#include "platform/log/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_service.h"

#include <gtest/gtest.h>

#include <random>

namespace hw::host {
namespace {

class Receiver : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "HostTestReceiver";
  static void describe(scene::ClassBuilder<Receiver>& c) {
    c.hostAnswer("answer", &Receiver::answer).operation("plain", &Receiver::plain);
  }
  void answer(const std::string& text) { texts.push_back(text); }
  void plain() { ++plainRuns; }
  std::vector<std::string> texts;
  int plainRuns = 0;
};

TEST(HostAnswers, ParseKeepsGoodEntriesAndNamesBadOnes) {
  std::vector<std::string> problems;
  const auto a = HostAnswers::parse(R"({"answers": [
      {"method": "SetPolicy", "text": "-1", "delay": 0.5, "log": "hidden"},
      {"method": "HomePage", "log": "shown"},
      {"method": "Ask", "object": "Box", "operation": "answer", "text": "x"},
      {"text": "no method"},
      {"method": ""},
      {"method": "A", "delay": -1},
      {"method": "A", "delay": 4000},
      {"method": "A", "delay": "soon"},
      {"method": "A", "text": 5},
      {"method": "A", "object": ["Box"]},
      7
  ]})", "host.json", problems);
  ASSERT_EQ(a.answers.size(), 3u);
  EXPECT_EQ(a.answers[0].method, "SetPolicy");
  EXPECT_EQ(a.answers[0].text, "-1");
  EXPECT_DOUBLE_EQ(a.answers[0].delay, 0.5);
  EXPECT_EQ(a.answers[1].text, std::nullopt);
  EXPECT_EQ(a.answers[2].object, "Box");
  ASSERT_EQ(problems.size(), 8u);
  EXPECT_NE(problems[0].find("host.json: answer 3"), std::string::npos) << problems[0];
  EXPECT_NE(problems[2].find("'delay'"), std::string::npos) << problems[2];

  for (const std::string bad : {"", "[]", "{\"answers\": {}}", "not json"}) {
    problems.clear();
    EXPECT_TRUE(HostAnswers::parse(bad, "h", problems).answers.empty()) << bad;
    EXPECT_EQ(problems.size(), 1u) << bad;
  }
  problems.clear();
  EXPECT_TRUE(HostAnswers::parse("{}", "h", problems).answers.empty());
  EXPECT_TRUE(problems.empty());
}

// Mutated host files: parsing always returns, and what it keeps is well formed.
TEST(HostAnswers, RandomInputNeverThrows) {
  const std::string seed = R"({"answers": [{"method": "SetPolicy", "text": "-1", "delay": 0.5, "log": "x"},
                                          {"method": "A", "object": "B", "operation": "c"}]})";
  const std::string alphabet = "{}[]\":,0123456789.-eE truefalsnul\\\xe4\xff";
  std::mt19937 rng(7);
  for (int i = 0; i < 10000; ++i) {
    std::string text = seed;
    for (int e = 0, n = 1 + static_cast<int>(rng() % 6); e < n; ++e) {
      const size_t at = rng() % text.size();
      if (rng() % 2) text.insert(at, 1, alphabet[rng() % alphabet.size()]);
      else text[at] = alphabet[rng() % alphabet.size()];
    }
    std::vector<std::string> problems;
    HostAnswers parsed;
    EXPECT_NO_THROW(parsed = HostAnswers::parse(text, "fuzz", problems)) << text;
    for (const HostAnswer& a : parsed.answers) {
      EXPECT_FALSE(a.method.empty());
      EXPECT_GE(a.delay, 0.0);
      EXPECT_LE(a.delay, 3600.0);
    }
  }
}

class HostBridgeTest : public ::testing::Test {
 protected:
  HostBridgeTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    rt_.classes().add<Receiver>();
  }
  HostBridge& bridge(std::string_view answersJson) {
    std::vector<std::string> problems;
    auto& b = rt_.emplaceService<HostBridge>(HostAnswers::parse(answersJson, "test", problems));
    EXPECT_TRUE(problems.empty());
    return b;
  }
  Receiver& receiver(const std::string& name) { return rt_.createObject(name).addComponent<Receiver>(); }
  scene::SceneRuntime rt_;
};

TEST_F(HostBridgeTest, AnswersArriveBetweenFramesAfterTheirDelay) {
  auto& b = bridge(R"({"answers": [{"method": "Setup", "text": "late", "delay": 0.1},
                                   {"method": "Setup", "text": "now"}]})");
  Receiver& r = receiver("Box");
  b.call("Setup", "Box", "answer", "-1");
  EXPECT_TRUE(r.texts.empty());
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts, std::vector<std::string>{"now"});
  for (int i = 0; i < 3; ++i) rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts.size(), 1u);
  rt_.clock().timeScale = 0.0f;  // the host's clock does not pause with the game
  for (int i = 0; i < 2; ++i) rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts, (std::vector<std::string>{"now", "late"}));
  EXPECT_EQ(b.pendingMessages(), 0u);
}

TEST_F(HostBridgeTest, OnlyRegisteredHostAnswersAreReached) {
  auto& b = bridge(R"({"answers": [
      {"method": "ToPlain", "object": "Box", "operation": "plain", "text": "x"},
      {"method": "ToNobody", "object": "Nobody", "operation": "answer", "text": "x"},
      {"method": "ToMissing", "object": "Box", "operation": "missing", "text": "x"},
      {"method": "ToAnswer", "object": "Box", "operation": "answer", "text": "ok"},
      {"method": "NoArgs", "text": "x"}]})");
  Receiver& r = receiver("Box");
  for (const char* m : {"ToPlain", "ToNobody", "ToMissing", "NoArgs", "Unknown"}) b.call(m);
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.plainRuns, 0);
  EXPECT_TRUE(r.texts.empty());
  EXPECT_TRUE(log::captured("not a host answer"));
  EXPECT_TRUE(log::captured("no active object of that name"));
  EXPECT_TRUE(log::captured("no component has that operation"));
  b.call("ToAnswer");
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts, std::vector<std::string>{"ok"});
  EXPECT_EQ(b.callCount(), 6u);
}

TEST_F(HostBridgeTest, InactiveObjectsAndLongTextsAreNotReached) {
  auto& b = bridge("{}");
  Receiver& r = receiver("Box");
  r.object().setActive(false);
  EXPECT_FALSE(b.deliver("Box", "answer", "x"));
  r.object().setActive(true);
  EXPECT_FALSE(b.deliver("Box", "answer", std::string(HostBridge::kMaxTextBytes + 1, 'a')));
  EXPECT_TRUE(b.deliver("Box", "answer", std::string(HostBridge::kMaxTextBytes, 'a')));
  EXPECT_EQ(r.texts.size(), 1u);
}

TEST_F(HostBridgeTest, RecentCallsKeepTheirArgumentsAndABoundedHistory) {
  auto& b = bridge("{}");
  b.call("A");
  b.call("B", "1", "2", "3");
  ASSERT_EQ(b.recentCalls().size(), 2u);
  EXPECT_TRUE(b.recentCalls()[0].args.empty());
  EXPECT_EQ(b.recentCalls()[1].args, (std::vector<std::string>{"1", "2", "3"}));
  for (size_t i = 0; i < HostBridge::kRecentCalls * 2; ++i) b.call("C");
  EXPECT_EQ(b.recentCalls().size(), HostBridge::kRecentCalls);
  EXPECT_EQ(b.callCount(), HostBridge::kRecentCalls * 2 + 2);
}

TEST(HostAnswers, AVideosLengthIsOneToSixtySeconds) {
  std::vector<std::string> problems;
  const auto a = HostAnswers::parse(R"({"answers": [
      {"method": "ad2000", "video": 5}, {"method": "A", "video": 0}, {"method": "A", "video": 61},
      {"method": "A", "video": "long"}, {"method": "B", "video": 1}, {"method": "C", "video": 60}]})",
                                    "host.json", problems);
  ASSERT_EQ(a.answers.size(), 3u);
  EXPECT_EQ(a.answers[0].video, 5.0);
  EXPECT_EQ(a.answers[1].video, 1.0);
  EXPECT_EQ(a.answers[2].video, 60.0);
  ASSERT_EQ(problems.size(), 3u);
  for (const std::string& p : problems) EXPECT_NE(p.find("'video' expects seconds from 1 to 60"), std::string::npos) << p;
}

class RewardedVideo : public HostBridgeTest {
 protected:
  RewardedVideo() : ui(rt_.emplaceService<ui::UiService>()) {}
  void seconds(double s) {
    for (int i = 0, n = static_cast<int>(s / 0.02 + 0.5); i < n; ++i) rt_.runFrame(0.02f);
  }
  ui::UiService& ui;
};

TEST_F(RewardedVideo, IsAskedForByNameAndItsCompletionRunsOnceTheVideoWasWatchedAndClosed) {
  auto& b = bridge(R"({"answers": [{"method": "ad2000", "video": 2}]})");
  Receiver& r = receiver("Popups");
  b.requestReward("ad2000", {"Popups", "answer"});
  ASSERT_EQ(b.recentCalls().size(), 1u);
  EXPECT_EQ(b.recentCalls()[0].method, "ad2000");
  EXPECT_TRUE(b.recentCalls()[0].args.empty()) << "the host is told the action name only";
  EXPECT_TRUE(b.videoPanel().playing());
  rt_.clock().timeScale = 0.0f;  // a paused game still plays the host's video
  seconds(1.0);
  EXPECT_FALSE(ui.click(rt_, RewardedVideoPanel::kCloseButton)) << "closed before its end";
  EXPECT_NEAR(b.videoPanel().secondsLeft(rt_), 1.0, 0.03);
  seconds(1.04);
  EXPECT_TRUE(ui.click(rt_, RewardedVideoPanel::kCloseButton));
  EXPECT_TRUE(r.texts.empty()) << "the completion is a host message: it comes between frames";
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts, std::vector<std::string>{""});
  EXPECT_FALSE(b.videoPanel().playing());
  EXPECT_EQ(rt_.findByName(RewardedVideoPanel::kObjectName), nullptr);
  EXPECT_FALSE(b.rewardEarned("ad2000")) << "one completion per request";
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.texts.size(), 1u);
}

TEST_F(RewardedVideo, TheStandInCoversTheUiAndKeepsItsTaps) {
  auto& b = bridge("{}");
  scene::SceneObject& under = rt_.createObject("Under");
  auto& button = under.addComponent<ui::UiButton>();
  button.rect.size = {1280.0f, 720.0f};
  b.requestReward("ad2000", {"Popups", "answer"});
  EXPECT_EQ(ui.buttonAt(rt_, {640.0f, 360.0f}), nullptr) << "a tap reached the menu under the video";
  EXPECT_EQ(ui.buttonAt(rt_, {100.0f, 100.0f}), nullptr);
  seconds(HostBridge::kDefaultVideoSeconds + 0.1);  // the default length when the host file names none
  const ui::UiButton* close = rt_.findByName(RewardedVideoPanel::kCloseButton)->component<ui::UiButton>();
  ui::ScreenRect rect{};
  for (const ui::PlacedElement& p : ui.layout(rt_))
    if (p.element == close) rect = p.rect;
  EXPECT_EQ(ui.buttonAt(rt_, {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f}), close);
}

TEST_F(RewardedVideo, ACompletionThatIsNoHostAnswerIsDroppedAndASceneChangeEarnsNothing) {
  auto& b = bridge(R"({"answers": [{"method": "ad2000", "video": 1}]})");
  Receiver& r = receiver("Popups");
  b.requestReward("ad2000", {"Popups", "plain"});
  b.requestReward("ad2000", {"Popups", "answer"});  // while one plays: ignored
  EXPECT_EQ(b.pendingRewards(), 1u);
  EXPECT_TRUE(log::captured("asked for while one is playing"));
  EXPECT_TRUE(b.rewardEarned("ad2000"));
  rt_.runFrame(0.02f);
  EXPECT_EQ(r.plainRuns, 0);
  EXPECT_TRUE(log::captured("not a host answer"));

  seconds(1.1);
  ASSERT_TRUE(rt_.loadSceneFromText(R"({"objects": []})", "next.json", "Next")) << rt_.lastLoadError();
  b.requestReward("ad2000", {"Popups", "answer"});
  ASSERT_TRUE(rt_.loadSceneFromText(R"({"objects": []})", "next.json", "Next")) << rt_.lastLoadError();
  EXPECT_FALSE(b.videoPanel().playing());
  EXPECT_FALSE(b.rewardEarned("ad2000")) << "the completion's scene is gone";
}

TEST(HostBridgeFile, MissingFileAnswersNothing) {
  log::setConsoleEnabled(false);
  log::clearCaptured();
  HostBridge b(std::filesystem::path("/nonexistent/host.json"));
  EXPECT_TRUE(b.answers().answers.empty());
  EXPECT_TRUE(log::captured("/nonexistent/host.json: cannot read"));
  HostBridge content(std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "host.json");
  EXPECT_FALSE(content.answers().answers.empty());
}

}  // namespace
}  // namespace hw::host
