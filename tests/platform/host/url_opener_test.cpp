#include "platform/host/url_opener.h"

#include "platform/host/url.h"
#include "platform/log/log.h"
#include "platform/log/trace.h"
#include "platform/scene/scene_runtime.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace hw::host {
namespace {

TEST(Url, SchemeRules) {
  struct Case {
    std::string url;
    bool ok;
  };
  const std::vector<Case> cases{
      {"http://example.com", true},
      {"https://example.com/a?b=c&d=%20#e", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"HtTp://example.com", true},
      {"ftp://example.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"http://", false},
      {"https:///path", false},
      {"https:example.com", false},
      {"example.com", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n", false},
      {"https://example.com/\r\nX: y", false},
      {std::string("https://example.com/\0x", 22), false},
      {"https://example.com/\x7f", false},
      {"https://ex\xc3\xa4mple.com", false},
      {"https://example.com/" + std::string(9000, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << printable(c.url) << ": " << urlProblem(c.url);
}

TEST(Url, PercentEncoding) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"com.quillmoor.hornwild", "com.quillmoor.hornwild"},
      {"a-b_c~d", "a-b_c~d"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"pt/BR?#", "pt%2FBR%3F%23"},
      {"\xc3\xa9", "%C3%A9"},
      {"", ""},
      {"100%", "100%25"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in;
}

class UrlOpenerTest : public ::testing::Test {
 protected:
  UrlOpenerTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
    rt_.trace().open(trace_.string());
  }
  ~UrlOpenerTest() override { rt_.trace().close(); }

  std::vector<nlohmann::json> hostCalls() {
    rt_.trace().close();
    return hw::testing::eventsWhere(hw::testing::readTrace(trace_), "host_call");
  }

  hw::testing::TempDir dir_{"hornwild-host"};
  scene::SceneRuntime rt_;
  std::filesystem::path trace_ = dir_ / "trace.jsonl";
};

TEST_F(UrlOpenerTest, OncePerRuntimeAndHeadlessByDefault) {
  UrlOpener& o = rt_.emplaceService<UrlOpener>();
  EXPECT_EQ(&rt_.emplaceService<UrlOpener>(), &o);
  EXPECT_EQ(rt_.service<UrlOpener>(), &o);
  EXPECT_FALSE(o.launchBrowser());
  EXPECT_EQ(o.launcher(), "xdg-open");
}

TEST_F(UrlOpenerTest, EveryCallIsTracedAndLogged) {
  UrlOpener& o = rt_.emplaceService<UrlOpener>();
  EXPECT_TRUE(o.open("https://example.com/page?x=1"));
  EXPECT_FALSE(o.open("javascript:alert(1)"));
  EXPECT_FALSE(o.open("https://example.com/\nrm -rf"));
  auto calls = hostCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0]["method"], "openUrl");
  EXPECT_EQ(calls[0]["url"], "https://example.com/page?x=1");
  EXPECT_EQ(calls[0]["opened"], true);
  EXPECT_EQ(calls[1]["url"], "javascript:alert(1)");
  EXPECT_EQ(calls[1]["opened"], false);
  EXPECT_EQ(calls[2]["url"], "https://example.com/\nrm -rf");  // kept exactly, JSON-escaped
  EXPECT_EQ(calls[2]["opened"], false);
  EXPECT_TRUE(log::captured("openUrl: https://example.com/page?x=1 (headless"));
  EXPECT_TRUE(log::captured("refused 'javascript:alert(1)': only http:// and https://"));
  EXPECT_TRUE(log::captured("refused 'https://example.com/\\x0Arm -rf': the URL contains a control character"));
}

// A password in a URL never reaches the log or the trace; the page and its query do.
TEST_F(UrlOpenerTest, TheLogAndTheTraceLeaveTheUrlsPasswordOut) {
  UrlOpener& o = rt_.emplaceService<UrlOpener>();
  EXPECT_TRUE(o.open("https://user:secret@example.com/page?id=7"));
  EXPECT_FALSE(o.open("https://user:secret@example.com/\tx"));
  auto calls = hostCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& c : calls) EXPECT_EQ(c["url"].get<std::string>().find("secret"), std::string::npos) << c.dump();
  EXPECT_EQ(calls[0]["url"], "https://example.com/page?id=7");
  EXPECT_FALSE(log::captured("secret"));
  EXPECT_TRUE(log::captured("openUrl: https://example.com/page?id=7 (headless"));
}

TEST_F(UrlOpenerTest, LauncherGetsTheUrlAsOneArgumentWithoutAShell) {
  const auto script = dir_ / "launcher.sh";
  const auto out = dir_ / "args.txt";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".part'\nmv '" << out.string() << ".part' '"
      << out.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  UrlOpener& o = rt_.emplaceService<UrlOpener>();
  o.setLaunchBrowser(true);
  o.setLauncher(script.string());
  // Shell syntax in a URL stays text: a shell would run the touch.
  const std::string url = "https://example.com/a;touch${IFS}" + (dir_ / "pwned").string() + "&b=$(id)|`id`";
  ASSERT_TRUE(o.open(url));
  // Waits for the child to write its file (bounded); speed is not what is tested.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
  EXPECT_EQ(hostCalls().at(0)["opened"], true);
}

TEST_F(UrlOpenerTest, MissingLauncherIsAnErrorNotACrash) {
  UrlOpener& o = rt_.emplaceService<UrlOpener>();
  o.setLaunchBrowser(true);
  o.setLauncher("/nonexistent/hornwild-browser");
  EXPECT_FALSE(o.open("https://example.com"));
  EXPECT_TRUE(log::captured("cannot start '/nonexistent/hornwild-browser'"));
  EXPECT_FALSE(o.open("file:///etc/passwd"));  // refused before any launch
  auto calls = hostCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["opened"], false);
}

}  // namespace
}  // namespace hw::host
