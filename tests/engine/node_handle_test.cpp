// A handle names one node: the node while it lives, null once it is gone, even when a new
// node is given the freed node's address.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/core/node_handle.h"
#include "engine/headless_host.h"

namespace jollop::engine {
namespace {

TEST(NodeHandle, NamesItsNodeWhileItLivesAndNothingAfter) {
  HeadlessHost h;
  Node& node = h.host().CreateNode("kept");
  const NodeHandle handle = node;
  EXPECT_EQ(handle.get(), &node);
  EXPECT_EQ(handle.live(), &node);
  h.host().Destroy(node);
  // Destroyed at the end of the frame: still there, but no longer live.
  EXPECT_EQ(handle.get(), &node);
  EXPECT_EQ(handle.live(), nullptr);
  h.StepFrame();
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_FALSE(handle.alive());
  EXPECT_FALSE(handle.empty());  // it still names the gone node
  EXPECT_EQ(NodeHandle().get(), nullptr);
  EXPECT_TRUE(NodeHandle().empty());
}

TEST(NodeHandle, ANewNodeAtAFreedNodesAddressIsNotTheOldOne) {
  HeadlessHost h;
  // The host tells nodes apart by serial, not by address.
  Node& node = h.host().CreateNode("a");
  EXPECT_TRUE(h.host().Holds(&node, node.serial()));
  EXPECT_FALSE(h.host().Holds(&node, node.serial() + 1));

  // Free nodes until the allocator hands a freed address to a new node (bounded: a
  // sanitizer's allocator may never reuse one soon).
  std::vector<NodeHandle> gone;
  for (int round = 0; round < 200; ++round) {
    Node& old = h.host().CreateNode("old");
    const Node* address = &old;
    gone.emplace_back(old);
    h.host().Destroy(old);
    h.StepFrame();
    Node& fresh = h.host().CreateNode("fresh");
    if (&fresh != address) continue;
    EXPECT_EQ(gone.back().get(), nullptr) << "the old handle names the new node at its address";
    EXPECT_EQ(NodeHandle(fresh).get(), &fresh);
    return;
  }
  GTEST_SKIP() << "the allocator reused no address in 200 rounds";
}

TEST(NodeHandle, HandlesOfAnEarlierHostNameNoNodeOfALaterOne) {
  NodeHandle early;
  {
    HeadlessHost h;
    early = h.host().CreateNode("early");
  }
  HeadlessHost later;
  Node& node = later.host().CreateNode("later");
  EXPECT_EQ(early.get(), nullptr);
  EXPECT_NE(NodeHandle(node).serial(), early.serial());  // serials are unique in the process
}

}  // namespace
}  // namespace jollop::engine
