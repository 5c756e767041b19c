// The stand-in services as the desktop shows them over the home screen: a rewarded video and
// an interstitial advert with their countdowns, the banner strip, and the game services'
// leaderboard screen.
#include "app/gallery/gallery.h"
#include "services/ads/ads_position.h"
#include "services/plugin_manager.h"

namespace jollop::app {
namespace {

constexpr const char* kHome = "HomeScene";

const GalleryEntry::Registration kRewarded{{"StandIns/RewardedVideo", kHome, TypicalPlayer,
                                            [](engine::Host&) { services::PluginManager::Instance().ShowRewardAds(nullptr); },
                                            2.0}};

const GalleryEntry::Registration kInterstitial{
    {"StandIns/Interstitial", kHome, TypicalPlayer,
     [](engine::Host&) { services::PluginManager::Instance().RequestInterstitial(services::AdsPosition::GameEnd); }, 1.5}};

const GalleryEntry::Registration kBanner{
    {"StandIns/Banner", kHome, TypicalPlayer, [](engine::Host&) { services::PluginManager::Instance().ShowBanner(); }, 0.5}};

const GalleryEntry::Registration kLeaderboard{{"StandIns/Leaderboard", kHome, TypicalPlayer,
                                               [](engine::Host&) {
                                                 services::PluginManager::Instance().SubmitScore(12);
                                                 services::PluginManager::Instance().ShowLeaderBoard();
                                               },
                                               0.5}};

}  // namespace
}  // namespace jollop::app
