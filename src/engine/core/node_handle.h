#pragma once
// A reference to a node that may be destroyed: its address with its serial. A freed node's
// address can be given to a new node; the serial tells the two apart, so get() gives the
// node only while that very node lives on the current host.
#include <cstdint>

namespace jollop::engine {

class Node;

class NodeHandle {
 public:
  NodeHandle() = default;
  NodeHandle(Node* node);  // NOLINT(google-explicit-constructor): a handle stands for its node
  NodeHandle(Node& node) : NodeHandle(&node) {}  // NOLINT(google-explicit-constructor)

  // The node while it lives; null when empty or gone.
  Node* get() const;
  // The node while it lives and is not being destroyed.
  Node* live() const;
  bool alive() const { return get() != nullptr; }
  // The node, which the caller knows to live (null when gone).
  Node* operator->() const { return get(); }
  bool empty() const { return node_ == nullptr; }
  // The node's serial (0: empty), unique in the process: a key for maps of handles.
  std::uint64_t serial() const { return serial_; }
  void reset() { *this = NodeHandle(); }
  // The same node (or both empty).
  bool operator==(const NodeHandle& o) const { return node_ == o.node_ && serial_ == o.serial_; }

 private:
  Node* node_ = nullptr;
  std::uint64_t serial_ = 0;
};

}  // namespace jollop::engine
