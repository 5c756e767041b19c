#pragma once
// The framework's view layer: UIManager makes view objects from templates under one UI root
// and caches them by UIType; ContextManager keeps the stack of open views, pausing the view
// below when one is pushed and resuming it when the top one is popped.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/node_handle.h"

namespace jollop::framework {

struct UIType {
  std::string Path;
  std::string Name;
  engine::NodeHandle templateNode;
  std::string randomString;

  UIType() = default;
  // From a resource path: the name is the part after the last "/".
  UIType(std::string path, bool multiplePush);
  // From a template object: the name is the template's.
  UIType(engine::Node& templateObject, bool multiplePush);

  bool operator==(const UIType& o) const {
    return Path == o.Path && Name == o.Name && templateNode == o.templateNode && randomString == o.randomString;
  }
  // "path : {0} name : {1}"
  std::string ToString() const;

  // Random text of a given length from digits, letters and ASCII punctuation; installed by
  // the utility library (a plain generator until then).
  using RandomText = std::function<std::string(int length)>;
  static void SetRandomText(RandomText random);
};

struct UITypeHash {
  std::size_t operator()(const UIType& t) const;
};

class BaseContext {
 public:
  BaseContext(UIType viewType, std::function<void()> closeCallback)
      : ViewType(std::move(viewType)), closeCallback(std::move(closeCallback)) {}
  virtual ~BaseContext() = default;
  UIType ViewType;
  std::function<void()> closeCallback;
};

class UIManager {
 public:
  static constexpr const char* kUIRootName = "UIRoot";
  static UIManager& Instance();

  // Empties the cache and the context stack, takes the UI root (the object "UIRoot"; made,
  // as a persistent canvas over the scenes, when there is none) and destroys its children.
  void Init();
  // The cached live view for the type, or a new copy of its template under the UI root;
  // null (with the logged error) when the type has no template.
  engine::Node* GetSingleUI(const UIType& type);
  void DestroySingleUI(const UIType& type);
  engine::Node* uiRoot() const { return root_.get(); }

 private:
  std::unordered_map<UIType, engine::NodeHandle, UITypeHash> views_;
  engine::NodeHandle root_;
};

class ContextManager {
 public:
  static ContextManager& Instance();
  void Push(std::shared_ptr<BaseContext> next);
  void Pop();
  std::shared_ptr<BaseContext> PeekOrNull() const;
  void Clear() { stack_.clear(); }
  bool HaveActiveWindow() const { return !stack_.empty(); }
  std::size_t size() const { return stack_.size(); }

 private:
  std::vector<std::shared_ptr<BaseContext>> stack_;
};

}  // namespace jollop::framework
