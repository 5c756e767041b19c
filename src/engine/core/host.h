#pragma once
// The engine host: one per process or test. Owns time, input, scenes, routines, tweens,
// resources and the UI event system, and runs the frame loop.
//
// Frame order: time advances; web completions are delivered; UI pointer events are routed;
// components start (OnStart) and update; due routines resume; tweens advance; late updates;
// the draw list is built and rendered; end-of-frame routines resume; destroyed nodes and
// components are removed; a pending scene load takes effect; per-frame input clears.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/input.h"
#include "engine/render/renderer.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace jollop::engine {

class Camera;
class Component;
class EventSystem;
class Node;
class Resources;
class TweenManager;

struct HostOptions {
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::string resourceDir;  // folder of text resources; empty: none
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host most recently created and still alive.
  static Host& Current();
  static bool HasCurrent();

  Time& time() { return time_; }
  Input& input() { return input_; }
  RoutineScheduler& routines() { return routines_; }
  TweenManager& tweens() { return *tweens_; }
  Resources& resources() { return *resources_; }
  EventSystem& events() { return *events_; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int width, int height);

  // --- scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the active scene at the end of the current frame (or of the next frame when
  // called between frames). Unknown names are logged and ignored.
  void LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // Moves a node (as a root) into the persistent scene, which no load replaces.
  void DontDestroyOnLoad(Node& node);
  // A new root node in the active scene, active at once.
  Node& CreateNode(std::string name);
  // An active node by name or "root/child" path, searched in the active scene, then the
  // persistent one.
  Node* Find(std::string_view nameOrPath) const;

  // Deferred destruction: callbacks and removal happen at the end of the frame.
  void Destroy(Node& node);
  void Destroy(Component& component);

  // --- frame loop ---
  void Frame(double unscaledDelta);
  Renderer* renderer = nullptr;
  AudioOutput* audio = nullptr;
  Camera* mainCamera = nullptr;      // set by the enabled camera component
  bool screenNeverSleep = false;
  int asyncLoadFrames = 5;           // frames an asynchronous load takes before activation
  bool quitRequested = false;

  // Builds the current frame's draw list without rendering (front-ends and tests).
  DrawList BuildDrawList() const;
  // Everything the subtree under `root` can draw, laid out where it stands: its inactive
  // nodes, disabled graphics and stopped effects too. A UI subtree (a node with a rect) or a
  // world one seen through the main camera; what a renderer prepares before it shows.
  DrawList BuildDrawListOf(const Node& root) const;

  // Internal: component registry and lifecycle helpers used by Node.
  void RegisterComponent(Component* c);
  // Whether the node at this address is the one with this serial and lives on this host:
  // an address alone may be a freed node's, reused (NodeHandle asks this).
  bool Holds(const Node* n, std::uint64_t serial) const {
    auto it = alive_.find(n);
    return it != alive_.end() && it->second == serial;
  }
  void TrackNode(const Node* n, std::uint64_t serial) { alive_[n] = serial; }
  void UntrackNode(const Node* n) { alive_.erase(n); }
  // A node moved out from under an ancestor that is being destroyed: it and its subtree
  // live on, except the nodes that were destroyed themselves.
  void KeepMovedNode(Node& node);
  // Serials are unique in the process, so a handle kept across hosts never names a new node.
  static std::uint64_t NextSerial();

 private:
  void FlushDestroyed();
  void DestroyNow(Node& node);
  void FinalizeSubtree(Node& node);
  void FinalizeComponent(Component& c);
  void ProcessSceneLoads();
  void SwitchScene(const std::string& name);
  void StartAndUpdate();
  void CompactComponents();

  HostOptions options_;
  Time time_;
  Input input_;
  RoutineScheduler routines_{time_};
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<EventSystem> events_;
  int screenWidth_, screenHeight_;

  std::unordered_map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pendingLoad_;
  std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;

  std::vector<Component*> components_;
  struct QueuedComponent {
    const Node* node;
    std::uint64_t serial;
    Component* component;
  };
  std::vector<std::pair<Node*, std::uint64_t>> destroyQueue_;
  std::vector<QueuedComponent> componentDestroyQueue_;
  std::unordered_map<const Node*, std::uint64_t> alive_;
  bool inFrame_ = false;
  bool tearingDown_ = false;
  Host* previous_ = nullptr;
};

}  // namespace jollop::engine
