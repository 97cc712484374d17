#pragma once
// Opens web pages in the system browser. Only http:// and https:// URLs pass (see urlProblem).
// Every call is written to the trace as a host call and to the debug log.
//
// Headless (the default) nothing is launched: the call is only recorded. The app switches on
// the browser in window mode; then the launcher (xdg-open) is started with posix_spawnp and
// the URL as one argument, never through a shell, and a detached thread reaps it so the frame
// never waits on the browser.

#include "platform/scene/service.h"

#include <string>

namespace hw::scene {
class SceneRuntime;
}
namespace hw::log {
class Trace;
}

namespace hw::host {

class UrlOpener : public scene::Service {
 public:
  /// True when the URL was accepted (and, with the browser on, its launcher started).
  bool open(const std::string& url);

  void setLaunchBrowser(bool launch) { launchBrowser_ = launch; }
  bool launchBrowser() const { return launchBrowser_; }
  /// The program started with the URL, looked up on PATH ("xdg-open").
  void setLauncher(std::string program) { launcher_ = std::move(program); }
  const std::string& launcher() const { return launcher_; }

  void installed(scene::SceneRuntime& runtime) override;

 private:
  bool launch(const std::string& url);

  log::Trace* trace_ = nullptr;  // the runtime's, once installed

  bool launchBrowser_ = false;
  std::string launcher_ = "xdg-open";
};

}  // namespace hw::host
