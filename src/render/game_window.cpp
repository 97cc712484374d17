#include "render/game_window.h"

#include "platform/audio/audio.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_service.h"
#include "render/audio_device.h"
#include "render/desktop_input.h"
#include "render/frame_limiter.h"
#include "render/gl_context.h"
#include "render/options_window.h"
#include "render/pause_keys.h"
#include "render/imgui_backends.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/touch_controls.h"
#include "render/ui_drawer.h"
#include "render/ui_font.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace hw::render {

namespace {

constexpr float kMaxFrameDelta = 0.1f;  // seconds; a stall (a drag of the window) is not a leap in the game

/// Owns SDL, the window, the GL context and ImGui, released in the reverse order.
class WindowSystem {
 public:
  ~WindowSystem() {
    if (imguiOpenGl_) ImGui_ImplOpenGL3_Shutdown();
    if (imguiSdl_) ImGui_ImplSDL2_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // SDL's video stays up until the process ends: quitting it unloads the GL driver, whose
    // allocations then read as leaks to the sanitizers, and the game exits right after anyway.
    if (sdl_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool open(const WindowOptions& o, Quality quality, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
      error = std::string("SDL could not start video: ") + SDL_GetError();
      return false;
    }
    sdl_ = true;
    requestGlContext(quality);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Hornwild", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
      error = std::string("SDL could not open a window: ") + SDL_GetError();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
      return false;
    }
    glewExperimental = GL_TRUE;
    if (GLenum e = glewInit(); e != GLEW_OK) {
      error = std::string("GLEW could not load OpenGL: ") + reinterpret_cast<const char*>(glewGetErrorString(e));
      return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }  // glewInit leaves an error behind on core contexts

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the game
    loadUiFont();
    imguiSdl_ = ImGui_ImplSDL2_InitForOpenGL(window_, context_);
    imguiOpenGl_ = imguiSdl_ && ImGui_ImplOpenGL3_Init("#version 330");
    if (!imguiOpenGl_) {
      error = "Dear ImGui could not start on this OpenGL context";
      return false;
    }
    log::info("window: {}x{}, OpenGL {} ({})", o.width, o.height, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
  }

  SDL_Window* window() const { return window_; }

  void setFullscreen(bool full) {
    if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      log::warn("window: fullscreen switch failed: {}", SDL_GetError());
  }

  void toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      log::warn("window: fullscreen switch failed: {}", SDL_GetError());
  }

 private:
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool imguiSdl_ = false;
  bool imguiOpenGl_ = false;
};

/// The runtime's draw hook in window mode: scene, UI, on-screen controls, immediate labels.
class WindowDrawer final : public scene::FrameDrawer {
 public:
  WindowDrawer(Renderer& renderer, ui::UiService& ui, TouchControls& touch) : renderer_(renderer), ui_(ui), touch_(touch) {}

  void setSizes(int drawableWidth, int drawableHeight, math::Vec2 windowSize) {
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
    windowSize_ = windowSize;
  }

  void draw(scene::SceneRuntime& runtime) override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    renderer_.draw(runtime, drawableWidth_, drawableHeight_);
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    drawUi(list, runtime, ui_);
    drawTouchControls(list, touch_);
    ImGuiCanvas canvas(list);
    canvas.setScreenSize(static_cast<int>(windowSize_.x), static_cast<int>(windowSize_.y));
    runtime.runImmediateDraw(canvas);
    if (overlay) overlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  std::function<void()> overlay;  // desktop panels drawn over everything

 private:
  Renderer& renderer_;
  ui::UiService& ui_;
  TouchControls& touch_;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  math::Vec2 windowSize_{0.0f};
};

/// Vsync when the display refreshes at the cap (smoother than a sleep alone); the limiter runs
/// either way, since many drivers accept a swap interval and still do not wait.
void paceWithDisplay(SDL_Window* window, const WindowOptions& o) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const int refresh = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  // Automated runs (a screenshot, a frame count) should not wait for the display.
  const bool automated = o.screenshot || o.frames;
  const bool vsync = !automated && refresh > 0 && std::abs(refresh - o.fps) <= 1 && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync) SDL_GL_SetSwapInterval(0);
  const std::string rate = refresh > 0 ? "the display refreshes at " + std::to_string(refresh) + " Hz"
                                       : std::string("the display gives no refresh rate");
  log::info("window: frame rate capped at {} a second ({}; {})", o.fps, vsync ? "vsync and a limiter" : "a limiter",
            rate);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

struct GameWindow::Parts {
  Parts(scene::SceneRuntime& runtime, int fps)
      : runtime(runtime),
        desktop(touch, [this, &runtime](math::Vec2 p) { return ui && ui->buttonAt(runtime, p) != nullptr; }),
        limiter(fps, clock) {}

  /// False when the player asked to leave (Escape, the window closed).
  bool handleEvents(math::Vec2 windowSize) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pauseWhenUnfocused)
        pauseOnFocusLoss(runtime, *ui);
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && options.takeKey(e.key.keysym.sym)) continue;
      const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                         e.type == SDL_MOUSEWHEEL;
      if (mouse && ImGui::GetIO().WantCaptureMouse) continue;  // the options panel has the pointer
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
        if (e.key.keysym.sym == SDLK_ESCAPE && pressEscape(runtime, *ui) == EscapeResult::NotHandled) quit = true;
        if (e.key.keysym.sym == SDLK_F11) system.toggleFullscreen();
      }
      desktop.handleEvent(e, windowSize);
    }
    return !quit;
  }

  scene::SceneRuntime& runtime;
  OptionsWindow options{defaultOptionsFile()};
  WindowSystem system;
  Renderer renderer;
  bool rendererReady = false;
  ui::UiService* ui = nullptr;
  bool pauseWhenUnfocused = true;  // a player's run; a scripted one (frames, screenshot) is never paused
  AudioDevice audioDevice;
  TouchControls touch;
  DesktopInput desktop;
  std::unique_ptr<WindowDrawer> drawer;
  bool attached = false;  // input sources and drawer are on the runtime

  SteadyPaceClock clock;
  FrameLimiter limiter;
  double lastFrameStart = 0.0;

  long long frame = 0;
  double startGameTime = 0.0;
  std::vector<double> frameMs;
  long long totalDrawCalls = 0;
  size_t lastShapes = 0;
};

GameWindow::GameWindow(scene::SceneRuntime& runtime, WindowOptions options)
    : runtime_(runtime), options_(std::move(options)) {}

GameWindow::~GameWindow() { close(); }

bool GameWindow::open() {
  if (parts_) return true;
  parts_ = std::make_unique<Parts>(runtime_, options_.fps);
  parts_->pauseWhenUnfocused = !options_.screenshot && !options_.frames;
  Parts& p = *parts_;
  if (p.options.options().fullscreen) options_.fullscreen = true;
  std::string error;
  if (p.system.open(options_, p.options.options().quality, error)) p.rendererReady = p.renderer.init(error);
  if (!p.rendererReady) {
    log::error("window: {}", error);
    parts_.reset();
    return false;
  }
  run_.opened = true;
  paceWithDisplay(p.system.window(), options_);

  // The game installs both before its first scene; a bare runtime gets them here.
  p.ui = &runtime_.emplaceService<ui::UiService>();
  audio::Mixer& mixer = runtime_.emplaceService<audio::Mixer>(runtime_.contentDir() / "sounds");
  mixer.setMasterVolume(options_.masterVolume);
  if (options_.mute) {
    mixer.setMuted(true);
    log::info("audio: muted (--mute); no audio device opened");
  } else if (!p.audioDevice.open(mixer)) {
    reportNoAudioDevice(p.audioDevice.lastError());
  }

  p.desktop.setKeyMap([&p](int code) { return p.options.options().gameKeyFor(code); });
  runtime_.input().addSource(&p.desktop);
  runtime_.input().addSource(&p.touch);
  p.drawer = std::make_unique<WindowDrawer>(p.renderer, *p.ui, p.touch);
  p.drawer->overlay = [&p] {
    p.options.draw(ui::uiScale(p.ui->screenSize()), [&p](bool full) { p.system.setFullscreen(full); });
  };
  runtime_.setDrawer(p.drawer.get());
  p.attached = true;
  p.startGameTime = runtime_.clock().unscaledTime;
  // The first frame has no frame before it: it counts as one period long.
  p.lastFrameStart = p.clock.now() - p.limiter.period();
  return true;
}

bool GameWindow::frame() {
  if (!parts_) return false;
  Parts& p = *parts_;
  p.limiter.waitForNextFrame();
  const double frameStart = p.clock.now();

  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(p.system.window(), &ww, &wh);
  SDL_GL_GetDrawableSize(p.system.window(), &dw, &dh);
  const math::Vec2 windowSize{static_cast<float>(ww), static_cast<float>(wh)};
  if (!p.handleEvents(windowSize)) return false;
  p.ui->setScreenSize(windowSize);
  p.touch.setScreenSize(windowSize);
  p.touch.setEnabled(sceneWantsTouchControls(runtime_));
  p.touch.setStickShown(sceneShowsMovementStick(runtime_));
  p.options.update(runtime_);
  p.renderer.setQuality(p.options.options().quality);
  p.drawer->setSizes(dw, dh, windowSize);

  float delta = static_cast<float>(frameStart - p.lastFrameStart);
  p.lastFrameStart = frameStart;
  // Screenshots are taken of a repeatable frame: a fixed step unless one is given.
  if (options_.delta) delta = *options_.delta;
  else if (options_.screenshot) delta = 1.0f / 60.0f;
  delta = std::clamp(delta, 0.0f, kMaxFrameDelta);

  runtime_.runFrame(delta);
  if (runtime_.input().keyDown(input::kF1)) p.options.toggleOverlay();  // the keyboard's or a script's
  ++p.frame;
  p.totalDrawCalls += p.renderer.lastFrame().drawCalls;
  p.lastShapes = p.renderer.lastFrame().shapes;

  bool more = true;
  if (options_.screenshot && p.frame == options_.screenshotFrame) {
    std::string error;
    if (writeScreenshot(*options_.screenshot, dw, dh, error)) {
      log::info("screenshot: frame {} written to {}", p.frame, options_.screenshot->string());
    } else {
      log::error("screenshot: {}", error);
      run_.exitCode = 1;
    }
    more = false;
  }
  SDL_GL_SwapWindow(p.system.window());
  p.frameMs.push_back((p.clock.now() - frameStart) * 1000.0);
  if (runtime_.quitRequested() || runtime_.shutDown()) more = false;
  if (options_.frames && p.frame >= *options_.frames) more = false;
  return more;
}

WindowRun GameWindow::close() {
  if (!parts_) return run_;
  Parts& p = *parts_;
  if (options_.screenshot && p.frame < options_.screenshotFrame) {
    log::error("screenshot: the run ended at frame {}, before frame {} (--at-frame); nothing written", p.frame,
               options_.screenshotFrame);
    run_.exitCode = 1;
  }
  if (p.frame > 0) {
    // Game time, not wall time: it is what the game's rules saw, and what a test can check.
    const double gameTime = runtime_.clock().unscaledTime - p.startGameTime;
    log::info("window stats: {} frames in {:.3f} s of game time ({:.1f} a second, cap {}), median frame {:.2f} ms, "
              "{:.1f} draw calls per frame, {} shapes in the last frame",
              p.frame, gameTime, gameTime > 0.0 ? static_cast<double>(p.frame) / gameTime : 0.0, options_.fps,
              median(p.frameMs), static_cast<double>(p.totalDrawCalls) / static_cast<double>(p.frame), p.lastShapes);
  }
  if (p.attached) {
    runtime_.setDrawer(nullptr);
    runtime_.input().removeSource(&p.touch);
    runtime_.input().removeSource(&p.desktop);
  }
  p.audioDevice.close();  // before the mixer goes with the runtime
  if (p.rendererReady) p.renderer.release();
  parts_.reset();
  return run_;
}

WindowRun runGameWindow(scene::SceneRuntime& runtime, const WindowOptions& options) {
  GameWindow window(runtime, options);
  if (!window.open()) return window.close();
  while (window.frame()) {
  }
  return window.close();
}

}  // namespace hw::render
