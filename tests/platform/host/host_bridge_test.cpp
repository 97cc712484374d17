#include "platform/host/host_bridge.h"

#include "platform/log/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/class_builder.h"
#include "platform/scene/scene_runtime.h"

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
