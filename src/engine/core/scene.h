#pragma once
// Scenes: named sets of root nodes. Scenes are registered with a builder that creates their
// nodes; loading replaces the active scene at the end of the frame (asynchronous loads report
// progress first). Nodes kept across loads live in the host's persistent scene.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jollop::engine {

class Host;
class Node;

class Scene {
 public:
  Scene(Host& host, std::string name);
  ~Scene();
  const std::string& name() const { return name_; }
  Node& CreateRoot(std::string name);
  std::size_t rootCount() const { return roots_.size(); }
  Node* root(std::size_t i) const { return roots_[i].get(); }
  // Finds an active node by name or "root/child/..." path.
  Node* Find(std::string_view nameOrPath) const;
  bool loaded() const { return loaded_; }

 private:
  friend class Host;
  friend class Node;
  Host& host_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  bool loaded_ = false;
};

using SceneBuilder = std::function<void(Scene&)>;

// Progress of an asynchronous scene load: 0 to 0.9 while loading, 1 once the new scene is
// active. With allowSceneActivation false the load holds at 0.9.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;

 private:
  friend class Host;
  float progress_ = 0;
  bool done_ = false;
  int framesLoaded_ = 0;
  std::string scene_;
};

}  // namespace jollop::engine
