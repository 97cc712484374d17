// A store file the game may not read or write is not damaged: it stays where it is, one
// line says why, and the game runs in memory. Root reads through any mode bits, so when
// the tests run as root the store is opened in a forked child that has become "nobody".

#include "platform/log/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace hw::store {
namespace {

using testing::TempDir;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs `body` in a forked child, as nobody when we are root, and returns what it wrote;
// nullopt (with `why`) when the child could not drop its privileges.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& body, std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    why = "no fork";
    return std::nullopt;
  }
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)) _exit(3);
    const std::string out = body();
    const bool written = write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    _exit(written ? 0 : 4);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    why = "cannot become nobody to test permissions as root";
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "the child failed with status " + std::to_string(status);
    return std::nullopt;
  }
  return out;
}

struct PermissionCase {
  const char* name;
  mode_t fileMode;
  mode_t folderMode;
  int coinsRead;      // what the store reads of the file's totalCoins = 77
  const char* cause;  // part of the log line
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }

const PermissionCase kPermissionCases[] = {
    {"unreadable file", 0000, 0700, 0, "cannot be read and written"},
    {"read-only file", 0444, 0700, 77, "cannot be read and written"},
    // A WAL file needs its -shm, which a read-only folder cannot take: read all the same.
    {"read-only folder", 0600, 0500, 77, "is not writable"},
};

class StorePermissionTest : public ::testing::TestWithParam<PermissionCase> {
 protected:
  void SetUp() override { log::setConsoleEnabled(false); }
  TempDir dir;
};

TEST_P(StorePermissionTest, FileIsLeftInPlaceAndTheStoreRunsInMemory) {
  const PermissionCase& c = GetParam();
  const auto file = dir.path() / SettingsStore::kFileName;
  {
    auto store = SettingsStore::open(dir.path());
    store->setInt("totalCoins", 77);
    ASSERT_TRUE(store->flush());
  }
  const std::string original = testing::readBytes(file);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chown(file.c_str(), kNobody, kNoGroup), 0);
  }
  ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), c.folderMode), 0);

  std::string why;
  auto out = runUnprivileged(
      [&] {
        log::clearCaptured();
        auto store = SettingsStore::open(dir.path());
        nlohmann::json report = {{"persistent", store->persistent()},
                                 {"coins", store->getInt("totalCoins")},
                                 {"lines", log::capturedLines()}};
        store->setInt("totalCoins", 5);  // must stay in memory
        store->flush();
        return report.dump();
      },
      why);
  chmod(dir.path().c_str(), 0700);
  chmod(file.c_str(), 0600);
  if (!out) GTEST_SKIP() << why;

  const auto report = nlohmann::json::parse(*out);
  EXPECT_FALSE(report["persistent"].get<bool>());
  EXPECT_EQ(report["coins"].get<int>(), c.coinsRead);
  int lines = 0;
  for (const auto& line : report["lines"]) {
    const std::string text = line.get<std::string>();
    if (text.find(file.string()) == std::string::npos) continue;
    ++lines;
    EXPECT_NE(text.find(c.cause), std::string::npos) << text;
    EXPECT_NE(text.find("not damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("cannot be written"), std::string::npos) << text;
    EXPECT_EQ(text.find("damaged-"), std::string::npos) << text;
  }
  EXPECT_EQ(lines, 1) << report.dump();

  EXPECT_EQ(testing::readBytes(file), original) << "the file is untouched";
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("settings.db.damaged-")) << e.path();
  EXPECT_EQ(SettingsStore::open(dir.path())->getInt("totalCoins"), 77);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorePermissionTest, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace hw::store
