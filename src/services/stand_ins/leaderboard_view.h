#pragma once
// The stand-in game services' leaderboard screen: opened when the game asks to show a
// leaderboard, it lists the best score this device reported to it (the player's highest
// won level) or says that nothing is there yet or that the player is not signed in.
#include "engine/core/component.h"
#include "engine/core/node_handle.h"

namespace jollop::engine {
class Node;
class Text;
}  // namespace jollop::engine

namespace jollop::platform::sim {
class RecordingGameServices;
}

namespace jollop::services {

class LeaderboardView : public engine::Component {
 public:
  static constexpr const char* kName = "StandInLeaderboard";
  static constexpr int kSortingOrder = 39990;  // under the adverts, over the game and its fades

  explicit LeaderboardView(platform::sim::RecordingGameServices* games = nullptr) : games_(games) {}

  bool shown() const;
  void Close();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  void Show();

  platform::sim::RecordingGameServices* games_;
  std::size_t requestsSeen_ = 0;
  engine::NodeHandle root_;
  engine::Node* row_ = nullptr;
  engine::Text* title_ = nullptr;
  engine::Text* message_ = nullptr;
  engine::Text* rank_ = nullptr;
  engine::Text* player_ = nullptr;
  engine::Text* score_ = nullptr;
};

}  // namespace jollop::services
