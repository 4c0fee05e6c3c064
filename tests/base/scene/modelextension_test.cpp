/*
 * Checks the extensions a model can carry: the layout tree read from XML, the lookup of an
 * extension by type and index, and the readers registered for XML element names. A LayoutExtension
 * offers its items both as a tree and as a flat list, and the tests hold one against the other.
 * Readers are registered on the Model class and not on an instance, so they must be in place
 * before Model::parse() meets their elements.
 */
#include <base/animationbank.h>
#include <base/animationbankextension.h>
#include <base/layoutextension.h>
#include <base/model.h>
#include <base/xml.h>
#include <gtest/gtest.h>
#include "base/maths_expect.h"

using namespace base;

namespace {
// Collects the names in the order of iteration. The vector holds the items' own pointers and no
// copies, so use it only while the layout exists.
std::vector<const char*> itemNames(const LayoutExtension& layout) {
	std::vector<const char*> names;
	for(const LayoutExtension::Item* item : layout) names.push_back(item->name);
	return names;
}

/// Extension that records which reader made it.
struct Tagged : ModelExtension {
	int reader;
	explicit Tagged(int reader) : reader(reader) {}
	// A lookup such as getExtension<Tagged>() has only the type to go by, so this id has to equal
	// the one an object reports.
	static int staticTypeId() { return 40; }
	int getTypeId() const override { return staticTypeId(); }
};
ModelExtension* firstReader(const XMLElement&) { return new Tagged(1); }
ModelExtension* secondReader(const XMLElement&) { return new Tagged(2); }
// A reader may return null, in which case nothing is added to the model.
ModelExtension* noReader(const XMLElement&) { return nullptr; }
}

TEST(LayoutExtension, ItemsInPreOrder) {
	// In pre-order an item comes before its children and these before its next sibling. D is
	// inside B and so precedes C, and the text between them makes no item.
	XML xml = XML::parse("<layout>"
		"<a name='A' mesh='hull'><b name='B'><d name='D'/></b>text<c name='C'/></a>"
		"<e name='E'/></layout>");
	LayoutExtension layout(xml);
	ASSERT_EQ(5, layout.size());
	std::vector<const char*> names = itemNames(layout);
	const char* expected[] = {"A", "B", "D", "C", "E"};
	for(int i = 0; i < 5; ++i) {
		EXPECT_STREQ(expected[i], names[i]);
		EXPECT_EQ(i, layout.begin()[i]->index);
	}
	const LayoutExtension::Item* root = layout.getRoot();
	ASSERT_NE(nullptr, root);
	// The root stands for the layout element itself. It is not in the list, hence the index -1 and
	// a size of 5.
	EXPECT_EQ(-1, root->index);
	EXPECT_EQ(nullptr, root->parent);
	ASSERT_EQ(2u, root->children.size());
	const LayoutExtension::Item* a = layout.begin()[0];
	EXPECT_EQ(root, a->parent);
	EXPECT_EQ(layout.begin()[1], layout.begin()[2]->parent);
	EXPECT_EQ(a, layout.begin()[3]->parent);
	EXPECT_EQ(2u, a->children.size());
}

TEST(LayoutExtension, KindsReferencesAndTransforms) {
	// The first two items name several targets: a mesh wins over an instance and a shape, and a
	// shape wins over an instance.
	XML xml = XML::parse("<layout>"
		"<i name='both' mesh='hull' instance='Cannon' shape='box'/>"
		"<i shape='box' instance='Flag'/>"
		"<i instance='' bone='mast' name=''/>"
		"<i name='plain' position='1 2' orientation='0.7071 0 0.7071 0' scale='2 3 4'/>"
		"</layout>");
	LayoutExtension layout(xml);
	ASSERT_EQ(4, layout.size());
	// Points at the first entry so that items can be indexed directly, which needs a list that is
	// contiguous and not empty.
	const LayoutExtension::Item* const* items = &*layout.begin();
	EXPECT_EQ(LayoutExtension::MESH, items[0]->kind);
	EXPECT_STREQ("hull", items[0]->reference);
	EXPECT_EQ(LayoutExtension::SHAPE, items[1]->kind);
	EXPECT_STREQ("box", items[1]->reference);
	EXPECT_EQ(LayoutExtension::INSTANCE, items[2]->kind);
	// An attribute that is present but empty still decides the kind and gives an empty reference.
	// An empty name counts as no name.
	EXPECT_STREQ("", items[2]->reference);
	EXPECT_EQ(nullptr, items[2]->name);
	EXPECT_STREQ("mast", items[2]->bone);
	EXPECT_EQ(LayoutExtension::NODE, items[3]->kind);
	EXPECT_EQ(nullptr, items[3]->reference);
	EXPECT_EQ(nullptr, items[3]->bone);
	// The position has just two numbers, so z stays 0.
	EXPECT_TRUE(nearVec(vec3(1, 2, 0), items[3]->position));
	const Quaternion& q = items[3]->orientation;
	// The orientation is written with w first, so the third number is y.
	EXPECT_FLOAT_EQ(0.7071f, q.w);
	EXPECT_FLOAT_EQ(0, q.x);
	EXPECT_FLOAT_EQ(0.7071f, q.y);
	EXPECT_FLOAT_EQ(0, q.z);
	EXPECT_TRUE(nearVec(vec3(2, 3, 4), items[3]->scale));
	// Without attributes the scale is 1 and the orientation the identity.
	EXPECT_TRUE(nearVec(vec3(1, 1, 1), items[0]->scale));
	EXPECT_TRUE(items[0]->orientation == Quaternion());
}

TEST(LayoutExtension, EmptyLayoutHasNoRoot) {
	LayoutExtension layout(XML::parse("<layout/>"));
	EXPECT_EQ(nullptr, layout.getRoot());
	EXPECT_TRUE(layout.begin() == layout.end());
	// Text alone is enough for a root to be made, though it gives no items.
	LayoutExtension onlyText(XML::parse("<layout> words </layout>"));
	EXPECT_NE(nullptr, onlyText.getRoot());
	EXPECT_EQ(0, onlyText.size());
}

TEST(ModelExtension, GetExtensionByKindAndIndex) {
	// Both orders are tried because the index counts within the requested type: the layout is
	// number 0 even when the bank was added before it.
	for(bool layoutFirst : {true, false}) {
		Model model;
		ModelExtension* layout = LayoutExtension::create(XML::parse("<layout><i/></layout>"));
		ModelExtension* bank = new AnimationBankExtension(new AnimationBank("root", vec3(0, -1, 0)));
		model.addExtension(layoutFirst ? layout : bank);
		model.addExtension(layoutFirst ? bank : layout);
		EXPECT_EQ(layout, model.getExtension<LayoutExtension>(0));
		EXPECT_EQ(nullptr, model.getExtension<LayoutExtension>(1));
		EXPECT_EQ(bank, model.getExtension<AnimationBankExtension>());
		EXPECT_EQ(nullptr, model.getExtension<AnimationInfoExtension>());
		EXPECT_EQ(nullptr, bank->cast<LayoutExtension>());
		EXPECT_EQ(bank, bank->cast<AnimationBankExtension>());
		ASSERT_NE(nullptr, bank->cast<AnimationBankExtension>()->getBank());
		EXPECT_STREQ("root", bank->cast<AnimationBankExtension>()->getBank()->getRootBone());
	}
	Model model;
	model.addExtension(new AnimationInfoExtension("Idle", 1));
	model.addExtension(new AnimationInfoExtension("Sails", 2));
	ASSERT_NE(nullptr, model.getExtension<AnimationInfoExtension>(1));
	EXPECT_STREQ("Sails", model.getExtension<AnimationInfoExtension>(1)->getName());
	EXPECT_EQ(2, model.getExtension<AnimationInfoExtension>(1)->getMode());
}

TEST(ModelExtension, RegisteredReadersRunInOrder) {
	// The three readers share one name without replacing each other. Each tagged element is passed
	// to them in the order of registration.
	Model::registerExtension("tagged", firstReader);
	Model::registerExtension("tagged", noReader);
	Model::registerExtension("tagged", secondReader);
	Model* model = Model::parse("<model version='2'><tagged/><other/><tagged/></model>");
	ASSERT_NE(nullptr, model);
	// Two tagged elements times the two readers that return something make 4. The other element
	// has no reader and adds nothing.
	ASSERT_EQ(4u, model->getExtensions().size());
	int expected[] = {1, 2, 1, 2};
	for(int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], model->getExtension<Tagged>(i)->reader);
	delete model;

	// create() has the signature of a reader, so it can be registered as it is.
	Model::registerExtension("layout", LayoutExtension::create);
	model = Model::parse("<model><layout><i name='x'/></layout></model>");
	ASSERT_NE(nullptr, model->getExtension<LayoutExtension>());
	EXPECT_STREQ("x", (*model->getExtension<LayoutExtension>()->begin())->name);
	delete model;
}
