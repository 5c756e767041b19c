/*
 * Picks a language from the system language name, loads its JSON table of texts and answers
 * lookups by key, with English as the fallback. One process-wide State holds the live instance,
 * the chosen language and the font probe. Init replaces the instance, fills its tables and hooks
 * the framework's labels to GetText; GetText runs Init itself when no instance exists. A font
 * probe has to be set before Init, since only the language choice consults it.
 */
#include "data/localisation/lt_localization.h"

#include <array>
#include <memory>

#include <nlohmann/json.hpp>

#include "data/startup/text_resources.h"
#include "engine/core/instances.h"
#include "framework/widgets/orra_text.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::data {
namespace {

// The size is fixed by kLanguageCount, and too few entries would still compile and be filled with
// value 0, a second EN. A new language therefore needs the count, this list, LanguageName and
// GetLanguageAB changed together.
constexpr std::array<LanguageType, kLanguageCount> kLanguages = {
    LanguageType::EN, LanguageType::CN, LanguageType::FR, LanguageType::GE, LanguageType::IT,
    LanguageType::RU, LanguageType::SP, LanguageType::PT, LanguageType::TA, LanguageType::TK,
};

constexpr std::array<std::string_view, 9> kDefaultFontNames = {
    "Droid Sans Fallback", "Droid Sans", "Heiti SC", "Helvetica", "华文细黑",
    "黑体",                "宋体",       "微软雅黑", "sans-serif",
};

struct State {
  std::unique_ptr<LTLocalization> instance;
  // Kept beside the instance so that languageType() has an answer, EN, while no instance exists.
  LanguageType languageType = LanguageType::EN;
  FontProbe fontProbe;
};

// The function-local static is built on first use, so code that runs during static initialisation
// in other source files finds it ready.
State& GetState() {
  static State state;
  return state;
}

const engine::InstanceReset kReset([] { LTLocalization::Reset(); });

// Parses one table. A resource that is not a JSON object counts as missing; members
// whose value is not a string are skipped, so one bad entry does not lose the table.
std::optional<LTLocalization::Table> ParseTable(std::string_view path, const std::string& text) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Malformed text also ends here: without exceptions the parser returns a discarded value, which
  // is not an object.
  if (!json.is_object()) {
    platform::LogError(std::string(path) + ": not a JSON object of texts");
    return std::nullopt;
  }
  LTLocalization::Table table;
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (!it.value().is_string()) {
      platform::LogWarning(std::string(path) + ": text of key " + it.key() + " is not a string");
      continue;
    }
    table.emplace(it.key(), it.value().get<std::string>());
  }
  return table;
}

// French sets "?" and "!" apart from their sentence by a space that must not end a line,
// or the mark wraps onto a line of its own: every space before them becomes a no-break space,
// and one is put where the text has none.
std::string FrenchSpacing(const std::string& text) {
  static constexpr std::string_view kNoBreakSpace = "\u00a0";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '?' || c == '!') {
      // Only the first mark of a run gets the space: "Quoi?!" gains one before "?", and "!" then
      // finds "?" behind it and is added as is. A mark at the very start gets none, and a no-break
      // space already there is not doubled.
      if (!out.empty() && out.back() == ' ') {
        out.pop_back();
        out += kNoBreakSpace;
      } else if (!out.empty() && out.back() != '?' && out.back() != '!' && !out.ends_with(kNoBreakSpace)) {
        out += kNoBreakSpace;
      }
    }
    out += c;
  }
  return out;
}

std::optional<LTLocalization::Table> LoadTable(LanguageType language) {
  std::string path = std::string(LTLocalization::kResourcePrefix) + std::string(LanguageName(language));
  std::optional<std::string> text = TextResources::Load(path);
  if (!text) return std::nullopt;
  std::optional<LTLocalization::Table> table = ParseTable(path, *text);
  // Done once at load, so lookups return finished text. English texts that stand in for missing
  // French ones keep their own spacing.
  if (table && language == LanguageType::FR)
    for (auto& [key, value] : *table) value = FrenchSpacing(value);
  return table;
}

std::string CurrentSystemLanguage() {
  platform::HostActivity* host = platform::Current().host;
  if (host == nullptr) {
    platform::LogWarning("LTLocalization: no host activity, using English");
    return "English";
  }
  return host->SystemLanguage();
}

}  // namespace

std::string_view LanguageName(LanguageType language) {
  switch (language) {
    case LanguageType::EN: return "EN";
    case LanguageType::CN: return "CN";
    case LanguageType::FR: return "FR";
    case LanguageType::GE: return "GE";
    case LanguageType::IT: return "IT";
    case LanguageType::RU: return "RU";
    case LanguageType::SP: return "SP";
    case LanguageType::PT: return "PT";
    case LanguageType::TA: return "TA";
    case LanguageType::TK: return "TK";
  }
  // Reached only by a value outside the enumerators, which the int32 underlying type allows.
  return "EN";
}

std::span<const LanguageType> AllLanguages() { return kLanguages; }

std::span<const std::string_view> LTLocalization::DefaultFontNames() { return kDefaultFontNames; }

LanguageType LTLocalization::GetLanguageAB(std::string_view systemLanguage) {
  const FontProbe& probe = GetState().fontProbe;
  // Comes before the name matching, so a failed probe gives EN even for "French". An unset probe
  // is skipped, as calling an empty std::function would throw.
  if (probe && !probe(DefaultFontNames())) return LanguageType::EN;

  if (systemLanguage == "Chinese" || systemLanguage == "ChineseSimplified" ||
      systemLanguage == "ChineseTraditional") {
    return LanguageType::CN;
  }
  if (systemLanguage == "French") return LanguageType::FR;
  if (systemLanguage == "German") return LanguageType::GE;
  if (systemLanguage == "Italian") return LanguageType::IT;
  if (systemLanguage == "Russian") return LanguageType::RU;
  if (systemLanguage == "Spanish") return LanguageType::SP;
  if (systemLanguage == "Portuguese") return LanguageType::PT;
  if (systemLanguage == "Thai") return LanguageType::TA;
  if (systemLanguage == "Turkish") return LanguageType::TK;
  return LanguageType::EN;
}

void LTLocalization::Init() {
  State& state = GetState();
  // The constructor is private, which rules out std::make_unique. A pointer obtained earlier from
  // Current() dangles from here on.
  state.instance.reset(new LTLocalization());
  LTLocalization& self = *state.instance;
  self.systemLanguage_ = CurrentSystemLanguage();
  self.language_ = GetLanguageAB(self.systemLanguage_);
  self.Load();
  state.languageType = self.language_;
  // Localised labels of the framework read their texts through this service.
  framework::OrraText::SetLookup([](std::string_view key) { return GetText(key); });
}

void LTLocalization::Load() {
  std::optional<Table> current = LoadTable(language_);
  // If this load fails too, current_ stays empty and lookups go on to default_ and the missing-key
  // text.
  if (!current && language_ != LanguageType::EN) current = LoadTable(LanguageType::EN);
  if (current) {
    current_ = std::move(*current);
  } else {
    platform::LogError(kNoTableError);
  }

  if (language_ == LanguageType::EN) {
    default_.reset();
  } else {
    // Emplaced before loading, so default_ is present for a non-English language even when the
    // English table fails to load; it is then empty.
    default_.emplace();
    if (std::optional<Table> english = LoadTable(LanguageType::EN)) default_ = std::move(*english);
  }
}

// The table's std::less<> lets find take the string_view without building a std::string. The
// result is a copy, so it outlives a later Init or Reset.
std::string LTLocalization::Lookup(std::string_view key) const {
  if (auto it = current_.find(key); it != current_.end()) return it->second;
  if (default_) {
    if (auto it = default_->find(key); it != default_->end()) return it->second;
  }
  std::string missing(kNoDefinePrefix);
  missing += key;
  return missing;
}

std::string LTLocalization::GetText(std::string_view key) {
  // Also covers the first call after Reset, which loads the tables again.
  if (!GetState().instance) Init();
  return GetState().instance->Lookup(key);
}

std::string LTLocalization::GetText(std::string_view key, std::initializer_list<std::string_view> args) {
  return FormatText(GetText(key), args);
}

// Copies the pattern left to right, swapping in arguments at their tokens. "Level {0}" with "7":
// the brace is at 6 and its close at 8, so "7" is appended and the scan resumes at 9. Inserted
// text is not scanned again, so an argument containing "{1}" stays as written.
std::string LTLocalization::FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '{') {
      std::size_t close = pattern.find('}', i + 1);
      // Admits one or two characters between the braces: "{0}" gives close - i = 2 and "{12}"
      // gives 3, while "{}" and "{123}" are left as text. The cap also keeps index below 100, so
      // it cannot overflow.
      if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
        std::string_view digits = pattern.substr(i + 1, close - i - 1);
        bool numeric = true;
        std::size_t index = 0;
        for (char c : digits) {
          if (c < '0' || c > '9') {
            numeric = false;
            break;
          }
          index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        if (numeric && index < args.size()) {
          out += *(args.begin() + index);
          i = close + 1;
          continue;
        }
      }
    }
    // Only one character is copied when a token is refused, so a later brace still gets its
    // chance: "{{0}" becomes "{" plus the first argument.
    out += pattern[i];
    ++i;
  }
  return out;
}

LanguageType LTLocalization::languageType() { return GetState().languageType; }

const LTLocalization* LTLocalization::Current() { return GetState().instance.get(); }

// Takes effect at the next Init; a language already chosen is not looked at again.
void LTLocalization::SetFontProbe(FontProbe probe) { GetState().fontProbe = std::move(probe); }

void LTLocalization::Reset() {
  State& state = GetState();
  state.instance.reset();
  state.languageType = LanguageType::EN;
}

namespace text_key {
namespace {
// Kept by hand: a key added to the header is absent from All() until it is listed here, and checks
// built on All() would not see it.
constexpr std::string_view kAll[] = {
    kOk, kCancel, kClose, kPlay, kReplay, kContinue, kCollect, kClaim, kDouble, kNoThanks, kFree, kBuy,
    kScore, kCoins, kLevel, kLoading, kLoadingProgress,
    kStorageTitle, kStorageFolder, kStorageFull, kStorageDenied, kStorageNotAFolder, kStorageFailing, kStorageRetry,
    kStorageQuit, kStorageRetrying,
    kStorageBrowserPlace, kStorageBrowserFull, kStorageBrowserDenied, kStorageBrowserFailing,
    kWebElsewhereTitle, kWebElsewhereText, kWebPlayHere, kWebMovedTitle, kWebMovedText, kWebEndedTitle,
    kWebEndedText, kWebPlayAgain, kWebTurnTitle, kWebTurnText,
    kHudMoves, kHudTime, kHudGoals, kHudTargetScore, kHudBoosterHint, kHudPassLevel, kGoalReachScore,
    kGoalCollect,
    kHomeLeaderboard, kHomeCashOut, kMapDailyReward, kGoalsTitle, kAlertTitle,
    kAlertLevelMissing,
    kAdvertTitle, kAdvertRewarded, kAdvertRewardIn, kAdvertClosesIn, kAdvertCloseNoReward, kAdvertTagline,
    kLeaderboardTitle, kLeaderboardLevel, kLeaderboardSignedOut, kLeaderboardEmpty, kLeaderboardYou,
    kLivesFullBar, kLivesFullPopup, kLivesNextLife, kBuyLivesTitle, kBuyLivesMessage, kBuyLivesRefill,
    kToastSoundOn, kToastSoundOff, kToastMusicOn, kToastMusicOff,
    kWinTitle, kLoseTitle, kLoseOutOfMoves, kLoseOutOfTime, kLoseMessage, kLoseExtraMoves, kLoseExtraTime, kDollarTitle, kDollarMessage,
    kCoinPopupTitle, kPassLevelTitle, kPassLevelMessage, kBoosterAwardTitle, kBoosterAwardMessage,
    kRegenLevel1, kRegenLevel2, kRegenLevel3,
    kShopTitle, kBoosterNameHorizontalBomb, kBoosterDescHorizontalBomb, kBoosterNameVerticalBomb,
    kBoosterDescVerticalBomb, kBoosterNameDynamite, kBoosterDescDynamite, kBoosterNameColorBomb,
    kBoosterDescColorBomb,
    kSignInTitle, kSignInDay,
    kWheelTitle, kWheelSpin, kWheelResult,
    kSettingsTitle, kSettingsSound, kSettingsMusic, kSettingsResetProgress, kSettingsUpdate, kSettingsReview,
    kSettingsSupport, kSettingsPrivacy, kSettingsTerms, kSettingsSave, kSettingsExitLevel, kSettingsUserId,
    kSettingsVersion,
    kSettingsNotifications, kSettingsVibration, kSettingsUpdateDone, kSettingsUpdateFailed, kSettingsResetTitle,
    kSettingsResetMessage, kLoseGoalLeft, kCalloutGreat, kCalloutAmazing, kCalloutUnbelievable, kGuideTapGroup, kGuideFirstBooster, kBuyLivesFullIn,
    kRateTitle, kRateMessage, kRateSubmit, kRateSelectStars, kRateThanks, kExitLevelTitle,
    kExitLevelMessage, kExitAppTitle, kExitAppMessage, kMailSubject, kMailBody,
    kCashTitle, kCashTabCash, kCashTabTokens, kCashRecord, kCashRecordEmpty, kCashPaypalHint, kCashEmailHint,
    kCashAmazonCard, kCashCardValue, kCashEarnTokens, kCashFillEmail, kCashFillPaypal, kCashReachLimit,
    kCashErrorCode, kCashSubmitted, kMoneyNoticeTitle, kMoneyNoticeCard, kMoneyNoticeLimit,
    kMoneyNoticeConfirm,
    kAdsTryLater, kAdsLoading,
};
}  // namespace

std::span<const std::string_view> All() { return kAll; }
}  // namespace text_key

}  // namespace jollop::data
