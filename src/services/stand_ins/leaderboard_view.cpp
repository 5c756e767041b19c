#include "services/stand_ins/leaderboard_view.h"

#include "data/lt_localization.h"
#include "engine/host.h"
#include "engine/node.h"
#include "engine/ui.h"
#include "platform/sim/recording_game_services.h"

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
  engine::Node& panel = engine::CreateUINode(root, "Panel", {900, 1000});
  auto& panelImage = panel.AddComponent<engine::Image>();
  panelImage.sprite = "UI/Panel";
  panelImage.raycastTarget = false;
  title_ = &AddText(panel, "Title", {700, 120}, {0, 390}, 80);

  engine::Node& close = engine::CreateUINode(panel, "Close", {120, 120});
  close.rect().anchoredPosition = {390, 440};
  close.AddComponent<engine::Image>().sprite = "UI/Close";
  close.AddComponent<engine::Button>().onClick.AddListener([this] { Close(); });

  engine::Node& row = engine::CreateUINode(panel, "Row", {780, 130});
  row.rect().anchoredPosition = {0, 180};
  auto& rowImage = row.AddComponent<engine::Image>();
  rowImage.sprite = "UI/PanelInner";
  rowImage.raycastTarget = false;
  rank_ = &AddText(row, "Rank", {110, 110}, {-310, 0}, 64);
  player_ = &AddText(row, "Player", {300, 110}, {-80, 0}, 56, 3);
  score_ = &AddText(row, "Score", {320, 110}, {200, 0}, 56, 5);
  row_ = &row;
  message_ = &AddText(panel, "Message", {760, 200}, {0, 0}, 56);
  root.SetActive(false);
}

void LeaderboardView::OnDestroy() {
  if (root_) host().Destroy(*root_);
  root_ = nullptr;
}

bool LeaderboardView::shown() const { return root_ && root_->activeSelf(); }

void LeaderboardView::Close() {
  if (root_) root_->SetActive(false);
}

void LeaderboardView::OnLateUpdate() {
  if (!games_ || games_->LeaderboardsShown().size() == requestsSeen_) return;
  requestsSeen_ = games_->LeaderboardsShown().size();
  Show();
}

void LeaderboardView::Show() {
  const std::string& id = games_->LeaderboardsShown().back();
  title_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardTitle);
  const auto best = games_->BestScore(id);
  const bool signedIn = games_->IsSignedIn();
  row_->SetActive(signedIn && best.has_value());
  message_->node().SetActive(!row_->activeSelf());
  if (!signedIn) {
    message_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardSignedOut);
  } else if (!best) {
    message_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardEmpty);
  } else {
    rank_->text = "1";
    player_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardYou);
    score_->text = data::LTLocalization::GetText(data::text_key::kLeaderboardLevel, {std::to_string(*best)});
  }
  root_->SetActive(true);
}

}  // namespace jollop::services
