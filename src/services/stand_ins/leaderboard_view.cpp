/*
 * Shows the leaderboard screen of the recorded game services. The screen is built once, hidden, on
 * a root node that outlives scene changes. No one calls it to open: OnLateUpdate watches the count
 * of recorded leaderboard requests, and a new one makes Show fill in the texts and switch the
 * screen on. Close only hides it, ready for the next request.
 */
#include "services/stand_ins/leaderboard_view.h"

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "platform/stand_ins/recording_game_services.h"

namespace jollop::services {
namespace {
constexpr engine::Color kInk{0.12f, 0.13f, 0.22f, 1};

engine::Text& AddText(engine::Node& parent, const char* name, engine::Vec2 size, engine::Vec2 at, float fontSize,
                      int alignment = 4) {
  engine::Node& n = engine::CreateUINode(parent, name, size);
  n.rect().anchoredPosition = at;
  auto& text = n.AddComponent<engine::Text>();
  text.fontSize = fontSize;
  text.color = kInk;
  text.alignment = alignment;
  return text;
}
}  // namespace

void LeaderboardView::OnCreate() {
  engine::Node& root = host().CreateNode(kName);
  root.AddComponent<engine::CanvasScaler>();
  root.AddComponent<engine::Canvas>().sortingOrder = kSortingOrder;
  host().DontDestroyOnLoad(root);
  root_ = &root;

  engine::Node& backdrop = engine::CreateUINode(root, "Backdrop");
  backdrop.StretchToParent();
  backdrop.AddComponent<engine::Image>().color = {0, 0, 0, 0.6f};
  engine::Node& panel = engine::CreateUINode(root, "Panel", {900, 760});
  auto& panelImage = panel.AddComponent<engine::Image>();
  panelImage.sprite = "UI/Panel";
  // The panel and its decorations ignore touches, which leaves them to the close button and the
  // backdrop.
  panelImage.raycastTarget = false;
  engine::Node& ribbon = engine::CreateUINode(panel, "Ribbon", {760, 200});
  ribbon.rect().anchoredPosition = {0, 380};
  auto& ribbonImage = ribbon.AddComponent<engine::Image>();
  ribbonImage.sprite = "UI/Ribbon";
  ribbonImage.raycastTarget = false;
  title_ = &AddText(ribbon, "Title", {560, 110}, {0, 20}, 72);
  title_->color = engine::Color::White();

  engine::Node& close = engine::CreateUINode(panel, "Close", {120, 120});
  close.rect().anchoredPosition = {400, 330};
  close.AddComponent<engine::Image>().sprite = "UI/Close";
  // The listener captures this, so the screen must not outlive the component; OnDestroy removes
  // it.
  close.AddComponent<engine::Button>().onClick.AddListener([this] { Close(); });

  engine::Node& row = engine::CreateUINode(panel, "Row", {660, 130});
  row.rect().anchoredPosition = {0, 60};
  auto& rowImage = row.AddComponent<engine::Image>();
  rowImage.sprite = "UI/PanelInner";
  rowImage.raycastTarget = false;
  rank_ = &AddText(row, "Rank", {100, 110}, {-260, 0}, 64);
  player_ = &AddText(row, "Player", {260, 110}, {-60, 0}, 56, 3);
  score_ = &AddText(row, "Score", {300, 110}, {160, 0}, 56, 5);
  row_ = &row;
  // Takes the same place in the panel as the row (60 above the centre); Show keeps exactly one of
  // the two active.
  message_ = &AddText(panel, "Message", {660, 200}, {0, 60}, 56);
  root.SetActive(false);
}

void LeaderboardView::OnDestroy() {
  // At the host's end the screen may have gone first.
  if (engine::Node* root = root_.get()) host().Destroy(*root);
  // With the handle empty, shown answers false and Close does nothing.
  root_.reset();
}

bool LeaderboardView::shown() const { return root_.get() && root_.get()->activeSelf(); }

void LeaderboardView::Close() {
  if (engine::Node* root = root_.get()) root->SetActive(false);
}

void LeaderboardView::OnUpdate() {
  // While it shows, the back key closes it, as its close button does.
  if (shown() && host().input().TakeBack()) Close();
}

void LeaderboardView::OnLateUpdate() {
  // The count of handled requests stands in for an event. If it goes from 2 to 4 between two
  // frames, the screen opens once, for the latest request. The counter starts at 0, so requests
  // recorded before this component existed also open it.
  if (!games_ || !root_.get() || games_->LeaderboardsShown().size() == requestsSeen_) return;
  requestsSeen_ = games_->LeaderboardsShown().size();
  Show();
}

void LeaderboardView::Show() {
  // Relies on at least one recorded request, the one that OnLateUpdate has just noticed.
  const std::string& id = games_->LeaderboardsShown().back();
  title_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardTitle);
  const auto best = games_->BestScore(id);
  const bool signedIn = games_->IsSignedIn();
  // The row needs both a sign-in and a score; in the other cases the message takes its place.
  row_->SetActive(signedIn && best.has_value());
  message_->node().SetActive(!row_->activeSelf());
  // Tested first, so a signed-out player with a stored best of 12 is told about the sign-in and
  // does not see the 12.
  if (!signedIn) {
    message_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardSignedOut);
  } else if (!best) {
    message_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardEmpty);
  } else {
    // The rank is fixed, since the list has a single entry, the player's own.
    rank_->text = "1";
    player_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardYou);
    score_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardLevel, {std::to_string(*best)});
  }
  // Switched on last, so the screen never appears with the texts of an earlier request.
  root_.get()->SetActive(true);
}

}  // namespace jollop::services
