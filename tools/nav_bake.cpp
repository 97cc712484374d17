// Bakes the navigation mesh of every scene in the build list at build time, so a first start
// reads it in place of building it. Each scene is loaded headless exactly as the game loads it
// (the mesh's file is named by a digest of the geometry the load collects, so the game finds
// the file only when its own load collects the same geometry), with a fresh cache of its own;
// the file the load writes there is copied to the output folder. Files of meshes no scene
// makes any more are removed from it.
//
//   hornwild_nav_bake --content DIR --out DIR

#include "app/game.h"
#include "platform/log/log.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/scene/scene_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int usage() {
  std::cerr << "usage: hornwild_nav_bake --content DIR --out DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path content, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view key = argv[i];
    if (key == "--content")
      content = argv[i + 1];
    else if (key == "--out")
      out = argv[i + 1];
    else
      return usage();
  }
  if (content.empty() || out.empty() || argc % 2 == 0) return usage();
  if (!fs::exists(content / "scenes" / "build.json")) {
    std::cerr << "hornwild_nav_bake: " << (content / "scenes" / "build.json").string() << " is missing\n";
    return 1;
  }

  // The game's cache folder follows XDG_CACHE_HOME: a fresh one, so nothing stale is read and
  // the user's own cache is not touched.
  const fs::path work = fs::temp_directory_path() / ("hornwild_nav_bake_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "cache");
  ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  hw::log::setConsoleEnabled(false);

  fs::create_directories(out, ec);
  if (ec) {
    std::cerr << "hornwild_nav_bake: cannot create " << out.string() << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<std::string> scenes;
  {
    hw::scene::SceneRuntime::Options ro;
    ro.contentDir = content;
    hw::scene::SceneRuntime runtime(ro);
    scenes = runtime.buildScenes();
  }

  int failures = 0;
  std::set<fs::path> baked;
  for (const std::string& name : scenes) {
    hw::app::GameOptions o;
    o.headless = true;
    o.scene = name;
    o.contentDir = content;
    o.dataDir = work / "data";
    hw::app::Game game(o);
    if (!game.init()) {
      std::cerr << "hornwild_nav_bake: scene '" << name << "' does not load\n";
      ++failures;
      continue;
    }
    auto* nav = game.runtime().service<hw::nav::NavMeshService>();
    if (!nav || !nav->hasMesh()) {
      std::cout << "hornwild_nav_bake: " << name << ": no walkable ground, nothing to bake\n";
      continue;
    }
    const fs::path from = nav->cachePath();
    if (nav->source() != hw::nav::NavMeshService::Source::Built || from.empty() || !fs::exists(from)) {
      std::cerr << "hornwild_nav_bake: scene '" << name << "': the mesh was not built and stored\n";
      ++failures;
      continue;
    }
    const fs::path to = out / from.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::cerr << "hornwild_nav_bake: cannot write " << to.string() << ": " << ec.message() << "\n";
      ++failures;
      continue;
    }
    baked.insert(to.filename());
    std::cout << "hornwild_nav_bake: " << name << ": " << nav->tileCount() << " tiles -> " << to.string() << "\n";
    game.shutdown();
  }

  for (const auto& entry : fs::directory_iterator(out, ec))
    if (entry.is_regular_file() && !baked.count(entry.path().filename()) && entry.path().filename() != "baked.stamp")
      fs::remove(entry.path(), ec);
  fs::remove_all(work, ec);
  if (failures) return 1;
  std::ofstream(out / "baked.stamp") << baked.size() << " meshes\n";
  return 0;
}
