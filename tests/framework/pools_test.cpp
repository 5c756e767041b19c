/*
 * Covers two kinds of pool and the timers that hand objects back to them. ResourceManager keeps
 * pools by name, which grow by copying an idle object, and ParticleManager plays effects that
 * return to their pool by themselves. ObjectPool is a component that fills in its first frame and
 * otherwise creates objects on demand. The tests follow objects through take, return, clearing and
 * outside destruction, stepping the host where a timer has to run or a destroyed node has to be
 * freed.
 */
#include <gtest/gtest.h>

#include "engine/core/node_handle.h"
#include "engine/anim/animation.h"
#include "engine/headless_host.h"
#include "engine/core/host.h"
#include "engine/core/resources.h"
#include "framework/object_pool.h"
#include "framework/particle_manager.h"
#include "framework/resource_manager.h"

namespace jollop::framework {
namespace {

class Pools : public ::testing::Test {
 protected:
  engine::HeadlessHost h;
  // Templates stay inactive, so an object that comes out active was switched on by the take.
  engine::Node& MakeTemplate(const std::string& name) {
    engine::Node& t = h.host().CreateNode(name);
    t.SetActive(false);
    return t;
  }
};

TEST_F(Pools, FrameworkPoolSizesAndGrowthPolicies) {
  struct Case { PoolInflationType type; std::size_t idleAfterEleventh; };
  // Ten takes leave 1 idle of 11, and the eleventh grows the pool first. INCREMENT adds one: 1 + 1
  // - 1 = 1 idle. DOUBLE adds as many as exist, 11: 1 + 11 - 1 = 11 idle.
  for (const Case c : {Case{PoolInflationType::INCREMENT, 1}, Case{PoolInflationType::DOUBLE, 11}}) {
    auto& rm = ResourceManager::Instance();
    const std::string name = c.type == PoolInflationType::DOUBLE ? "Coin2" : "Coin1";
    rm.InitPool(name, 10, c.type, {}, &MakeTemplate(name));
    Pool* pool = rm.FindPool(name);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->idleCount(), 11u);  // the first copy plus ten more
    for (int i = 0; i < 10; ++i) ASSERT_NE(rm.GetObjectFromPool(name), nullptr);
    EXPECT_EQ(pool->idleCount(), 1u);
    engine::Node* eleventh = rm.GetObjectFromPool(name);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_TRUE(eleventh->activeSelf());
    EXPECT_EQ(pool->idleCount(), c.idleAfterEleventh);  // grew before the take
    EXPECT_EQ(pool->objectsInUse(), 11);
    EXPECT_EQ(eleventh->name(), name);
  }
}

TEST_F(Pools, GetWithoutAutoCreateAndUnknownResources) {
  auto& rm = ResourceManager::Instance();
  engine::Node& t = MakeTemplate("Ghost");
  // A count of 0 turns creation on demand off, so the call yields null and leaves no pool behind.
  EXPECT_EQ(rm.Get(t, true, 0), nullptr);
  EXPECT_EQ(rm.FindPool("Ghost"), nullptr);
  EXPECT_EQ(rm.GetObjectFromPool("Prefab/lock_loading", true, 1), nullptr);
  EXPECT_TRUE(h.log().Contains("[ResourceManager] Invalide prefab name for pooling :Prefab/lock_loading"));
  // A registered template path works.
  h.host().resources().RegisterPrefab("Prefab/lock_loading", [](engine::Node& n) { n.CreateChild("spinner"); });
  // The same call failed above; it works once the path is registered, so a failed lookup must not
  // be remembered.
  engine::Node* lock = rm.GetObjectFromPool("Prefab/lock_loading", true, 1);
  ASSERT_NE(lock, nullptr);
  EXPECT_NE(lock->Find("spinner"), nullptr);
}

TEST_F(Pools, ReturnsWrongPoolIdleTwiceAndClearedPool) {
  auto& rm = ResourceManager::Instance();
  engine::Node* a = rm.Get(MakeTemplate("A"), true, 2);
  engine::Node* b = rm.Get(MakeTemplate("B"), true, 2);
  ASSERT_TRUE(a && b);
  Pool* poolA = rm.FindPool("A");
  // Wrong pool: logged, object stays where it is.
  PoolObject* poB = b->GetComponent<PoolObject>();
  poolA->ReturnObjectToPool(*poB);
  EXPECT_TRUE(h.log().Contains("Trying to add object to incorrect pool B A"));
  EXPECT_TRUE(b->activeSelf());
  // Returning twice: pushed once, in-use count drops twice.
  const std::size_t idle = poolA->idleCount();
  rm.ReturnObjectToPool(*a);
  rm.ReturnObjectToPool(*a);
  EXPECT_EQ(poolA->idleCount(), idle + 1);
  EXPECT_EQ(poolA->objectsInUse(), -1);
  EXPECT_FALSE(a->activeSelf());
  // Cleared pool: returning an object of it (in use elsewhere) is ignored.
  b->SetParent(&h.host().CreateNode("ui"));
  rm.ClearPool("B");
  h.StepFrame();
  // With its pool gone, the object is detached from its parent and switched off, and no new pool
  // is made for it.
  rm.ReturnTransformToPool(b);
  EXPECT_EQ(rm.FindPool("B"), nullptr);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(Pools, ParticleReturnsToItsPoolAfterDurationPlusATenth) {
  h.host().resources().RegisterPrefab("Effects/Burst", [](engine::Node& n) {
    n.AddComponent<engine::ParticleEffect>().duration = 1.5f;
  });
  engine::Node& parent = h.host().CreateNode("board");
  engine::Node* fx = ParticleManager::Instance().PlayParticle("Effects/Burst", {3, 4, 0}, &parent);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->parent(), &parent);
  EXPECT_FLOAT_EQ(fx->position().x, 3);
  EXPECT_TRUE(fx->GetComponent<engine::ParticleEffect>()->isPlaying());
  auto* po = fx->GetComponent<ParticlePoolObject>();
  // A duration of 1.5 s plus 0.1 s puts the return at 1.6 s: still out at 1.55 s, back at 1.65 s.
  h.StepSeconds(1.55);
  EXPECT_FALSE(po->isPooled);
  h.StepSeconds(0.1);
  EXPECT_TRUE(po->isPooled);
  EXPECT_FALSE(fx->activeSelf());
  EXPECT_FLOAT_EQ(fx->localPosition().x, 100);  // parked at (100, 100), then re-parented keeping local values
}

TEST_F(Pools, KitPoolFillsOnStartCreatesOnDemandAndResets) {
  engine::Node& t = MakeTemplate("Block");
  engine::Node& empty = h.host().CreateNode("EmptyPool");
  auto& lazy = empty.AddComponent<ObjectPool>();
  lazy.templateNode = &t;
  engine::Node& full = h.host().CreateNode("BlockPool");
  auto& pool = full.AddComponent<ObjectPool>();
  pool.templateNode = &t;
  pool.initialSize = 3;
  // Filling waits for the first frame, so templateNode and initialSize have to be set before it.
  h.StepFrame();
  EXPECT_EQ(lazy.idleCount(), 0u);
  engine::Node& made = lazy.GetObject();  // created on demand
  EXPECT_TRUE(made.activeSelf());
  EXPECT_EQ(made.GetComponent<PooledObject>()->pool, &lazy);
  EXPECT_EQ(pool.idleCount(), 3u);
  engine::Node& a = pool.GetObject();
  pool.GetObject();
  EXPECT_EQ(pool.idleCount(), 1u);
  // Two objects are out and one of them was never kept by the test, so the pool itself must know
  // what it handed out: 1 idle + 2 recalled = 3.
  pool.Reset();
  EXPECT_EQ(pool.idleCount(), 3u);
  EXPECT_FALSE(a.activeSelf());
}

TEST_F(Pools, IdleObjectsDestroyedBehindThePoolsBackAreNeverTouched) {
  // Framework pool: the top idle object is destroyed; the take finds it gone and says so.
  auto& rm = ResourceManager::Instance();
  rm.InitPool("Gem", 2, PoolInflationType::INCREMENT, {}, &MakeTemplate("Gem"));
  Pool* gems = rm.FindPool("Gem");
  ASSERT_EQ(gems->idleCount(), 3u);
  // The last child of the root is the object on top of the idle stack, the one the next take
  // reaches first.
  engine::Node* top = gems->RootObj()->child(gems->RootObj()->childCount() - 1);
  h.host().Destroy(*top);
  h.StepFrame();  // freed now
  // The dead entry uses up this take: the result is null, not the next live object, so callers of
  // this pool must expect null.
  EXPECT_EQ(rm.GetObjectFromPool("Gem"), nullptr);
  engine::Node* next = rm.GetObjectFromPool("Gem");  // grows from a live idle object
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(engine::NodeHandle(next).alive());
  // Kit pool: a destroyed idle object is skipped; the take returns a live one.
  engine::Node& holder = h.host().CreateNode("TilePool");
  auto& kit = holder.AddComponent<ObjectPool>();
  kit.templateNode = &MakeTemplate("Tile");
  kit.initialSize = 2;
  h.StepFrame();
  // The idle objects are children of the pool's own node; this destroys the later of the two.
  h.host().Destroy(*holder.child(1));
  h.StepFrame();
  // GetObject returns a reference and so cannot report a missing object; it has to pass over the
  // dead entry.
  engine::Node& taken = kit.GetObject();
  EXPECT_TRUE(engine::NodeHandle(taken).alive());
  EXPECT_TRUE(taken.activeSelf());
}

TEST_F(Pools, GrowthCopiesTheTopIdleObjectNotTheTemplate) {
  auto& rm = ResourceManager::Instance();
  engine::Node& t = MakeTemplate("Star");
  rm.InitPool("Star", 1, PoolInflationType::INCREMENT, {}, &t);
  Pool* stars = rm.FindPool("Star");
  ASSERT_EQ(stars->idleCount(), 2u);
  engine::Node* taken = rm.GetObjectFromPool("Star");  // one idle left: the next take grows first
  // What the pool's objects became since the template was copied: the copies follow it.
  engine::Node* root = stars->RootObj();
  // Marks the one idle object. The taken one is left out in case it still hangs under the root.
  for (std::size_t i = 0; i < root->childCount(); ++i)
    if (root->child(i) != taken) root->child(i)->CreateChild("glow");
  t.CreateChild("template-only");
  // Growth copies the marked object before the take, so whichever of the two comes out carries the
  // glow, and the child added late to the template shows up in neither.
  engine::Node* grown = rm.GetObjectFromPool("Star");
  ASSERT_NE(grown, nullptr);
  EXPECT_NE(grown->Find("glow"), nullptr);
  EXPECT_EQ(grown->Find("template-only"), nullptr);
}

TEST_F(Pools, AutoKillReturnsAfterItsTime) {
  engine::Node& t = MakeTemplate("Score");
  // Set on the template, so every copy the pool makes starts with the same 0.3 s.
  t.AddComponent<AutoKillPooled>().time = 0.3f;
  engine::Node& pn = h.host().CreateNode("ScorePool");
  auto& pool = pn.AddComponent<ObjectPool>();
  pool.templateNode = &t;
  h.StepFrame();
  engine::Node& s = pool.GetObject();
  // 0.25 s is inside the 0.3 s lifetime; the next step makes it 0.35 s and the object goes back.
  h.StepSeconds(0.25);
  EXPECT_TRUE(s.activeSelf());
  h.StepSeconds(0.1);
  EXPECT_FALSE(s.activeSelf());
  EXPECT_EQ(pool.idleCount(), 1u);
  EXPECT_EQ(&pool.GetObject(), &s);  // reused, timer restarted on enable
  // Had the timer kept its earlier 0.35 s, the object would be gone by now; counted from the
  // second take, only 0.25 s have passed.
  h.StepSeconds(0.25);
  EXPECT_TRUE(s.activeSelf());
}

}  // namespace
}  // namespace jollop::framework
