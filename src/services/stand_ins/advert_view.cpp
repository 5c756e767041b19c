/*
 * Draws the simulated ad network's adverts and banner on two overlay canvases. Both are built
 * hidden when the component is created and afterwards only switched on and off. The network holds
 * the truth: the buttons and the back key just tell it that a showing ended or was clicked, and
 * OnLateUpdate compares its state with what was last drawn and changes the nodes. The overlays are
 * separate root nodes, so OnDestroy has to remove them itself.
 */
#include "services/stand_ins/advert_view.h"

#include <cmath>

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "platform/stand_ins/sim_ad_network.h"

namespace jollop::services {
namespace {
using engine::Color;
using engine::Vec2;

engine::Text& AddText(engine::Node& parent, const char* name, Vec2 size, Vec2 at, float fontSize, Color color) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = at;
  auto& text = n.AddComponent<engine::Text>();
  text.fontSize = fontSize;
  text.color = color;
  return text;
}

engine::Image& AddImage(engine::Node& parent, const char* name, Vec2 size, Vec2 at, std::string sprite, Color color) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = at;
  auto& image = n.AddComponent<engine::Image>();
  image.sprite = std::move(sprite);
  image.color = color;
  // Pictures let touches pass to what lies behind them; the advert's card turns this on again for
  // itself.
  image.raycastTarget = false;
  return image;
}

// Makes a root node of its own that survives scene changes, so an advert or banner does not vanish
// when the game loads another scene.
engine::Node& OverlayCanvas(engine::Host& host, const char* name, int order) {
  engine::Node& root = host.CreateNode(name);
  root.AddComponent<engine::CanvasScaler>();
  root.AddComponent<engine::Canvas>().sortingOrder = order;
  host.DontDestroyOnLoad(root);
  return root;
}

constexpr Color kInk{0.12f, 0.13f, 0.22f, 1};
}  // namespace

// Rounds up, so 4.2 seconds read as 5 and 0 appears only at the end. The small subtraction absorbs
// floating-point noise: 3.0000000001 gives 3, not 4.
int AdvertView::SecondsLeft(double remaining) { return remaining <= 0 ? 0 : static_cast<int>(std::ceil(remaining - 1e-6)); }

void AdvertView::OnCreate() {
  BuildAdvert();
  BuildBanner();
}

void AdvertView::OnDestroy() {
  // At the host's end the overlays may have gone first.
  if (engine::Node* advert = advert_.get()) host().Destroy(*advert);
  if (engine::Node* banner = banner_.get()) host().Destroy(*banner);
  // The handles are emptied so that advertShown and bannerShown answer false from here on.
  advert_.reset();
  banner_.reset();
}

bool AdvertView::advertShown() const { return advert_.get() && advert_.get()->activeSelf(); }
bool AdvertView::bannerShown() const { return banner_.get() && banner_.get()->activeSelf(); }

void AdvertView::BuildAdvert() {
  engine::Node& root = OverlayCanvas(host(), kAdvertName, kSortingOrder);
  advert_ = &root;
  // The backdrop takes every touch that misses the close button.
  engine::Node& backdrop = engine::CreateUINode(root, "Backdrop");
  backdrop.StretchToParent();
  backdrop.AddComponent<engine::Image>().color = {0.04f, 0.05f, 0.1f, 0.97f};

  kind_ = &AddText(root, "Kind", {600, 80}, {-200, 880}, 44, Color::White());
  kind_->alignment = 3;

  engine::Node& close = engine::CreateUINode(root, "Close", {130, 130});
  close.rect().anchoredPosition = {440, 870};
  close.AddComponent<engine::Image>().sprite = "UI/Close";
  // Only reports the early end to the network; the overlay itself is hidden by the next
  // OnLateUpdate. The listener captures this, which is one more reason why OnDestroy removes the
  // canvas.
  close.AddComponent<engine::Button>().onClick.AddListener([this] {
    if (network_ && network_->IsShowing()) network_->EndShowing(/*watchedToEnd=*/false);
  });
  closeLabel_ = &AddText(root, "CloseLabel", {420, 50}, {290, 780}, 30, {0.8f, 0.82f, 0.9f, 1});
  closeLabel_->alignment = 5;

  // The advert itself: a card for a game, with its blocks and a line of praise.
  // A tap on the card is a click on the advert, as a player taps a real one.
  auto& card = AddImage(root, "Card", {900, 1100}, {0, 40}, "UI/Panel", Color::White());
  card.raycastTarget = true;
  card.node().AddComponent<engine::Button>().onClick.AddListener([this] {
    if (network_) network_->ClickShowingAd();
  });
  auto& title = AddText(root, "Title", {700, 180}, {0, 370}, 140, kInk);
  title.text = "Jollop";
  // Centres run from -280 to 280 in steps of 140, so five blocks 120 wide stand centred with gaps
  // of 20.
  for (int i = 0; i < 5; ++i)
    AddImage(root, ("Block" + std::to_string(i + 1)).c_str(), {120, 120}, {-280.0f + 140.0f * i, 150},
             "Game/Block" + std::to_string(i + 1), Color::White());
  AddImage(root, "Booster", {200, 200}, {0, -120}, "Game/ColorBomb", Color::White());
  tagline_ = &AddText(root, "Tagline", {800, 120}, {0, -330}, 56, kInk);

  AddImage(root, "BarBack", {820, 60}, {0, -700}, "UI/BarBack", Color::White());
  progress_ = &AddImage(root, "BarFill", {800, 44}, {0, -700}, "UI/BarFill", Color::White());
  progress_->filled = true;
  progress_->fillAmount = 0;
  countdown_ = &AddText(root, "Countdown", {900, 90}, {0, -800}, 60, Color::White());
  // Hidden only after all parts are built; OnLateUpdate relies on the pointers to them being set.
  root.SetActive(false);
}

void AdvertView::BuildBanner() {
  // One below the advert (39999), so a full-screen advert covers the strip, which still lies above
  // the leaderboard's 39990.
  engine::Node& root = OverlayCanvas(host(), kBannerName, kSortingOrder - 1);
  banner_ = &root;
  engine::Node& strip = engine::CreateUINode(root, "Strip", {1080, 150});
  // Anchored to both lower corners with no extra width, the strip spans the canvas whatever its
  // width and stands 150 high on the bottom edge.
  strip.rect().anchorMin = {0, 0};
  strip.rect().anchorMax = {1, 0};
  strip.rect().pivot = {0.5f, 0};
  strip.rect().sizeDelta = {0, 150};
  strip.AddComponent<engine::Image>().color = Color::Black();
  bannerText_ = &AddText(strip, "Text", {1000, 120}, {0, 0}, 44, {0.85f, 0.87f, 0.95f, 1});
  root.SetActive(false);
}

// Needs a network with an advert showing; OnLateUpdate checks both before the call. The texts are
// looked up at each showing, so they follow the language in use at that time.
void AdvertView::ShowAdvert() {
  const bool rewarded = network_->ShowingRewarded();
  kind_->text = data::LTLocalization::GetText(rewarded ? data::text_key::kAdvertRewarded : data::text_key::kAdvertTitle);
  closeLabel_->text = data::LTLocalization::GetText(rewarded ? data::text_key::kAdvertCloseNoReward : data::text_key::kClose);
  tagline_->text = data::LTLocalization::GetText(data::text_key::kAdvertTagline);
  advert_.get()->SetActive(true);
}

void AdvertView::OnUpdate() {
  // The back key belongs to the advert while it shows: it closes it as the close button
  // does (a rewarded video closed early pays nothing), never a popup under it.
  if (network_ && network_->IsShowing() && host().input().TakeBack()) network_->EndShowing(/*watchedToEnd=*/false);
}

void AdvertView::OnLateUpdate() {
  if (!network_ || !advert_.get() || !banner_.get()) return;
  const bool showing = network_->IsShowing();
  // Acts on the change, not the state, so the fixed texts are set once per showing.
  if (showing && !showing_) {
    ShowAdvert();
    // SecondsLeft never returns -1, so the countdown is written in the first frame even if the
    // last advert stopped at the same number.
    shownSeconds_ = -1;
  }
  if (!showing && showing_) advert_.get()->SetActive(false);
  showing_ = showing;
  if (showing) {
    const double length = network_->ShowingLength();
    const double remaining = network_->ShowingRemaining();
    // With a length of 5 and 2 seconds remaining the bar stands at 0.6. A length of zero would
    // divide by zero, so it counts as finished.
    progress_->fillAmount = length > 0 ? static_cast<float>(1 - remaining / length) : 1;
    const int seconds = SecondsLeft(remaining);
    // The text is rebuilt once a second, when the number changes, not every frame.
    if (seconds != shownSeconds_) {
      shownSeconds_ = seconds;
      countdown_->text = data::LTLocalization::GetText(
          network_->ShowingRewarded() ? data::text_key::kAdvertRewardIn : data::text_key::kAdvertClosesIn, {std::to_string(seconds)});
    }
  }
  const auto* banner = bannerUnit_.empty() ? nullptr : network_->FindBanner(bannerUnit_);
  // The network may still call the banner visible during an advert; it is hidden here for that
  // time and comes back when the advert ends.
  const bool bannerVisible = banner && banner->visible && !showing;
  if (bannerVisible != banner_.get()->activeSelf()) {
    if (bannerVisible) bannerText_->text = data::LTLocalization::GetText(data::text_key::kAdvertTitle);
    banner_.get()->SetActive(bannerVisible);
  }
}

}  // namespace jollop::services
