#pragma once
// The localisation keys of the cash-out screens.
namespace jollop::server::cashout_text {

inline constexpr const char* kTitle = "cashout_title";
inline constexpr const char* kCashTab = "cashout_tab_cash";
inline constexpr const char* kTokensTab = "cashout_tab_tokens";
inline constexpr const char* kPaypal = "cashout_paypal";
inline constexpr const char* kAmazonCard = "cashout_amazon_card";
inline constexpr const char* kPaypalHint = "cashout_paypal_hint";
inline constexpr const char* kEmailHint = "cashout_email_hint";
inline constexpr const char* kSubmit = "cashout_submit";
inline constexpr const char* kRecords = "cashout_records";
inline constexpr const char* kRecordsTitle = "cashout_records_title";
inline constexpr const char* kRecordsBody = "cashout_records_body";
inline constexpr const char* kEarnTokens = "cashout_earn_tokens";    // {0}: the card's price
inline constexpr const char* kFillEmail = "cashout_fill_email";
inline constexpr const char* kFillPaypal = "cashout_fill_paypal";
inline constexpr const char* kReachLimit = "cashout_reach_limit";
inline constexpr const char* kError = "cashout_error";              // {0}: the result code
inline constexpr const char* kSubmitted = "cashout_submitted";
inline constexpr const char* kNoticeTitle = "cashout_notice_title";
inline constexpr const char* kNoticeCard = "cashout_notice_card";   // {0} price, {1} dollars
inline constexpr const char* kNoticeCash = "cashout_notice_cash";   // {0} the cash-out limit
inline constexpr const char* kNoticeOk = "cashout_notice_ok";

}  // namespace jollop::server::cashout_text
