// Log lines show outside text as it reads: valid UTF-8 as is, only invalid bytes and control
// characters escaped; and a trace that cannot be written says so once and stops on a whole line.
#include "platform/log/log.h"
#include "platform/log/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace hw::log {
namespace {

TEST(LogPrintable, KeepsValidUtf8AndEscapesOnlyWhatCannotBeShown) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"Guangzhou", "Guangzhou"},
      {"\xE5\xB9\xBF\xE5\xB7\x9E", "\xE5\xB9\xBF\xE5\xB7\x9E"},             // 广州, three-byte forms
      {"caf\xC3\xA9 \xF0\x9F\x90\x90", "caf\xC3\xA9 \xF0\x9F\x90\x90"},       // two- and four-byte forms
      {"a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},                                  // control characters
      {"back\\slash", "back\\x5Cslash"},                                     // so no text passes for an escape
      {"\xFF\xFE", "\\xFF\\xFE"},                                            // never UTF-8
      {"\xE5\xB9", "\\xE5\\xB9"},                                            // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                                            // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                                   // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                          // above U+10FFFF
      {"ok\xE5\xB9\xBF\xB9ok", "ok\xE5\xB9\xBF\\xB9ok"},                     // a stray byte after a good one
  };
  for (const auto& r : rows) EXPECT_EQ(printable(r.in), r.out) << r.in;
}

TEST(LogPrintable, LinesKeepTheirUtf8AndLoseTheirLineBreaks) {
  setConsoleEnabled(false);
  clearCaptured();
  info("region: {}", std::string("\xE5\xB9\xBF\xE5\xB7\x9E\nforged line \xFF"));
  const std::vector<std::string> lines = capturedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "region: \xE5\xB9\xBF\xE5\xB7\x9E\\x0Aforged line \\xFF");
  setConsoleEnabled(true);
}

// /dev/full takes the open and fails every write with "No space left on device".
TEST(TraceFailure, AFullDiskStopsTheTraceOnceAndSaysSo) {
  Trace trace;
  ASSERT_TRUE(trace.open("/dev/full"));
  ::testing::internal::CaptureStderr();
  trace.setClock(12, 0.2);
  trace.emit("first");
  trace.emit("second");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(trace.failed());
  EXPECT_FALSE(trace.isOpen()) << "nothing more is written";
  EXPECT_EQ(err, "hornwild: the trace '/dev/full' stopped at frame 12: it could not be written (No space left on device)\n");
}

}  // namespace
}  // namespace hw::log
