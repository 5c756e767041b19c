// PLACEHOLDER SCENE: a small demo board that shows the desktop front-end at work (sprites,
// animator states, particles, text, a button, sounds and taps). It stands in for the real
// board scene, which replaces this file's SetUpGame.
#include "app/jollop/game_setup.h"

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/animation.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace jollop::app {
namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

constexpr int kSize = 9;
constexpr float kCell = 1.0f;     // world units per cell
constexpr float kBoardY = -0.6f;  // the board's centre, a little below the screen's

// The tint each block colour bursts in.
constexpr std::array<Color, 6> kBlockColors{{{1.0f, 0.35f, 0.35f, 1},
                                             {0.35f, 0.55f, 1.0f, 1},
                                             {0.35f, 0.85f, 0.4f, 1},
                                             {1.0f, 0.85f, 0.25f, 1},
                                             {0.75f, 0.4f, 0.95f, 1},
                                             {1.0f, 0.6f, 0.2f, 1}}};

const char* const kBoosters[] = {"HorizontalBomb", "VerticalBomb", "Dynamite", "ColorBomb"};

class DemoBoard : public engine::Component {
 public:
  int moves = 30;
  int score = 0;

  void Build(const GameOptions& options) {
    seed_ = 12345u + static_cast<unsigned>(options.level) * 7919u;
    Node& root = node();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        Node& bg = root.CreateChild(fmt::format("Back_{}_{}", x, y));
        bg.set_localPosition(CellPosition(x, y));
        auto& bgSprite = bg.AddComponent<engine::SpriteRenderer>();
        bgSprite.sprite = (x + y) % 2 == 0 ? "Game/CellLight" : "Game/CellDark";
        bgSprite.sortingLayer = "Background";
        bgSprite.sortingOrder = 1;

        Cell& c = cells_[Index(x, y)];
        c.node = &root.CreateChild(fmt::format("Cell_{}_{}", x, y));
        c.node->set_localPosition(CellPosition(x, y));
        c.sprite = &c.node->AddComponent<engine::SpriteRenderer>();
        c.sprite->size = {0.92f, 0.92f};
        c.sprite->sortingLayer = "Game";
        c.node->AddComponent<engine::BoxCollider2D>().size = {kCell, kCell};
        c.animator = &c.node->AddComponent<engine::Animator>();
        c.animator->stateLengths = {{"NoMatches", 0.4f}, {"Reset", 0.25f}, {"Falling", 0.3f}};
        c.burst = &MakeEffect(*c.node, "BlockBurst", 0.1f, 0.6f);
        SetBlock(c, static_cast<int>(Next() % 6));
      }
    }
    // A few boosters and some ice so every look of the board shows from the start.
    SetBooster(cells_[Index(2, 1)], 0);
    SetBooster(cells_[Index(6, 3)], 1);
    SetBooster(cells_[Index(1, 6)], 2);
    SetBooster(cells_[Index(7, 7)], 3);
    for (auto [x, y] : {std::pair{4, 0}, {3, 4}, {4, 4}, {5, 4}, {0, 8}, {8, 5}}) AddIce(cells_[Index(x, y)]);
    lineFx_ = &MakeEffect(root, "HorizontalBomb", 0.2f, 0.4f);
    bigFx_ = &MakeEffect(root, "Dynamite", 0.3f, 0.6f);
    spawnFx_ = &MakeEffect(root, "Spawn", 0.1f, 0.3f);
  }

  void Bind(engine::Text* movesText, engine::Text* scoreText) {
    movesText_ = movesText;
    scoreText_ = scoreText;
    ShowCounters();
  }

 protected:
  void OnUpdate() override {
    engine::Host& h = host();
    idle_ += h.time().deltaTime();
    if (!hintShown_ && idle_ > 4) ShowHint();
    const engine::Input& in = h.input();
    if (!in.pointerDown() || h.events().IsPointerOverUI(in.pointerPosition())) return;
    engine::Collider2D* hit = engine::HitTestScreen(h, in.pointerPosition());
    if (!hit) return;
    for (int i = 0; i < kSize * kSize; ++i)
      if (cells_[i].node == &hit->node()) Tap(i);
  }

 private:
  struct Cell {
    Node* node = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
    engine::Animator* animator = nullptr;
    engine::ParticleEffect* burst = nullptr;
    Node* ice = nullptr;
    engine::ParticleEffect* iceFx = nullptr;
    int color = 0;     // 0..5 for blocks
    int booster = -1;  // index into kBoosters, or -1
  };

  static int Index(int x, int y) { return x + y * kSize; }
  // Row 0 is the top row.
  static Vec3 CellPosition(int x, int y) {
    return {(static_cast<float>(x) - (kSize - 1) / 2.0f) * kCell, ((kSize - 1) / 2.0f - static_cast<float>(y)) * kCell, 0};
  }
  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) & 0x7FFF;
  }

  static engine::ParticleEffect& MakeEffect(Node& parent, const std::string& effect, float duration, float lifetime) {
    Node& n = parent.CreateChild(effect + "Fx");
    auto& fx = n.AddComponent<engine::ParticleEffect>();
    fx.effect = effect;
    fx.duration = duration;
    fx.lifetime = lifetime;
    return fx;
  }

  void SetBlock(Cell& c, int color) {
    c.color = color;
    c.booster = -1;
    c.sprite->sprite = "Game/Block" + std::to_string(color + 1);
  }
  void SetBooster(Cell& c, int booster) {
    c.booster = booster;
    c.sprite->sprite = std::string("Game/") + kBoosters[booster];
  }
  void AddIce(Cell& c) {
    c.ice = &c.node->CreateChild("Ice");
    auto& s = c.ice->AddComponent<engine::SpriteRenderer>();
    s.sprite = "Game/Ice";
    s.sortingLayer = "Game";
    s.sortingOrder = 10;
    c.iceFx = &MakeEffect(*c.node, "IceBreak", 0.1f, 0.6f);
  }

  void Play(const std::string& effect) {
    if (host().audio) host().audio->PlayEffect(effect, 1.0f);
  }

  void ClearHint() {
    for (int i : hint_) cells_[i].animator->SetTrigger("Reset");
    hint_.clear();
    hintShown_ = false;
    idle_ = 0;
  }

  std::vector<int> Group(int start) const {
    std::vector<int> group{start};
    std::vector<bool> seen(kSize * kSize, false);
    seen[start] = true;
    for (std::size_t k = 0; k < group.size(); ++k) {
      const int x = group[k] % kSize, y = group[k] / kSize;
      const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& p : around) {
        if (p[0] < 0 || p[1] < 0 || p[0] >= kSize || p[1] >= kSize) continue;
        const int j = Index(p[0], p[1]);
        if (seen[j] || cells_[j].booster >= 0 || cells_[j].color != cells_[start].color) continue;
        seen[j] = true;
        group.push_back(j);
      }
    }
    return group;
  }

  void ShowHint() {
    std::vector<int> best;
    for (int i = 0; i < kSize * kSize; ++i) {
      if (cells_[i].booster >= 0) continue;
      std::vector<int> g = Group(i);
      if (g.size() > best.size()) best = std::move(g);
    }
    if (best.size() < 2) return;
    for (int i : best) cells_[i].animator->SetTrigger("SuggestedMatch");
    hint_ = std::move(best);
    hintShown_ = true;
  }

  // Bursts one cell and drops a fresh block into it.
  void Blast(int i) {
    Cell& c = cells_[i];
    c.burst->color = c.booster >= 0 ? Color::White() : kBlockColors[c.color];
    c.burst->Play();
    if (c.ice) {
      c.iceFx->Play();
      host().Destroy(*c.ice);
      c.ice = nullptr;
      Play("IceBreak");
    }
    SetBlock(c, static_cast<int>(Next() % 6));
    c.animator->SetTrigger("Falling");
    score += 20;
  }

  void Tap(int i) {
    ClearHint();
    Cell& c = cells_[i];
    if (c.booster >= 0) {
      const int x = i % kSize, y = i / kSize;
      std::vector<int> hits;
      switch (c.booster) {
        case 0:
          for (int k = 0; k < kSize; ++k) hits.push_back(Index(k, y));
          lineFx_->effect = "HorizontalBomb";
          break;
        case 1:
          for (int k = 0; k < kSize; ++k) hits.push_back(Index(x, k));
          lineFx_->effect = "VerticalBomb";
          break;
        case 2:
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (x + dx >= 0 && y + dy >= 0 && x + dx < kSize && y + dy < kSize) hits.push_back(Index(x + dx, y + dy));
          bigFx_->effect = "Dynamite";
          break;
        default: {
          const int color = cells_[(i + 1) % (kSize * kSize)].color;
          hits.push_back(i);
          for (int k = 0; k < kSize * kSize; ++k)
            if (k != i && cells_[k].booster < 0 && cells_[k].color == color) hits.push_back(k);
          bigFx_->effect = "ColorBomb";
          break;
        }
      }
      engine::ParticleEffect& fx = c.booster <= 1 ? *lineFx_ : *bigFx_;
      fx.node().set_localPosition(CellPosition(x, y));
      fx.Play();
      Play(c.booster <= 1 ? "Bomb" : kBoosters[c.booster]);
      for (int k : hits) Blast(k);
    } else {
      const std::vector<int> group = Group(i);
      if (group.size() < 2) {
        c.animator->SetTrigger("NoMatches");
        Play("CubePressError");
        return;
      }
      for (int k : group) Blast(k);
      Play("CubePress");
      if (group.size() >= 5) {
        // A big group leaves a booster behind, as on the real board.
        SetBooster(c, static_cast<int>(Next() % 4));
        c.animator->SetTrigger("Reset");
        spawnFx_->node().set_localPosition(CellPosition(i % kSize, i / kSize));
        spawnFx_->Play();
        Play("BoosterAward");
      }
    }
    if (moves > 0) --moves;
    ShowCounters();
  }

  void ShowCounters() {
    if (movesText_) movesText_->text = fmt::format("Moves\n{}", moves);
    if (scoreText_) scoreText_->text = fmt::format("Score\n{}", score);
  }

  std::array<Cell, kSize * kSize> cells_{};
  std::vector<int> hint_;
  bool hintShown_ = false;
  float idle_ = 0;
  unsigned seed_ = 1;
  engine::ParticleEffect* lineFx_ = nullptr;
  engine::ParticleEffect* bigFx_ = nullptr;
  engine::ParticleEffect* spawnFx_ = nullptr;
  engine::Text* movesText_ = nullptr;
  engine::Text* scoreText_ = nullptr;
};

engine::Text& AddText(Node& parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
                      Vec2 size, float fontSize, int alignment, Color color = Color::White()) {
  Node& n = engine::CreateUINode(parent, name, size);
  auto& r = n.rect();
  r.anchorMin = r.anchorMax = anchor;
  r.anchoredPosition = position;
  auto& t = n.AddComponent<engine::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.alignment = alignment;
  t.color = color;
  return t;
}

}  // namespace

void SetUpGame(engine::Host& host, const GameOptions& options) {
  Node& cameraNode = host.CreateNode("Main Camera");
  cameraNode.set_localPosition({0, 0, -10});
  auto& camera = cameraNode.AddComponent<engine::Camera>();
  camera.orthographicSize = 9;
  camera.backgroundColor = {0.16f, 0.11f, 0.27f, 1};

  Node& background = host.CreateNode("Background");
  auto& bg = background.AddComponent<engine::SpriteRenderer>();
  bg.sprite = "UI/Background";
  bg.size = {18 * 9.0f / 16.0f * 1.5f, 18 * 1.5f};
  bg.sortingLayer = "Background";

  Node& boardNode = host.CreateNode("DemoBoard");
  boardNode.set_localPosition({0, kBoardY, 0});
  auto& board = boardNode.AddComponent<DemoBoard>();
  board.Build(options);

  Node& canvas = host.CreateNode("Canvas");
  auto& scaler = canvas.AddComponent<engine::CanvasScaler>();
  scaler.referenceResolution = {1080, 1920};
  scaler.matchWidthOrHeight = 0.5f;
  canvas.AddComponent<engine::Canvas>();

  AddText(canvas, "Title", "Jollop", {0.5f, 1}, {0, -110}, {900, 140}, 110, 4, {1, 0.9f, 0.45f, 1});
  AddText(canvas, "Level", fmt::format("Level {}", options.level), {0.5f, 1}, {0, -215}, {600, 70}, 52, 4);
  engine::Text& movesText = AddText(canvas, "Limit", "", {0, 1}, {170, -230}, {280, 150}, 50, 4);
  engine::Text& scoreText = AddText(canvas, "Score", "", {1, 1}, {-170, -230}, {280, 150}, 50, 4);
  board.Bind(&movesText, &scoreText);

  Node& button = engine::CreateUINode(canvas, "SoundButton", {420, 168});
  button.rect().anchorMin = button.rect().anchorMax = {0.5f, 0};
  button.rect().anchoredPosition = {0, 190};
  button.AddComponent<engine::Image>().sprite = "UI/Button_Green";
  auto& click = button.AddComponent<engine::Button>();
  click.onClick.AddListener([&host] {
    if (host.audio) host.audio->PlayEffect("Button", 1.0f);
  });
  engine::Text& label = AddText(button, "Label", "Sound", {0.5f, 0.5f}, {0, 6}, {400, 150}, 58, 4);
  label.raycastTarget = false;
  AddText(canvas, "Note", "Demo board \xE2\x80\x94 \xE6\xBC\x94\xE7\xA4\xBA", {0.5f, 0}, {0, 60}, {900, 60}, 34, 4,
          {1, 1, 1, 0.6f});

  if (host.audio) host.audio->PlayMusic("Music", 0.5f, true);
}

}  // namespace jollop::app
