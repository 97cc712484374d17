#include "render/game_window.h"

#include "platform/audio/audio.h"
#include "platform/input/key_codes.h"
#include "platform/log/log.h"
#include "platform/scene/scene_runtime.h"
#include "platform/ui/ui_service.h"
#include "render/audio_device.h"
#include "render/desktop_input.h"
#include "render/imgui_backends.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/touch_controls.h"
#include "render/ui_drawer.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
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

  bool open(const WindowOptions& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
      error = std::string("SDL could not start video: ") + SDL_GetError();
      return false;
    }
    sdl_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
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
    // Automated runs (a screenshot, a frame count) should not wait for the display.
    SDL_GL_SetSwapInterval(o.screenshot || o.frames ? 0 : 1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the game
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
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

 private:
  Renderer& renderer_;
  ui::UiService& ui_;
  TouchControls& touch_;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  math::Vec2 windowSize_{0.0f};
};

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

WindowRun runGameWindow(scene::SceneRuntime& runtime, const WindowOptions& options) {
  WindowRun run;
  WindowSystem system;
  std::string error;
  if (!system.open(options, error)) {
    log::error("window: {}", error);
    return run;
  }
  Renderer renderer;
  if (!renderer.init(error)) {
    log::error("window: {}", error);
    return run;
  }
  run.opened = true;

  // The game installs both before its first scene; a bare runtime gets them here.
  ui::UiService& uiService = runtime.emplaceService<ui::UiService>();
  audio::Mixer& mixer = runtime.emplaceService<audio::Mixer>(runtime.contentDir() / "sounds");
  mixer.setMasterVolume(options.masterVolume);
  AudioDevice audioDevice;
  if (options.mute) {
    mixer.setMuted(true);
    log::info("audio: muted (--mute); no audio device opened");
  } else if (!audioDevice.open(mixer)) {
    reportNoAudioDevice(audioDevice.lastError());
  }

  TouchControls touch;
  DesktopInput desktop(touch, [&](math::Vec2 p) { return uiService.buttonAt(runtime, p) != nullptr; });
  runtime.input().addSource(&desktop);
  runtime.input().addSource(&touch);
  WindowDrawer drawer(renderer, uiService, touch);
  runtime.setDrawer(&drawer);

  std::vector<double> frameMs;
  long long totalDrawCalls = 0;
  size_t lastShapes = 0;
  long long frame = 0;
  bool quit = false;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!quit) {
    const auto frameStart = Clock::now();
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(system.window(), &ww, &wh);
    SDL_GL_GetDrawableSize(system.window(), &dw, &dh);
    const math::Vec2 windowSize{static_cast<float>(ww), static_cast<float>(wh)};

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
        if (e.key.keysym.sym == SDLK_ESCAPE) quit = true;
        if (e.key.keysym.sym == SDLK_F11) system.toggleFullscreen();
      }
      desktop.handleEvent(e, windowSize);
    }
    if (quit) break;

    uiService.setScreenSize(windowSize);
    touch.setScreenSize(windowSize);
    drawer.setSizes(dw, dh, windowSize);

    const auto now = Clock::now();
    float delta = std::chrono::duration<float>(now - last).count();
    last = now;
    // Screenshots are taken of a repeatable frame: a fixed step unless one is given.
    if (options.delta) delta = *options.delta;
    else if (options.screenshot) delta = 1.0f / 60.0f;
    delta = std::clamp(delta, 0.0f, kMaxFrameDelta);

    runtime.runFrame(delta);
    ++frame;
    totalDrawCalls += renderer.lastFrame().drawCalls;
    lastShapes = renderer.lastFrame().shapes;

    if (options.screenshot && frame == options.screenshotFrame) {
      if (writeScreenshot(*options.screenshot, dw, dh, error)) {
        log::info("screenshot: frame {} written to {}", frame, options.screenshot->string());
      } else {
        log::error("screenshot: {}", error);
        run.exitCode = 1;
      }
      quit = true;
    }
    SDL_GL_SwapWindow(system.window());
    frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
    if (runtime.quitRequested() || runtime.shutDown()) quit = true;
    if (options.frames && frame >= *options.frames) quit = true;
  }

  if (options.screenshot && frame < options.screenshotFrame) {
    log::error("screenshot: the run ended at frame {}, before frame {} (--at-frame); nothing written", frame,
               options.screenshotFrame);
    run.exitCode = 1;
  }
  if (frame > 0)
    log::info("window stats: {} frames, median frame {:.2f} ms, {:.1f} draw calls per frame, {} shapes in the last frame",
              frame, median(frameMs), static_cast<double>(totalDrawCalls) / static_cast<double>(frame), lastShapes);
  runtime.setDrawer(nullptr);
  runtime.input().removeSource(&touch);
  runtime.input().removeSource(&desktop);
  audioDevice.close();  // before the mixer goes with the runtime
  renderer.release();
  return run;
}

}  // namespace hw::render
