// Window-mode tests: they need a display (scripts/test runs them under Xvfb) and skip without one.

#include "platform/graphics/shape_renderer.h"
#include "platform/scene/scene_runtime.h"
#include "render/renderer.h"
#include "render/screenshot.h"

#include <GL/glew.h>
#include <SDL.h>
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace hw::render {
namespace {

std::string testButtonsScene() { return std::string(HW_TEST_DATA_DIR) + "/scenes/test_ui_buttons.json"; }

namespace fs = std::filesystem;

bool displayAvailable() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  // Started once and kept: quitting unloads the GL driver, whose allocations then read as leaks.
  static const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return ok;
}

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

RunResult runGame(const std::string& arguments) {
  RunResult r;
  const std::string command = std::string("'") + HW_BINARY + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}


struct Image {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  const unsigned char* at(int x, int y) const { return pixels.get() + (static_cast<size_t>(y) * width + x) * 3; }
};

Image readPng(const fs::path& file) {
  Image image;
  int channels = 0;
  image.pixels.reset(stbi_load(file.string().c_str(), &image.width, &image.height, &channels, 3));
  return image;
}

/// The goat's fur lit by the sun: bright and warm (red at least blue), unlike the sky,
/// whose blue always leads, and the dark street under it.
bool isFur(const unsigned char* p) { return p[0] > 150 && p[1] > 150 && p[2] > 140 && p[0] + 4 >= p[2]; }

TEST(WindowScreenshot, FrameThirtyShowsTheGoatWhereItStands) {
  if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
  hw::testing::TempDir dir("hornwild-window");
  ASSERT_FALSE(dir.path().empty());
  const fs::path png = dir.path() / "out.png";
  const RunResult run = runGame("--scene Gameplay --mute --screenshot '" + png.string() +
                                "' --at-frame 30 --data-dir '" + (dir.path() / "data").string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("screenshot: frame 30 written"), std::string::npos) << run.output;

  const Image image = readPng(png);
  ASSERT_TRUE(image.pixels) << "the screenshot is not a readable PNG";
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);

  // Not one flat colour: count distinct colours on a coarse grid.
  std::set<uint32_t> colours;
  for (int y = 0; y < image.height; y += 16)
    for (int x = 0; x < image.width; x += 16) {
      const unsigned char* p = image.at(x, y);
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 20u);

  // The goat stands at the origin, 4 m ahead of the camera, 2 m below it and a little to the
  // left of it (the camera looks over the goat's right shoulder): left of the middle of the
  // lower half of the picture. Its fur shows there, and not on the street beside it.
  int furInGoatArea = 0, furBeside = 0;
  for (int y = 400; y < 640; ++y)
    for (int x = 400; x < 820; ++x) {
      if (!isFur(image.at(x, y))) continue;
      if (x >= 480 && x < 620) ++furInGoatArea;
      else if (x >= 680 && x < 820) ++furBeside;  // the on-screen buttons start further right
    }
  EXPECT_GT(furInGoatArea, 1500) << "the goat's colour is missing where it stands";
  EXPECT_EQ(furBeside, 0);
}

TEST(WindowScreenshot, AFrameNeverReachedIsAClearErrorAndNoFile) {
  if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
  hw::testing::TempDir dir("hornwild-window");
  const fs::path png = dir.path() / "never.png";
  const RunResult run = runGame("--scene '" + testButtonsScene() + "' --mute --frames 3 --screenshot '" + png.string() +
                                "' --at-frame 10 --data-dir '" + (dir.path() / "data").string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("before frame 10"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(png));
}

TEST(WindowScreenshot, UnwritableTargetIsAClearError) {
  if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
  hw::testing::TempDir dir("hornwild-window");
  const fs::path png = dir.path() / "no-such-folder" / "shot.png";
  const RunResult run = runGame("--scene '" + testButtonsScene() + "' --mute --screenshot '" + png.string() +
                                "' --at-frame 2 --data-dir '" + (dir.path() / "data").string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
}

TEST(WindowAudio, DeviceOpensOrTheGameSaysNoneWasFound) {
  if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
  hw::testing::TempDir dir("hornwild-window");
  const std::string data = " --data-dir '" + (dir.path() / "data").string() + "'";
  const RunResult run = runGame("--scene '" + testButtonsScene() + "' --frames 3" + data);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const bool opened = run.output.find("Hz stereo on") != std::string::npos;
  const bool none = run.output.find("no audio device found; the game goes on silent") != std::string::npos;
  EXPECT_TRUE(opened != none) << run.output;

  const RunResult muted = runGame("--scene '" + testButtonsScene() + "' --frames 3 --mute" + data);
  ASSERT_EQ(muted.exitCode, 0) << muted.output;
  EXPECT_NE(muted.output.find("audio: muted"), std::string::npos) << muted.output;
  EXPECT_EQ(muted.output.find("Hz stereo on"), std::string::npos) << muted.output;
}

struct WindowStats {
  long long frames = -1;
  double gameSeconds = -1.0;
};

/// "window stats: N frames in T s of game time ..." from the game's own log.
WindowStats readWindowStats(const std::string& output) {
  WindowStats stats;
  const size_t at = output.find("window stats: ");
  if (at != std::string::npos)
    std::sscanf(output.c_str() + at, "window stats: %lld frames in %lf s of game time", &stats.frames,
                &stats.gameSeconds);
  return stats;
}

// The cap is read from what the game says it ran: frames against the game time its clock
// advanced. A limiter never lets frames come faster than the cap, however fast the machine;
// how far below the cap a slow machine falls is not a test's business.
TEST(WindowPace, FramesComeNoFasterThanTheCap) {
  if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
  hw::testing::TempDir dir("hornwild-window");
  const std::string common = " --scene '" + testButtonsScene() + "' --mute --width 800 --height 480 --frames 40 --data-dir '" +
                             (dir.path() / "data").string() + "'";
  const struct {
    const char* flag;
    int cap;
  } cases[] = {{"--fps 20", 20}, {"--fps 30", 30}, {"", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const RunResult run = runGame(c.flag + common);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("frame rate capped at " + std::to_string(c.cap) + " a second"), std::string::npos)
        << run.output;
    const WindowStats stats = readWindowStats(run.output);
    ASSERT_EQ(stats.frames, 40) << run.output;
    ASSERT_GT(stats.gameSeconds, 0.0) << run.output;
    EXPECT_LE(static_cast<double>(stats.frames) / stats.gameSeconds, c.cap * 1.01) << run.output;
  }
}

TEST(Screenshot, FlipRowsReversesRowOrder) {
  std::vector<uint8_t> px{1, 2, 3, 4, 5, 6};  // 1 x 3, two channels... laid out as rows of 2 bytes
  flipRows(px, 1, 3, 2);
  EXPECT_EQ(px, (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
  std::vector<uint8_t> short_{1, 2};
  flipRows(short_, 2, 2, 3);  // too small for its size: left alone
  EXPECT_EQ(short_, (std::vector<uint8_t>{1, 2}));
}

/// A hidden window with a GL 3.3 core context for drawing in-process.
class GlContext : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!displayAvailable()) GTEST_SKIP() << "no display for SDL (run under xvfb-run)";
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("test", 0, 0, 320, 180, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(context_, nullptr) << SDL_GetError();
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLEW_OK);
    while (glGetError() != GL_NO_ERROR) {
    }
    std::string error;
    ASSERT_TRUE(renderer_.init(error)) << error;
  }
  void TearDown() override {
    if (context_) renderer_.release();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Renderer renderer_;
};

TEST_F(GlContext, AnyNumberOfBoxesCostsOneDrawCall) {
  for (int boxes : {1, 10, 2000}) {
    scene::SceneRuntime rt;
    for (int i = 0; i < boxes; ++i) {
      auto& o = rt.createObject("b");
      o.setLocalPosition({static_cast<float>(i % 50) * 2.0f, 0.0f, static_cast<float>(i / 50) * 2.0f});
      o.addComponent<graphics::ShapeRenderer>();
    }
    renderer_.draw(rt, 320, 180);
    SCOPED_TRACE(boxes);
    EXPECT_EQ(renderer_.lastFrame().shapeDrawCalls, 1);
    EXPECT_EQ(renderer_.lastFrame().drawCalls, 2);  // the sky and the boxes
    EXPECT_EQ(renderer_.lastFrame().shapes, static_cast<size_t>(boxes));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(GlContext, EachShapeKindAddsOneDrawCall) {
  scene::SceneRuntime rt;
  for (auto kind : {graphics::ShapeKind::Box, graphics::ShapeKind::Sphere, graphics::ShapeKind::Capsule,
                    graphics::ShapeKind::Plane, graphics::ShapeKind::Box, graphics::ShapeKind::Capsule})
    rt.createObject("s").addComponent<graphics::ShapeRenderer>().kind = kind;
  renderer_.draw(rt, 320, 180);
  // Box, sphere, cylinder (the capsules' bodies) and plane.
  EXPECT_EQ(renderer_.lastFrame().shapeDrawCalls, 4);
  EXPECT_EQ(renderer_.lastFrame().drawCalls, 5);
}

TEST_F(GlContext, AShapeInFrontOfTheCameraCoversTheMiddleInItsLitColour) {
  scene::SceneRuntime rt;
  auto& cam = rt.createObject("cam");
  rt.setCamera(&cam);
  auto& wall = rt.createObject("wall");
  wall.setLocalPosition({0.0f, 0.0f, 5.0f});
  auto& shape = wall.addComponent<graphics::ShapeRenderer>();
  shape.size = {4.0f, 4.0f, 0.2f};
  shape.color = {1.0f, 0.0f, 0.0f, 1.0f};
  renderer_.draw(rt, 320, 180);
  std::array<uint8_t, 4> middle{};
  glReadPixels(160, 90, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle.data());
  EXPECT_GT(middle[0], 60);
  EXPECT_LT(middle[1], 40);
  EXPECT_LT(middle[2], 40);
  std::array<uint8_t, 4> corner{};
  glReadPixels(2, 178, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());  // top left: sky
  EXPECT_GT(corner[2], corner[0]);

  shape.setColor({0.0f, 0.0f, 1.0f, 1.0f});  // swapped at run time
  renderer_.draw(rt, 320, 180);
  glReadPixels(160, 90, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle.data());
  EXPECT_LT(middle[0], 40);
  EXPECT_GT(middle[2], 60);
}

}  // namespace
}  // namespace hw::render
