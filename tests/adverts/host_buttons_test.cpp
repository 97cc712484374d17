/*
 * Checks the buttons whose visibility the host decides. On loading, each component sends the host
 * a request naming its object and the operation to call back; an answer of exactly -1 hides the
 * object, and other answers leave it shown. Three of the components then forward a press to the
 * host, while the e-mail one writes the answer into a label instead. The host may call back only
 * the operations a class has listed as answers.
 */
#include "adverts/email_manager.h"
#include "adverts/host_button.h"
#include "adverts/more_game_manager.h"
#include "adverts/policy_manager.h"
#include "adverts/zhuxiao_manager.h"

#include "adverts/advert_world.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"

#include <gtest/gtest.h>

namespace hw::adverts {
namespace {

using testing::AdvertWorld;

// One button class and its three names: setup is the host method called on loading, answer the
// operation the host calls back, and press the host method a click sends. Setup and answer differ
// only in the case of the first letter.
struct Kind {
  std::string type, setup, answer, press;
};
const std::vector<Kind> kPressable{
    {"PolicyManager", "SetPolicy", "setPolicy", "Policy"},
    {"ZhuxiaoManager", "SetZhuxiao", "setZhuxiao", "Zhuxiao"},
    {"MoreGameManager", "SetMoreGame", "setMoreGame", "MoreGame"},
};

// The extra text is spliced in right after the type, so it must begin with a comma. UiButton comes
// first, which puts the tested component at index 1, where ReadyLines picks it up. The Label
// object is there for the e-mail component to write to.
std::string buttonScene(const std::string& type, const std::string& extra = "") {
  return R"({"objects": [{"name": "Btn", "components": [{"type": "UiButton"}, {"type": ")" + type + "\"" + extra +
         "}]}, {\"name\": \"Label\", \"components\": [{\"type\": \"UiLabel\", \"text\": \"scene text\"}]}]}";
}

TEST(HostButtons, SetUpRequestAnswerAndPress) {
  struct Answer {
    std::optional<std::string> text;  // none: the host never answers
    bool visible;
  };
  // Only the exact text -1 hides the button: with a leading space it stays visible, as it does
  // when no answer comes.
  const std::vector<Answer> answers{{"-1", false}, {"", true}, {"1", true}, {"https://example.com", true},
                                    {" -1", true}, {std::nullopt, true}};
  for (const Kind& k : kPressable) {
    for (const Answer& a : answers) {
      SCOPED_TRACE(k.type + " answered " + a.text.value_or("(nothing)"));
      host::HostAnswers config;
      if (a.text) config.answers.push_back({k.setup, std::nullopt, std::nullopt, a.text, 0.1, "", std::nullopt});
      AdvertWorld w("2024-03-06T10:00:00+08:00", testing::kTestSettings, config);
      w.load(buttonScene(k.type));
      // The request goes out while the scene loads, before a frame has run. Its last argument is
      // the -1 that stands when the scene sets no TestValue.
      ASSERT_EQ(w.host().recentCalls().size(), 1u);
      const host::HostCall& call = w.host().recentCalls().front();
      EXPECT_EQ(call.method, k.setup);
      EXPECT_EQ(call.args, (std::vector<std::string>{"Btn", k.answer, "-1"}));
      scene::SceneObject* btn = w.rt().findByName("Btn");
      w.frames(10);
      EXPECT_EQ(btn->activeSelf(), a.visible);
      EXPECT_EQ(log::captured("Btn隐藏"), !a.visible);
      if (a.visible) {
        btn->component<ui::UiButton>()->press();
        EXPECT_EQ(w.host().recentCalls().back().method, k.press);
        EXPECT_TRUE(w.host().recentCalls().back().args.empty());
      }
    }
  }
}

// Loading sends one request and three reactivations send three more, which makes four; the press
// is the fifth. Were a handler added on each activation, the single press would send several
// calls.
TEST(HostButtons, ReactivationSendsANewRequestButAddsOneHandler) {
  for (const Kind& k : kPressable) {
    SCOPED_TRACE(k.type);
    AdvertWorld w("2024-03-06T10:00:00+08:00");
    w.load(buttonScene(k.type, R"(, "TestValue": "7")"));
    scene::SceneObject* btn = w.rt().findByName("Btn");
    for (int i = 0; i < 3; ++i) {
      btn->setActive(false);
      btn->setActive(true);
    }
    EXPECT_EQ(w.host().callCount(), 4u);
    EXPECT_EQ(w.host().recentCalls().back().args.back(), "7");
    EXPECT_EQ(btn->component<ui::UiButton>()->handlerCount(), 1u);
    btn->component<ui::UiButton>()->press();
    EXPECT_EQ(w.host().callCount(), 5u);
  }
}

TEST(HostButtons, EmailLineShowsTheAnsweredAddress) {
  struct Row {
    std::string answer;
    bool visible;
    std::string label;
  };
  const std::vector<Row> rows{{"12345", true, "客服邮箱：12345@example.com"},
                              {"-1", false, "scene text"},
                              {"", true, "客服邮箱：@example.com"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.answer);
    host::HostAnswers config;
    config.answers.push_back({"SetEmail", std::nullopt, std::nullopt, r.answer, 0.0, "", std::nullopt});
    AdvertWorld w("2024-03-06T10:00:00+08:00", testing::kTestSettings, config);
    w.load(buttonScene("EmailManager", R"(, "EmailNum": "Label")"));
    EXPECT_EQ(w.host().recentCalls().front().method, "SetEmail");
    EXPECT_EQ(w.host().recentCalls().front().args, (std::vector<std::string>{"Btn", "setEmail", "-1"}));
    scene::SceneObject* btn = w.rt().findByName("Btn");
    // This button is switched off even before the answer arrives, because the line is there to be
    // read, not pressed.
    EXPECT_FALSE(btn->component<ui::UiButton>()->enabled());
    w.frame();
    EXPECT_EQ(btn->activeSelf(), r.visible);
    EXPECT_EQ(w.rt().findByName("Label")->component<ui::UiLabel>()->text, r.label);
  }
}

TEST(HostButtons, MessagesOffTheAllowlistDoNothing) {
  AdvertWorld w("2024-03-06T10:00:00+08:00");
  w.load(buttonScene("PolicyManager"));
  scene::SceneObject* btn = w.rt().findByName("Btn");
  struct Row {
    std::string object, operation;
    bool delivered;
  };
  // Each message carries -1, so one wrongly let through to setPolicy would hide the button. The
  // accepted row has to stay last: it does hide it, and later rows would find it inactive.
  const std::vector<Row> rows{
      {"Btn", "Policy", false},         // an operation, but not a host answer
      {"Btn", "Reset", false},
      {"Btn", "setZhuxiao", false},     // another class's answer
      {"Btn", "SetActive", false},
      {"Nobody", "setPolicy", false},
      {"", "setPolicy", false},
      {"Btn", "setPolicy", true},
  };
  for (const Row& r : rows) {
    const size_t calls = w.host().callCount();
    EXPECT_EQ(w.host().deliver(r.object, r.operation, "-1"), r.delivered) << r.object << "." << r.operation;
    EXPECT_EQ(w.host().callCount(), calls) << r.operation;  // Policy did not run
    EXPECT_EQ(btn->activeSelf(), !r.delivered) << r.operation;
  }
  EXPECT_TRUE(log::captured("not a host answer"));
}

// Reset can be run by name through callOperation, although the allowlist test shows the host
// cannot reach it. Being an operation is thus not enough to be a host answer.
TEST(HostButtons, ReadyLines) {
  const std::vector<std::pair<std::string, std::string>> rows{{"PolicyManager", "隐私政策检测器已就绪"},
                                                              {"ZhuxiaoManager", "注销账号检测器已就绪"},
                                                              {"MoreGameManager", "更多精彩检测器已就绪"},
                                                              {"EmailManager", "邮箱检测器已就绪"}};
  for (const auto& [type, line] : rows) {
    AdvertWorld w("2024-03-06T10:00:00+08:00");
    w.load(buttonScene(type));
    EXPECT_TRUE(scene::SceneRuntime::callOperation(*w.rt().findByName("Btn")->components()[1], "Reset"));
    EXPECT_TRUE(log::captured(line)) << type;
  }
}

}  // namespace
}  // namespace hw::adverts
