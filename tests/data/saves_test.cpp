// The profile and stage save files, restore-or-create at start-up, the change events and
// the storage snapshot, all on real files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <random>

#include "data/data_fixture.h"
#include "data/saves/json_util.h"
#include "data/saves/save_file.h"
#include "data/saves/save_retry.h"

namespace jollop::data {
namespace {

using framework::OrraEventHandler;
using framework::OrraEventManager;
using framework::OrraEventType;
using framework::ValueChangedArgs;

class Saves : public jollop::testing::DataWorld {};

// Compared as a whole string, so the order of the members and the way numbers are printed are
// fixed as well.
constexpr char kFirstProfile[] =
    R"({"userId":"","facebookId":"fb-1","facebookName":"Anna","avatar":"","version":4,"coin":500,"dollar":12.5,)"
    R"("adsCount":0,"bootTimes":4,"allowRate":1})";

TEST_F(Saves, FirstStartCreatesTheSaveFilesFromTheTables) {
  // No json folder yet is what makes this a first start.
  ASSERT_FALSE(files->DirectoryExists(files->DataPath() + "/json"));
  GameData& data = Start();
  EXPECT_TRUE(files->DirectoryExists(files->DataPath() + "/json"));
  EXPECT_EQ(ReadSave("Profile_1"), kFirstProfile);  // version one above the table's 3
  EXPECT_EQ(ReadSave("StageData_1"), R"({"dollarFinish":0})");
  EXPECT_EQ(ReadSave("StageData_2"), R"({"dollarFinish":1})");
  // Later saves of the profile go to this path, which FailedWriteSurfacesToTheCaller makes use of.
  EXPECT_EQ(data.MainProfile().jsonFilePath, files->DataPath() + "/json/Profile_1");
  // The dictionary and MainProfile() must share one object; a copy would miss later changes.
  // Profiles are keyed by number here and stages by text.
  EXPECT_EQ(data.profileDictionary.at(1).get(), &data.MainProfile());
  EXPECT_EQ(data.GlobalConsts().cashOutCount, 100);
  EXPECT_EQ(data.stageDataDictionary.at("2")->DollarFinish(), 1);
  EXPECT_EQ(data.claimTimerDataList.at(0)->timerName, "daily_reward");
  EXPECT_EQ(data.iapProductDictionary.at("coins")->priceTag, "$0.99");
  EXPECT_EQ(data.signInDataList.size(), 2u);
}

TEST_F(Saves, SecondStartReadsTheSavesBackWithoutRewriting) {
  {
    // The block keeps this reference from being used after the second Start below.
    GameData& data = Start();
    data.MainProfile().SetCoin(777);
    data.MainProfile().SetDollar(0.1f);
    data.MainProfile().SetFacebookName("Ånna \"A\" 'B'");
    // Saved to its own file, so it does not count towards the profile's version.
    data.stageDataList[0]->SetDollarFinish(1);
  }
  const std::string saved = ReadSave("Profile_1");
  // The float is written in its short form, not as 0.10000000149, which is what widening it to
  // double would print.
  EXPECT_NE(saved.find(R"("dollar":0.1,)"), std::string::npos) << saved;
  // The inode number is compared later: a file put in place by a rename would have another one,
  // even with equal content.
  struct stat before {};
  ASSERT_EQ(::stat(SaveFile("Profile_1").c_str(), &before), 0);

  OpenStores();
  GameData& data = Start();
  Profile& p = data.MainProfile();
  EXPECT_EQ(p.Coin(), 777);
  EXPECT_EQ(p.Dollar(), 0.1f);
  EXPECT_EQ(p.FacebookName(), "Ånna \"A\" 'B'");
  EXPECT_EQ(p.Version(), 7);  // 4 at creation, then three saves
  EXPECT_EQ(data.stageDataList[0]->DollarFinish(), 1);
  EXPECT_EQ(ReadSave("Profile_1"), saved);
  struct stat after {};
  ASSERT_EQ(::stat(SaveFile("Profile_1").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // not replaced
}

TEST_F(Saves, DamagedSaveFilesAreKeptAsideAndWhatStillReadsIsRecovered) {
  // Made by hand because the damaged files have to be there before the first Start.
  ASSERT_TRUE(files->CreateDirectory(files->DataPath() + "/json"));
  // The table's profile: no user id, 500 coins, version 3.
  struct Case {
    const char* name;
    std::string content;
    const char* userId;  // recovered, or the table's ""
    int coin;            // recovered, or the table's 500
    const char* fault;   // part of the logged line
  };
  // Recovery keeps the members that read well and takes the table's value for the rest. In text
  // that is not valid JSON, what stands before the fault survives: "truncated" keeps coin 1234,
  // while "invalid UTF-8" keeps the coin but loses the user id after it. 4294967296 is 2^32 and
  // would wrap to 0 in a 32-bit int, so it is refused. 1e400 is beyond a double and already fails
  // in the parser.
  const Case cases[] = {
      {"truncated", R"({"userId":"u-7","coin":1234,"dollar":)", "u-7", 1234, "not valid JSON"},
      {"empty", "", "", 500, "empty"},
      {"garbage", "\x01\x02garbage", "", 500, "not valid JSON"},
      {"array", "[1,2]", "", 500, "not a JSON object"},
      {"null", "null", "", 500, "not a JSON object"},
      {"coin as text", R"({"userId":"u-7","coin":"1234"})", "u-7", 500, "wrong type or range: coin"},
      {"coin with a fraction", R"({"userId":"u-7","coin":1234.5})", "u-7", 500, "coin"},
      {"coin out of range", R"({"userId":"u-7","coin":4294967296})", "u-7", 500, "coin"},
      {"coin 1e400", R"({"userId":"u-7","coin":1e400})", "u-7", 500, "not valid JSON"},
      {"coin an object", R"({"userId":"u-7","coin":{"a":[1]}})", "u-7", 500, "coin"},
      {"invalid UTF-8", "{\"coin\":1234,\"userId\":\"u-\xff\"}", "", 1234, "not valid JSON"},
      {"trailing text", R"({"userId":"u-7","coin":1234} x)", "u-7", 1234, "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files->WriteAllText(SaveFile("Profile_1"), c.content));
    // Cleared so that the count below covers this start alone.
    log.lines.clear();
    Profile& p = Start().MainProfile();
    EXPECT_EQ(p.UserId(), c.userId);
    EXPECT_EQ(p.Coin(), c.coin);
    EXPECT_EQ(p.FacebookName(), "Anna");  // never in the file: the table's value
    // The table's 3 plus one: recovering writes the file a single time.
    EXPECT_EQ(p.Version(), 4);
    // The damaged bytes are kept beside the new file, named in one logged line.
    EXPECT_EQ(ReadSave("Profile_1.damaged"), c.content);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("kept as " + SaveFile("Profile_1.damaged")), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.fault), std::string::npos) << log.lines[0];
    // The new file holds what was recovered and reads back whole.
    EXPECT_NE(ReadSave("Profile_1").find("\"coin\":" + std::to_string(c.coin) + ","), std::string::npos);
    // Two more starts over the new file must leave the coin as it was recovered.
    Start();
    EXPECT_EQ(Start().MainProfile().Coin(), c.coin);
    // Frees the name. Otherwise the next case's bytes would go to Profile_1.damaged-2 and the
    // check above would read this case's.
    ASSERT_TRUE(files->DeleteFile(SaveFile("Profile_1.damaged")));
  }
  // Stage 2 has the value 1 in the table, so a reader that fell back to zero would be noticed.
  for (const char* content : {"{\"dollarFinish\":", "[1]", "{\"dollarFinish\":\"1\"}", ""}) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(files->WriteAllText(SaveFile("StageData_2"), content));
    Start();
    EXPECT_EQ(ReadSave("StageData_2"), R"({"dollarFinish":1})");
    EXPECT_EQ(ReadSave("StageData_2.damaged"), content);
    ASSERT_TRUE(files->DeleteFile(SaveFile("StageData_2.damaged")));
  }
  // A second damage keeps the first evidence and takes the next name.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(files->WriteAllText(SaveFile("StageData_1"), "damage " + std::to_string(i)));
    Start();
  }
  EXPECT_EQ(ReadSave("StageData_1.damaged"), "damage 0");
  EXPECT_EQ(ReadSave("StageData_1.damaged-2"), "damage 1");
  // Missing members read as empty or zero and the file is kept as it is.
  ASSERT_TRUE(files->WriteAllText(SaveFile("Profile_1"), R"({"coin":9,"dollar":2})"));
  Profile& p = Start().MainProfile();
  EXPECT_EQ(p.Coin(), 9);
  EXPECT_EQ(p.Dollar(), 2.0f);
  // A valid file is not filled up from the table, so the name is empty here and not "Anna" as in
  // the damaged cases.
  EXPECT_EQ(p.FacebookName(), "");
  EXPECT_EQ(p.Version(), 0);
  // The start did not save: the text is unchanged and no version was added.
  EXPECT_EQ(ReadSave("Profile_1"), R"({"coin":9,"dollar":2})");
}

TEST_F(Saves, SavesThatAreNotRegularFilesNeitherHangNorReadWithoutBound) {
  ASSERT_TRUE(files->CreateDirectory(files->DataPath() + "/json"));
  // Opening a FIFO for reading normally waits until there is a writer, and here there is none.
  ASSERT_EQ(::mkfifo(SaveFile("Profile_1").c_str(), 0600), 0);
  // A read to the end of /dev/zero would not finish.
  ASSERT_EQ(::symlink("/dev/zero", SaveFile("StageData_1").c_str()), 0);
  ASSERT_EQ(::mkdir(SaveFile("StageData_2").c_str(), 0700), 0);
  GameData& data = Start();  // returns: nothing waits on the FIFO or reads the device
  EXPECT_EQ(data.MainProfile().Coin(), 500);
  EXPECT_EQ(ReadSave("Profile_1"), kFirstProfile);
  // Reads as a normal file again, so the link itself was moved away and not written through.
  EXPECT_EQ(ReadSave("StageData_1"), R"({"dollarFinish":0})");
  EXPECT_EQ(ReadSave("StageData_2"), R"({"dollarFinish":1})");
  struct stat st {};
  // lstat looks at the entry itself; stat would follow the link and report the device.
  EXPECT_EQ(::lstat(SaveFile("Profile_1.damaged").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(::lstat(SaveFile("StageData_1.damaged").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(::lstat(SaveFile("StageData_2.damaged").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Saves, StaleTemporaryFilesOfCutWritesAreRemovedAtStart) {
  ASSERT_TRUE(files->CreateDirectory(files->DataPath() + "/json"));
  // Names of cut writes: a leading dot, the save's name, then ".tmp-" and six characters.
  for (const char* name : {".Profile_1.tmp-a1B2c3", ".StageData_2.tmp-XXXXXX"})
    ASSERT_TRUE(files->WriteAllText(SaveFile(name), "{\"coin\":1"));
  // Holds ".tmp-" too, but has no leading dot and a shorter ending, so it must be left alone.
  ASSERT_TRUE(files->WriteAllText(SaveFile("notes.tmp-keep"), "mine"));
  Start();
  EXPECT_FALSE(files->PathExists(SaveFile(".Profile_1.tmp-a1B2c3")));
  EXPECT_FALSE(files->PathExists(SaveFile(".StageData_2.tmp-XXXXXX")));
  EXPECT_EQ(ReadSave("notes.tmp-keep"), "mine");
  // The cut content with coin 1 was not adopted either; the profile comes from the table.
  EXPECT_EQ(ReadSave("Profile_1"), kFirstProfile);
}

TEST_F(Saves, VersionAndBootCountSaturateInsteadOfWrapping) {
  ASSERT_TRUE(files->CreateDirectory(files->DataPath() + "/json"));
  // The largest 32-bit int: one more would overflow, which is undefined for a signed int.
  ASSERT_TRUE(files->WriteAllText(SaveFile("Profile_1"), R"({"version":2147483647,"bootTimes":2147483647})"));
  Profile& p = Start().MainProfile();
  // Raises the boot count and saves, which brings both fields to their limit in one call.
  p.CountBoot();
  EXPECT_EQ(p.BootTimes(), 2147483647);
  EXPECT_EQ(p.Version(), 2147483647);
  p.SetVersion(2147483647);  // as adopting a server copy does
  p.SetCoin(1);
  EXPECT_EQ(p.Version(), 2147483647);
  EXPECT_NE(ReadSave("Profile_1").find(R"("version":2147483647,)"), std::string::npos);
}

TEST_F(Saves, EveryPropertyWriteSavesOnceAndCountsTheVersion) {
  Profile& p = Start().MainProfile();
  ASSERT_EQ(p.Version(), 4);
  p.SetAdsCount(2);
  p.SetBootTimes(p.BootTimes() + 1);
  // One for each write: 4 plus two.
  EXPECT_EQ(p.Version(), 6);
  p.SetVersion(20);  // the write saves, so it ends one higher
  EXPECT_EQ(p.Version(), 21);
  EXPECT_NE(ReadSave("Profile_1").find(R"("version":21,)"), std::string::npos);
  // The boot count stood at 4 in the table.
  EXPECT_NE(ReadSave("Profile_1").find(R"("adsCount":2,"bootTimes":5,)"), std::string::npos);
}

TEST_F(Saves, CoinAndDollarWritesAnnounceOldAndNewAfterSaving) {
  Profile& p = Start().MainProfile();
  std::vector<std::pair<int, int>> coins;
  std::vector<std::pair<float, float>> dollars;
  std::vector<std::string> savedAtEvent;
  auto& bus = OrraEventManager::Instance();
  int tag = 0;
  bus.AddListener(OrraEventType::CoinChanged, OrraEventHandler::Make(&tag, nullptr, [&](const std::any& a) {
    // any_cast needs the exact type, so the coin event has to carry ValueChangedArgs<int> and the
    // money event the float form.
    auto args = std::any_cast<ValueChangedArgs<int>>(a);
    coins.emplace_back(args.startValue, args.endValue);
    // Reads the file from inside the handler. That is how the test knows the save came before the
    // event.
    savedAtEvent.push_back(ReadSave("Profile_1"));
  }));
  bus.AddListener(OrraEventType::MoneyChanged, OrraEventHandler::Make(&tag, nullptr, [&](const std::any& a) {
    auto args = std::any_cast<ValueChangedArgs<float>>(a);
    dollars.emplace_back(args.startValue, args.endValue);
  }));
  p.SetCoin(600);
  // Writing the same value again still saves and announces, hence the pair 600, 600 below.
  p.SetCoin(600);
  p.SetDollar(20.25f);
  EXPECT_EQ(coins, (std::vector<std::pair<int, int>>{{500, 600}, {600, 600}}));
  EXPECT_EQ(dollars, (std::vector<std::pair<float, float>>{{12.5f, 20.25f}}));
  EXPECT_NE(savedAtEvent[0].find(R"("coin":600,)"), std::string::npos);

  // Without autoSave the event still comes but nothing is written.
  Profile::autoSave = false;
  const std::string before = ReadSave("Profile_1");
  p.SetCoin(1);
  // autoSave is shared by all profiles, so it goes back on before the checks. Left off, later
  // tests would save nothing.
  Profile::autoSave = true;
  EXPECT_EQ(coins.back(), std::make_pair(600, 1));
  EXPECT_EQ(ReadSave("Profile_1"), before);
  // 4 at creation plus the three saving writes. The write without autoSave did not raise it.
  EXPECT_EQ(p.Version(), 7);
}

TEST_F(Saves, FailedWriteSurfacesToTheCaller) {
  Profile& p = Start().MainProfile();
  // The folder does not exist, so the write cannot succeed.
  p.jsonFilePath = files->DataPath() + "/no/such/dir/Profile_1";
  EXPECT_THROW(p.SetCoin(5), std::runtime_error);
  // The version counts completed saves; a failed one leaves it at 4.
  EXPECT_EQ(p.Version(), 4);
}

// The data folder's files through the real store, except that reading the chosen file is
// refused by the system (as for a file left owned by another user, or a failing disk).
class RefusingFiles final : public platform::FileStore {
 public:
  // Keeps only a reference to the real store, which has to outlive this one.
  RefusingFiles(platform::FileStore& real, std::string path, std::string error)
      : real_(real), path_(std::move(path)), error_(std::move(error)) {}
  std::string DataPath() const override { return real_.DataPath(); }
  bool DirectoryExists(std::string_view p) override { return real_.DirectoryExists(p); }
  bool CreateDirectory(std::string_view p) override { return real_.CreateDirectory(p); }
  bool FileExists(std::string_view p) override { return real_.FileExists(p); }
  std::optional<std::string> ReadAllText(std::string_view p) override {
    // Refused here as well as in Read, so neither way of reading gets at the content.
    if (p == path_) return std::nullopt;
    return real_.ReadAllText(p);
  }
  ReadResult Read(std::string_view p) override {
    if (p != path_) return real_.Read(p);
    ReadResult r;
    // Failed means the content is unknown, which is different from reading a damaged file. The
    // start may not treat it as damage.
    r.status = ReadResult::Status::Failed;
    r.error = error_;
    return r;
  }
  bool WriteAllText(std::string_view p, std::string_view c) override { return real_.WriteAllText(p, c); }
  bool DeleteFile(std::string_view p) override { return real_.DeleteFile(p); }
  bool PathExists(std::string_view p) override { return real_.PathExists(p); }
  bool MoveFile(std::string_view from, std::string_view to) override { return real_.MoveFile(from, to); }
  void RemoveStaleTemporaryFiles(std::string_view d) override { real_.RemoveStaleTemporaryFiles(d); }

 private:
  platform::FileStore& real_;
  // The path is compared as exact text, so it has to be spelled as SaveFile() gives it.
  std::string path_, error_;
};

TEST_F(Saves, ASaveFileTheSystemRefusesToReadIsLeftAsItIsAndStopsTheStart) {
  struct Case {
    const char* file;
    const char* error;
  };
  for (const Case c : {Case{"Profile_1", "Permission denied"}, Case{"StageData_2", "Input/output error"}}) {
    SCOPED_TRACE(c.file);
    {
      GameData& data = Start();
      // Gives the profile a value that differs from the table's 500, so a silent fresh start would
      // show.
      data.MainProfile().SetCoin(777);
    }
    const std::string saved = ReadSave(c.file);
    OpenStores();
    RefusingFiles refusing(*files, SaveFile(c.file), c.error);
    // A copy of the current services in which only the file store is exchanged.
    platform::Services services = platform::Current();
    services.files = &refusing;
    platform::SetCurrent(services);
    log.lines.clear();
    // Going on with the table's values would sooner or later save over the unread file, so the
    // start gives up with an exception.
    EXPECT_THROW(Start(), SaveFileUnavailable);
    EXPECT_EQ(ReadSave(c.file), saved);
    // Nothing was moved aside, since nothing is known to be wrong with the content.
    EXPECT_FALSE(files->PathExists(SaveFile(c.file) + ".damaged"));
    ASSERT_FALSE(log.lines.empty());
    // The last logged line has to name the file and the system's own reason.
    EXPECT_NE(log.lines.back().find(SaveFile(c.file)), std::string::npos) << log.lines.back();
    EXPECT_NE(log.lines.back().find(c.error), std::string::npos) << log.lines.back();
    // Readable again: everything is there.
    OpenStores();
    EXPECT_EQ(Start().MainProfile().Coin(), 777);
  }
}

// The real store, with writes that fail while `failing` is set (a disk that filled up).
class FlakyWrites final : public platform::FileStore {
 public:
  explicit FlakyWrites(platform::FileStore& real) : real_(real) {}
  bool failing = false;
  std::string DataPath() const override { return real_.DataPath(); }
  bool DirectoryExists(std::string_view p) override { return real_.DirectoryExists(p); }
  bool CreateDirectory(std::string_view p) override { return real_.CreateDirectory(p); }
  bool FileExists(std::string_view p) override { return real_.FileExists(p); }
  std::optional<std::string> ReadAllText(std::string_view p) override { return real_.ReadAllText(p); }
  ReadResult Read(std::string_view p) override { return real_.Read(p); }
  // While failing is set the real store is not called, so the file on disk keeps its last good
  // content.
  bool WriteAllText(std::string_view p, std::string_view c) override { return !failing && real_.WriteAllText(p, c); }
  bool DeleteFile(std::string_view p) override { return real_.DeleteFile(p); }
  bool PathExists(std::string_view p) override { return real_.PathExists(p); }
  bool MoveFile(std::string_view from, std::string_view to) override { return real_.MoveFile(from, to); }

 private:
  platform::FileStore& real_;
};

TEST_F(Saves, InPlayAFailedSaveKeepsTheValueTellsOnceAndIsWrittenWhenTheDiskRecovers) {
  FlakyWrites flaky(*files);
  platform::Services services = platform::Current();
  services.files = &flaky;
  platform::SetCurrent(services);
  GameData& data = Start();
  // Until this is on, a failed save throws, as in FailedWriteSurfacesToTheCaller. From here on it
  // is held for a retry instead.
  SaveRetry::SetDeferring(true);  // start-up is over
  int told = 0;
  SaveRetry::SetTroubleHandler([&told] { ++told; });
  flaky.failing = true;
  // Three failing writes over two files: the profile twice and one stage.
  EXPECT_NO_THROW(data.MainProfile().SetCoin(900));
  EXPECT_NO_THROW(data.MainProfile().SetCoin(950));
  EXPECT_NO_THROW(data.stageDataList[0]->SetDollarFinish(1));
  // The value in memory moves on although the disk still holds the old one.
  EXPECT_EQ(data.MainProfile().Coin(), 950);
  EXPECT_EQ(told, 1) << "told once for the spell of trouble";
  SaveRetry::RetryAll();  // still full: kept
  EXPECT_TRUE(SaveRetry::Pending());
  EXPECT_EQ(told, 1);
  flaky.failing = false;
  SaveRetry::RetryAll();
  EXPECT_FALSE(SaveRetry::Pending());
  // What the player had is what a new launch reads.
  OpenStores();
  GameData& again = Start();
  // The retry writes the state at that time, so the last value counts and the 900 before it never
  // reaches the file.
  EXPECT_EQ(again.MainProfile().Coin(), 950);
  EXPECT_EQ(again.stageDataList[0]->DollarFinish(), 1);
  // This setting is static as well; left on, it would hide the throw that other tests expect.
  SaveRetry::SetDeferring(false);
}

TEST_F(Saves, AnOffersPaymentIsSavedWithItsIdAndTheLastIdsAreKept) {
  GameData& data = Start();
  Profile& profile = data.MainProfile();
  // The second argument is the payment's id. What follows the @ is a detail kept with it:
  // "signin-100@86500" is offer signin-100 with detail 86500.
  profile.SetCoin(550, "signin-100@86500");
  profile.SetDollar(22.5f, "dollar-3");
  // The balance and the id are in one save.
  EXPECT_NE(ReadSave("Profile_1").find(R"("coin":550,"dollar":22.5,)"), std::string::npos) << ReadSave("Profile_1");
  // The ids share one text, separated by blanks, with the oldest first.
  EXPECT_NE(ReadSave("Profile_1").find(R"("credits":"signin-100@86500 dollar-3")"), std::string::npos) << ReadSave("Profile_1");
  OpenStores();
  Profile& again = Start().MainProfile();
  EXPECT_TRUE(again.Credited("signin-100"));
  EXPECT_EQ(again.CreditDetail("signin-100"), "86500");
  EXPECT_TRUE(again.Credited("signin-100@999")) << "one offer, whatever its detail";
  EXPECT_TRUE(again.Credited("dollar-3"));
  EXPECT_EQ(again.CreditDetail("dollar-3"), "");
  // Ids match as a whole: neither a longer text such as "dollar-30" nor a part such as "dollar" or
  // "signin-10" may count as paid. An empty id is not credited either.
  EXPECT_FALSE(again.Credited("dollar-30"));
  EXPECT_FALSE(again.Credited("dollar"));
  EXPECT_FALSE(again.Credited("signin-10"));
  EXPECT_FALSE(again.Credited(""));
  // Only the latest ids are kept: older offers are marked by their own flags long since.
  for (int i = 0; i < static_cast<int>(Profile::kCreditsKept); ++i) again.SetCoin(again.Coin() + 1, "wheel-" + std::to_string(i));
  // kCreditsKept new ids push out the two older ones, and wheel-0 is the oldest still held. One
  // more payment would drop it.
  EXPECT_FALSE(again.Credited("signin-100"));
  EXPECT_TRUE(again.Credited("wheel-0"));
  EXPECT_TRUE(again.Credited("wheel-" + std::to_string(Profile::kCreditsKept - 1)));
}

TEST(ShortestDouble, FloatsReadBackUnchangedAndPrintShort) {
  // 12.5 is exact in binary, while 12.3 and 0.1 are not and would print a long tail if simply
  // widened to double.
  EXPECT_EQ(nlohmann::json(ShortestDouble(12.5f)).dump(), "12.5");
  EXPECT_EQ(nlohmann::json(ShortestDouble(12.3f)).dump(), "12.3");
  EXPECT_EQ(nlohmann::json(ShortestDouble(0.1f)).dump(), "0.1");
  // A fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t bits = rng();
    float f;
    // Random bits taken as a float reach tiny, huge and negative values, which a range of decimal
    // numbers would hardly cover.
    std::memcpy(&f, &bits, sizeof f);
    // JSON has no form for infinity or NaN, and NaN does not even equal itself.
    if (!std::isfinite(f)) continue;
    const std::string text = nlohmann::json(ShortestDouble(f)).dump();
    // Parsed as a double and then narrowed, which must give back the same float.
    const float back = static_cast<float>(nlohmann::json::parse(text).get<double>());
    ASSERT_EQ(back, f) << text;
  }
}

TEST_F(Saves, SnapshotExportHasTheAgreedForm) {
  GameData& data = Start();
  // An outer array of two single-quoted strings, each a JSON array in itself: first the profiles,
  // then the stages. Member names start with a capital here, unlike in the save files.
  EXPECT_EQ(data.ReadStorageJson(),
            "['[{\"UserId\":\"\",\"FacebookId\":\"fb-1\",\"FacebookName\":\"Anna\",\"Avatar\":\"\",\"Version\":4,"
            "\"Coin\":500,\"Dollar\":12.5,\"AdsCount\":0,\"BootTimes\":4,\"AllowRate\":1}]',"
            "'[{\"DollarFinish\":0},{\"DollarFinish\":1}]']");
}

TEST_F(Saves, SnapshotImportWritesByPositionThroughTheSavingProperties) {
  GameData& data = Start();
  data.WriteStorageJson(
      "['[{\"UserId\":\"u-9\",\"FacebookId\":\"fb\",\"FacebookName\":\"N\",\"Avatar\":\"a\",\"Version\":10,"
      "\"Coin\":42,\"Dollar\":3.75,\"AdsCount\":2,\"BootTimes\":8,\"AllowRate\":0}]',"
      "'[{\"DollarFinish\":1},{\"DollarFinish\":0},{\"DollarFinish\":1}]']");
  Profile& p = data.MainProfile();
  // The import sets Version to 10 and that write saves, giving 11. Coin, Dollar, AdsCount,
  // BootTimes and AllowRate follow with one save each: 11 + 5 = 16. The saves before Version are
  // lost in the count.
  EXPECT_EQ(p.Version(), 16);
  EXPECT_EQ(p.UserId(), "u-9");
  EXPECT_EQ(p.Coin(), 42);
  EXPECT_EQ(p.Dollar(), 3.75f);
  EXPECT_EQ(ReadSave("Profile_1"),
            R"({"userId":"u-9","facebookId":"fb","facebookName":"N","avatar":"a","version":16,"coin":42,)"
            R"("dollar":3.75,"adsCount":2,"bootTimes":8,"allowRate":0})");
  // Two local stages: the first two objects apply, the third is dropped quietly.
  EXPECT_EQ(ReadSave("StageData_1"), R"({"dollarFinish":1})");
  // The table has 0 and 1 for the two stages and the import swaps them, so each file shows that
  // its own object was applied.
  EXPECT_EQ(ReadSave("StageData_2"), R"({"dollarFinish":0})");
}

TEST_F(Saves, SnapshotImportStopsAtTheFirstFaultOfEachHalf) {
  GameData& data = Start();
  Profile& p = data.MainProfile();
  // Two profiles for one local profile: the first applies, then it stops.
  data.WriteStorageJson("['[{\"Coin\":7},{\"Coin\":8}]','[]']");
  // 7 and not 8: the second object has no local profile to go to.
  EXPECT_EQ(p.Coin(), 7);
  EXPECT_EQ(p.FacebookName(), "");  // absent members import as empty or zero
  // A bad profile half leaves the stage half to apply.
  data.WriteStorageJson("['[{\"Coin\":\"x\"}]','[{\"DollarFinish\":1},{\"DollarFinish\":1}]']");
  EXPECT_EQ(p.Coin(), 7);
  // The two halves are independent, so the stages still change.
  EXPECT_EQ(data.stageDataList[0]->DollarFinish(), 1);
  // Each save would raise the version, so an unchanged number shows that none of the bad snapshots
  // wrote to the profile.
  const int version = p.Version();
  // Empty text, plain text, a broken inner array, numbers for strings, a missing closing bracket
  // and an object for the outer array. None may throw.
  for (const char* bad : {"", "not json", "['[{]','[]']", "[1,2]", "['[]'", "{\"a\":1}"}) {
    EXPECT_NO_THROW(data.WriteStorageJson(bad)) << bad;
  }
  EXPECT_EQ(p.Version(), version);
}

TEST_F(Saves, SnapshotRoundTripsTextsWithQuotesAndBackslashes) {
  GameData& data = Start();
  // The name holds both kinds of quotes and a backslash, which need escaping twice: once in the
  // inner JSON and once in the outer quoted string.
  data.MainProfile().SetFacebookName("O'Brien \\ \"Bob\" 世界");
  const std::string snapshot = data.ReadStorageJson();
  // Changed in between, so that the original name can only come back through the import.
  data.MainProfile().SetFacebookName("changed");
  data.WriteStorageJson(snapshot);
  EXPECT_EQ(data.MainProfile().FacebookName(), "O'Brien \\ \"Bob\" 世界");
  // Double-quoted outer strings are read as well.
  data.WriteStorageJson(R"(["[{\"Coin\":3}]", "[]"])");
  EXPECT_EQ(data.MainProfile().Coin(), 3);
}

TEST(QuotedStringArray, ParsesSingleAndDoubleQuotedStrings) {
  auto items = ParseQuotedStringArray(R"( [ 'a\'b' , "c\"d", '\u00e9\ud83c\udf89\n' ] )");
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(*items, (std::vector<std::string>{"a'b", "c\"d", "é🎉\n"}));
  // In order: a comma with nothing after it, a missing bracket, an escape JSON does not know, a
  // low surrogate without its partner, text after the array, and an item that is not a string.
  for (const char* bad : {"['a',]", "['a'", "['a\\x']", "['\\udc00']", "['a'] x", "[1]"})
    EXPECT_FALSE(ParseQuotedStringArray(bad).has_value()) << bad;
  // An empty array is a valid result with no items, which is different from the nullopt of a
  // failed parse.
  EXPECT_EQ(ParseQuotedStringArray("[]")->size(), 0u);
}

}  // namespace
}  // namespace jollop::data
