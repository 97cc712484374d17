// An installed game: `cmake --install` lays out the executable, its content and the desktop
// files, and the installed executable run from another folder plays on its own content.
#include "support/read_file.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hw {
namespace {

// Installs the build into a temporary prefix, checks that the expected files arrived, then runs
// the installed executable for 60 headless frames. Both commands go through the shell with their
// output in log files, which become the failure messages.
int shell(const std::string& command) { return std::system(command.c_str()); }  // NOLINT(cert-env33-c)

TEST(Install, InstalledGameRunsFromAnotherFolderOnItsInstalledContent) {
  testing::TempDir dir("hornwild-install");
  const std::filesystem::path prefix = dir / "prefix";
  // cmake --install wants the build folder, taken here as the one holding the executable.
  const std::filesystem::path build = std::filesystem::path(HW_BINARY).parent_path();
  ASSERT_EQ(shell("cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' > '" +
                  (dir / "install.log").string() + "' 2>&1"),
            0)
      << testing::readFile(dir / "install.log");

  for (const char* file : {"bin/hornwild", "share/hornwild/content/scenes/build.json",
                           "share/hornwild/content/scenes/MainMenu.json",
                           "share/applications/com.quillmoor.hornwild.desktop",
                           "share/metainfo/com.quillmoor.hornwild.metainfo.xml",
                           "share/icons/hicolor/scalable/apps/com.quillmoor.hornwild.svg"})
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;

  const std::filesystem::path log = dir / "run.log";
  // Starting in / keeps paths relative to the source or build folder from resolving by luck, and
  // the display variables are removed so the run cannot lean on a desktop session.
  const int rc = shell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY '" + (prefix / "bin" / "hornwild").string() +
                       "' --headless --frames 60 --data-dir '" + (dir / "data").string() + "' > '" + log.string() +
                       "' 2>&1");
  const std::string out = testing::readFile(log);
  EXPECT_EQ(rc, 0) << out;
  // Exit code 0 alone would also pass if the game had found content elsewhere; this line ties the
  // run to the prefix.
  EXPECT_NE(out.find("content: " + (prefix / "share" / "hornwild" / "content").string()), std::string::npos) << out;
}

}  // namespace
}  // namespace hw
