/*
 * Gives the texts of the cash-out screens local names for keys in data::text_key, so a text can be
 * pointed at another key here without touching layouts or controllers. The using-directive also
 * makes the rest of data::text_key reachable through this namespace: the cash-out controller
 * writes text::kCashCardValue, which has no alias below. Removing the directive would break that
 * use as well as the aliases.
 */
#pragma once
// The localisation keys of the cash-out screens (declared with every other key of the game).
#include "data/localisation/lt_localization.h"

namespace jollop::server::cashout_text {

using namespace data::text_key;
inline constexpr std::string_view kTitle = kCashTitle;
inline constexpr std::string_view kCashTab = kCashTabCash;
inline constexpr std::string_view kTokensTab = kCashTabTokens;
// The cash cards carry the same text as the cash tab.
inline constexpr std::string_view kPaypal = kCashTabCash;
inline constexpr std::string_view kAmazonCard = kCashAmazonCard;
inline constexpr std::string_view kPaypalHint = kCashPaypalHint;
inline constexpr std::string_view kEmailHint = kCashEmailHint;
inline constexpr std::string_view kSubmit = kOk;
inline constexpr std::string_view kRecords = kCashRecord;
// The records button and the heading of the panel it opens share one key.
inline constexpr std::string_view kRecordsTitle = kCashRecord;
inline constexpr std::string_view kRecordsBody = kCashRecordEmpty;
inline constexpr std::string_view kEarnTokens = kCashEarnTokens;  // {0}: the card's price
inline constexpr std::string_view kFillEmail = kCashFillEmail;
inline constexpr std::string_view kFillPaypal = kCashFillPaypal;
inline constexpr std::string_view kReachLimit = kCashReachLimit;
inline constexpr std::string_view kError = kCashErrorCode;  // {0}: the result code
inline constexpr std::string_view kSubmitted = kCashSubmitted;
inline constexpr std::string_view kNoticeTitle = kMoneyNoticeTitle;
inline constexpr std::string_view kNoticeCard = kMoneyNoticeCard;  // {0} price, {1} dollars
inline constexpr std::string_view kNoticeCash = kMoneyNoticeLimit;  // {0} the cash-out limit
inline constexpr std::string_view kNoticeOk = kMoneyNoticeConfirm;

}  // namespace jollop::server::cashout_text
