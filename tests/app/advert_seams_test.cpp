// The advert seams of the executable: --clock fixes the device's wall clock and zone, --host
// gives the desktop host's answers and --settings the game's settings. A headless main menu
// with a tap after the manager's grace period asks the host for the open-screen advert only
// when the clock is outside working hours.

#include "platform/web/loopback_server.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace hw::app {
namespace {

namespace fs = std::filesystem;

class AdvertSeamsTest : public ::testing::Test {
 protected:
  AdvertSeamsTest() {
    dir_.keepOnFailure();
    // The manager is spawned on frame 0; its grace period ends 1.5 s later, at frame 90.
    write("tap.input", "120 tap Mouse0\n");
    write("host.json", R"({"answers": [{"method": "HomePage", "log": "seam host saw HomePage"}]})");
  }

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }

  /// Runs the executable with no shell; returns its exit code.
  int run(std::vector<std::string> args) {
    std::vector<std::string> words{HW_BINARY, "--headless", "--data-dir", (dir_ / "data").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "out.txt").string(), err = (dir_ / "err.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string stderrText() {
    std::ifstream in(dir_ / "err.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<nlohmann::json> trace() { return testing::readTrace(dir_ / "trace.jsonl"); }

  std::vector<std::string> menuRun(const std::string& clock, std::vector<std::string> extra = {},
                                   const std::string& input = "tap.input", const std::string& frames = "180") {
    std::vector<std::string> args{"--scene", "MainMenu", "--frames", frames, "--clock", clock,
                                  "--host", (dir_ / "host.json").string(), "--input", (dir_ / input).string(),
                                  "--trace", (dir_ / "trace.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(run(args), 0) << stderrText();
    std::vector<std::string> homePages;
    for (const auto& e : trace())
      if (e["event"] == "host_call" && e["method"] == "HomePage") homePages.push_back(std::to_string(e["frame"].get<long long>()));
    return homePages;
  }

  bool traced(const std::string& text) {
    for (const auto& e : trace())
      if (e.dump().find(text) != std::string::npos) return true;
    return false;
  }

  testing::TempDir dir_{"hornwild-advert-seams"};
};

TEST_F(AdvertSeamsTest, OpenScreenAdvertOnlyOutsideWorkingHours) {
  struct Row {
    std::string clock;
    bool shown;
  };
  const std::vector<Row> rows{
      {"2024-03-06T10:00:00+08:00", false},  // Wednesday morning
      {"2024-03-06T20:00:00+08:00", true},   // Wednesday evening
      {"2024-03-09T10:00:00+08:00", true},   // Saturday
      {"2024-10-01T10:00:00+08:00", true},   // a public holiday
      {"2024-02-04T10:00:00+08:00", false},  // a Sunday worked
      {"2024-03-06T10:00:00Z", true},        // UTC device: read as 02:00
      {"2024-02-01T20:00:00+08:00", false},  // before the release time
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.clock);
    const auto homePages = menuRun(r.clock);
    ASSERT_EQ(homePages.size(), r.shown ? 1u : 0u);
    if (r.shown) {
      EXPECT_EQ(homePages[0], "120");
    }
    EXPECT_EQ(traced("seam host saw HomePage"), r.shown);
    EXPECT_TRUE(traced("SetPolicy"));
  }
}

TEST_F(AdvertSeamsTest, SettingsFileReplacesTheContentSettings) {
  menuRun("2024-03-06T20:00:00+08:00");
  EXPECT_FALSE(traced("未设置ID"));
  const fs::path empty = write("settings.json", "{}");
  menuRun("2024-03-06T20:00:00+08:00", {"--settings", empty.string()});
  EXPECT_TRUE(traced("未设置ID"));
}

// The time-service kind against a loopback server named by --settings: the answer decides,
// whatever the device clock says.
TEST_F(AdvertSeamsTest, SettingsPointTheTimeServiceAtALoopbackServer) {
  const fs::path content = dir_ / "content";
  fs::copy(HW_SOURCE_CONTENT_DIR, content, fs::copy_options::recursive);
  std::ofstream(content / "resources" / "ADManager.json")
      << R"({"name": "ADManager", "components": [{"type": "ADManager", "blackADType": 8}]})";
  long long msg = 0;
  int requests = 0;
  testing::LoopbackServer server;
  server.server().Get("/api/time/getapi.php", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    EXPECT_EQ(req.get_param_value("key"), "87654321");
    res.set_content(R"({"code": 1, "msg": )" + std::to_string(msg) + "}", "application/json");
  });
  server.start();
  const fs::path settings = write("settings.json", R"({"timeServiceAddress": ")" + server.url("") +
                                                       R"(", "timeServiceId": "12345678", "timeServiceKey": "87654321"})");
  struct Row {
    long long msg;  // Beijing time from the server
    bool shown;
  };
  const std::vector<Row> rows{{1709690400, false},  // Wednesday 10:00
                              {1709726400, true},   // Wednesday 20:00
                              {1727748000, true}};  // 2024-10-01 10:00, a holiday
  // Headless frames do not wait for the network, so the tap comes late: a loopback answer
  // arrives within a few hundred frames. A run where it came later still checks the answer.
  write("late_tap.input", "60000 tap Mouse0\n");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.msg);
    msg = r.msg;
    const auto homePages = menuRun("2024-03-06T20:00:00+08:00",
                                   {"--content", content.string(), "--settings", settings.string()}, "late_tap.input", "60060");
    long long answeredAt = -1;
    for (const auto& e : trace())
      if (e["event"] == "log" && e["text"] == "北京时间: " + std::to_string(r.msg)) answeredAt = e["frame"].get<long long>();
    ASSERT_GE(answeredAt, 0) << "the time service's answer never arrived";
    EXPECT_FALSE(traced("87654321"));
    if (answeredAt < 60000) {
      EXPECT_EQ(homePages.size(), r.shown ? 1u : 0u);
    }
  }
  EXPECT_EQ(requests, 3);
}

TEST_F(AdvertSeamsTest, BadSeamValuesStopTheRunWithOneLine) {
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Row> rows{
      {{"--clock", "2024-03-06 10:00"}, "--clock"},
      {{"--clock", "2024-02-30T10:00:00Z"}, "no such date"},
      {{"--host", (dir_ / "missing.json").string()}, "--host"},
      {{"--settings", (dir_ / "missing.json").string()}, "--settings"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args{"--scene", "MainMenu", "--frames", "1"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    EXPECT_EQ(run(args), 2) << r.args[1];
    EXPECT_NE(stderrText().find(r.says), std::string::npos) << stderrText();
  }
}

TEST_F(AdvertSeamsTest, ABadHostFileIsReportedAndTheRunGoesOn) {
  const fs::path bad = write("bad_host.json", "{\"answers\": [{\"text\": 1}]}");
  EXPECT_EQ(run({"--scene", "MainMenu", "--frames", "5", "--host", bad.string(), "--trace", (dir_ / "trace.jsonl").string()}), 0);
  EXPECT_TRUE(traced("bad_host.json: answer 0"));
}

}  // namespace
}  // namespace hw::app
