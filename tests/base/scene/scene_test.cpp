/*
 * Tests the bookkeeping of the scene graph: when a node's derived transform is computed, which
 * nodes wait in the update lists, and how the tree, attached drawables and render queue filling
 * behave. A change marks a node as changed and queues it in a list; Scene::update() derives the
 * changed nodes, parents before children, and empties the lists. updateDerivedTransform() derives
 * one node early, along with its changed ancestors, but its list entry stays. Several cases turn
 * on this gap between being changed and being queued.
 */
#include "printed.h"
#include "base/maths_expect.h"
#include <base/scene.h>
#include <base/renderqueue.h>
#include <gtest/gtest.h>
#include <cmath>
#include <string>

using base::Scene;
using base::SceneNode;

namespace {
// Counts derivations through the local matrix, which the update computes once per derivation
struct CountingNode : SceneNode {
	explicit CountingNode(const char* name = nullptr, int* order = nullptr, int id = 0) : SceneNode(name), order(order), id(id) {}
	void getLocalTransform(Matrix& out) const override {
		++derivations;
		// There is no bounds check, so the array needs room for each derivation since orderCount()
		// was last set to zero.
		if(order) order[orderCount()++] = id;
		SceneNode::getLocalTransform(out);
	}
	// Shared by all counting nodes so that one sequence covers them. It keeps its value between
	// tests and has to be zeroed before use.
	static int& orderCount() { static int n = 0; return n; }
	// Mutable because getLocalTransform() is const.
	mutable int derivations = 0;
	int* order;
	int id;
};

struct NullDrawable : base::Drawable {
	void draw(base::RenderState&) override {}
};

// Counts the node's entries over the lists of all depths, so a duplicate shows as 2. It compares
// pointers and never follows them, which lets the tests ask about a node they have deleted.
int listedCount(const Scene& scene, const SceneNode* node) {
	int n = 0;
	for(size_t d = 0; d < scene.getUpdateListCount(); ++d)
		for(const SceneNode* s : scene.getUpdateList(d)) n += s == node;
	return n;
}
bool listed(const Scene& scene, const SceneNode* node) { return listedCount(scene, node) > 0; }
}

TEST(SceneGraph, NodeMovedTwiceIsQueuedAndDerivedOnce) {
	Scene scene;
	CountingNode* node = new CountingNode("n");
	scene.addNode(node);
	scene.update();
	// The first update derived the node because it was new; counting starts after that.
	node->derivations = 0;
	node->move(vec3(1, 0, 0));
	node->move(vec3(0, 2, 0));
	EXPECT_EQ(listedCount(scene, node), 1);
	scene.update();
	EXPECT_EQ(node->derivations, 1);
	EXPECT_TRUE(nearVec(node->getDerivedTransform().getTranslation(), vec3(1, 2, 0)));
	EXPECT_FALSE(node->isChanged());
	EXPECT_FALSE(node->isQueued());
	// Nothing has changed since, so another update must not derive the node again.
	scene.update();
	EXPECT_EQ(node->derivations, 1);
}

TEST(SceneGraph, ParentIsDerivedBeforeChild) {
	Scene scene;
	int order[8];
	CountingNode::orderCount() = 0;
	CountingNode* parent = new CountingNode("parent", order, 1);
	CountingNode* child = new CountingNode("child", order, 2);
	scene.addNode(parent);
	parent->addChild(child);
	// The root has depth 0 and the parent 1.
	EXPECT_EQ(child->getDepth(), 2u);
	scene.update();
	// The first update already wrote both ids, so recording starts over at slot 0.
	CountingNode::orderCount() = 0;
	// Child first, so an update that followed the lists' order blindly would use a stale parent
	child->setPosition(vec3(1, 0, 0));
	parent->setTransform(vec3(0, 0, 5), Quaternion(vec3(0, 1, 0), (float)M_PI / 2));
	scene.update();
	ASSERT_EQ(CountingNode::orderCount(), 2);
	EXPECT_EQ(order[0], 1);
	EXPECT_EQ(order[1], 2);
	// Turning (1, 0, 0) by 90 degrees about y gives (0, 0, -1), and the parent's (0, 0, 5) makes
	// that (0, 0, 4).
	EXPECT_TRUE(nearVec(child->getDerivedTransform().getTranslation(), vec3(0, 0, 4)));
}

TEST(SceneGraph, QuaternionLengthDoesNotScale) {
	SceneNode a, b;
	Quaternion q(vec3(1, 2, 3), 0.7f);
	a.setTransform(vec3(1, 2, 3), q, vec3(2, 3, 4));
	// Twice the length is still the same rotation. A conversion that took unit length for granted
	// would put the extra length into the matrix as scale.
	b.setTransform(vec3(1, 2, 3), Quaternion(q.w * 2, q.x * 2, q.y * 2, q.z * 2), vec3(2, 3, 4));
	Matrix ma, mb;
	a.getLocalTransform(ma);
	b.getLocalTransform(mb);
	EXPECT_TRUE(nearFloats(ma, mb, 16));
	// translation x rotation x scale: the scaled x axis is the rotated x axis times 2
	vec3 xAxis = q * vec3(2, 0, 0);
	EXPECT_TRUE(nearVec(vec3(ma[0], ma[1], ma[2]), xAxis));
	EXPECT_EQ(ma[3], 0);
	EXPECT_EQ(ma[15], 1);
}

TEST(SceneGraph, MatrixTransformKeepsScale) {
	SceneNode node;
	node.setScale(2);
	Quaternion q(vec3(0, 0, 1), 0.5f);
	Matrix m;
	q.toMatrix(m);
	m.setTranslation(vec3(4, 5, 6));
	// The matrix holds a rotation and a translation, so the scale of 2 set earlier has to survive.
	node.setTransform(m);
	EXPECT_TRUE(nearVec(node.getPosition(), vec3(4, 5, 6)));
	// A quaternion and its negative are the same rotation, so the sign of the dot product does not
	// matter.
	EXPECT_NEAR(fabsf(node.getOrientation().dot(q)), 1, 1e-5f);
	EXPECT_TRUE(nearVec(node.getScale(), vec3(2, 2, 2)));
}

TEST(SceneGraph, LocalMovesAndRotationsWorkInTheNodesFrame) {
	SceneNode node;
	node.setOrientation(Quaternion(vec3(0, 1, 0), (float)M_PI / 2));
	node.moveLocal(vec3(0, 0, -1)); // forward in the node's frame is -x in the world
	EXPECT_TRUE(nearVec(node.getPosition(), vec3(-1, 0, 0)));
	// The new rotation acts first, in the node's own frame: it takes +y to +z, and the older turn
	// about y then takes +z to +x.
	node.rotate(Quaternion(vec3(1, 0, 0), (float)M_PI / 2));
	EXPECT_TRUE(nearVec(node.getOrientation() * vec3(0, 1, 0), vec3(1, 0, 0))); // not (0, 0, 1) as in the world frame
}

TEST(SceneGraph, MoveDeriveMoveDeleteLeavesNoStaleEntry) {
	Scene scene;
	SceneNode* node = scene.createNode("n", vec3(1, 0, 0));
	SceneNode* child = node->createChild("c", vec3(0, 1, 0));
	scene.update();
	node->move(vec3(1, 0, 0));
	// Clears the changed mark but leaves the entry in the list, so the next move has to notice
	// that the node is queued already.
	node->updateDerivedTransform();
	node->move(vec3(1, 0, 0)); // formerly listed a second time here
	child->move(vec3(0, 1, 0));
	EXPECT_EQ(listedCount(scene, node), 1);
	// The destructors must take both nodes off the update lists, or the update below would follow
	// dangling pointers.
	delete node; // takes the child with it
	EXPECT_FALSE(listed(scene, node));
	EXPECT_FALSE(listed(scene, child));
	scene.update(); // would touch freed nodes under the address sanitizer
	EXPECT_EQ(scene.getRoot()->getChildCount(), 0u);
}

TEST(SceneGraph, NodeDerivedEarlyIsQueuedAgainAfterTheUpdate) {
	Scene scene;
	SceneNode* node = scene.createNode("n");
	scene.update();
	node->move(vec3(1, 0, 0));
	node->updateDerivedTransform();
	scene.update(); // skips the node, which is no longer changed
	// The update must clear the queued mark even on an entry it skips. Otherwise this move would
	// take the node for listed, and its new position would never be derived.
	node->move(vec3(1, 0, 0));
	EXPECT_EQ(listedCount(scene, node), 1);
	scene.update();
	EXPECT_TRUE(nearVec(node->getDerivedTransform().getTranslation(), vec3(2, 0, 0)));
}

TEST(SceneGraph, RootMovedBeforeAnythingIsAttached) {
	Scene scene;
	// The root's own change has to be picked up while it is the only node in the scene.
	scene.getRoot()->setPosition(vec3(0, 3, 0));
	scene.update();
	EXPECT_TRUE(nearVec(scene.getRoot()->getDerivedTransform().getTranslation(), vec3(0, 3, 0)));
	SceneNode* node = scene.createNode("n", vec3(1, 0, 0));
	scene.update();
	// The later node builds on the moved root: (0, 3, 0) + (1, 0, 0).
	EXPECT_TRUE(nearVec(node->getDerivedTransform().getTranslation(), vec3(1, 3, 0)));
}

TEST(SceneGraph, ImmediateDerivationWalksUpChangedAncestors) {
	Scene scene;
	SceneNode* a = scene.createNode("a");
	SceneNode* b = a->createChild("b");
	SceneNode* c = b->createChild("c");
	scene.update();
	a->move(vec3(1, 0, 0));
	b->move(vec3(0, 1, 0));
	c->move(vec3(0, 0, 1));
	// The result for c depends on a and b, so these are derived on the way down and the three
	// moves add up to (1, 1, 1).
	EXPECT_TRUE(nearVec(c->updateDerivedTransform().getTranslation(), vec3(1, 1, 1)));
	EXPECT_FALSE(a->isChanged());
	EXPECT_FALSE(b->isChanged());
	EXPECT_TRUE(nearVec(b->getDerivedTransform().getTranslation(), vec3(1, 1, 0)));
	// The root is only derived by the scene update
	scene.getRoot()->move(vec3(5, 0, 0));
	scene.getRoot()->updateDerivedTransform();
	EXPECT_TRUE(nearVec(scene.getRoot()->getDerivedTransform().getTranslation(), vec3(0, 0, 0)));
}

TEST(SceneGraph, ChildrenAddRemoveAndFind) {
	Scene scene;
	SceneNode* root = scene.getRoot();
	EXPECT_STREQ(root->getName(), "SceneRoot");
	SceneNode* a = scene.createNode("a");
	SceneNode* b = root->createChild(vec3(1, 0, 0));
	SceneNode* c = scene.createNode("c");
	EXPECT_STREQ(b->getName(), "");
	EXPECT_EQ(root->findChild("c"), c);
	EXPECT_EQ(root->findChild("x"), nullptr);
	// There are three children, so index 3 is the first one past the end and gives null.
	EXPECT_EQ(root->getChild(3), nullptr);
	// Removing detaches the node without deleting it and keeps the others in order. A second try
	// finds nothing and returns false.
	EXPECT_TRUE(root->removeChild(b));
	EXPECT_FALSE(root->removeChild(b));
	EXPECT_EQ(root->getChild(0), a);
	EXPECT_EQ(root->getChild(1), c);
	EXPECT_EQ(b->getParent(), nullptr);
	EXPECT_EQ(b->getScene(), nullptr);
	EXPECT_FALSE(b->removeFromParent());
	// No longer in the tree, so the test has to delete it.
	delete b;
	// Moving a subtree to another parent gives it new depths
	SceneNode* d = c->createChild("d");
	// Adding c to a new parent takes it away from the root, which keeps only a. The depth of d
	// goes from 2 to 3 along with it.
	a->addChild(c);
	EXPECT_EQ(c->getParent(), a);
	EXPECT_EQ(d->getDepth(), 3u);
	EXPECT_EQ(root->getChildCount(), 1u);
	a->setName("renamed");
	EXPECT_STREQ(a->getName(), "renamed");
}

TEST(SceneGraph, ANodeCannotGoInsideItself) {
	Scene scene;
	SceneNode* a = scene.createNode("a");
	SceneNode* b = a->createChild("b");
	SceneNode* c = b->createChild("c");
	// The new parent is the node itself, its child, its grandchild, and last a child again but one
	// level deeper. Accepting one of them would close a loop cut off from the root.
	struct Case { SceneNode* parent; SceneNode* child; } cases[] = { { a, a }, { b, a }, { c, a }, { c, b } };
	for(const Case& k : cases) {
		captureOutput();
		k.parent->addChild(k.child);
		EXPECT_EQ(capturedOutput(), std::string("Error: Cannot add scene node ") + k.child->getName() + " inside itself\n");
	}
	// The tree is as it was, and updating it ends
	EXPECT_EQ(a->getParent(), scene.getRoot());
	EXPECT_EQ(b->getParent(), a);
	EXPECT_EQ(c->getParent(), b);
	EXPECT_EQ(c->getDepth(), 3u);
	scene.update();
	// Moving a node up its own branch is fine
	a->addChild(c);
	EXPECT_EQ(c->getParent(), a);
	EXPECT_EQ(b->getChildCount(), 0u);
}

TEST(SceneGraph, NodeRemovedBeforeUpdateIsReDerivedWhenAddedAgain) {
	Scene scene;
	SceneNode* node = scene.createNode("n");
	scene.update();
	node->setPosition(vec3(7, 0, 0));
	// The node leaves with its move not yet derived. Its list entry must go too, and the update
	// that follows does not reach it.
	node->removeFromParent();
	EXPECT_FALSE(listed(scene, node));
	EXPECT_EQ(node->getDepth(), 0u);
	scene.update();
	// Adding the node queues it, so the position set before the removal is derived although
	// nothing has moved it since.
	scene.addNode(node);
	EXPECT_TRUE(listed(scene, node));
	scene.update();
	EXPECT_TRUE(nearVec(node->getDerivedTransform().getTranslation(), vec3(7, 0, 0)));
}

TEST(SceneGraph, DrawablesShareTheNodesMatrix) {
	Scene scene;
	SceneNode* node = scene.createNode("n", vec3(1, 2, 3));
	NullDrawable d;
	node->attach(&d);
	EXPECT_TRUE(node->hasDrawable(&d));
	scene.update();
	// The addresses are compared: the drawable points at the node's matrix, so later updates reach
	// it without a copy.
	EXPECT_EQ(&d.getTransform(), &node->getDerivedTransform());
	EXPECT_TRUE(nearVec(d.getTransform().getTranslation(), vec3(1, 2, 3)));
	d.setTransform(nullptr); // a shared matrix is replaced by a fresh identity
	EXPECT_NE(&d.getTransform(), &node->getDerivedTransform());
	EXPECT_TRUE(nearVec(d.getTransform().getTranslation(), vec3(0, 0, 0)));
	node->attach(&d);
	// Detaching a drawable that is not attached changes nothing. Once detached it has an identity
	// transform and no longer the node's (1, 2, 3).
	node->detach(&d);
	node->detach(&d);
	EXPECT_EQ(node->getDrawableCount(), 0u);
	EXPECT_TRUE(nearVec(d.getTransform().getTranslation(), vec3(0, 0, 0)));
	node->detach(&d);
}

TEST(SceneGraph, DeletingChildrenCanDeleteDrawables) {
	Scene scene;
	SceneNode* a = scene.createNode("a");
	SceneNode* b = a->createChild("b");
	a->attach(new NullDrawable);
	b->attach(new NullDrawable);
	// With true the drawables are deleted too, those on a itself as well as those below it, so
	// they must come from new. The node a stays.
	a->deleteChildren(true); // leak checker catches drawables left behind
	EXPECT_EQ(a->getChildCount(), 0u);
	EXPECT_EQ(a->getDrawableCount(), 0u);
}

TEST(SceneGraph, FillingSkipsHiddenNodesSubtreesAndDrawables) {
	Scene scene;
	base::RenderQueue queue;
	SceneNode* a = scene.createNode("a");
	SceneNode* b = a->createChild("b");
	SceneNode* c = scene.createNode("c");
	NullDrawable da, db, dc, hidden;
	da.setQueue(3);
	db.setQueue(3);
	dc.setQueue(7);
	hidden.setVisible(false);
	a->attach(&da);
	b->attach(&db);
	c->attach(&dc);
	c->attach(&hidden);

	scene.fillRenderQueue(&queue, nullptr, 0, 0); // the range does not select anything
	ASSERT_EQ(queue.getQueue(3).size(), 2u);
	EXPECT_EQ(queue.getQueue(3)[0], &da); // breadth-first: the parent's before the child's
	EXPECT_EQ(queue.getQueue(3)[1], &db);
	EXPECT_EQ(queue.getQueue(7).size(), 1u);

	// Cleared so that the counts below come from the new fill alone.
	queue.clear();
	a->setVisible(false);
	// parentsVisible() looks at the ancestors and not at the node itself: b is below the hidden a,
	// while a has just the visible root above it.
	EXPECT_FALSE(b->parentsVisible());
	EXPECT_TRUE(a->parentsVisible());
	scene.fillRenderQueue(&queue);
	// Hiding a drops its whole subtree, b's drawable included, while c's branch is not affected.
	EXPECT_TRUE(queue.getQueue(3).empty());
	EXPECT_EQ(queue.getQueue(7).size(), 1u);

	queue.clear();
	scene.getRoot()->setVisible(false);
	scene.fillRenderQueue(&queue);
	EXPECT_TRUE(queue.getQueue(7).empty());
}
