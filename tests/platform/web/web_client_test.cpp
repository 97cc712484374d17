#include "platform/web/web_client.h"

#include "platform/log/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_runtime.h"
#include "platform/web/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace hw::web {
namespace {

using namespace std::chrono_literals;

class Waiter : public scene::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "WebTestWaiter";
};

scene::Sequence fetch(WebClient& client, std::string url, RequestOptions options, std::shared_ptr<WebRequest>* out,
                      long long* resumedAtFrame, const scene::Clock* clock) {
  auto request = client.get(url, options);
  *out = request;
  co_await finished(request);
  *resumedAtFrame = clock->frameCount;
}

class WebClientTest : public ::testing::Test {
 protected:
  WebClientTest() {
    log::setConsoleEnabled(false);
    log::clearCaptured();
  }

  /// Runs frames of 1/60 s until the request is done; the wall-clock bound only stops a broken
  /// test from hanging, it decides nothing.
  long long framesUntilDone(const WebRequest& request) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    long long frames = 0;
    while (!request.done() && std::chrono::steady_clock::now() < giveUp) {
      rt_.runFrame(1.0f / 60.0f);
      ++frames;
      std::this_thread::sleep_for(1ms);
    }
    return frames;
  }

  scene::SceneRuntime rt_;
  WebClient& client_ = rt_.emplaceService<WebClient>();
};

struct Case {
  const char* name;
  std::function<void(testing::LoopbackServer&)> serve;
  std::string path;
  bool ok;
  std::string text;   // the body on success
  std::string error;  // a part of the error text on failure
};

TEST_F(WebClientTest, AnswersAndFailures) {
  const std::string tenMegabytes(10 * 1024 * 1024, 'x');
  const std::vector<Case> cases{
      {"plain 200", [](auto& s) { s.server().Get("/a", [](auto&, auto& res) { res.set_content("{\"x\":1}", "application/json"); }); },
       "/a", true, "{\"x\":1}", ""},
      {"empty 200", [](auto& s) { s.server().Get("/a", [](auto&, auto& res) { res.set_content("", "text/plain"); }); },
       "/a", true, "", ""},
      {"404", [](auto& s) { s.server().Get("/other", [](auto&, auto& res) { res.set_content("x", "text/plain"); }); },
       "/a", false, "", "HTTP 404"},
      {"500", [](auto& s) { s.server().Get("/a", [](auto&, auto& res) { res.status = 500; res.set_content("boom", "text/plain"); }); },
       "/a", false, "", "HTTP 500"},
      {"10 MB body", [&](auto& s) { s.server().Get("/a", [&](auto&, auto& res) { res.set_content(tenMegabytes, "text/plain"); }); },
       "/a", false, "", "larger than 1048576 bytes"},
      {"10 MB streamed without a length", [&](auto& s) {
         s.server().Get("/a", [&](auto&, auto& res) {
           res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
             if (offset >= tenMegabytes.size()) { sink.done(); return true; }
             return sink.write(tenMegabytes.data() + offset, 65536);
           });
         });
       }, "/a", false, "", "larger than 1048576 bytes"},
      {"one redirect", [](auto& s) {
         s.server().Get("/a", [](auto&, auto& res) { res.set_redirect("/b"); });
         s.server().Get("/b", [](auto&, auto& res) { res.set_content("moved", "text/plain"); });
       }, "/a", true, "moved", ""},
      {"redirect loop", [](auto& s) { s.server().Get("/a", [](auto&, auto& res) { res.set_redirect("/a"); }); },
       "/a", false, "", "redirect"},
      {"redirect to another scheme", [](auto& s) { s.server().Get("/a", [](auto&, auto& res) { res.set_redirect("ftp://127.0.0.1/x"); }); },
       "/a", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LoopbackServer server;
    c.serve(server);
    server.start();
    auto request = client_.get(server.url(c.path));
    EXPECT_FALSE(request->done());
    framesUntilDone(*request);
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->error().empty(), c.ok) << request->error();
    if (c.ok) EXPECT_EQ(request->text(), c.text);
    else EXPECT_TRUE(request->text().empty());
    EXPECT_NE(request->error().find(c.error), std::string::npos) << request->error();
    EXPECT_EQ(client_.inFlight(), 0u);
  }
}

TEST_F(WebClientTest, SlowAndSilentPeersEndOnTheTimeoutWhileFramesRun) {
  RequestOptions quick;
  quick.connectTimeoutMs = 500;
  quick.totalTimeoutMs = 1200;

  testing::LoopbackServer slow;
  slow.server().Get("/a", [&](auto&, auto& res) { testing::serveSlowly(slow, res, "{\"code\":0,\"msg\":1}", 1000ms); });
  slow.start();
  testing::SilentServer silent;

  for (const std::string& url : {slow.url("/a"), silent.url("/a")}) {
    SCOPED_TRACE(url);
    const long long before = rt_.clock().frameCount;
    auto request = client_.get(url, quick);
    const long long frames = framesUntilDone(*request);
    ASSERT_TRUE(request->done());
    EXPECT_NE(request->error().find("Timeout"), std::string::npos) << request->error();
    EXPECT_TRUE(request->text().empty());
    // Frames went on while the request waited: it finished many frames later, not inside one.
    EXPECT_GT(frames, 5);
    EXPECT_EQ(rt_.clock().frameCount, before + frames);
  }
}

TEST_F(WebClientTest, RefusedUrlsAreDoneAtOnceWithTheirReason) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "empty"},
      {"ftp://127.0.0.1/a", "only http"},
      {"file:///etc/passwd", "only http"},
      {"http://127.0.0.1/a b", "space"},
      {"https://", "no host"},
  };
  for (const auto& [url, why] : cases) {
    auto request = client_.get(url);
    EXPECT_TRUE(request->done()) << url;
    EXPECT_NE(request->error().find(why), std::string::npos) << url << ": " << request->error();
  }
  EXPECT_EQ(client_.inFlight(), 0u);
}

TEST_F(WebClientTest, NothingListeningIsAnError) {
  int port = 0;
  {
    testing::SilentServer gone;  // a port that was free a moment ago and is closed now
    port = std::stoi(gone.url("").substr(17));
  }
  auto request = client_.get("http://127.0.0.1:" + std::to_string(port) + "/a");
  framesUntilDone(*request);
  ASSERT_TRUE(request->done());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(WebClientTest, HttpsToAPlainServerFailsTheHandshake) {
  testing::LoopbackServer plain;
  plain.server().Get("/a", [](auto&, auto& res) { res.set_content("x", "text/plain"); });
  plain.start();
  auto request = client_.get("https://127.0.0.1:" + std::to_string(plain.port()) + "/a");
  framesUntilDone(*request);
  ASSERT_TRUE(request->done());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(WebClientTest, CompletionResumesTheWaitingSequenceOnALaterFrame) {
  testing::LoopbackServer server;
  server.server().Get("/a", [](auto&, auto& res) { res.set_content("hello", "text/plain"); });
  server.start();
  scene::SceneObject& o = rt_.createObject("Waiter");
  auto& waiter = o.addComponent<Waiter>();
  std::shared_ptr<WebRequest> request;
  long long resumedAt = -1;
  waiter.startSequence(fetch(client_, server.url("/a"), {}, &request, &resumedAt, &rt_.clock()));
  ASSERT_TRUE(request);
  EXPECT_EQ(resumedAt, -1);
  framesUntilDone(*request);
  EXPECT_EQ(request->text(), "hello");
  // Done in the last frame's pump; the sequence resumed between frames of that same frame
  // (the frame count moves on after the resumes).
  EXPECT_EQ(resumedAt + 1, rt_.clock().frameCount);
  EXPECT_EQ(rt_.runningSequences(), 0u);
}

TEST_F(WebClientTest, LogLinesLeaveTheQueryOut) {
  testing::LoopbackServer server;
  server.start();
  auto request = client_.get(server.url("/api?id=12345678&key=87654321"));
  framesUntilDone(*request);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->label(), server.url("/api"));
  EXPECT_TRUE(log::captured("/api"));
  EXPECT_FALSE(log::captured("87654321"));
}

TEST_F(WebClientTest, LogLinesLeaveThePasswordOut) {
  testing::LoopbackServer server;
  server.start();
  std::string withUser = server.url("/api");
  withUser.insert(withUser.find("://") + 3, "player:s3cretpw@");
  auto request = client_.get(withUser + "?k=1");
  framesUntilDone(*request);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->label(), server.url("/api"));
  // A request that is refused before it starts is logged too.
  auto refused = client_.get("ftp://player:s3cretpw@example.org/file");
  EXPECT_FALSE(refused->error().empty());
  EXPECT_TRUE(log::captured("ftp://example.org/file"));
  EXPECT_FALSE(log::captured("s3cretpw"));
  EXPECT_FALSE(log::captured("player:"));
}

TEST(UrlLabel, ShowsSchemeHostAndPathOnly) {
  const struct {
    const char* url;
    const char* label;
  } cases[] = {
      {"http://host/a?b=c", "http://host/a"},
      {"http://user:pw@host/a", "http://host/a"},
      {"https://user@host:8080", "https://host:8080"},
      {"http://a@b:pw@host/p@q", "http://host/p@q"},  // an '@' in the path stays
      {"http://host/p@q", "http://host/p@q"},
      {"http://user:pw@host#frag", "http://host"},
      {"no scheme@host", "no scheme@host"},
  };
  for (const auto& c : cases) EXPECT_EQ(web::urlLabel(c.url), c.label) << c.url;
  EXPECT_EQ(web::withoutUserInfo("https://u:pw@host/page?id=1&hl=en"), "https://host/page?id=1&hl=en");
  EXPECT_EQ(web::withoutUserInfo("https://host/page?to=a@b"), "https://host/page?to=a@b");
}

TEST_F(WebClientTest, ShuttingDownWithRequestsInFlightEndsThem) {
  testing::SilentServer silent;
  std::shared_ptr<WebRequest> request;
  {
    WebClient local;
    request = local.get(silent.url("/a"));
    local.pump();
    EXPECT_FALSE(request->done());
  }
  EXPECT_TRUE(request->done());
  EXPECT_FALSE(request->error().empty());
}

}  // namespace
}  // namespace hw::web
