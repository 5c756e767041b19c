// The attribution handler: the install network decided once from the attribution text, the
// cash switch from it or from the remote setting, and the level milestones sent once each.
#include <fstream>

#include "data/tables/game_data.h"
#include "platform/stand_ins/sim_attribution.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"
#include "services_world.h"

namespace jollop::services {
namespace {

using testing::ServicesWorld;

// Each case is a full new run: stores wiped and seeded, host launched, text announced, then the
// outcome read from the handler and from the store. The two can differ: with applovin_int stored
// and an organic result now, the handler keeps applovin_int for this run while the stored key
// becomes FREE.
TEST_F(ServicesWorld, CashSwitchFollowsTheAttributionAndTheRemoteSetting) {
  // 48 letters plus the two quotes added in the table give a text of exactly 50 characters, the
  // longest length that this table shows as still carrying no network.
  const std::string fifty(50 - 2, 'x');
  const struct {
    const char* name;
    std::string storedNetwork;  // from an earlier run; empty: none
    std::string text;           // announced by the service; empty: nothing known yet
    int remoteDollarUi;
    bool cash;
    const char* networkAfter;
    const char* storedAfter;
  } cases[] = {
      {"first run, nothing known", "", "", 0, false, "FREE", ""},
      {"first run, remote switch on", "", "", 1, true, "FREE", ""},
      {"organic result", "", R"({"attribution":"false"})", 0, false, "FREE", "FREE"},
      {"text of exactly 50 characters", "", "\"" + fifty + "\"", 0, false, "FREE", "FREE"},
      {"paid network", "", platform::sim::SimAttribution::AttributionTextFor("applovin_int"), 0, true, "applovin_int",
       "applovin_int"},
      {"paid earlier, organic now", "applovin_int", R"({"attribution":"false"})", 0, true, "applovin_int", "FREE"},
      {"paid earlier, nothing now", "applovin_int", "", 0, true, "applovin_int", "applovin_int"},
      {"long JSON without a network", "", R"({"attribution":"true","campaign":"spring","tracker":"abc"})", 0, false,
       "FREE", "FREE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenStores();
    // The cases share one directory, so a network stored by an earlier case would leak into the
    // next. The last case, which expects no cash, would otherwise start with applovin_int still
    // stored.
    prefs->DeleteAll();
    if (!c.storedNetwork.empty()) prefs->SetString("kc_network_key", c.storedNetwork);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // launch reads it.
    std::ofstream(dir / "remote.json") << "{\"android_dollar_ui\": " << c.remoteDollarUi << "}";
    StandInOptions options;
    options.attributionDelay = 1000;  // announced by hand below
    options.remoteSettingsFile = dir / "remote.json";
    Launch(options);
    h().StepSeconds(0.5);  // the remote fetch completes
    if (!c.text.empty()) standIns().attribution()->SetAttributionText(c.text);
    h().StepFrames(2);
    KochavaAttributeHandler* handler = KochavaAttributeHandler::Instance();
    // A null handler ends the whole test here, before the dereference below; the remaining cases
    // are then not run.
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->network, c.networkAfter);
    EXPECT_EQ(KochavaAttributeHandler::HaveCashOut(), c.cash);
    EXPECT_EQ(prefs->GetString("kc_network_key", ""), c.storedAfter);
    // With no text announced the handler must stay registered, because the result may still arrive
    // later in the run.
    EXPECT_EQ(standIns().attribution()->HasHandler(), c.text.empty()) << "decided once, then unregistered";
  }
}

TEST_F(ServicesWorld, PaidInstallKeepsTheCashFeaturesInLaterRuns) {
  StandInOptions options;
  options.attributionNetwork = "example_paid";
  options.attributionDelay = 0.5;
  Launch(options);
  h().StepSeconds(1);
  EXPECT_TRUE(KochavaAttributeHandler::HaveCashOut());
  EXPECT_TRUE(h().log().Contains("-------{"));
  // Launching replaces the host but keeps the open preferences, so the network learned in the
  // first run is what the second one finds.
  Launch();  // the next run's service knows nothing yet
  EXPECT_TRUE(KochavaAttributeHandler::Instance()->FromPromotion());
  EXPECT_TRUE(KochavaAttributeHandler::HaveCashOut());
}

TEST_F(ServicesWorld, MilestonesAreSentOnceEachWithLevelAndDollar) {
  StandInOptions options;
  options.attributionEventFile = dir / "events.jsonl";
  Launch(options);
  // 12.5 is exact in both float and double, so the dollar value can be compared for equality
  // below.
  data::GameData::Instance().MainProfile().SetDollar(12.5f);
  KochavaAttributeHandler& handler = *KochavaAttributeHandler::Instance();
  // Of these eight calls 7 and 99 are no milestones, and the second 20, 50 and 100 are repeats,
  // which leaves three events.
  for (int level : {7, 20, 20, 50, 99, 100, 50, 100}) handler.TrackLevelMilestone(level);
  const auto& events = standIns().attribution()->Events();
  // The loop below indexes three events, so a wrong count has to stop the test first.
  ASSERT_EQ(events.size(), 3u);
  const struct {
    platform::AttributionEventType type;
    double level;
  } expected[] = {{platform::AttributionEventType::Achievement, 20},
                  {platform::AttributionEventType::AdView, 50},
                  {platform::AttributionEventType::LevelComplete, 100}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].type, expected[i].type);
    EXPECT_EQ(events[i].name, "Jollop Level Complete");
    using Values = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(events[i].values, (Values{{"level", expected[i].level}, {"dollar", 12.5}}));
  }
  // The event file holds the same three, one per line; a later run sends none again.
  std::ifstream file(dir / "events.jsonl");
  std::string line;
  int lines = 0;
  // The host is still running while the file is read, so the lines must reach the disk as the
  // events are sent, not at shutdown.
  while (std::getline(file, line)) {
    ++lines;
    EXPECT_NE(line.find("\"name\":\"Jollop Level Complete\""), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(h().log().Count("attribution event: "), 3);
  Launch();
  // False means that nothing was sent: the record of sent milestones outlives the host that sent
  // them.
  EXPECT_FALSE(KochavaAttributeHandler::Instance()->TrackLevelMilestone(20));
  KochavaAttributeHandler::Instance()->TrackingLevelCompleteEvent10(50);  // as the win popup calls it
  EXPECT_TRUE(standIns().attribution()->Events().empty());
  EXPECT_TRUE(h().log().Contains("attribution: the level 50 milestone was sent before"));
}

}  // namespace
}  // namespace jollop::services
