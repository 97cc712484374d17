/*
 * Carries out the settings subcommands: the words are checked first, then the key against the
 * known saved keys, and only then is the data directory touched. Listing and getting take a
 * read-only snapshot, while setting opens the store, writes one typed value and flushes it. Each
 * step that fails writes its message to the error stream and hands back the exit code, which its
 * callers return unchanged or turn into 1.
 */
#include "app/settings_command.h"

#include "app/number_text.h"
#include "common/saved_keys.h"
#include "platform/store/data_dir.h"
#include "platform/store/settings_store.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace hw::app {

namespace {

using store::SettingsStore;
using store::ValueType;

// Shared by the help action, which prints it to the output stream, and by usage errors, which
// print it after the problem.
constexpr std::string_view kUsage =
    "usage: hornwild settings list\n"
    "       hornwild settings get KEY\n"
    "       hornwild settings set KEY VALUE\n"
    "options: --data-dir DIR  folder of settings.db (default: $XDG_DATA_HOME/hornwild or "
    "~/.local/share/hornwild)\n";

// Returns the exit code so that a caller can report and leave in one statement.
int usage(std::ostream& err, std::string_view problem) {
  err << "hornwild settings: " << problem << "\n" << kUsage;
  return kSettingsUsageError;
}

// Gives 0.05f as "0.05" rather than a longer expansion. to_chars writes no terminating zero, so
// the string is built from the range up to `end`.
std::string formatFloat(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);  // shortest text that reads back exactly
  return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

// The whole text must be used up: "12abc" stops at 'a' and is refused, as are empty text and
// "+-1". 2147483648 is one past the largest value, so from_chars reports it as out of range.
std::optional<std::int32_t> parseInt(std::string_view text) {
  text = withoutPlus(text);
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Called once parseInt has failed, to choose the message: "99999999999" is all digits and so out
// of range, while "1.5", "-" and empty text are not whole numbers.
bool looksIntegral(std::string_view text) {
  text = withoutPlus(text);
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// from_chars accepts "inf" and "nan" as valid floats, so the finite check has to refuse them;
// "1e50" already fails as out of range.
std::optional<float> parseFloat(std::string_view text) {
  text = withoutPlus(text);
  float value = 0.0f;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// tolower is undefined for negative values other than EOF, hence the casts to unsigned char for
// bytes above 127.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Keys are case-sensitive, so "crimerate" is an unknown key; the message names the key the
// user most likely meant, or every key.
int unknownKey(std::string_view key, std::ostream& err) {
  err << "hornwild settings: unknown key '" << key << "'";
  for (const common::SavedKey& known : common::kSavedKeys) {
    if (sameIgnoringCase(known.name, key)) {
      err << "; keys are case-sensitive: did you mean '" << known.name << "'?\n";
      return kSettingsUsageError;
    }
  }
  err << ". Known keys:";
  for (const common::SavedKey& known : common::kSavedKeys)
    err << ' ' << known.name << " (" << store::valueTypeName(known.type) << ')';
  err << '\n';
  return kSettingsUsageError;
}

// For writing only; list and get go through readStore instead.
std::unique_ptr<SettingsStore> openStore(const std::optional<std::filesystem::path>& dataDir) {
  return SettingsStore::open(store::resolveDataDir(dataDir));
}

// Reading never writes, locks or moves the file: a look at a save must not change it, and it
// works while the game runs. A file that cannot be read is an error, not a list of zeros.
std::optional<SettingsStore::Snapshot> readStore(const std::optional<std::filesystem::path>& dataDir,
                                                 std::ostream& err) {
  SettingsStore::Snapshot snapshot = SettingsStore::read(store::resolveDataDir(dataDir));
  if (snapshot.readable) return snapshot;
  err << "hornwild settings: cannot read the saved values in '" << snapshot.file.string() << "' ("
      << snapshot.problem << "); nothing is shown. The game moves a damaged file aside when it starts\n";
  return std::nullopt;
}

std::string formatEntry(const store::StoredValue& entry) {
  return entry.type == ValueType::Float ? formatFloat(entry.floatValue) : std::to_string(entry.intValue);
}

// One line per stored value, with key, type and value separated by tabs. An empty snapshot prints
// nothing and still returns 0.
int list(const std::optional<std::filesystem::path>& dataDir, std::ostream& out, std::ostream& err) {
  const auto snapshot = readStore(dataDir, err);
  if (!snapshot) return 1;
  for (const auto& entry : snapshot->values)
    out << entry.key << '\t' << store::valueTypeName(entry.type) << '\t' << formatEntry(entry) << '\n';
  return 0;
}

int get(const std::string& key, const std::optional<std::filesystem::path>& dataDir, std::ostream& out,
        std::ostream& err) {
  const ValueType type = common::savedKeyType(key);
  if (type == ValueType::None) return unknownKey(key, err);
  const auto snapshot = readStore(dataDir, err);
  if (!snapshot) return 1;
  // Reads like the game does, through the key's own type's getter, so a value of the wrong
  // type shows as the 0 the game would see.
  store::StoredValue shown{key, type, 0, 0.0f};
  // A known key with no matching entry leaves `shown` as it was built, so it prints 0 and the
  // command succeeds.
  for (const auto& entry : snapshot->values)
    if (entry.key == key && entry.type == type) shown = entry;
  out << formatEntry(shown) << '\n';
  return 0;
}

int set(const std::string& key, const std::string& text, const std::optional<std::filesystem::path>& dataDir,
        std::ostream& err) {
  const ValueType type = common::savedKeyType(key);
  if (type == ValueType::None) return unknownKey(key, err);
  // The value is checked before the store is opened: a bad one must not even touch the file.
  std::optional<std::int32_t> intValue;
  // Exactly one of the two optionals is filled by the branches below, and that one picks the
  // setter.
  std::optional<float> floatValue;
  if (type == ValueType::Int) {
    auto value = parseInt(text);
    if (!value) {
      err << "hornwild settings: '" << key << "' holds an integer; '" << text
          << (looksIntegral(text) ? "' is out of range" : "' is not a whole number")
          << ". Give a whole number from -2147483648 to 2147483647\n";
      return kSettingsUsageError;
    }
    intValue = value;
  } else {
    auto value = parseFloat(text);
    if (!value) {
      err << "hornwild settings: '" << key << "' holds a float; '" << text
          << "' is not a finite number a float can hold (for example 0.05)\n";
      return kSettingsUsageError;
    }
    floatValue = value;
  }
  auto settings = openStore(dataDir);
  // Tests whether an integer was parsed, not its value, so setting 0 still goes through setInt.
  if (intValue)
    settings->setInt(key, *intValue);
  else
    settings->setFloat(key, *floatValue);
  // A store that is not persistent fails here without a flush being tried; success is reported
  // only after the flush returns true.
  if (!settings->persistent() || !settings->flush()) {
    err << "hornwild settings: could not save '" << key << "' (see the log line above); nothing was changed\n";
    return 1;
  }
  return 0;
}

}  // namespace

int runSettingsCommand(const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& dataDir, std::ostream& out,
                       std::ostream& err) {
  if (args.empty()) return usage(err, "say what to do: list, get KEY or set KEY VALUE");
  const std::string& verb = args[0];
  if (verb == "help" || verb == "--help" || verb == "-h") {
    out << kUsage;
    return 0;
  }
  if (verb == "list") {
    if (args.size() != 1) return usage(err, "'list' takes no arguments");
    return list(dataDir, out, err);
  }
  if (verb == "get") {
    if (args.size() != 2) return usage(err, "'get' takes one KEY");
    if (args[1].empty()) return usage(err, "KEY is empty");
    return get(args[1], dataDir, out, err);
  }
  if (verb == "set") {
    // The count check comes first because the lines after it index args[1] and args[2]. An empty
    // VALUE passes here and is refused by the number parsers in set.
    if (args.size() != 3) return usage(err, "'set' takes a KEY and a VALUE");
    if (args[1].empty()) return usage(err, "KEY is empty");
    return set(args[1], args[2], dataDir, err);
  }
  return usage(err, "unknown action '" + verb + "'; use list, get or set");
}

}  // namespace hw::app
