#include "app/game.h"

#if HW_HAVE_RENDER
#include "platform/host/url_opener.h"
#include "platform/log/log.h"
#include "render/game_window.h"
#include "render/player_options.h"

#include <iostream>
#endif

namespace hw::app {

#if HW_HAVE_RENDER

int runWindow(Game& game) {
  const GameOptions& o = game.options();
  render::WindowOptions w;
  w.width = o.width;
  w.height = o.height;
  w.minWidth = kMinWindowWidth;
  w.minHeight = kMinWindowHeight;
  w.fullscreen = o.fullscreen;
  w.mute = o.mute;
  w.delta = o.delta;
  // The player's saved cap, unless the command line names one.
  w.fps = o.fps ? *o.fps : render::loadOptions(render::defaultOptionsFile()).options.fpsCap;
  w.frames = o.frames;
  w.screenshot = o.screenshot;
  w.screenshotFrame = o.screenshotFrame;
  w.afterFrame = [&game] { game.afterFrame(); };
  w.recorder = &game.recorder();
  w.traceFrames = o.traceFrames;
  w.marks = &game.frameMarks();
  if (o.replay) {
    w.replay = true;
    w.replayDelta = [&game] { return game.scriptedDelta(); };
    w.replayFrames = game.scriptedFrames();
    // The recording's window size, so its pointer lands on the same buttons.
    if (const auto screen = game.scriptedScreen()) {
      w.width = screen->first;
      w.height = screen->second;
    }
  }
  // A player at a window gets the browser; scripted screenshot runs only record the call.
  auto& urls = *game.runtime().service<host::UrlOpener>();
  urls.setLaunchBrowser(!o.screenshot);
  const render::WindowRun run = render::runGameWindow(game.runtime(), w);
  if (!run.opened) {
    urls.setLaunchBrowser(false);
    if (o.screenshot) {
      std::cerr << "hornwild: no window could be opened, so no screenshot was taken (see the log above)\n";
      game.shutdown();
      return 1;
    }
    std::cerr << "hornwild: no window could be opened; running headless instead\n";
    return game.runHeadless();
  }
  // Escape, closing the window and a quit request all end on the same quit path.
  game.shutdown();
  return run.exitCode;
}

#else

int runWindow(Game& game) { return game.runHeadless(); }

#endif

}  // namespace hw::app
