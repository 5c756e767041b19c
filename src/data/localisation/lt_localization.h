#pragma once
// Localised texts. At start-up LTLocalization picks one of ten languages from the device's
// system language, loads that language's table and the English table, and answers lookups
// by key: the chosen table first, then English, then "[NoDefine]" + key. Lookups never fail.
//
// Tables are text resources "LTLocalization/" + language name ("LTLocalization/EN"), each a
// JSON object of key -> text, loaded through TextResources. The font check is a seam that
// the front-end fills in.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::data {

// Stored and compared as a 32-bit integer; the names are the table file names.
enum class LanguageType : std::int32_t {
  EN = 0,
  CN = 1,
  FR = 2,
  GE = 3,
  IT = 4,
  RU = 5,
  SP = 6,
  PT = 7,
  TA = 8,
  TK = 9,
};

inline constexpr int kLanguageCount = 10;

// "EN", "CN", ... ; the suffix of the table's resource path.
std::string_view LanguageName(LanguageType language);
// All ten languages in value order.
std::span<const LanguageType> AllLanguages();

// Whether the platform can build a font from one of the names (first available wins).
using FontProbe = std::function<bool(std::span<const std::string_view> fontNames)>;

class LTLocalization {
 public:
  using Table = std::map<std::string, std::string, std::less<>>;

  static constexpr std::string_view kResourcePrefix = "LTLocalization/";
  static constexpr std::string_view kNoDefinePrefix = "[NoDefine]";
  static constexpr std::string_view kNoTableError = "未检测到语言配置文件";

  // The platform font names tried by the language choice, in order.
  static std::span<const std::string_view> DefaultFontNames();

  // Creates a fresh instance for the current system language (platform::Host()
  // .SystemLanguage(); "English" when no host is set), loads its tables and sets
  // LanguageType. Safe to run again: the new instance replaces the old one.
  static void Init();

  // The text for `key`: chosen table, then the English table, then "[NoDefine]" + key.
  // Runs Init first when it has not run.
  static std::string GetText(std::string_view key);

  // GetText with "{0}", "{1}", ... replaced by the arguments; any other brace text is kept.
  static std::string GetText(std::string_view key, std::initializer_list<std::string_view> args);

  // The language for a system language name as returned by HostActivity::SystemLanguage().
  // "Chinese", "ChineseSimplified", "ChineseTraditional" -> CN; "French" -> FR;
  // "German" -> GE; "Italian" -> IT; "Russian" -> RU; "Spanish" -> SP; "Portuguese" -> PT;
  // "Thai" -> TA; "Turkish" -> TK; anything else -> EN. Always EN when the font probe says
  // that no font of DefaultFontNames() can be built.
  static LanguageType GetLanguageAB(std::string_view systemLanguage);

  // The chosen language (class-wide; EN until Init has run).
  static LanguageType languageType();

  // The live instance, or null before Init.
  static const LTLocalization* Current();

  // The front-end's font check; without one (or after an empty one) a font is assumed.
  static void SetFontProbe(FontProbe probe);

  // Drops the instance and the chosen language, as in a fresh process; the font probe
  // stays. Every new engine host does this.
  static void Reset();

  // Replaces "{0}", "{1}", ... in `pattern` by `args`; out-of-range or malformed tokens stay.
  static std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

  // Instance view.
  const std::string& SystemLanguage() const { return systemLanguage_; }
  LanguageType Language() const { return language_; }
  const Table& CurrentTable() const { return current_; }
  // Absent when the chosen language is English.
  const std::optional<Table>& DefaultTable() const { return default_; }

 private:
  LTLocalization() = default;
  void Load();
  std::string Lookup(std::string_view key) const;

  std::string systemLanguage_ = "English";
  LanguageType language_ = LanguageType::EN;
  Table current_;
  std::optional<Table> default_;
};

// Every text key the game's code and layouts use. The English table holds exactly these.
namespace text_key {
// Shared captions.
inline constexpr std::string_view kOk = "common_ok";
inline constexpr std::string_view kCancel = "common_cancel";
inline constexpr std::string_view kClose = "common_close";
inline constexpr std::string_view kPlay = "common_play";
inline constexpr std::string_view kReplay = "common_replay";
inline constexpr std::string_view kContinue = "common_continue";
inline constexpr std::string_view kCollect = "common_collect";
inline constexpr std::string_view kClaim = "common_claim";
inline constexpr std::string_view kDouble = "common_double";
inline constexpr std::string_view kNoThanks = "common_no_thanks";
inline constexpr std::string_view kFree = "common_free";
inline constexpr std::string_view kBuy = "common_buy";
inline constexpr std::string_view kScore = "common_score";
inline constexpr std::string_view kCoins = "common_coins";
inline constexpr std::string_view kLevel = "common_level";            // "Level {0}"
inline constexpr std::string_view kLoading = "common_loading";
inline constexpr std::string_view kLoadingProgress = "common_loading_progress";  // "{0}%"
// The start screen when the data folder cannot be used.
inline constexpr std::string_view kStorageTitle = "storage_title";
inline constexpr std::string_view kStorageFolder = "storage_folder";  // "... {0} ..." (the folder)
inline constexpr std::string_view kStorageFull = "storage_cause_full";
inline constexpr std::string_view kStorageDenied = "storage_cause_denied";
inline constexpr std::string_view kStorageNotAFolder = "storage_cause_not_folder";
inline constexpr std::string_view kStorageFailing = "storage_cause_failing";
inline constexpr std::string_view kStorageRetry = "storage_retry";
inline constexpr std::string_view kStorageQuit = "storage_quit";
inline constexpr std::string_view kStorageRetrying = "storage_retrying";  // a notice during play
// The same screen in a web browser, whose storage has no folder to name.
inline constexpr std::string_view kStorageBrowserPlace = "storage_browser_place";
inline constexpr std::string_view kStorageBrowserFull = "storage_browser_full";
inline constexpr std::string_view kStorageBrowserDenied = "storage_browser_denied";
inline constexpr std::string_view kStorageBrowserFailing = "storage_browser_failing";
// The web page's own notices around the game: another tab plays, the game ended, the phone
// is held sideways.
inline constexpr std::string_view kWebElsewhereTitle = "web_elsewhere_title";
inline constexpr std::string_view kWebElsewhereText = "web_elsewhere_text";
inline constexpr std::string_view kWebPlayHere = "web_play_here";
inline constexpr std::string_view kWebMovedTitle = "web_moved_title";
inline constexpr std::string_view kWebMovedText = "web_moved_text";
inline constexpr std::string_view kWebEndedTitle = "web_ended_title";
inline constexpr std::string_view kWebEndedText = "web_ended_text";
inline constexpr std::string_view kWebPlayAgain = "web_play_again";
inline constexpr std::string_view kWebTurnTitle = "web_turn_title";
inline constexpr std::string_view kWebTurnText = "web_turn_text";
// Level screen.
inline constexpr std::string_view kHudMoves = "hud_moves";
inline constexpr std::string_view kHudTime = "hud_time";
inline constexpr std::string_view kHudGoals = "hud_goals";
inline constexpr std::string_view kHudTargetScore = "hud_target_score";
inline constexpr std::string_view kHudBoosterHint = "hud_booster_hint";
inline constexpr std::string_view kHudPassLevel = "hud_pass_level";
inline constexpr std::string_view kGoalReachScore = "goal_reach_score";  // "Reach {0} points"
inline constexpr std::string_view kGoalCollect = "goal_collect";         // "Collect {0} {1}"
// Home screen and level map.
inline constexpr std::string_view kHomeLeaderboard = "home_leaderboard";
inline constexpr std::string_view kHomeCashOut = "home_cash_out";
inline constexpr std::string_view kMapDailyReward = "map_daily_reward";
inline constexpr std::string_view kGoalsTitle = "goals_title";
inline constexpr std::string_view kAlertTitle = "alert_title";
inline constexpr std::string_view kAlertLevelMissing = "alert_level_missing";
// The stand-in adverts and leaderboard screen of the desktop.
inline constexpr std::string_view kAdvertTitle = "advert_title";
inline constexpr std::string_view kAdvertRewarded = "advert_rewarded";
inline constexpr std::string_view kAdvertRewardIn = "advert_reward_in";    // "Reward in {0}"
inline constexpr std::string_view kAdvertClosesIn = "advert_closes_in";    // "Closes in {0}"
inline constexpr std::string_view kAdvertCloseNoReward = "advert_close_no_reward";
inline constexpr std::string_view kAdvertTagline = "advert_tagline";
inline constexpr std::string_view kLeaderboardTitle = "leaderboard_title";
inline constexpr std::string_view kLeaderboardLevel = "leaderboard_level";  // "Level {0}"
inline constexpr std::string_view kLeaderboardSignedOut = "leaderboard_signed_out";
inline constexpr std::string_view kLeaderboardEmpty = "leaderboard_empty";
inline constexpr std::string_view kLeaderboardYou = "leaderboard_you";
// Lives.
inline constexpr std::string_view kLivesFullBar = "lives_full_bar";      // "FULL"
inline constexpr std::string_view kLivesFullPopup = "lives_full_popup";  // "Full"
inline constexpr std::string_view kLivesNextLife = "lives_next_life";
inline constexpr std::string_view kBuyLivesTitle = "buy_lives_title";
inline constexpr std::string_view kBuyLivesMessage = "buy_lives_message";
inline constexpr std::string_view kBuyLivesRefill = "buy_lives_refill";
inline constexpr std::string_view kBuyLivesFullIn = "buy_lives_full_in";  // "Full in {0}", {0} a time "mm:ss"
// Toasts.
inline constexpr std::string_view kToastSoundOn = "toast_sound_on";
inline constexpr std::string_view kToastSoundOff = "toast_sound_off";
inline constexpr std::string_view kToastMusicOn = "toast_music_on";
inline constexpr std::string_view kToastMusicOff = "toast_music_off";
// End-of-level popups.
inline constexpr std::string_view kWinTitle = "win_title";
inline constexpr std::string_view kLoseTitle = "lose_title";
inline constexpr std::string_view kLoseOutOfMoves = "lose_out_of_moves";
inline constexpr std::string_view kLoseOutOfTime = "lose_out_of_time";
inline constexpr std::string_view kLoseMessage = "lose_message";
inline constexpr std::string_view kLoseExtraMoves = "lose_extra_moves";  // "+{0} moves"
inline constexpr std::string_view kLoseExtraTime = "lose_extra_time";    // "+{0} seconds"
inline constexpr std::string_view kLoseGoalLeft = "lose_goal_left";      // "{0} left", beside the goal's icon
inline constexpr std::string_view kCalloutGreat = "callout_great";      // over a big group, growing with its size
inline constexpr std::string_view kCalloutAmazing = "callout_amazing";
inline constexpr std::string_view kCalloutUnbelievable = "callout_unbelievable";
inline constexpr std::string_view kGuideTapGroup = "guide_tap_group";  // level 1, before the first group
inline constexpr std::string_view kGuideFirstBooster = "guide_first_booster";  // the first level with a booster
inline constexpr std::string_view kDollarTitle = "dollar_title";
inline constexpr std::string_view kDollarMessage = "dollar_message";
inline constexpr std::string_view kCoinPopupTitle = "coin_popup_title";
inline constexpr std::string_view kPassLevelTitle = "pass_level_title";
inline constexpr std::string_view kPassLevelMessage = "pass_level_message";
inline constexpr std::string_view kBoosterAwardTitle = "booster_award_title";
inline constexpr std::string_view kBoosterAwardMessage = "booster_award_message";
inline constexpr std::string_view kRegenLevel1 = "regen_level_1";
inline constexpr std::string_view kRegenLevel2 = "regen_level_2";
inline constexpr std::string_view kRegenLevel3 = "regen_level_3";
// Booster shop.
inline constexpr std::string_view kShopTitle = "shop_title";
inline constexpr std::string_view kBoosterNameHorizontalBomb = "booster_name_horizontal_bomb";
inline constexpr std::string_view kBoosterDescHorizontalBomb = "booster_desc_horizontal_bomb";
inline constexpr std::string_view kBoosterNameVerticalBomb = "booster_name_vertical_bomb";
inline constexpr std::string_view kBoosterDescVerticalBomb = "booster_desc_vertical_bomb";
inline constexpr std::string_view kBoosterNameDynamite = "booster_name_dynamite";
inline constexpr std::string_view kBoosterDescDynamite = "booster_desc_dynamite";
inline constexpr std::string_view kBoosterNameColorBomb = "booster_name_color_bomb";
inline constexpr std::string_view kBoosterDescColorBomb = "booster_desc_color_bomb";
// Daily sign-in.
inline constexpr std::string_view kSignInTitle = "signin_title";
inline constexpr std::string_view kSignInDay = "signin_day";  // "Day {0}"
// Lucky wheel.
inline constexpr std::string_view kWheelTitle = "wheel_title";
inline constexpr std::string_view kWheelSpin = "wheel_spin";
inline constexpr std::string_view kWheelResult = "wheel_result";  // "You won {0}!"
// Settings, rating, exit.
inline constexpr std::string_view kSettingsTitle = "settings_title";
inline constexpr std::string_view kSettingsSound = "settings_sound";
inline constexpr std::string_view kSettingsMusic = "settings_music";
inline constexpr std::string_view kSettingsResetProgress = "settings_reset_progress";
inline constexpr std::string_view kSettingsUpdate = "settings_update";
inline constexpr std::string_view kSettingsReview = "settings_review";
inline constexpr std::string_view kSettingsSupport = "settings_support";
inline constexpr std::string_view kSettingsPrivacy = "settings_privacy";
inline constexpr std::string_view kSettingsTerms = "settings_terms";
inline constexpr std::string_view kSettingsSave = "settings_save";
inline constexpr std::string_view kSettingsExitLevel = "settings_exit_level";
inline constexpr std::string_view kSettingsUserId = "settings_user_id";
inline constexpr std::string_view kSettingsVersion = "settings_version";  // "version:{0}"
inline constexpr std::string_view kSettingsNotifications = "settings_notifications";
inline constexpr std::string_view kSettingsVibration = "settings_vibration";
inline constexpr std::string_view kSettingsUpdateDone = "settings_update_done";
inline constexpr std::string_view kSettingsUpdateFailed = "settings_update_failed";
inline constexpr std::string_view kSettingsResetTitle = "settings_reset_title";
inline constexpr std::string_view kSettingsResetMessage = "settings_reset_message";
inline constexpr std::string_view kRateTitle = "rate_title";
inline constexpr std::string_view kRateMessage = "rate_message";
inline constexpr std::string_view kRateSubmit = "rate_submit";
inline constexpr std::string_view kRateSelectStars = "rate_select_stars";
inline constexpr std::string_view kRateThanks = "rate_thanks";
inline constexpr std::string_view kExitLevelTitle = "exit_level_title";
inline constexpr std::string_view kExitLevelMessage = "exit_level_message";
inline constexpr std::string_view kExitAppTitle = "exit_app_title";
inline constexpr std::string_view kExitAppMessage = "exit_app_message";
inline constexpr std::string_view kMailSubject = "mail_subject";  // "To:{0}"
inline constexpr std::string_view kMailBody = "mail_body";
// Cash-out screen and money notice.
inline constexpr std::string_view kCashTitle = "cash_title";
inline constexpr std::string_view kCashTabCash = "cash_tab_cash";
inline constexpr std::string_view kCashTabTokens = "cash_tab_tokens";
inline constexpr std::string_view kCashRecord = "cash_record";
inline constexpr std::string_view kCashRecordEmpty = "cash_record_empty";
inline constexpr std::string_view kCashPaypalHint = "cash_paypal_hint";
inline constexpr std::string_view kCashEmailHint = "cash_email_hint";
inline constexpr std::string_view kCashAmazonCard = "cash_amazon_card";
inline constexpr std::string_view kCashCardValue = "cash_card_value";  // "${0}"
inline constexpr std::string_view kCashEarnTokens = "cash_earn_tokens";  // "... Earn {0} Tokens ..."
inline constexpr std::string_view kCashFillEmail = "cash_fill_email";
inline constexpr std::string_view kCashFillPaypal = "cash_fill_paypal";
inline constexpr std::string_view kCashReachLimit = "cash_reach_limit";
inline constexpr std::string_view kCashErrorCode = "cash_error_code";  // "...error code:{0}"
inline constexpr std::string_view kCashSubmitted = "cash_submitted";
inline constexpr std::string_view kMoneyNoticeTitle = "money_notice_title";
inline constexpr std::string_view kMoneyNoticeCard = "money_notice_card";    // "X{0}  {1}$ AMAZON CARD"
inline constexpr std::string_view kMoneyNoticeLimit = "money_notice_limit";  // "X{0}  REACH  CASH OUT LIMITATION"
inline constexpr std::string_view kMoneyNoticeConfirm = "money_notice_confirm";
// Rewarded-video button.
inline constexpr std::string_view kAdsTryLater = "ads_try_later";
inline constexpr std::string_view kAdsLoading = "ads_loading";  // "ads loading {0}"

// All of the above, for checks over the tables.
std::span<const std::string_view> All();
}  // namespace text_key

}  // namespace jollop::data
