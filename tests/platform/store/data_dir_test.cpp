/*
 * Checks the order in which the data folder is chosen: an override, an absolute XDG_DATA_HOME,
 * HOME, then the home folder of the user's account. The choice depends on process-wide variables,
 * so each test sets them through a guard that restores them.
 */
#include "platform/store/data_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace hw::store {
namespace {

// Sets or unsets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the pointer from getenv may go stale once the variable is
    // changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly over a newer value.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDirTest, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/xdg/data", "/home/g", "/xdg/data/hornwild"},
      {"relative/data", "/home/g", "/home/g/.local/share/hornwild"},  // relative XDG value is ignored
      {"", "/home/g", "/home/g/.local/share/hornwild"},
      {nullptr, "/home/g", "/home/g/.local/share/hornwild"},
  };
  for (const Case& c : cases) {
    // Both guards end with each pass, so no row sees the values of the one before.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(defaultDataDir(), std::filesystem::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataDirTest, WithoutUsableHomeStillGivesAnAbsoluteFolder) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "not/absolute");
  // With HOME relative, the account entry is the remaining source.
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(defaultDataDir(), std::filesystem::path(account->pw_dir) / ".local/share/hornwild");
}

TEST(DataDirTest, OverrideWins) {
  ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(resolveDataDir(std::filesystem::path("/tmp/saves")), std::filesystem::path("/tmp/saves"));
  EXPECT_EQ(resolveDataDir(std::nullopt), std::filesystem::path("/xdg/data/hornwild"));
}

}  // namespace
}  // namespace hw::store
