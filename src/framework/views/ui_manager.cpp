/*
 * Turns view descriptions into live nodes and runs the stack of open views. A UIType is the cache
 * key: push and pop resolve it to a cached node, or to a new copy under the UI root, and then call
 * the matching hook on its BaseView. Both managers are made on first use, and initialising the UI
 * manager also empties the context stack.
 */
#include "framework/views/ui_manager.h"

#include <random>

#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/resources.h"
#include "engine/ui.h"
#include "framework/views/base_view.h"
#include "framework/widgets/screen_fit.h"
#include "platform/log.h"

namespace jollop::framework {
namespace {

std::unique_ptr<UIManager> g_ui;
std::unique_ptr<ContextManager> g_contexts;
engine::InstanceReset g_reset([] {
  g_ui.reset();
  g_contexts.reset();
});

// Built on first call, so SetRandomText works even from another file's static initialiser.
UIType::RandomText& Random() {
  static UIType::RandomText random;
  return random;
}

// The length is drawn first, 0 to 5 inclusive, and an installed generator receives it too.
// Distribution bounds are inclusive, hence size() - 1 for the character index.
std::string RandomTag() {
  static std::mt19937 rng{std::random_device{}()};
  const int length = std::uniform_int_distribution<int>(0, 5)(rng);
  if (Random()) return Random()(length);
  static constexpr std::string_view kChars =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  std::string s;
  for (int i = 0; i < length; ++i) s += kChars[std::uniform_int_distribution<std::size_t>(0, kChars.size() - 1)(rng)];
  return s;
}

// Views draw over every scene, under a running scene fade.
constexpr int kUIRootSortingOrder = 30000;

}  // namespace

// "View/SimpeDialogView" gives the name "SimpeDialogView"; a path without a slash is its own name.
// The tag takes part in equality, so types with the same path but different tags get separate
// views, while copies of one UIType keep finding the same view.
UIType::UIType(std::string path, bool multiplePush) : Path(std::move(path)) {
  const auto slash = Path.rfind('/');
  Name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  if (multiplePush) randomString = RandomTag();
}

UIType::UIType(engine::Node& templateObject, bool multiplePush) : Name(templateObject.name()), templateNode(&templateObject) {
  if (multiplePush) randomString = RandomTag();
}

std::string UIType::ToString() const { return "path : " + Path + " name : " + Name; }

void UIType::SetRandomText(RandomText random) { Random() = std::move(random); }

// Covers the same four fields as operator==; a field compared there must not be contradicted here,
// since equal keys need equal hashes. Multiplying by 31 between fields makes their order count.
std::size_t UITypeHash::operator()(const UIType& t) const {
  std::size_t h = std::hash<std::string>()(t.Path);
  h = h * 31 + std::hash<std::string>()(t.Name);
  h = h * 31 + std::hash<std::uint64_t>()(t.templateNode.serial());
  return h * 31 + std::hash<std::string>()(t.randomString);
}

UIManager& UIManager::Instance() {
  if (!g_ui) g_ui = std::make_unique<UIManager>();
  return *g_ui;
}

ContextManager& ContextManager::Instance() {
  if (!g_contexts) g_contexts = std::make_unique<ContextManager>();
  return *g_contexts;
}

void UIManager::Init() {
  engine::Host& host = engine::Host::Current();
  views_.clear();
  // Contexts are dropped without OnExit, so their close callbacks don't run.
  ContextManager::Instance().Clear();
  root_ = host.Find(kUIRootName);
  if (!root_.get()) {
    engine::Node& root = host.CreateNode(kUIRootName);
    root.AddComponent<engine::CanvasScaler>();
    root.AddComponent<engine::Canvas>().sortingOrder = kUIRootSortingOrder;
    // Narrow phones follow the width, wide screens the height.
    root.AddComponent<ScreenAdaptation>();
    host.DontDestroyOnLoad(root);
    root_ = &root;
  }
  engine::Node& root = *root_.get();
  for (std::size_t i = 0; i < root.childCount(); ++i) host.Destroy(*root.child(i));
}

// A cached entry whose node is gone counts as a miss and is overwritten below. The template node
// wins over the path, which is tried only when no live template exists.
engine::Node* UIManager::GetSingleUI(const UIType& type) {
  if (auto it = views_.find(type); it != views_.end())
    if (engine::Node* view = it->second.live()) return view;
  engine::Host& host = engine::Host::Current();
  if (!root_.live()) Init();
  engine::Node* root = root_.get();
  engine::Node* made = nullptr;
  if (engine::Node* templateNode = type.templateNode.live()) made = &templateNode->Clone(root);
  else if (!type.Path.empty() && host.resources().HasPrefab(type.Path)) made = host.resources().Instantiate(type.Path, root);
  if (!made) {
    platform::LogError("View预设体为空，路径为: " + type.Path);
    return nullptr;
  }
  made->set_name(type.Name);
  // A copy of an inactive template is switched on here.
  if (!made->activeSelf()) made->SetActive(true);
  views_[type] = made;
  return made;
}

// Erases the entry even when its node is already gone. The context stack is left alone.
void UIManager::DestroySingleUI(const UIType& type) {
  auto it = views_.find(type);
  if (it == views_.end()) return;
  if (engine::Node* view = it->second.live()) engine::Host::Current().Destroy(*view);
  views_.erase(it);
}

namespace {
// Looking up a view can also create it. On null the callers skip the hook, but the stack still
// changes.
BaseView* ViewOf(const UIType& type) {
  engine::Node* n = UIManager::Instance().GetSingleUI(type);
  return n ? n->GetComponent<BaseView>() : nullptr;
}
}  // namespace

// With A open, pushing B calls A's OnPause and then B's OnEnter; popping B calls B's OnExit and
// then A's OnResume.
void ContextManager::Push(std::shared_ptr<BaseContext> next) {
  if (!next) return;
  if (!stack_.empty())
    if (BaseView* top = ViewOf(stack_.back()->ViewType)) top->OnPause(*stack_.back());
  stack_.push_back(next);
  if (BaseView* view = ViewOf(next->ViewType)) view->OnEnter(*next);
}

// The entry leaves the stack before OnExit, so a close callback already sees the view below as the
// top. The local pointer keeps the context alive through the exit, and the stack is tested again
// afterwards because that callback may have changed it.
void ContextManager::Pop() {
  if (stack_.empty()) return;
  std::shared_ptr<BaseContext> top = stack_.back();
  stack_.pop_back();
  if (BaseView* view = ViewOf(top->ViewType)) view->OnExit(*top);
  if (!stack_.empty())
    if (BaseView* below = ViewOf(stack_.back()->ViewType)) below->OnResume(*stack_.back());
}

std::shared_ptr<BaseContext> ContextManager::PeekOrNull() const { return stack_.empty() ? nullptr : stack_.back(); }

}  // namespace jollop::framework
