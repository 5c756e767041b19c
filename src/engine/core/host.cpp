/*
 * Runs the frame loop over a flat registry of components and controls when scenes are swapped and
 * when nodes and components are freed. Destroy calls mark and queue; Frame drains the queues after
 * rendering, so objects stay valid while the frame's update callbacks run. Finalized components
 * leave null slots in the registry, so the others' stored indexes stay right until
 * CompactComponents closes the gaps. Scene loads are recorded as well, then carried out between
 * two flushes. Queue entries pair an address with a serial, because a freed address can be reused.
 */
#include "engine/core/host.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/anim/tween.h"
#include "engine/ui.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::engine {
namespace {
Host* g_current = nullptr;
}

std::uint64_t Host::NextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  // The first serial is 1, which leaves 0 for a NodeHandle made from null.
  return ++serial;
}

Host::Host(HostOptions options)
    : options_(std::move(options)),
      tweens_(std::make_unique<TweenManager>(*this)),
      resources_(std::make_unique<Resources>(options_.resourceDir)),
      events_(std::make_unique<EventSystem>(*this)),
      screenWidth_(options_.screenWidth),
      screenHeight_(options_.screenHeight) {
  ResetAllInstances();
  previous_ = g_current;
  g_current = this;
  active_ = std::make_unique<Scene>(*this, "Untitled");
  // SetActive and SetParent treat a root's parent state as active when its scene is loaded, so
  // both built-in scenes must count as loaded from the start.
  active_->loaded_ = true;
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad");
  persistent_->loaded_ = true;
}

Host::~Host() {
  tearingDown_ = true;
  // Nodes go first, while routines and tweens still exist, because finalizing a component stops
  // its routines. back() is read again each time, so roots added by callbacks are removed too.
  for (Scene* scene : {active_.get(), persistent_.get()}) {
    while (!scene->roots_.empty()) DestroyNow(*scene->roots_.back());
  }
  routines_.StopAll();
  tweens_->KillAll();
  ResetAllInstances();
  // Reset by hand: alive_ is declared after the scenes, so it would otherwise be destroyed before
  // a node left in them could untrack itself.
  active_.reset();
  persistent_.reset();
  g_current = previous_;
}

Host& Host::Current() {
  if (!g_current) throw std::logic_error("no engine host");
  return *g_current;
}
bool Host::HasCurrent() { return g_current != nullptr; }

void Host::SetScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

// --- scenes ---

void Host::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }
bool Host::HasScene(std::string_view name) const { return builders_.count(std::string(name)) != 0; }

void Host::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    platform::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    return;
  }
  // A second request before the load is processed overwrites this one, so the last name wins.
  pendingLoad_ = std::string(name);
}

std::shared_ptr<AsyncOperation> Host::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = std::string(name);
  if (!HasScene(name)) {
    platform::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it has not been registered");
    // An unknown name yields an operation that is already done, so code polling it does not wait
    // for ever.
    op->done_ = true;
    return op;
  }
  asyncLoads_.push_back(op);
  return op;
}

void Host::DontDestroyOnLoad(Node& node) {
  if (node.parent()) node.SetParent(nullptr, true);
  if (node.scene() == persistent_.get()) return;
  // Detach finds a root's owning list through scene_, so the scene pointer may change only after
  // this.
  std::unique_ptr<Node> self = node.Detach();
  persistent_->roots_.push_back(std::move(self));
  node.SetSceneRecursive(persistent_.get());
}

Node& Host::CreateNode(std::string name) { return active_->CreateRoot(std::move(name)); }

Node* Host::Find(std::string_view nameOrPath) const {
  if (Node* n = active_->Find(nameOrPath)) return n;
  return persistent_->Find(nameOrPath);
}

void Host::SwitchScene(const std::string& name) {
  while (!active_->roots_.empty()) DestroyNow(*active_->roots_.back());
  // The new scene is not loaded while its builder runs, so a root passed through SetActive or
  // SetParent there stays inactive.
  active_ = std::make_unique<Scene>(*this, name);
  builders_.at(name)(*active_);
  active_->loaded_ = true;
  // Activation waits until the builder has finished, so callbacks see the complete scene. The
  // index loop tolerates roots added by those callbacks.
  for (std::size_t i = 0; i < active_->roots_.size(); ++i) active_->roots_[i]->UpdateActiveInHierarchy(true);
}

void Host::ProcessSceneLoads() {
  std::shared_ptr<AsyncOperation> finishing;
  for (auto& op : asyncLoads_) {
    if (op->framesLoaded_ < asyncLoadFrames) ++op->framesLoaded_;
    // With 5 frames the progress runs 0.18, 0.36 and so on to 0.9, and stays there until
    // activation is allowed. The max avoids dividing by zero.
    op->progress_ = 0.9f * static_cast<float>(op->framesLoaded_) / static_cast<float>(std::max(asyncLoadFrames, 1));
    // One operation at most finishes per frame, the earliest requested among those that are ready.
    if (!finishing && op->framesLoaded_ >= asyncLoadFrames && op->allowSceneActivation) finishing = op;
  }
  // Taken and cleared before the switch, so a LoadScene call from the new scene's callbacks
  // survives until the next frame.
  std::string target = pendingLoad_;
  pendingLoad_.clear();
  if (finishing) {
    target = finishing->scene_;
    std::erase(asyncLoads_, finishing);
  }
  if (target.empty()) return;
  SwitchScene(target);
  if (finishing) {
    finishing->progress_ = 1;
    finishing->done_ = true;
  }
}

// --- destruction ---

void Host::Destroy(Node& node) {
  // A node freed already (a component's OnDestroy during teardown may name one) is left
  // untouched: only its address is looked up.
  if (!alive_.count(&node) || node.destroyRequested_) return;
  struct Mark {
    static void Run(Node& n) {
      n.destroyRequested_ = true;
      for (auto& c : n.children_) Run(*c);
    }
  };
  // The whole subtree is marked, so name lookups skip it at once, but just the top node is queued:
  // freeing it frees the rest.
  Mark::Run(node);
  destroyQueue_.emplace_back(&node, node.serial_);
}

void Host::KeepMovedNode(Node& node) {
  if (!node.destroyRequested_) return;
  if (node.parent_ && node.parent_->destroyRequested_) return;  // still goes with its new parent
  struct Unmark {
    static void Run(Host& host, Node& n) {
      // A queued node was passed to Destroy itself and keeps its mark. One that is marked but not
      // queued inherited the mark: after Destroy(A), moving A's child B to the root clears B's
      // mark.
      if (std::any_of(host.destroyQueue_.begin(), host.destroyQueue_.end(), [&n](const auto& q) { return q.first == &n; }))
        return;
      n.destroyRequested_ = false;
      for (auto& c : n.children_) Run(host, *c);
    }
  };
  Unmark::Run(*this, node);
}

void Host::Destroy(Component& component) {
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  // The node and its serial go along because the component may be freed with its node before the
  // flush; its own address could not reveal that.
  componentDestroyQueue_.push_back({&component.node(), component.node().serial(), &component});
}

void Host::FinalizeComponent(Component& c) {
  routines_.StopAllOf(&c);
  if (c.enableDelivered_) {
    // Cleared before the call, so a callback that deactivates the node cannot deliver OnDisable
    // twice.
    c.enableDelivered_ = false;
    c.Deliver(&Component::OnDisable, "OnDisable");
  }
  // OnDestroy goes just to components whose OnCreate was delivered, and finalized_ limits it to
  // once.
  if (c.created_ && !c.finalized_) {
    c.finalized_ = true;
    c.Deliver(&Component::OnDestroy, "OnDestroy");
  }
  routines_.StopAllOf(&c);  // a routine started from OnDisable/OnDestroy ends too
  if (c.registryIndex_ < components_.size() && components_[c.registryIndex_] == &c)
    components_[c.registryIndex_] = nullptr;
}

void Host::FinalizeSubtree(Node& node) {
  // Scene switches and teardown arrive here without Destroy, so the mark is set now; a callback
  // that calls Destroy on this node is then ignored.
  node.destroyRequested_ = true;
  for (std::size_t i = 0; i < node.components_.size(); ++i) FinalizeComponent(*node.components_[i]);
  for (std::size_t i = 0; i < node.children_.size(); ++i) FinalizeSubtree(*node.children_[i]);
}

void Host::DestroyNow(Node& node) {
  // Callbacks run parent before child while the subtree is still attached and alive; memory is
  // released afterwards.
  FinalizeSubtree(node);
  std::unique_ptr<Node> owned = node.Detach();
  owned.reset();
}

void Host::FlushDestroyed() {
  // Callbacks may destroy more; keep going until both queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Working on a moved-out batch lets callbacks queue more without disturbing this loop; the
    // outer loop picks those up.
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (const auto& entry : comps) {
      const Node* node = entry.node;
      Component* comp = entry.component;
      if (!Holds(node, entry.serial)) continue;
      Node& n = *const_cast<Node*>(node);
      auto it = std::find_if(n.components_.begin(), n.components_.end(), [&](const auto& p) { return p.get() == comp; });
      if (it == n.components_.end()) continue;
      FinalizeComponent(*comp);
      // Find again: callbacks may have added components to the node.
      it = std::find_if(n.components_.begin(), n.components_.end(), [&](const auto& p) { return p.get() == comp; });
      n.components_.erase(it);
    }
    auto nodes = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto [n, serial] : nodes) {
      if (!Holds(n, serial)) continue;
      if (n->parent_ && n->parent_->destroyRequested_) continue;  // goes with its ancestor
      DestroyNow(*n);
    }
  }
}

// --- frame ---

void Host::RegisterComponent(Component* c) {
  c->registryIndex_ = components_.size();
  components_.push_back(c);
}

void Host::CompactComponents() {
  std::size_t out = 0;
  // Compacts in place, as out cannot pass the read position: A, null, B becomes A, B, and B's
  // index changes from 2 to 1.
  for (Component* c : components_) {
    if (!c) continue;
    c->registryIndex_ = out;
    components_[out++] = c;
  }
  components_.resize(out);
}

void Host::StartAndUpdate() {
  // The count is fixed, so components added by callbacks wait for the next frame. Each slot is
  // read by index because registration may reallocate the vector.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->Deliver(&Component::OnStart, "OnStart");
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Deliver(&Component::OnUpdate, "OnUpdate");
  }
}

void Host::Frame(double unscaledDelta) {
  inFrame_ = true;
  time_.Advance(unscaledDelta);
  if (auto* web = platform::Current().web) web->Poll();
  events_->Process(input_);
  StartAndUpdate();
  routines_.ResumeDue();
  tweens_->Update(time_.deltaTime(), time_.unscaledDeltaTime());
  {
    // The count is taken afresh, but started_ keeps out components added during this frame's
    // updates.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c && c->started_ && c->isActiveAndEnabled()) c->Deliver(&Component::OnLateUpdate, "OnLateUpdate");
    }
  }
  if (renderer) renderer->Render(BuildDrawList());
  routines_.ResumeEndOfFrame();
  FlushDestroyed();
  ProcessSceneLoads();
  // The second flush removes what the scene switch's callbacks destroyed, before the registry is
  // compacted.
  FlushDestroyed();
  CompactComponents();
  input_.EndFrame();
  inFrame_ = false;
}

}  // namespace jollop::engine
