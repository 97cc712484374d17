/*
 * Drives the UI service through a scene runtime and judges a press by its effect: a bound "play"
 * operation fills a particle burst, so a test counts particles before and after. Input reaches the
 * buttons either as a scripted source played frame by frame, or by calling the service directly,
 * which needs no frame. Other tests compare layout rectangles and hit tests with hand-computed
 * screen positions. The fixture shares the runtime, the service and one script with its tests, and
 * a scene must be loaded before objects are looked up.
 */
#include "platform/ui/ui_service.h"

#include "platform/graphics/particle_burst.h"
#include "platform/graphics/register_components.h"
#include "platform/input/input_script.h"
#include "platform/input/scripted_source.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/register_components.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_sprite.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>

namespace hw::ui {
namespace {

std::filesystem::path testButtonsScene() { return std::filesystem::path(HW_TEST_DATA_DIR) / "scenes" / "test_ui_buttons.json"; }

class UiServiceTest : public testing::RuntimeFixture {
 protected:
  // prepareUi is handed to the base constructor, before this fixture's own members exist, so it
  // has to be static and work only on the runtime it is given.
  UiServiceTest() : RuntimeFixture(&prepareUi) {
    service = &rt().emplaceService<UiService>();
    // Silences the console only: lines are still captured, and the tests below read them.
    log::setConsoleEnabled(false);
  }
  ~UiServiceTest() override {
    // The input holds a raw pointer to the source, so it must be taken out here, before the script
    // member is destroyed.
    if (script) rt().input().removeSource(script.get());
    log::setConsoleEnabled(true);
  }
  static void prepareUi(scene::SceneRuntime& runtime) {
    // The scenes use ParticleBurst next to the UI components, so both sets of classes must be
    // known before a scene loads.
    graphics::registerClasses(runtime.classes());
    registerClasses(runtime.classes());
  }
  // Call it once per test: a second call would destroy the first source while the input still
  // points to it. A failed parse leaves this function only, not the calling test, and no source is
  // added.
  void play(const std::string& text) {
    auto parsed = input::InputScript::parse(text, "test.input");
    ASSERT_TRUE(parsed) << parsed.error;
    script = std::make_unique<input::ScriptedSource>(std::move(*parsed.script));
    rt().input().addSource(script.get());
  }
  // The name must belong to a loaded object that has a ParticleBurst; neither pointer is checked.
  size_t particlesOf(const char* name) {
    return rt().findByName(name)->component<graphics::ParticleBurst>()->particles().size();
  }

  UiService* service = nullptr;
  std::unique_ptr<input::ScriptedSource> script;
};

TEST_F(UiServiceTest, ScriptedClickRunsTheBoundOperationAndAHiddenPanelsButtonDoesNot) {
  ASSERT_TRUE(rt().loadSceneFile(testButtonsScene(), "test_ui_buttons")) << rt().lastLoadError();
  play("1 click Menu/Play\n2 click Pause/Resume\n3 click Menu/Locked\n");
  // Script numbers count frames from 0: the click at 1 has not happened after one frame and has
  // after the second.
  frames(1);
  EXPECT_EQ(particlesOf("ShownEffect"), 0u);
  frames(1);
  EXPECT_EQ(particlesOf("ShownEffect"), 5u) << "the Play button's bound 'play' did not run";
  // Drops earlier lines, so the messages checked below come from the clicks at 2 and 3.
  log::clearCaptured();
  frames(2);
  EXPECT_EQ(particlesOf("HiddenEffect"), 0u) << "a button under an inactive panel ran";
  EXPECT_EQ(particlesOf("ShownEffect"), 5u) << "a button that is not interactable ran";
  EXPECT_TRUE(log::captured("click on 'Pause/Resume' found no shown button"));
  EXPECT_TRUE(log::captured("not interactable"));
}

TEST_F(UiServiceTest, ShowingThePanelMakesItsButtonClickable) {
  ASSERT_TRUE(rt().loadSceneFile(testButtonsScene(), "test_ui_buttons")) << rt().lastLoadError();
  // The search relies on roots() listing inactive objects too, as Pause is still hidden here.
  scene::SceneObject* pause = nullptr;
  for (scene::SceneObject* r : rt().roots())
    if (r->name() == "Pause") pause = r;
  ASSERT_NE(pause, nullptr);
  pause->setActive(true);
  EXPECT_TRUE(service->click(rt(), "Pause/Resume"));
  EXPECT_EQ(particlesOf("HiddenEffect"), 5u);
}

TEST_F(UiServiceTest, HandlersAddedAtRunTimeRunAfterTheBoundOperations) {
  ASSERT_TRUE(rt().loadSceneFile(testButtonsScene(), "test_ui_buttons")) << rt().lastLoadError();
  auto* button = rt().findByName("Menu/Play")->component<UiButton>();
  std::vector<size_t> seen;
  // Records the particle count at the moment it runs: 5 means the bound operation came first,
  // where 0 would mean the handler did.
  button->addHandler([&] { seen.push_back(particlesOf("ShownEffect")); });
  button->addHandler([&] { seen.push_back(100); });
  EXPECT_TRUE(service->click(rt(), "Menu/Play"));
  EXPECT_EQ(seen, (std::vector<size_t>{5, 100}));
}

TEST_F(UiServiceTest, PointerTapPressesTheButtonItWentDownAndUpOn) {
  ASSERT_TRUE(rt().loadSceneFile(testButtonsScene(), "test_ui_buttons")) << rt().lastLoadError();
  // Play sits in the middle of a 1280 x 720 screen, 200 x 60; Locked at the panel's bottom edge.
  play("1 pointer 640 360 down\n2 pointer 640 360 up\n"
       "4 pointer 640 360 down\n5 pointer 10 10 up\n");  // dragged off before release: no press
  // Runs script frames 0 to 2, the whole tap; the next three run 3 to 5, the drag.
  frames(3);
  EXPECT_EQ(particlesOf("ShownEffect"), 5u);
  frames(3);
  EXPECT_EQ(particlesOf("ShownEffect"), 5u);
}

TEST_F(UiServiceTest, LayoutPlacesChildrenInsideTheirParentAndScalesWithTheScreen) {
  ASSERT_TRUE(rt().loadSceneFile(testButtonsScene(), "test_ui_buttons")) << rt().lastLoadError();
  struct Row {
    math::Vec2 screen;
    ScreenRect play;
  };
  // The scale is the smaller of width / 1280 and height / 720. At 2560 x 1440 it is 2, so Play is
  // 400 x 120 at x = (2560 - 400) / 2 = 1080. At 1280 x 1440 it is min(1, 2) = 1, so the size
  // stays and y = (1440 - 60) / 2 = 690.
  const Row rows[] = {
      {{1280, 720}, {540, 330, 200, 60}},
      {{2560, 1440}, {1080, 660, 400, 120}},
      {{1280, 1440}, {540, 690, 200, 60}},  // a tall screen scales by its narrow side
  };
  for (const Row& row : rows) {
    service->setScreenSize(row.screen);
    const UiButton* play = rt().findByName("Menu/Play")->component<UiButton>();
    // Without this flag the test would pass when Play is missing from the layout.
    bool found = false;
    for (const PlacedElement& p : service->layout(rt())) {
      EXPECT_NE(p.element->object().name(), "Pause") << "an inactive panel was laid out";
      if (p.element != play) continue;
      found = true;
      EXPECT_FLOAT_EQ(p.rect.x, row.play.x);
      EXPECT_FLOAT_EQ(p.rect.y, row.play.y);
      EXPECT_FLOAT_EQ(p.rect.width, row.play.width);
      EXPECT_FLOAT_EQ(p.rect.height, row.play.height);
    }
    EXPECT_TRUE(found);
    // One pixel inside the top left corner hits and one pixel outside misses, so hit testing must
    // follow the scaled rectangle.
    EXPECT_EQ(service->buttonAt(rt(), {row.play.x + 1, row.play.y + 1}), play);
    EXPECT_EQ(service->buttonAt(rt(), {row.play.x - 1, row.play.y - 1}), nullptr);
  }
}

// A popup over a menu: the menu's button lies under the popup's drawn panel, a caption lies
// over the popup's own button, and an icon sits on it.
constexpr const char* kPopupOverMenu = R"({"objects": [
  {"name": "NextEffect", "components": [{"type": "ParticleBurst", "count": 5}]},
  {"name": "OkEffect", "components": [{"type": "ParticleBurst", "count": 5}]},
  {"name": "Menu", "components": [{"type": "UiPanel", "rect": {"size": [1280, 720]}, "color": [0, 0, 0, 0.5]}],
   "children": [{"name": "Next", "components": [{"type": "UiButton", "rect": {"offset": [100, 0], "size": [80, 80]},
                 "onClick": [{"object": "NextEffect", "operation": "play"}]}]}]},
  {"name": "Glass", "components": [{"type": "UiPanel", "rect": {"size": [1280, 720]}, "color": [0, 0, 0, 0]}]},
  {"name": "Popup", "components": [{"type": "UiPanel", "rect": {"size": [600, 300]}, "color": [0, 0, 0, 0.9]}],
   "children": [
     {"name": "Ok", "components": [{"type": "UiButton", "rect": {"offset": [-200, 0], "size": [120, 60]},
       "onClick": [{"object": "OkEffect", "operation": "play"}]}],
      "children": [{"name": "Icon", "components": [{"type": "UiSprite", "rect": {"size": [20, 20]}}]}]},
     {"name": "Caption", "components": [{"type": "UiLabel", "rect": {"offset": [-200, 0], "size": [300, 100]}, "text": "Rate"}]}
   ]}
]})";

TEST_F(UiServiceTest, APopupInFrontKeepsTheTapsOfTheButtonsUnderIt) {
  ASSERT_TRUE(rt().loadSceneFromText(kPopupOverMenu, "popup.json", "popup")) << rt().lastLoadError();
  // Offsets run from the screen's centre: 640 + 100 = 740. The popup's panel spans x 340 to 940
  // and y 210 to 510, so it covers this point.
  const math::Vec2 next{740, 360};  // the menu's button, under the popup's panel
  const math::Vec2 ok{440, 360};    // the popup's button, under its caption
  // The icon is centred on its button, so this is the same point as ok, with caption and icon both
  // over it.
  const math::Vec2 icon{440, 360};
  auto* nextButton = rt().findByName("Menu/Next")->component<UiButton>();
  auto* okButton = rt().findByName("Popup/Ok")->component<UiButton>();
  EXPECT_EQ(service->buttonAt(rt(), next), nullptr) << "the popup's panel lets a tap through";
  EXPECT_EQ(service->buttonAt(rt(), ok), okButton) << "a caption or an icon on a button hides it";
  EXPECT_EQ(service->buttonAt(rt(), icon), okButton);
  EXPECT_EQ(service->buttonAt(rt(), {1000, 100}), nullptr) << "the menu's own panel is no button";

  log::clearCaptured();
  play("1 pointer 740 360 down\n2 pointer 740 360 up\n3 click Menu/Next\n"
       "5 pointer 440 360 down\n6 pointer 440 360 up\n");
  // Frames 0 to 3 hold the tap and the scripted click on the covered button; the tap on Ok comes
  // in the next three.
  frames(4);
  EXPECT_EQ(particlesOf("NextEffect"), 0u) << "a button under the popup took a tap or a scripted click";
  EXPECT_TRUE(log::captured("click on 'Menu/Next' ignored: a panel in front of the button covers it"));
  frames(3);
  EXPECT_EQ(particlesOf("OkEffect"), 5u) << "the popup's own button did not take its tap";

  // Glass still lies over the whole menu, but its alpha is 0, so with the popup gone Next can be
  // reached again.
  rt().findByName("Popup")->setActive(false);
  EXPECT_EQ(service->buttonAt(rt(), next), nextButton) << "a closed popup still blocks; a clear panel must not";
  EXPECT_TRUE(service->click(rt(), "Menu/Next"));
  EXPECT_EQ(particlesOf("NextEffect"), 5u);
}

TEST(UiSprite, FillAmountFillsFromItsSide) {
  struct Row {
    FillDirection direction;
    ScreenRect expected;
  };
  const ScreenRect full{10, 20, 100, 50};
  // A quarter of 100 x 50 is 25 wide or 12.5 high. Filling from the far side moves the origin: x =
  // 10 + 100 - 25 = 85, y = 20 + 50 - 12.5 = 57.5.
  const Row rows[] = {
      {FillDirection::LeftToRight, {10, 20, 25, 50}},
      {FillDirection::RightToLeft, {85, 20, 25, 50}},
      {FillDirection::TopToBottom, {10, 20, 100, 12.5f}},
      {FillDirection::BottomToTop, {10, 57.5f, 100, 12.5f}},
  };
  for (const Row& row : rows) {
    UiSprite s;
    s.fillDirection = row.direction;
    s.setFillAmount(0.25f);
    const ScreenRect r = s.filledPart(full);
    EXPECT_FLOAT_EQ(r.x, row.expected.x);
    EXPECT_FLOAT_EQ(r.y, row.expected.y);
    EXPECT_FLOAT_EQ(r.width, row.expected.width);
    EXPECT_FLOAT_EQ(r.height, row.expected.height);
  }
  UiSprite s;
  s.setFillAmount(3.0f);  // a crime rate above 1 shows a full star
  EXPECT_FLOAT_EQ(s.fillAmount, 1.0f);
}

TEST_F(UiServiceTest, BadButtonBindingIsAClearLoadError) {
  const char* bad = R"({"objects": [{"name": "B", "components": [
      {"type": "UiButton", "onClick": [{"object": "Nowhere", "operation": "play"}]}]}]})";
  // No object is called Nowhere, so the whole load must fail, and the error must name the field at
  // fault.
  EXPECT_FALSE(rt().loadSceneFromText(bad, "bad.json", "bad"));
  EXPECT_NE(rt().lastLoadError().find("onClick"), std::string::npos) << rt().lastLoadError();
}

}  // namespace
}  // namespace hw::ui
