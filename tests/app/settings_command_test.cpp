/*
 * Runs the settings command in process against a temporary folder and checks its exit code, its
 * two output streams and what ends up in the saved file. Each test gets a new fixture, and so an
 * empty folder; values pass from one run to the next only through the file in it. Some tests also
 * open the store directly, to check stored types, to plant a value of the wrong type or to hold
 * the folder as a running game does. The last test needs no folder and checks the table of known
 * keys.
 */
#include "app/settings_command.h"

#include "common/saved_keys.h"
#include "platform/log/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/store_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hw::app {
namespace {

using store::SettingsStore;
using store::ValueType;

class SettingsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsoleEnabled(false); }

  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  // Takes the words after the program name, so args[0] is the verb. Every call gets new streams,
  // so text left by an earlier run cannot satisfy a later check.
  Result run(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runSettingsCommand(args, dir.path(), out, err);
    return {code, out.str(), err.str()};
  }

  store::testing::TempDir dir;
};

TEST_F(SettingsCommandTest, SetThenGetReadsBackFromAFreshStore) {
  struct Case {
    const char* key;
    const char* text;
    const char* printed;
  };
  // The crimeRate rows overwrite one another in order, so the last one, 0, is what the checks
  // after the loop read. 1.0000001 is the float just above 1; printed with six significant digits
  // it would come back as 1.
  const Case cases[] = {
      {"totalCoins", "5000", "5000"},
      {"GameCoins", "-12", "-12"},
      {"GoatNum", "+2", "2"},
      {"crimeRate", "0.05", "0.05"},
      {"crimeRate", "1.0000001", "1.0000001"},
      {"crimeRate", "3", "3"},
      {"crimeRate", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.text);
    auto set = run({"set", c.key, c.text});
    ASSERT_EQ(set.code, 0) << set.err;
    auto get = run({"get", c.key});
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, std::string(c.printed) + "\n");
  }
  // The file holds the game's types.
  auto settings = SettingsStore::open(dir.path());
  // The value alone proves little here, because an absent key reads as 0 too. The type shows that
  // the text "0" was really stored, and as a float although it looks like a whole number.
  EXPECT_EQ(settings->typeOf(common::kCrimeRate), ValueType::Float);
  EXPECT_EQ(settings->getFloat(common::kCrimeRate), 0.0f);
  EXPECT_EQ(settings->typeOf(common::kTotalCoins), ValueType::Int);
  EXPECT_EQ(settings->getInt(common::kTotalCoins), 5000);
}

TEST_F(SettingsCommandTest, AbsentKeyPrintsZero) {
  EXPECT_EQ(run({"get", "totalCoins"}).out, "0\n");
  EXPECT_EQ(run({"get", "crimeRate"}).out, "0\n");
}

TEST_F(SettingsCommandTest, BadValuesAreRefusedAndChangeNothing) {
  // Both keys start away from zero, so a refused set that cleared a key or stored a default would
  // show in the reads after the loop.
  ASSERT_EQ(run({"set", "totalCoins", "7"}).code, 0);
  ASSERT_EQ(run({"set", "crimeRate", "0.5"}).code, 0);
  struct Case {
    const char* key;
    const char* text;
    const char* says;
  };
  // 2147483648 and -2147483649 lie one step outside the 32-bit int range. 1e39 would fit a double
  // but is above the largest float, about 3.4e38, so the limit that counts is the float's.
  const Case cases[] = {
      {"totalCoins", "1.5", "not a whole number"},
      {"totalCoins", "2147483648", "out of range"},
      {"totalCoins", "-2147483649", "out of range"},
      {"totalCoins", "12abc", "not a whole number"},
      {"totalCoins", "", "not a whole number"},
      {"crimeRate", "abc", "not a finite number"},
      {"crimeRate", "nan", "not a finite number"},
      {"crimeRate", "1e39", "not a finite number"},
  };
  for (const Case& c : cases) {
    auto r = run({"set", c.key, c.text});
    EXPECT_EQ(r.code, kSettingsUsageError) << c.key << " = '" << c.text << "'";
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.key), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"get", "totalCoins"}).out, "7\n");
  EXPECT_EQ(run({"get", "crimeRate"}).out, "0.5\n");
  EXPECT_EQ(run({"list"}).out, "crimeRate\tfloat\t0.5\ntotalCoins\tint\t7\n") << "no other key was written";
}

TEST_F(SettingsCommandTest, UnknownKeysAreRefusedAndNeverReachTheFile) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The first two rows look for different ends of the printed key list. The last two differ from a
  // real key only in letter case: they earn a suggestion, but are still refused.
  const Case cases[] = {
      {{"get", "neverSet"}, "Known keys: totalCoins (int)"},
      {{"set", "uiScale", "2"}, "crimeRate (float)"},
      {{"get", "crimerate"}, "did you mean 'crimeRate'?"},  // keys are case-sensitive
      {{"set", "TOTALCOINS", "5"}, "did you mean 'totalCoins'?"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.code, kSettingsUsageError) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "");
    // In both get and set the key is the second word, so every row needs at least two.
    EXPECT_NE(r.err.find("unknown key '" + c.args[1] + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / SettingsStore::kFileName))
      << "a refused command must not even create the store";
}

TEST_F(SettingsCommandTest, GetReadsAGameKeyLikeTheGame) {
  // A game int key that somehow holds a float reads 0, as the game's getter would.
  SettingsStore::open(dir.path())->setFloat(common::kGoatNum, 1.5f);
  // Printing 1 here would mean that get converted the float instead of treating it as a missing
  // int.
  EXPECT_EQ(run({"get", "GoatNum"}).out, "0\n");
}

TEST_F(SettingsCommandTest, ListPrintsEveryKeySortedWithTypeAndValue) {
  // Only saved keys are listed, so a new folder gives no lines rather than each known key with a
  // zero.
  EXPECT_EQ(run({"list"}).out, "");
  ASSERT_EQ(run({"set", "totalCoins", "10"}).code, 0);
  ASSERT_EQ(run({"set", "crimeRate", "0.05"}).code, 0);
  ASSERT_EQ(run({"set", "GoatNum", "1"}).code, 0);
  auto r = run({"list"});
  EXPECT_EQ(r.code, 0);
  // The order is by character code, where capitals come before small letters: G, c, t. The keys
  // were set in the reverse order, and a sort that ignored case would put crimeRate first, so
  // neither could pass.
  EXPECT_EQ(r.out, "GoatNum\tint\t1\ncrimeRate\tfloat\t0.05\ntotalCoins\tint\t10\n");
}

TEST_F(SettingsCommandTest, BadUsageExitsWithTwo) {
  // Each row has a missing or unknown verb, a wrong number of words or an empty key. An empty
  // value is another matter: it is well formed, and is refused above as not being a whole number.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frob"}, {"get"}, {"get", "a", "b"}, {"get", ""}, {"set", "k"}, {"set", "k", "1", "2"}, {"list", "x"},
  };
  for (const auto& args : cases) {
    auto r = run(args);
    EXPECT_EQ(r.code, kSettingsUsageError) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(run({"list"}).out, "") << "bad usage writes nothing";
}

TEST_F(SettingsCommandTest, ReadingAStoreThatCannotBeReadSaysSoAndFails) {
  ASSERT_EQ(run({"set", "totalCoins", "7"}).code, 0);
  const auto file = dir.path() / SettingsStore::kFileName;
  const std::string good = store::testing::readBytes(file);
  store::testing::writeBytes(file, std::string(4096, 'x'));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"get", "totalCoins"},
                                               std::vector<std::string>{"list"}}) {
    auto r = run(args);
    // 1 marks a failure of the store, apart from the usage error, since these commands are
    // correctly written.
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.out, "") << "no default printed as if it were saved";
    EXPECT_NE(r.err.find("cannot read the saved values in '" + file.string() + "'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(store::testing::readBytes(file), std::string(4096, 'x')) << "reading left the file as it was";
  // Putting the old bytes back shows that the file's content alone caused the failure and that the
  // failed reads left nothing behind that blocks later ones.
  store::testing::writeBytes(file, good);
  EXPECT_EQ(run({"get", "totalCoins"}).out, "7\n");
}

TEST_F(SettingsCommandTest, SetRefusesWhileAGameHoldsTheFolder) {
  ASSERT_EQ(run({"set", "totalCoins", "7"}).code, 0);
  // This must stay alive to the end of the test: it is what makes the set below fail.
  auto game = SettingsStore::open(dir.path());
  auto r = run({"set", "totalCoins", "9"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("could not save 'totalCoins'"), std::string::npos) << r.err;
  EXPECT_EQ(run({"get", "totalCoins"}).out, "7\n") << "get works while the game runs";
}

TEST(SavedKeysTest, EveryGameKeyHasOneTypeAndOnlyCrimeRateIsFloat) {
  for (const auto& key : common::kSavedKeys) {
    EXPECT_EQ(common::savedKeyType(key.name), key.type) << key.name << " is listed twice";
    // Comparing the two conditions checks both directions: crimeRate must be a float, and no other
    // key may be one.
    EXPECT_EQ(key.type == ValueType::Float, key.name == common::kCrimeRate) << key.name;
  }
  EXPECT_EQ(common::savedKeyType("crimerate"), ValueType::None) << "keys are case-sensitive";
  EXPECT_EQ(common::savedKeyType("GameCoins"), ValueType::Int);
}

}  // namespace
}  // namespace hw::app
