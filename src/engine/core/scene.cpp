/*
 * Holds the root nodes of a scene and searches them in list order, passing over inactive matches.
 */
#include "engine/core/scene.h"

#include "engine/core/host.h"
#include "engine/core/node.h"

namespace jollop::engine {

Scene::Scene(Host& host, std::string name) : host_(host), name_(std::move(name)) {}
Scene::~Scene() { roots_.clear(); }

Node& Scene::CreateRoot(std::string name) {
  auto node = std::make_unique<Node>(host_, std::move(name));
  Node& ref = *node;
  roots_.push_back(std::move(node));
  ref.SetSceneRecursive(this);
  // Activity follows loaded_, so a root created before the scene is loaded starts inactive in the
  // hierarchy.
  ref.UpdateActiveInHierarchy(loaded_);
  return ref;
}

Node* Scene::Find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  // "A/B/C" splits into root "A" and the rest "B/C". Roots may share a name, so a miss under one
  // moves on to the next.
  if (slash != std::string_view::npos) {
    const std::string_view first = nameOrPath.substr(0, slash);
    for (const auto& r : roots_) {
      if (r->name() != first || !r->activeInHierarchy() || r->destroyRequested()) continue;
      Node* n = r->Find(nameOrPath.substr(slash + 1));
      if (n && n->activeInHierarchy()) return n;
    }
    return nullptr;
  }
  for (const auto& r : roots_)
    if (Node* n = r->FindDeep(nameOrPath, false)) return n;
  return nullptr;
}

}  // namespace jollop::engine
