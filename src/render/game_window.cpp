#include "render/game_window.h"

#include "platform/audio/audio.h"
#include "platform/input/input_recorder.h"
#include "platform/input/key_codes.h"
#include "platform/log/frame_marks.h"
#include "platform/log/log.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"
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
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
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

  /// Drops the multisampling a high quality asked for, so a GL without it still opens; false
  /// when none was asked (nothing to retry).
  static bool withoutMultisampling() {
    int buffers = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    if (buffers == 0) return false;
    log::warn("window: no multisampled framebuffer here; edges stay unsmoothed");
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    return true;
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
    auto makeWindow = [&] {
      window_ = SDL_CreateWindow("Hornwild", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
      if (!window_) error = std::string("SDL could not open a window: ") + SDL_GetError();
      else SDL_SetWindowMinimumSize(window_, std::min(o.minWidth, o.width), std::min(o.minHeight, o.height));
      return window_ != nullptr;
    };
    if (!makeWindow() && !(withoutMultisampling() && makeWindow())) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_ && withoutMultisampling()) {
      // A multisampled framebuffer belongs to the window: make the window again without one.
      SDL_DestroyWindow(window_);
      if (!makeWindow()) return false;
      context_ = SDL_GL_CreateContext(window_);
    }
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
    drawStart = log::FrameMarks::Clock::now();
    renderer_.draw(runtime, drawableWidth_, drawableHeight_);
    const auto drawn = log::FrameMarks::Clock::now();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    drawUi(list, runtime, ui_);
    drawTouchControls(list, touch_);
    ImGuiCanvas canvas(list);
    canvas.setScreenSize(static_cast<int>(windowSize_.x), static_cast<int>(windowSize_.y));
    runtime.runImmediateDraw(canvas);
    if (overlay) overlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    drawEnd = log::FrameMarks::Clock::now();
    renderMs = std::chrono::duration<double, std::milli>(drawn - drawStart).count();
    uiMs = std::chrono::duration<double, std::milli>(drawEnd - drawn).count();
    ++draws;
  }

  std::function<void()> overlay;  // desktop panels drawn over everything
  double renderMs = 0.0;          // the last draw's scene, milliseconds
  double uiMs = 0.0;              // ... and its UI, labels and panels
  long long draws = 0;
  log::FrameMarks::Clock::time_point drawStart, drawEnd;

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

/// The frame's phases in milliseconds, from the window loop and the probes among the runtime's
/// services (log::FrameMarks): "behaviours" holds the behaviour hooks but the animation
/// controllers' and what runs between frames (delayed calls, destroys).
struct FramePhases {
  enum Phase { Input, Behaviours, Animation, Physics, Navigation, Render, Ui, Present };
  static constexpr int kCount = 8;
  static constexpr std::array<const char*, kCount> kNames{"input",      "behaviours", "animation", "physics",
                                                          "navigation", "render",     "ui",        "present"};
  std::array<double, kCount> ms{};
  double& operator[](Phase p) { return ms[static_cast<size_t>(p)]; }
};

/// The last seconds of phases for the F3 overlay's moving graph.
class PhaseHistory {
 public:
  static constexpr size_t kFrames = 300;  // five seconds at 60 a second
  void push(const FramePhases& f) {
    for (int i = 0; i < FramePhases::kCount; ++i) values_[static_cast<size_t>(i)][next_] = static_cast<float>(f.ms[static_cast<size_t>(i)]);
    next_ = (next_ + 1) % kFrames;
    filled_ = std::min(filled_ + 1, kFrames);
  }
  const float* series(int phase) const { return values_[static_cast<size_t>(phase)].data(); }
  int offset() const { return static_cast<int>(next_); }
  float average(int phase) const {
    if (filled_ == 0) return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < filled_; ++i) sum += values_[static_cast<size_t>(phase)][(next_ + kFrames - 1 - i) % kFrames];
    return sum / static_cast<float>(filled_);
  }

 private:
  std::array<std::array<float, kFrames>, FramePhases::kCount> values_{};
  size_t next_ = 0;
  size_t filled_ = 0;
};

struct FrameCounts {
  size_t objects = 0, bodies = 0, agents = 0;
  int drawCalls = 0;
};

/// Adds one runtime frame (from `start` to `end`, drawn or not) to the phases.
void addRuntimePhases(FramePhases& phases, log::FrameMarks::Clock::time_point start,
                      log::FrameMarks::Clock::time_point end, bool drawn, const WindowDrawer& d,
                      const log::FrameMarks* m) {
  auto ms = [](auto from, auto to) { return std::max(0.0, std::chrono::duration<double, std::milli>(to - from).count()); };
  // The draw itself is counted apart (render, UI); the rest of the frame is the runtime's.
  const double drawMs = drawn ? ms(d.drawStart, d.drawEnd) : 0.0;
  const bool marked = m && m->inputDone >= start && m->inputDone <= end;
  if (!marked) {
    phases[FramePhases::Behaviours] += std::max(0.0, ms(start, end) - drawMs);
    return;
  }
  phases[FramePhases::Input] += ms(start, m->inputDone);
  phases[FramePhases::Navigation] += ms(m->inputDone, m->servicesDone);
  phases[FramePhases::Physics] += m->physicsMs;
  const auto behavioursEnd = drawn ? d.drawStart : end;
  const double hooks = m->physicsHooksMs + ms(m->physicsDone, behavioursEnd) + (drawn ? ms(d.drawEnd, end) : 0.0);
  phases[FramePhases::Animation] += std::min(m->animationMs, hooks);
  phases[FramePhases::Behaviours] += std::max(0.0, hooks - m->animationMs);
}

FrameCounts countFrame(const scene::SceneRuntime& runtime, const Renderer& renderer) {
  FrameCounts c;
  c.objects = runtime.objectCount();
  if (const auto* physics = runtime.service<physics::PhysicsWorld>()) c.bodies = physics->bodyCount();
  c.agents = runtime.findComponents<nav::NavAgent>().size();
  c.drawCalls = renderer.lastFrame().drawCalls;
  return c;
}

void drawFrameOverlay(const PhaseHistory& history, const FramePhases& last, const FrameCounts& counts) {
  const float fontScale = 15.0f / std::max(ImGui::GetFontSize(), 1.0f);
  ImGui::SetNextWindowPos({10.0f, 40.0f}, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.75f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("Frame (F3)", nullptr, flags)) {
    // The game's font is loaded large for the HUD; the overlay is small print.
    ImGui::SetWindowFontScale(fontScale);
    double total = 0.0;
    for (double v : last.ms) total += v;
    ImGui::Text("frame %.2f ms   objects %zu   bodies %zu   agents %zu   draw calls %d", total, counts.objects,
                counts.bodies, counts.agents, counts.drawCalls);
    for (int i = 0; i < FramePhases::kCount; ++i) {
      ImGui::PushID(i);
      const float avg = history.average(i);
      ImGui::PlotLines("", history.series(i), static_cast<int>(PhaseHistory::kFrames), history.offset(), nullptr,
                       0.0f, std::max(3.0f * avg, 1.0f), {300.0f, 26.0f});
      ImGui::SameLine();
      ImGui::Text("%-8s %6.2f ms (%.2f over 5 s)", FramePhases::kNames[static_cast<size_t>(i)],
                  last.ms[static_cast<size_t>(i)], static_cast<double>(avg));
      ImGui::PopID();
    }
    ImGui::TextDisabled("behaviours: every hook but animation's, and what runs between frames");
  }
  ImGui::End();
}

}  // namespace

struct GameWindow::Parts {
  Parts(scene::SceneRuntime& runtime, int fps)
      : runtime(runtime),
        desktop(touch, [this, &runtime](math::Vec2 p) { return ui && ui->buttonAt(runtime, p) != nullptr; }),
        limiter(fps, clock) {}

  /// False when the player asked to leave (the window closed; Escape in a replay). The game's
  /// own keys (Escape, F-keys) are read from the input layer after the frame.
  bool handleEvents(math::Vec2 windowSize, bool replay) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && options.takeKey(e.key.keysym.sym)) continue;
      const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                         e.type == SDL_MOUSEWHEEL;
      if (mouse && ImGui::GetIO().WantCaptureMouse) continue;  // the options panel has the pointer
      if (replay) {
        // The game's input is the recording's; the keyboard drives the player of it.
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0) quit = replayKey(e.key.keysym.sym) || quit;
        continue;
      }
      desktop.handleEvent(e, windowSize);
    }
    return !quit;
  }

  /// A key of the replay's player; true for Escape (leave).
  bool replayKey(SDL_Keycode key) {
    switch (key) {
      case SDLK_ESCAPE: return true;
      case SDLK_SPACE: replayPaused = !replayPaused; break;
      case SDLK_PERIOD:
      case SDLK_RIGHT: replayPaused = true; replayStep = true; break;
      case SDLK_1: replaySpeed = 0.5; break;
      case SDLK_2: replaySpeed = 1.0; break;
      case SDLK_3: replaySpeed = 4.0; break;
      case SDLK_F3: overlayShown = !overlayShown; break;
      default: break;
    }
    return false;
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

  long long frame = 0;  // frames of the game run
  double startGameTime = 0.0;
  bool replayPaused = false;
  bool replayStep = false;
  double replaySpeed = 1.0;    // game frames per window frame
  double replayCredit = 0.0;   // game frames owed at that speed
  bool overlayShown = false;   // F3
  PhaseHistory phases;
  FramePhases lastPhases;
  FrameCounts lastCounts;
  FramePhases secondSum;       // for --trace-frames
  int secondFrames = 0;
  double secondStart = 0.0;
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
  p.desktop.setReportFocus(p.pauseWhenUnfocused);
  if (!options_.replay) {
    runtime_.input().addSource(&p.desktop);
    runtime_.input().addSource(&p.touch);
  }
  p.drawer = std::make_unique<WindowDrawer>(p.renderer, *p.ui, p.touch);
  p.drawer->overlay = [this, &p] {
    p.options.draw(ui::uiScale(p.ui->screenSize()), [&p](bool full) { p.system.setFullscreen(full); });
    if (p.overlayShown) drawFrameOverlay(p.phases, p.lastPhases, p.lastCounts);
    if (replayLabel) replayLabel();
  };
  runtime_.setDrawer(p.drawer.get());
  p.attached = true;
  if (options_.replay) {
    const std::optional<long long> end = options_.replayFrames;
    replayLabel = [&p, end] {
      char text[128];
      std::snprintf(text, sizeof text, "replay  frame %lld%s%s  %sx%s", p.frame, end ? " / " : "",
                    end ? std::to_string(*end).c_str() : "", p.replaySpeed == 0.5 ? "1/2" : p.replaySpeed == 1.0 ? "1" : "4",
                    p.replayPaused ? "  paused (Space plays, . steps)" : "");
      ImDrawList& list = *ImGui::GetForegroundDrawList();
      constexpr float kSize = 20.0f;  // pixels; the game's font is loaded larger for the HUD
      const float width = ImGui::CalcTextSize(text).x * kSize / std::max(ImGui::GetFontSize(), 1.0f);
      const ImVec2 at{ImGui::GetIO().DisplaySize.x - width - 110.0f, 14.0f};  // left of the pause button
      list.AddRectFilled({at.x - 8.0f, at.y - 5.0f}, {at.x + width + 8.0f, at.y + kSize + 5.0f}, IM_COL32(0, 0, 0, 170),
                         4.0f);
      list.AddText(ImGui::GetFont(), kSize, at, IM_COL32(255, 255, 255, 255), text);
    };
  }
  p.secondStart = p.clock.now();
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
  if (!p.handleEvents(windowSize, options_.replay)) return false;
  p.ui->setScreenSize(windowSize);
  if (options_.recorder) options_.recorder->setScreen(ww, wh);
  p.touch.setScreenSize(windowSize);
  p.touch.setShownBeforeTouch(p.options.options().touchControls);
  p.touch.setEnabled(!options_.replay && sceneWantsTouchControls(runtime_));
  p.touch.setStickShown(sceneShowsMovementStick(runtime_));
  p.options.update(runtime_);
  p.renderer.setQuality(p.options.options().quality);
  p.renderer.setTimeOfDay(p.options.options().timeOfDay);
  p.drawer->setSizes(dw, dh, windowSize);
  const double eventsDone = p.clock.now();

  float delta = static_cast<float>(frameStart - p.lastFrameStart);
  p.lastFrameStart = frameStart;
  // A fixed step is run as given; a measured one is capped, so a stall (a drag of the window) is
  // not a leap in the game. Screenshots are taken of a repeatable frame.
  if (options_.delta) delta = *options_.delta;
  else if (options_.screenshot) delta = 1.0f / 60.0f;
  else delta = std::clamp(delta, 0.0f, kMaxFrameDelta);

  // How many game frames this window frame runs: one, or a replay's share at its speed.
  int steps = 1;
  if (options_.replay) {
    const bool atEnd = options_.replayFrames && p.frame >= *options_.replayFrames;
    if (atEnd && !options_.frames && !options_.screenshot) p.replayPaused = true;
    steps = 0;
    if (p.replayStep && !atEnd) steps = 1;
    else if (!p.replayPaused) {
      p.replayCredit += p.replaySpeed;
      steps = static_cast<int>(std::floor(p.replayCredit));
      p.replayCredit -= steps;
    }
    p.replayStep = false;
  }
  const long long drawsBefore = p.drawer->draws;
  FramePhases phases;
  phases[FramePhases::Input] = (eventsDone - frameStart) * 1000.0;
  bool more = true;
  for (int i = 0; i < steps && more; ++i) {
    const float step = options_.replay && options_.replayDelta ? options_.replayDelta().value_or(1.0f / 60.0f) : delta;
    const auto runStart = log::FrameMarks::Clock::now();
    const long long drawsThen = p.drawer->draws;
    runtime_.runFrame(step);
    addRuntimePhases(phases, runStart, log::FrameMarks::Clock::now(), p.drawer->draws > drawsThen, *p.drawer,
                     options_.marks);
    ++p.frame;
    if (options_.afterFrame) options_.afterFrame();
    // The keyboard's or a script's: through the input layer, as every key the game reacts to.
    const input::Input& in = runtime_.input();
    if (in.keyDown(input::kF1)) p.options.toggleOverlay();
    if (in.keyDown(input::kF3) && !options_.replay) p.overlayShown = !p.overlayShown;
    if (in.keyDown(input::kF11) && !options_.replay) p.system.toggleFullscreen();
    p.totalDrawCalls += p.renderer.lastFrame().drawCalls;
    p.lastShapes = p.renderer.lastFrame().shapes;
    if (runtime_.quitRequested() || runtime_.shutDown()) more = false;
    if (options_.frames && p.frame >= *options_.frames) more = false;
    if (options_.screenshot && p.frame == options_.screenshotFrame) break;
  }
  if (p.drawer->draws == drawsBefore && more) p.drawer->draw(runtime_);  // a paused replay still shows its frame
  phases[FramePhases::Render] = p.drawer->renderMs;
  phases[FramePhases::Ui] = p.drawer->uiMs;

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
  const double presentStart = p.clock.now();
  SDL_GL_SwapWindow(p.system.window());
  const double frameEnd = p.clock.now();
  p.frameMs.push_back((frameEnd - frameStart) * 1000.0);

  phases[FramePhases::Present] = (frameEnd - presentStart) * 1000.0;
  p.lastPhases = phases;
  p.phases.push(p.lastPhases);
  if (p.overlayShown || options_.traceFrames) p.lastCounts = countFrame(runtime_, p.renderer);
  if (options_.traceFrames) {
    for (int i = 0; i < FramePhases::kCount; ++i) p.secondSum.ms[static_cast<size_t>(i)] += p.lastPhases.ms[static_cast<size_t>(i)];
    ++p.secondFrames;
    if (frameEnd - p.secondStart >= 1.0 && runtime_.trace().isOpen()) {
      nlohmann::json fields = nlohmann::json::object();
      for (int i = 0; i < FramePhases::kCount; ++i)
        fields[std::string(FramePhases::kNames[static_cast<size_t>(i)]) + "_ms"] =
            std::round(p.secondSum.ms[static_cast<size_t>(i)] / p.secondFrames * 1000.0) / 1000.0;
      fields["frames"] = p.secondFrames;
      fields["objects"] = p.lastCounts.objects;
      fields["bodies"] = p.lastCounts.bodies;
      fields["agents"] = p.lastCounts.agents;
      fields["draw_calls"] = p.lastCounts.drawCalls;
      runtime_.trace().emit("frame_stats", std::move(fields));
      p.secondSum = {};
      p.secondFrames = 0;
      p.secondStart = frameEnd;
    }
  }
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
