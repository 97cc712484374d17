#pragma once
// Options of a headless run of the play scene with the source tree's content, its settings and
// its trace kept under `dir`, playing a demo input of content/demo when one is named.

#include "app/game_options.h"

#include <filesystem>
#include <string>

namespace hw::testing {

inline app::GameOptions headlessPlayRun(const std::filesystem::path& dir, const std::string& demo = {}) {
  app::GameOptions o;
  o.headless = true;
  o.scene = "Gameplay";
  if (!demo.empty()) o.inputScript = std::filesystem::path(HW_SOURCE_CONTENT_DIR) / "demo" / demo;
  o.trace = dir / "trace.jsonl";
  o.dataDir = dir / "data";
  o.contentDir = HW_SOURCE_CONTENT_DIR;
  return o;
}

}  // namespace hw::testing
