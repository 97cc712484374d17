// The look as drawn, on a hidden window's GL context: the sun's shadows, the signal heads
// lit on their own side only, what the camera cannot see left out, vehicle glass by day and
// at evening, and the evening's sky.
#include "platform/graphics/shape_renderer.h"
#include "platform/graphics/sun_light.h"
#include "platform/scene/scene_runtime.h"
#include "render/renderer.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace hw::render {
namespace {

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

constexpr int kWidth = 320, kHeight = 180;

// Gives each test its own hidden window, GL 3.3 core context and renderer. A test builds a scene,
// draws it and reads single pixels back with no buffer swap in between, so a read belongs to the
// latest draw. Colours are compared with wide margins, not exact values.
class LookOnGl : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    if (!hasDisplay()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The attributes apply to windows and contexts made afterwards, so they must be set before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow("look", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    // Lets GLEW load the entry points of a core context. Its init can still leave a GL error
    // behind, so the loop below empties the queue; otherwise the tests' own glGetError checks
    // could fail on it.
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLEW_OK);
    while (glGetError() != GL_NO_ERROR) {
    }
    std::string error;
    ASSERT_TRUE(renderer_.init(error)) << error;
  }
  void TearDown() override {
    // Freeing GL objects needs a current context, so the renderer goes first, then the context,
    // then the window. The null checks cover a SetUp that stopped early.
    if (context_) renderer_.release();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }

  /// The pixel a world point lands on in the last frame drawn with `rt`'s camera.
  std::array<int, 3> pixelAt(const scene::SceneRuntime& rt, const math::Vec3& world) const {
    const CameraView v = cameraViewOf(rt, static_cast<float>(kWidth) / kHeight);
    // Dividing by w gives -1 to 1, which is then mapped onto the picture: its middle is pixel
    // (160, 90). y is not flipped because glReadPixels counts rows from the bottom. The point must
    // lie in front of the camera and inside the picture.
    const math::Vec4 clip = v.projection * v.view * math::Vec4(world, 1.0f);
    const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    const int y = static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * kHeight);
    std::array<uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
  }
  static int brightness(const std::array<int, 3>& p) { return p[0] + p[1] + p[2]; }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Renderer renderer_;
};

TEST_F(LookOnGl, ATowerCastsItsShadowDownSunFromMediumUpAndNotAtLow) {
  scene::SceneRuntime rt;
  auto& cam = rt.createObject("cam");
  // The camera looks down at the origin from x = 0, so the two points sampled at x = 3.5 and -3.5
  // are seen alike and only the shadow parts them.
  cam.setLocalPosition({0.0f, 12.0f, -12.0f});
  cam.setLocalRotation(math::lookRotation(-cam.localPosition()));
  rt.setCamera(&cam);
  // The light falls at 45 degrees, so the 6-high tower throws a shadow about 6 long from its side
  // at x = 0.5; x = 3.5 is the middle of it.
  rt.createObject("sun").addComponent<graphics::SunLight>().direction = {1.0f, -1.0f, 0.0f};
  auto& ground = rt.createObject("ground").addComponent<graphics::ShapeRenderer>();
  ground.kind = graphics::ShapeKind::Plane;
  ground.size = {60.0f, 1.0f, 60.0f};
  ground.color = {0.6f, 0.6f, 0.6f, 1.0f};
  auto& tower = rt.createObject("tower");
  tower.setLocalPosition({0.0f, 3.0f, 0.0f});
  tower.addComponent<graphics::ShapeRenderer>().size = {1.0f, 6.0f, 1.0f};

  // The light travels towards +X: the shadow lies on that side, the other side is open ground.
  const math::Vec3 shaded{3.5f, 0.0f, 0.0f}, open{-3.5f, 0.0f, 0.0f};
  for (Quality q : {Quality::Medium, Quality::High}) {
    renderer_.setQuality(q);
    renderer_.draw(rt, kWidth, kHeight);
    SCOPED_TRACE(std::string(qualityName(q)));
    EXPECT_GT(renderer_.lastFrame().shadowDrawCalls, 0);
    EXPECT_LT(brightness(pixelAt(rt, shaded)), brightness(pixelAt(rt, open)) * 3 / 4);
  }
  renderer_.setQuality(Quality::Low);
  renderer_.draw(rt, kWidth, kHeight);
  EXPECT_EQ(renderer_.lastFrame().shadowDrawCalls, 0);
  // With no shadow the two points may differ by at most 12, out of a possible sum of 765.
  EXPECT_NEAR(brightness(pixelAt(rt, shaded)), brightness(pixelAt(rt, open)), 12);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LookOnGl, ASignalHeadShowsItsLampOnlyToTheRoadItFaces) {
  // LampX is thin along X: its lamp faces along X. Seen end-on from Z it is a dark housing;
  // turned a quarter round, its lamp face looks at the camera.
  scene::SceneRuntime rt;
  // The camera stays at the origin looking along +Z, so the lamp, straight ahead, falls on the
  // middle pixel.
  auto& cam = rt.createObject("cam");
  rt.setCamera(&cam);
  auto& post = rt.createObject("Post0");
  post.setLocalPosition({0.0f, 0.0f, 1.5f});
  auto& lamp = rt.createObject("LampX", &post).addComponent<graphics::ShapeRenderer>();
  lamp.size = {0.18f, 0.5f, 0.3f};
  lamp.color = {0.1f, 0.9f, 0.2f, 1.0f};
  renderer_.setQuality(Quality::Medium);

  renderer_.draw(rt, kWidth, kHeight);
  const auto endOn = pixelAt(rt, {0.0f, 0.0f, 1.5f});
  EXPECT_LT(endOn[1], 60) << "the green shows on the side that faces the other street";

  // The quarter turn carries the lamp's +X side round to -Z, towards the camera.
  post.setLocalEulerAngles({0.0f, 90.0f, 0.0f});
  renderer_.draw(rt, kWidth, kHeight);
  const auto faceOn = pixelAt(rt, {0.0f, 0.0f, 1.5f});
  EXPECT_GT(faceOn[1], 150);
  // Green must also beat red, so a face that is merely bright or white fails.
  EXPECT_GT(faceOn[1], faceOn[0] + 60);
}

TEST_F(LookOnGl, WhatTheCameraCannotSeeIsNotDrawn) {
  scene::SceneRuntime rt;
  auto& cam = rt.createObject("cam");
  rt.setCamera(&cam);
  // Ten pairs at x from -5 to 4, one box 20 ahead and one 20 behind: shapes counts all 20,
  // shapesDrawn only the ten in view.
  for (int i = 0; i < 10; ++i) {
    auto& ahead = rt.createObject("ahead");
    ahead.setLocalPosition({static_cast<float>(i) - 5.0f, 0.0f, 20.0f});
    ahead.addComponent<graphics::ShapeRenderer>();
    auto& behind = rt.createObject("behind");
    behind.setLocalPosition({static_cast<float>(i) - 5.0f, 0.0f, -20.0f});
    behind.addComponent<graphics::ShapeRenderer>();
  }
  for (Quality q : {Quality::Low, Quality::Medium}) {
    renderer_.setQuality(q);
    renderer_.draw(rt, kWidth, kHeight);
    EXPECT_EQ(renderer_.lastFrame().shapes, 20u);
    EXPECT_EQ(renderer_.lastFrame().shapesDrawn, 10u);
  }
}

TEST_F(LookOnGl, AVehiclesWindowsReflectTheSkyByDayAndGlowWarmAtEvening) {
  // Seen from behind: the cabin of a car (an object with wheels) and a box of the same red
  // beside it that is no vehicle.
  scene::SceneRuntime rt;
  auto& cam = rt.createObject("cam");
  rt.setCamera(&cam);
  const math::Vec4 red{0.45f, 0.08f, 0.08f, 1.0f};
  auto& car = rt.createObject("Car");
  // The cabin's centre offset of 1.25 cancels this -1.25, so cabin and crate both sit level with
  // the eye, mirrored about the view's middle.
  car.setLocalPosition({-1.2f, -1.25f, 5.0f});
  auto& cabin = car.addComponent<graphics::ShapeRenderer>();
  cabin.size = {1.6f, 0.55f, 2.2f};
  cabin.center = {0.0f, 1.25f, 0.0f};
  cabin.color = red;
  // The wheel has no shape of its own, so it adds nothing to the picture.
  rt.createObject("WheelFL", &car).setLocalPosition({-0.85f, 0.35f, 1.4f});
  auto& plain = rt.createObject("Crate");
  plain.setLocalPosition({1.2f, 0.0f, 5.0f});
  auto& crate = plain.addComponent<graphics::ShapeRenderer>();
  crate.size = {1.6f, 0.55f, 2.2f};
  crate.color = red;
  // The middles of the faces nearest the camera: 5 - 2.2 / 2 = 3.9.
  const math::Vec3 window{-1.2f, 0.0f, 3.9f}, box{1.2f, 0.0f, 3.9f};

  renderer_.setQuality(Quality::Medium);
  renderer_.draw(rt, kWidth, kHeight);
  const auto glassByDay = pixelAt(rt, window), boxByDay = pixelAt(rt, box);
  EXPECT_GT(boxByDay[0], boxByDay[2] + 30) << "the crate shows its red";
  EXPECT_GT(glassByDay[2], glassByDay[0]) << "the window is tinted glass with the sky in it, not red paint";

  renderer_.setTimeOfDay(look::TimeOfDay::Evening);
  renderer_.draw(rt, kWidth, kHeight);
  const auto glassAtEvening = pixelAt(rt, window);
  renderer_.setTimeOfDay(look::TimeOfDay::Day);
  EXPECT_GT(glassAtEvening[0], glassAtEvening[2] + 30) << "lit from within, warm";
  EXPECT_GT(brightness(glassAtEvening), brightness(glassByDay) + 60);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LookOnGl, TheEveningSkyIsDuskBlueOverAnOrangeHorizonAtEveryQuality) {
  scene::SceneRuntime rt;
  auto& cam = rt.createObject("cam");
  rt.setCamera(&cam);  // looking level along +Z: the picture's middle row is the horizon
  // Samples two rows above the middle one, which is just on the sky side of the horizon since rows
  // count upwards.
  const auto horizon = [&] {
    std::array<uint8_t, 4> p{};
    glReadPixels(kWidth / 2, kHeight / 2 + 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
    SCOPED_TRACE(std::string(qualityName(q)));
    renderer_.setQuality(q);
    // Day is set again in each round because the round before left the renderer at evening.
    renderer_.setTimeOfDay(look::TimeOfDay::Day);
    renderer_.draw(rt, kWidth, kHeight);
    const auto day = horizon();
    renderer_.setTimeOfDay(look::TimeOfDay::Evening);
    renderer_.draw(rt, kWidth, kHeight);
    const auto evening = horizon();
    EXPECT_GT(day[2], day[0]);
    EXPECT_GT(evening[0], evening[2] + 40);
  }
  renderer_.setTimeOfDay(look::TimeOfDay::Day);
}

}  // namespace
}  // namespace hw::render
