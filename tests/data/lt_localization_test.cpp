/*
 * Checks the shipped language tables against the declared keys and the English texts, then how
 * LTLocalization chooses a language, loads its tables, falls back and fills in arguments. The
 * table tests parse the JSON files straight from the resource folder, while the fixture tests go
 * through TextResources, whose root or loader decides what a table holds. The service keeps static
 * state, so the fixtures reset it around each test. Where a system language matters, a host is
 * installed before Init or the first GetText, because the language is asked for at that moment.
 */
#include "data/localisation/lt_localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "data/lt_test_support.h"
#include "data/startup/text_resources.h"
#include "engine/core/host.h"

namespace jollop::data {
namespace {

using testing::CapturedLog;
using testing::LanguageHost;
using testing::ScopedHost;

const std::string kResources = JOLLOP_RESOURCE_DIR;

// With exceptions off, a missing or malformed file parses to a discarded value instead of
// throwing. Callers therefore check is_object() before they look up keys.
nlohmann::json ReadShippedTable(LanguageType language) {
  std::ifstream in(std::filesystem::path(kResources) / "LTLocalization" /
                   (std::string(LanguageName(language)) + ".json"));
  EXPECT_TRUE(in) << "missing table " << LanguageName(language);
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// A multiset ignores order but keeps repeats: "{1} of {0}" matches "{0} of {1}", while "{0}{0}"
// does not match "{0}". Translations may move an argument but not drop or double it.
std::multiset<std::string> Placeholders(const std::string& text) {
  static const std::regex token(R"(\{[0-9]+\})");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// ---------------------------------------------------------------------------------------
// The shipped tables.

TEST(LtShippedTables, EnglishHoldsExactlyTheKeysTheCodeUses) {
  nlohmann::json english = ReadShippedTable(LanguageType::EN);
  ASSERT_TRUE(english.is_object());
  // begin and end come from two separate calls, so All() has to give the same range each time.
  std::set<std::string> declared(text_key::All().begin(), text_key::All().end());
  // The set folds duplicates together, so a key listed twice makes it smaller than the list.
  EXPECT_EQ(declared.size(), text_key::All().size()) << "a key is declared twice";
  std::set<std::string> inTable;
  for (auto it = english.begin(); it != english.end(); ++it) inTable.insert(it.key());
  // The two loops check both directions one key at a time, so that a failure names the key and not
  // just two unequal sets.
  for (const std::string& key : declared) EXPECT_TRUE(inTable.count(key)) << "English lacks " << key;
  for (const std::string& key : inTable) EXPECT_TRUE(declared.count(key)) << "undeclared key " << key;
}

TEST(LtShippedTables, EveryTableHasEveryEnglishKeyTranslated) {
  nlohmann::json english = ReadShippedTable(LanguageType::EN);
  ASSERT_TRUE(english.is_object());
  for (LanguageType language : AllLanguages()) {
    SCOPED_TRACE(std::string(LanguageName(language)));
    nlohmann::json table = ReadShippedTable(language);
    ASSERT_TRUE(table.is_object());
    // Equal sizes, together with the check below that each English key is present, rule out extra
    // keys in a translation.
    EXPECT_EQ(table.size(), english.size());
    int sameAsEnglish = 0;
    for (auto it = english.begin(); it != english.end(); ++it) {
      ASSERT_TRUE(table.contains(it.key())) << "lacks " << it.key();
      // The contains() check has to come first: operator[] on a non-const json object would add a
      // null for a missing key.
      const nlohmann::json& value = table[it.key()];
      ASSERT_TRUE(value.is_string()) << it.key();
      const std::string text = value.get<std::string>();
      EXPECT_FALSE(text.empty()) << it.key();
      // A translation keeps the arguments the code fills in.
      EXPECT_EQ(Placeholders(text), Placeholders(it.value().get<std::string>())) << it.key();
      // Counts texts left identical to English, for the limit after the loop.
      sameAsEnglish += text == it.value().get<std::string>() ? 1 : 0;
    }
    // Words such as "OK" or "Bonus!" are shared; a copied table is not.
    if (language != LanguageType::EN) {
      // Fewer than a tenth may match, written as a product to stay in integers. With 200 keys, 19
      // equal texts pass (190 < 200) and 20 fail.
      EXPECT_LT(sameAsEnglish * 10, static_cast<int>(english.size())) << sameAsEnglish << " texts equal English";
    }
  }
}

TEST(LtShippedTables, EnglishKeepsTheGameTextsVerbatim) {
  nlohmann::json en = ReadShippedTable(LanguageType::EN);
  // A key missing from the table reads as null through operator[] and so fails its comparison
  // here.
  EXPECT_EQ(en["alert_level_missing"], "This level does not exist.");
  EXPECT_EQ(en["lives_full_bar"], "FULL");
  EXPECT_EQ(en["lives_full_popup"], "Full");
  EXPECT_EQ(en["rate_select_stars"], "Please select review stars.");
  EXPECT_EQ(en["ads_try_later"], "TRY LATER!");
  EXPECT_EQ(en["booster_desc_color_bomb"], "Destroys all the blocks of the same random color.");
  // Formatting the shipped pattern checks the wording and the place of the argument together.
  EXPECT_EQ(LTLocalization::FormatText(en["common_level"].get<std::string>(), {"7"}), "Level 7");
  EXPECT_EQ(LTLocalization::FormatText(en["cash_error_code"].get<std::string>(), {"1001"}),
            "Something went wrong, error code:1001");
  EXPECT_EQ(LTLocalization::FormatText(en["money_notice_card"].get<std::string>(), {"10000", "1"}),
            "X10000  1$ AMAZON CARD");
}

// ---------------------------------------------------------------------------------------
// Language choice.

class LtLocalizationTest : public ::testing::Test {
 protected:
  // Drops any instance left from before, so that Current() is null and the test's first use loads
  // tables for its own host.
  void SetUp() override {
    LTLocalization::Reset();
    TextResources::SetRoot(kResources);
  }
  // The font probe, loader and root are settings apart from the instance, so each is put back
  // separately. Clearing the loader here also matters for LtFallbackTest, whose loader captures
  // the fixture: TearDown runs before the fixture is destroyed.
  void TearDown() override {
    LTLocalization::Reset();
    LTLocalization::SetFontProbe({});
    TextResources::SetLoader({});
    TextResources::SetRoot("");
  }
};

TEST_F(LtLocalizationTest, LanguageChoiceMapsSystemLanguages) {
  // Names match exactly, so "french" falls to English just like "Japanese", "Unknown" or an empty
  // name. All three Chinese names share the one CN table.
  const std::pair<const char*, LanguageType> cases[] = {
      {"English", LanguageType::EN},    {"Chinese", LanguageType::CN},
      {"ChineseSimplified", LanguageType::CN}, {"ChineseTraditional", LanguageType::CN},
      {"French", LanguageType::FR},     {"German", LanguageType::GE},
      {"Italian", LanguageType::IT},    {"Russian", LanguageType::RU},
      {"Spanish", LanguageType::SP},    {"Portuguese", LanguageType::PT},
      {"Thai", LanguageType::TA},       {"Turkish", LanguageType::TK},
      {"Japanese", LanguageType::EN},   {"Unknown", LanguageType::EN},
      {"french", LanguageType::EN},     {"", LanguageType::EN},
  };
  for (const auto& [system, expected] : cases) {
    EXPECT_EQ(LTLocalization::GetLanguageAB(system), expected) << system;
  }
}

TEST_F(LtLocalizationTest, LanguageChoiceTrustsTheSystemOnlyWithAFont) {
  std::vector<std::string> asked;
  LTLocalization::SetFontProbe([&](std::span<const std::string_view> names) {
    // Copies the names into strings, as the views are only known to be good during the call.
    asked.assign(names.begin(), names.end());
    return false;
  });
  EXPECT_EQ(LTLocalization::GetLanguageAB("ChineseSimplified"), LanguageType::EN);
  // Vector equality also fixes the order in which the fonts are offered.
  const std::vector<std::string> expected = {"Droid Sans Fallback", "Droid Sans", "Heiti SC", "Helvetica",
                                             "华文细黑", "黑体", "宋体", "微软雅黑", "sans-serif"};
  EXPECT_EQ(asked, expected);

  // Only the probe's answer changes between the two halves, so the probe alone turns Chinese into
  // English.
  LTLocalization::SetFontProbe([](std::span<const std::string_view>) { return true; });
  EXPECT_EQ(LTLocalization::GetLanguageAB("ChineseSimplified"), LanguageType::CN);
}

// ---------------------------------------------------------------------------------------
// Loading and lookups over the shipped tables.

TEST_F(LtLocalizationTest, TraditionalChineseLoadsChineseWithEnglishDefault) {
  LanguageHost host("ChineseTraditional");
  // Declared after the host, so it is destroyed first and the platform is no longer pointed at the
  // host when the host goes.
  ScopedHost scoped(&host);
  LTLocalization::Init();

  ASSERT_NE(LTLocalization::Current(), nullptr);
  // The name reported by the system is kept as it was, although the table chosen is the common
  // Chinese one.
  EXPECT_EQ(LTLocalization::Current()->SystemLanguage(), "ChineseTraditional");
  EXPECT_EQ(LTLocalization::languageType(), LanguageType::CN);
  EXPECT_EQ(LTLocalization::Current()->CurrentTable().at("settings_title"), "设置");
  // A language other than English carries English as a second table, which answers for keys its
  // own table lacks.
  ASSERT_TRUE(LTLocalization::Current()->DefaultTable().has_value());
  EXPECT_EQ(LTLocalization::Current()->DefaultTable()->at("settings_title"), "Settings");
  EXPECT_EQ(LTLocalization::GetText(text_key::kLevel, {"12"}), "第12关");
}

TEST_F(LtLocalizationTest, FrenchQuestionAndExclamationMarksKeepANoBreakSpaceBeforeThem) {
  TextResources::SetLoader([](std::string_view path) -> std::optional<std::string> {
    // The loader stands in for the files: a path ending in FR gets the French sample and other
    // paths the English one.
    if (path.ends_with("FR"))
      return R"({"a": "Quitter le jeu ?", "b": "Bonus!", "c": "Quoi ?!", "d": "Niveau\u00a0!", "e": "?"})";
    return std::string(R"({"a": "Quit?"})");
  });
  LanguageHost host("French");
  ScopedHost scoped(&host);
  LTLocalization::Init();
  ASSERT_EQ(LTLocalization::languageType(), LanguageType::FR);
  // An ordinary blank is replaced (a), a missing one is inserted (b), and a run such as "?!" gets
  // a single space before it and none inside (c). A space already right is not doubled (d), and a
  // text that is only the mark gets nothing in front (e).
  const std::pair<const char*, const char*> cases[] = {{"a", "Quitter le jeu\u00a0?"}, {"b", "Bonus\u00a0!"},
                                                       {"c", "Quoi\u00a0?!"}, {"d", "Niveau\u00a0!"}, {"e", "?"}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(LTLocalization::GetText(key), expected) << key;
  EXPECT_EQ(LTLocalization::Current()->DefaultTable()->at("a"), "Quit?");  // English as it is
}

TEST_F(LtLocalizationTest, JapaneseLoadsEnglishOnlyWithNoDefault) {
  LanguageHost host("Japanese");
  ScopedHost scoped(&host);
  LTLocalization::Init();

  EXPECT_EQ(LTLocalization::languageType(), LanguageType::EN);
  // With English as the current table a second copy would add nothing, so the optional stays
  // empty.
  EXPECT_FALSE(LTLocalization::Current()->DefaultTable().has_value());
  EXPECT_EQ(LTLocalization::GetText(text_key::kHudMoves), "Moves");
  // An unknown key comes back visibly marked instead of as an empty text.
  EXPECT_EQ(LTLocalization::GetText("no_such_key"), "[NoDefine]no_such_key");
}

TEST_F(LtLocalizationTest, GetTextBeforeInitInitialisesItself) {
  LanguageHost host("German");
  ScopedHost scoped(&host);
  // Makes sure that nothing is loaded yet, so the GetText below has to do the initialising.
  ASSERT_EQ(LTLocalization::Current(), nullptr);

  EXPECT_EQ(LTLocalization::GetText(text_key::kSettingsTitle), "Einstellungen");
  ASSERT_NE(LTLocalization::Current(), nullptr);
  EXPECT_EQ(LTLocalization::languageType(), LanguageType::GE);
}

TEST_F(LtLocalizationTest, WithoutAHostEnglishIsUsed) {
  ScopedHost scoped(nullptr);
  CapturedLog log;
  EXPECT_EQ(LTLocalization::GetText(text_key::kHudTime), "Time");
  // With no host to ask, the system language is taken to be "English".
  EXPECT_EQ(LTLocalization::Current()->SystemLanguage(), "English");
}

// ---------------------------------------------------------------------------------------
// Fallbacks over small tables in memory.

class LtFallbackTest : public LtLocalizationTest {
 protected:
  // Sets up a host with the given language and serves tables from a map, keyed by resource path
  // without an extension. A path not in the map gives nullopt, which stands for a missing file.
  void Use(std::string language, std::map<std::string, std::string> resources) {
    host_ = std::make_unique<LanguageHost>(std::move(language));
    scoped_ = std::make_unique<ScopedHost>(host_.get());
    resources_ = std::move(resources);
    TextResources::SetLoader([this](std::string_view path) -> std::optional<std::string> {
      // Recorded before the lookup, so misses appear in the order too.
      requested_.emplace_back(path);
      auto it = resources_.find(std::string(path));
      if (it == resources_.end()) return std::nullopt;
      return it->second;
    });
  }

  // Members are destroyed in reverse order, so scoped_ goes before the host it was given.
  std::unique_ptr<LanguageHost> host_;
  std::unique_ptr<ScopedHost> scoped_;
  std::map<std::string, std::string> resources_;
  std::vector<std::string> requested_;
  CapturedLog log_;
};

TEST_F(LtFallbackTest, MissingKeyFallsBackToEnglishThenToNoDefine) {
  Use("French", {{"LTLocalization/FR", R"({"hello":"Bonjour"})"},
                 {"LTLocalization/EN", R"({"hello":"Hello","only_en":"English only"})"}});
  LTLocalization::Init();
  EXPECT_EQ(LTLocalization::GetText("hello"), "Bonjour");
  EXPECT_EQ(LTLocalization::GetText("only_en"), "English only");
  EXPECT_EQ(LTLocalization::GetText("nowhere"), "[NoDefine]nowhere");
  EXPECT_EQ(LTLocalization::GetText("Hello"), "[NoDefine]Hello") << "keys are case-sensitive";
  // Falling back, even as far as the [NoDefine] answer, is not logged as an error.
  EXPECT_EQ(log_.CountErrors(), 0);
}

TEST_F(LtFallbackTest, MissingLanguageTableUsesEnglishAsCurrent) {
  Use("Thai", {{"LTLocalization/EN", R"({"hello":"Hello"})"}});
  LTLocalization::Init();
  EXPECT_EQ(LTLocalization::languageType(), LanguageType::TA);
  EXPECT_EQ(LTLocalization::Current()->CurrentTable().at("hello"), "Hello");
  EXPECT_EQ(LTLocalization::GetText("hello"), "Hello");
  // The Thai table is tried first. English is then requested twice, once to stand in as the
  // current table and once as the default. The language type still says Thai.
  const std::vector<std::string> order = {"LTLocalization/TA", "LTLocalization/EN", "LTLocalization/EN"};
  EXPECT_EQ(requested_, order);
}

TEST_F(LtFallbackTest, NoTableAtAllLogsOnceAndAnswersNoDefine) {
  Use("Russian", {});
  LTLocalization::Init();
  EXPECT_EQ(log_.Count(platform::LogLevel::Error, "未检测到语言配置文件"), 1);
  EXPECT_TRUE(LTLocalization::Current()->CurrentTable().empty());
  // The default table exists but is empty, unlike under English, where there is none.
  ASSERT_TRUE(LTLocalization::Current()->DefaultTable().has_value());
  EXPECT_TRUE(LTLocalization::Current()->DefaultTable()->empty());
  EXPECT_EQ(LTLocalization::GetText("hud_moves"), "[NoDefine]hud_moves");
  // Counted again after the lookup: the error belongs to loading, and asking for a key adds no
  // more.
  EXPECT_EQ(log_.CountErrors(), 1);
}

TEST_F(LtFallbackTest, DamagedTableCountsAsMissing) {
  Use("Spanish", {{"LTLocalization/SP", R"({"hello":"Hola")"},  // cut short
                  {"LTLocalization/EN", R"({"hello":"Hello","n":5,"bye":"Bye"})"}});
  LTLocalization::Init();
  EXPECT_EQ(LTLocalization::GetText("hello"), "Hello");
  EXPECT_EQ(LTLocalization::GetText("bye"), "Bye");
  EXPECT_EQ(LTLocalization::GetText("n"), "[NoDefine]n") << "a non-text value is skipped";
  // Counted after the lookups, so one error covers the load and all three of them.
  EXPECT_EQ(log_.CountErrors(), 1);
}

TEST_F(LtFallbackTest, InitAgainReplacesTheInstance) {
  Use("Italian", {{"LTLocalization/IT", R"({"hello":"Ciao"})"}, {"LTLocalization/EN", R"({"hello":"Hello"})"}});
  LTLocalization::Init();
  EXPECT_EQ(LTLocalization::GetText("hello"), "Ciao");
  Use("English", {{"LTLocalization/IT", R"({"hello":"Ciao"})"}, {"LTLocalization/EN", R"({"hello":"Hello"})"}});
  // Init runs again although an instance exists, and must read the tables afresh instead of
  // keeping the Italian ones.
  LTLocalization::Init();
  EXPECT_EQ(LTLocalization::GetText("hello"), "Hello");
  EXPECT_EQ(LTLocalization::languageType(), LanguageType::EN);
}

// ---------------------------------------------------------------------------------------

TEST(LtFormatText, ReplacesNumberedArgumentsOnly) {
  // Arguments go in by number, so they can be swapped or repeated. A number past the last
  // argument, "{}", "{x}" and a lone brace stay in the text as written.
  const struct {
    const char* pattern;
    std::initializer_list<std::string_view> args;
    const char* expected;
  } cases[] = {
      {"Level {0}", {"3"}, "Level 3"},
      {"{1} then {0}", {"a", "b"}, "b then a"},
      {"{0}{0}", {"x"}, "xx"},
      {"{2} missing", {"a"}, "{2} missing"},
      {"{} {x} {", {"a"}, "{} {x} {"},
      {"no tokens", {}, "no tokens"},
      {"{0}%", {"90"}, "90%"},
  };
  for (const auto& c : cases) EXPECT_EQ(LTLocalization::FormatText(c.pattern, c.args), c.expected) << c.pattern;
}

TEST_F(LtLocalizationTest, ANewEngineHostStartsFromAFreshService) {
  LanguageHost host("French");
  ScopedHost scoped(&host);
  EXPECT_EQ(LTLocalization::GetText(text_key::kSettingsMusic), "Musique");
  EXPECT_EQ(LTLocalization::languageType(), LanguageType::FR);
  {
    // Set while French is already loaded, so it has no say in that choice. It shows below, once a
    // language is chosen again.
    LTLocalization::SetFontProbe([](std::span<const std::string_view>) { return false; });
    engine::Host engineHost;
    // Creating the engine host dropped the French instance. With none present, languageType()
    // answers English.
    EXPECT_EQ(LTLocalization::Current(), nullptr);
    EXPECT_EQ(LTLocalization::languageType(), LanguageType::EN);
    EXPECT_EQ(LTLocalization::GetLanguageAB("French"), LanguageType::EN) << "the font probe is kept";
  }
}

}  // namespace
}  // namespace jollop::data
