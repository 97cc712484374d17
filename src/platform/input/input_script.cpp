/*
 * Reads an input script into lists sorted by frame, which the lookups then search. load() checks
 * the path and hands the text to parse(), which cuts comments and sends each line one of several
 * ways: header words to parseSetting(), delta, screen and end handled in place, the rest to
 * parseLine(), which appends events. The first bad line ends the parse with a message and no
 * script. Tokens are views into the text, so whatever outlives the parse is copied.
 */
#include "platform/input/input_script.h"

#include "platform/input/key_codes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace hw::input {

namespace {

// Names delta, screen and end too, which parse() handles before parseLine() is reached, so that
// messages show the full set.
constexpr std::string_view kCommandList = "down, up, tap, axis, click, pointer, focus, delta, screen, end";
constexpr std::string_view kKeyHint =
    "write a character (K, 2), a name (Space, LeftShift, Mouse0, F11) or a code (304)";
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;  // a script is text; anything this big is a wrong path

constexpr size_t kMaxEcho = 40;  // characters of a bad token echoed back; a 5 MB line is not a message

// The token as a message quotes it: cut to a readable length, with what was left out.
std::string echo(std::string_view token) {
  std::string out(1, '\'');
  // A token of 50 characters is shown as its first 40, followed by its length.
  if (token.size() <= kMaxEcho) return out.append(token).append(1, '\'');
  out.append(token.substr(0, kMaxEcho)).append("...' (");
  return out.append(std::to_string(token.size())).append(" characters)");
}

// Counting '\r' as a blank lets files with Windows line ends parse like the others.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The views point into `line`; parseLine() relies on that to rejoin names that contain blanks.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    // Trailing blanks leave i equal to start, so no empty token is added.
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Also reads seeds and screen sizes. The whole token has to be a number: "12x", "+5", "-1" and a
// value too big for long long all give nothing.
std::optional<long long> parseFrame(std::string_view text) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<float> parseNumber(std::string_view text) {
  // A lone "+" is left in place and fails below.
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);  // from_chars takes no '+'
  float value = 0.0f;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", so finiteness needs its own check.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Parses one command line into `event`; returns the message (without FILE:LINE) on error.
std::string parseLine(std::string_view line, InputScript::Event& event, std::vector<InputScript::Event>& out) {
  using Command = InputScript::Command;
  std::vector<std::string_view> tokens = split(line);

  // tokens[0] exists because parse() skips blank lines before calling.
  std::optional<long long> frame = parseFrame(tokens[0]);
  if (!frame) return "expects a frame number (0 or more) first, got " + echo(tokens[0]);
  event.frame = *frame;
  if (tokens.size() < 2)
    return "expects a command after the frame number (" + std::string(kCommandList) + ")";
  const std::string_view command = tokens[1];
  const std::vector<std::string_view> args(tokens.begin() + 2, tokens.end());
  const std::string quoted = echo(command);

  if (command == "down" || command == "up" || command == "tap") {
    if (args.empty()) return quoted + " expects a key name; " + std::string(kKeyHint);
    event.command = command == "down" ? Command::Down : command == "up" ? Command::Up : Command::Tap;
    // One line may name several keys: "5 down W LeftShift" adds two events on frame 5. If a later
    // name is bad, the events already added are dropped with the whole script.
    for (std::string_view name : args) {
      std::optional<int> code = keyCodeFromName(name);
      if (!code) return "unknown key " + echo(name) + "; " + std::string(kKeyHint);
      event.key = *code;
      out.push_back(event);
    }
    return {};
  }

  if (command == "axis") {
    if (args.size() < 2) return "'axis' expects an axis name and a value, e.g. 'axis Horizontal 1'";
    // "Mouse X" has a space in it: the name is everything before the value.
    std::string_view name(args.front().data(), args[args.size() - 2].data() + args[args.size() - 2].size() -
                                                   args.front().data());
    std::optional<Axis> axis = axisFromName(name);
    if (!axis)
      return "unknown axis " + echo(name) + "; the axes are Horizontal, Vertical, Mouse X, Mouse Y";
    std::optional<float> value = parseNumber(args.back());
    if (!value) return "'axis' expects a number, got " + echo(args.back());
    // Axes for which isSmoothed() is false take any finite value.
    if (isSmoothed(*axis) && std::fabs(*value) > 1.0f)
      return "axis " + echo(name) + " expects a value from -1 to 1, got " + echo(args.back());
    event.command = Command::SetAxis;
    event.axis = *axis;
    event.value = *value;
    out.push_back(event);
    return {};
  }

  if (command == "click") {
    if (args.empty()) return "'click' expects the clicked object's name, e.g. 'click HUD/PauseButton'";
    event.command = Command::Click;
    // All arguments are views into the same line, so the span from the first one's start to the
    // last one's end keeps the blanks inside an object name as typed.
    event.target.assign(args.front().data(), args.back().data() + args.back().size() - args.front().data());
    out.push_back(event);
    return {};
  }

  if (command == "pointer") {
    if (args.size() < 2 || args.size() > 3)
      return "'pointer' expects x y in screen pixels and optionally down or up, e.g. 'pointer 640 360 down'";
    std::optional<float> x = parseNumber(args[0]);
    if (!x) return "'pointer' expects a number, got " + echo(args[0]);
    std::optional<float> y = parseNumber(args[1]);
    if (!y) return "'pointer' expects a number, got " + echo(args[1]);
    // With just x and y the event moves the pointer and asks for no change of its held state.
    event.pointerChange = InputScript::PointerChange::Keep;
    if (args.size() == 3) {
      if (args[2] == "down")
        event.pointerChange = InputScript::PointerChange::Press;
      else if (args[2] == "up")
        event.pointerChange = InputScript::PointerChange::Release;
      else
        return "'pointer' expects down or up after x y, got " + echo(args[2]);
    }
    event.command = Command::Pointer;
    event.x = *x;
    event.y = *y;
    out.push_back(event);
    return {};
  }

  if (command == "focus") {
    if (args.size() != 1 || (args[0] != "lost" && args[0] != "gained"))
      return "'focus' expects lost or gained, e.g. 'focus lost'";
    event.command = Command::Focus;
    event.value = args[0] == "gained" ? 1.0f : 0.0f;
    out.push_back(event);
    return {};
  }

  return "unknown command " + quoted + "; the commands are " + std::string(kCommandList);
}

constexpr long long kMaxScreenSide = 16384;  // pixels, as the window's own limit
constexpr float kMaxDelta = 1.0f;            // seconds, as --delta's limit

// A header line of a recording ("seed 7", "clock ...", "scene Gameplay"); the message on error.
std::string parseSetting(const std::vector<std::string_view>& tokens, InputScript::RunSettings& settings) {
  const std::string_view word = tokens[0];
  // The count is exact, so a clock or scene value cannot contain blanks.
  if (tokens.size() != 2) return echo(word) + " expects one value, e.g. '" + std::string(word) + " ...'";
  if (word == "seed") {
    std::optional<long long> seed = parseFrame(tokens[1]);
    // The upper bound is checked before the cast, which would otherwise wrap: 4294967296 would
    // become seed 0.
    if (!seed || *seed > std::numeric_limits<uint32_t>::max())
      return "'seed' expects a whole number from 0 to 4294967295, got " + echo(tokens[1]);
    settings.seed = static_cast<uint32_t>(*seed);
  } else if (word == "clock") {
    // Kept as text; its form is not checked here.
    settings.clock = std::string(tokens[1]);
  } else {
    // Only "scene" is left, since parse() calls this for words that pass isSetting().
    settings.scene = std::string(tokens[1]);
  }
  return {};
}

bool isSetting(std::string_view word) { return word == "seed" || word == "clock" || word == "scene"; }

}  // namespace

std::optional<float> InputScript::deltaAt(long long frame) const {
  // Finds the first entry after `frame`; the one before it is in force. With entries at 0 and 10,
  // frame 9 gets the first and frame 10 the second. A frame ahead of the first entry gets nothing.
  // If two lines set the same frame, the later line wins.
  auto it = std::upper_bound(deltas_.begin(), deltas_.end(), frame,
                             [](long long f, const auto& d) { return f < d.first; });
  if (it == deltas_.begin()) return std::nullopt;
  return std::prev(it)->second;
}

float InputScript::longestDelta() const {
  // Starting at 0 can stand for "none" because parse() accepts only lengths above 0.
  float longest = 0.0f;
  for (const auto& d : deltas_) longest = std::max(longest, d.second);
  return longest;
}

std::optional<std::pair<int, int>> InputScript::screenAt(long long frame) const {
  // Same search as in deltaAt(), so a size holds until the next `screen` entry.
  auto it = std::upper_bound(screens_.begin(), screens_.end(), frame,
                             [](long long f, const auto& d) { return f < d.first; });
  if (it == screens_.begin()) return std::nullopt;
  return std::prev(it)->second;
}

InputScript::Result InputScript::parse(std::string_view text, std::string_view fileName) {
  Result result;
  InputScript script;
  script.fileName_ = std::string(fileName);

  int lineNumber = 0;
  size_t pos = 0;
  // The last line needs no newline: its end becomes text.size() and pos moves one past that, which
  // ends the loop. Empty text makes one pass over a blank line and yields an empty script.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line as an editor
    // shows it.
    ++lineNumber;

    // A '#' starts a comment anywhere in a line, even inside a token, so the key of that character
    // has to be written as its code, 35.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (split(line).empty()) continue;

    const std::vector<std::string_view> tokens = split(line);
    std::string message;
    const std::optional<long long> frame = parseFrame(tokens[0]);
    const std::string_view command = tokens.size() > 1 ? tokens[1] : std::string_view();
    // Header words count only in first place, without a frame number; "5 seed 7" goes on to
    // parseLine() and fails as an unknown command.
    if (!frame && isSetting(tokens[0])) {
      message = parseSetting(tokens, script.settings_);
    } else if (frame && command == "delta") {
      // A wrong number of tokens becomes an empty optional, so it shares the message for a bad
      // value.
      std::optional<float> seconds = tokens.size() == 3 ? parseNumber(tokens[2]) : std::nullopt;
      if (!seconds || *seconds <= 0.0f || *seconds > kMaxDelta)
        message = "'delta' expects the frame's length in seconds, more than 0 and at most 1, e.g. 'delta 0.016667'";
      else
        script.deltas_.emplace_back(*frame, *seconds);
    } else if (frame && command == "screen") {
      // The range check below runs on long long, so the casts to int cannot lose anything.
      std::optional<long long> w = tokens.size() == 4 ? parseFrame(tokens[2]) : std::nullopt;
      std::optional<long long> h = tokens.size() == 4 ? parseFrame(tokens[3]) : std::nullopt;
      if (!w || !h || *w < 1 || *h < 1 || *w > kMaxScreenSide || *h > kMaxScreenSide)
        message = "'screen' expects a width and a height in pixels, 1 to 16384, e.g. 'screen 1280 720'";
      else
        script.screens_.push_back({*frame, {static_cast<int>(*w), static_cast<int>(*h)}});
    } else if (frame && command == "end") {
      if (tokens.size() != 2) message = "'end' takes nothing after it";
      else script.end_ = std::max(script.end_.value_or(0), *frame);
    } else {
      // Lines without a valid frame number land here as well, and parseLine() words the error.
      Event event;
      event.line = lineNumber;
      message = parseLine(line, event, script.events_);
    }
    if (!message.empty()) {
      result.error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + message;
      return result;
    }
  }

  // Lines may come in any frame order. The sort has to be stable so that a `down` and an `up` on
  // the same frame keep the order they were written in.
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  auto byFrame = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Stable here too: deltaAt() and screenAt() take the last of equal frames, which has to be the
  // later line.
  std::stable_sort(script.deltas_.begin(), script.deltas_.end(), byFrame);
  std::stable_sort(script.screens_.begin(), script.screens_.end(), byFrame);
  result.script = std::move(script);
  return result;
}

InputScript::Result InputScript::load(const std::string& path) {
  Result result;
  // The error_code overloads return filesystem errors as values instead of throwing.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    result.error = path + ": no such input script; check the path";
    return result;
  }
  if (!std::filesystem::is_regular_file(status)) {
    result.error = path + ": not a file; give the path of an input script";
    return result;
  }
  // Asked before reading, so a huge file is never pulled into memory. A failed size query ends in
  // the same message.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    result.error = path + ": too large for an input script (64 MB at most); check the path";
    return result;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    result.error = path + ": cannot read the input script; check its permissions";
    return result;
  }
  std::ostringstream text;
  // An empty file inserts nothing and sets the fail state of `text`, but str() still returns an
  // empty string, which parses as an empty script.
  text << file.rdbuf();
  // The temporary string lives until parse() returns, as long as the views into it are used.
  return parse(text.str(), path);
}

}  // namespace hw::input
