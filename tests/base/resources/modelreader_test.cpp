/*
 * Parses model texts and files and checks the meshes, skins, skeletons, animations and layout data
 * built from them, along with the messages printed. Most tests go through Read, which wraps a body
 * in a model root, parses it, and holds both the model and its output until the end of the scope.
 * Faults fall into two groups: some leave the mesh in place with an attribute or skin missing,
 * while bad counts and indices out of range drop the mesh and let the rest of the model load.
 * Messages name their source, which is 'text' for a parsed string and the path for a loaded file.
 */
#include "printed.h"
#include <base/animation.h>
#include <base/hardwarebuffer.h>
#include <base/layoutextension.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/skeleton.h>
#include <base/xml.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include "base/maths_expect.h"

using namespace base;
using testing::HasSubstr;

namespace {
/// A model text with the given body, and what reading it printed.
struct Read {
	// Owned by this object. It is null if the root is not accepted, and the accessors below do not
	// check for that.
	Model* model;
	std::string output;
	// The root must be an opening model tag, as the closing one is added here. Version 2 is the
	// default because a text without a version that has animations prints a warning.
	explicit Read(const std::string& body, const char* root = "<model version=\"2\">") {
		captureOutput();
		model = Model::parse((root + body + "</model>").c_str());
		output = capturedOutput();
	}
	// A copy of a Read would delete the same model twice, so each test builds its own in place.
	~Read() { delete model; }
	Mesh* mesh(int i = 0) const { return model->getMesh(i); }
	// A semantic that the mesh lacks gives an attribute of format NONE, which the tests for
	// refused elements rely on.
	const VertexAttribute& attribute(VertexAttribute::Semantic s, int i = 0) const { return mesh(i)->getVertexBuffer()->format.find(s); }
	// The attributes of a vertex lie side by side, so a vertex starts at its number times the
	// stride in floats, not at three times its number.
	const float* data(int i = 0) const { return (const float*)mesh(i)->getVertexBuffer()->getData(); }
};


// Three vertices, and below three texture coordinates, so both fit only a mesh of size 3.
const char* triangle = "<vertices>0 0 0 1 0 0 0 1 0</vertices>";
const char* uvs = "<texcoords>0 0 1 0 0 1</texcoords>";
}

TEST(ModelReader, AttributeOrderSetsOffsets) {
	// The same data in both orders: offsets follow the order of the elements in the text and not a
	// fixed layout.
	Read r(std::string("<mesh name='a' size='3'>") + triangle + uvs + "</mesh><mesh name='b' size='3'>" + uvs + triangle + "</mesh>");
	ASSERT_EQ(2, r.model->getMeshCount());
	EXPECT_EQ("", r.output);
	EXPECT_EQ(0u, r.attribute(VertexAttribute::VERTEX).offset);
	EXPECT_EQ(VertexAttribute::FLOAT3, r.attribute(VertexAttribute::VERTEX).format);
	// Three position floats of 4 bytes come first. Two more floats for the texture coordinate
	// bring the stride to 12 + 8 = 20.
	EXPECT_EQ(12u, r.attribute(VertexAttribute::TEXCOORD).offset);
	EXPECT_EQ(VertexAttribute::FLOAT2, r.attribute(VertexAttribute::TEXCOORD).format);
	EXPECT_EQ(20u, r.mesh()->getVertexBuffer()->getStride());
	EXPECT_EQ(3, r.mesh()->getVertexCount());
	EXPECT_EQ(nullptr, r.mesh()->getIndexBuffer());
	EXPECT_EQ(0, r.mesh()->getPrimitive());
	EXPECT_TRUE(nearVec(vec3(1, 0, 0), at(r.mesh()->getVertexPosition(1))));
	// A vertex is 5 floats long, so the second starts at index 5 and its u follows the 3 position
	// floats, at index 8.
	EXPECT_FLOAT_EQ(1, r.data()[5 + 3]);	// second texture coordinate's u

	// In mesh 'b' the two texture floats come first and push the position to byte 8.
	EXPECT_EQ(8u, r.attribute(VertexAttribute::VERTEX, 1).offset);
	EXPECT_EQ(0u, r.attribute(VertexAttribute::TEXCOORD, 1).offset);
	EXPECT_TRUE(nearVec(vec3(0, 1, 0), at(r.mesh(1)->getVertexPosition(2))));
	EXPECT_STREQ("b", r.model->getMeshName(1));
}

TEST(ModelReader, TangentsAndColoursFormats) {
	// Without an elements attribute tangents have 3 floats, and without a type colours have 4.
	// Zero tangent elements means no attribute and no message, while an unsupported size or type
	// gives no attribute and one message.
	struct { const char* element; VertexAttribute::Semantic semantic; VertexAttribute::Format format; const char* message; } cases[] = {
		{"<tangents elements='0'/>", VertexAttribute::TANGENT, VertexAttribute::NONE, ""},
		{"<tangents elements='4'>1 2 3 4 1 2 3 4 1 2 3 4</tangents>", VertexAttribute::TANGENT, VertexAttribute::FLOAT4, ""},
		{"<tangents>1 2 3 1 2 3 1 2 3</tangents>", VertexAttribute::TANGENT, VertexAttribute::FLOAT3, ""},
		{"<tangents elements='7'>1</tangents>", VertexAttribute::TANGENT, VertexAttribute::NONE, "QMF Error: text: invalid tangent size 7 in mesh ''\n"},
		{"<colours type='rgb'>1 0 0 1 0 0 1 0 0</colours>", VertexAttribute::COLOUR, VertexAttribute::FLOAT3, ""},
		{"<colours>1 0 0 1 1 0 0 1 1 0 0 1</colours>", VertexAttribute::COLOUR, VertexAttribute::FLOAT4, ""},
		{"<colours type='bgr'>1 0 0 1 0 0 1 0 0</colours>", VertexAttribute::COLOUR, VertexAttribute::NONE, "Error: invalid vertex colour format\n"},
	};
	for(auto c : cases) {
		Read r(std::string("<mesh size='3'>") + triangle + c.element + "</mesh>");
		EXPECT_EQ(c.format, r.attribute(c.semantic).format) << c.element;
		EXPECT_EQ(c.message, r.output) << c.element;
		if(c.format != VertexAttribute::NONE) {
			// The attribute follows the 12 bytes of the position. A refused one has no place in
			// the vertex, so its offset is not looked at.
			EXPECT_EQ(12u, r.attribute(c.semantic).offset) << c.element;
		}
	}
}

TEST(ModelReader, WrongValueCountLeavesAttributeZero) {
	// Three vertices need 9 position values and only 8 are given. The normals have all 9 and then
	// a stray word, which is ignored.
	Read r(std::string("<mesh size='3'><vertices>1 1 1 1 1 1 1 1</vertices>") + uvs + "<normals>0 0 1 0 0 1 0 0 1 junk</normals></mesh>");
	EXPECT_EQ("Error: mesh has incorrect number of 'vertices' values\n", r.output);
	// The 8 good values are not kept either: every position is zero, so a short element cannot
	// leave a half-filled attribute.
	for(int v = 0; v < 3; ++v) EXPECT_TRUE(nearVec(vec3(), at(r.mesh()->getVertexPosition(v))));
	// The refused positions still take up their 3 floats, so the stride is 3 + 2 + 3 = 8 and this
	// u is at index 11.
	EXPECT_FLOAT_EQ(1, r.data()[8 * 1 + 3]);	// second vertex u, stride 8 floats
	EXPECT_TRUE(nearVec(vec3(0, 0, 1), at(r.mesh()->getVertexNormal(2))));

	// The x stands where the fifth number should be, which leaves the element short of the 6
	// values that two vertices need.
	Read words("<mesh size='2'><vertices>1 2 3 4 x 6</vertices></mesh>");
	EXPECT_EQ("Error: mesh has incorrect number of 'vertices' values\n", words.output);
}

TEST(ModelReader, MeshWithoutVertices) {
	Read bare("<mesh name='empty'/>");
	ASSERT_EQ(1, bare.model->getMeshCount());
	EXPECT_EQ(0, bare.mesh()->getVertexCount());
	// An offset of -1 means that the mesh has no such attribute. Zero cannot serve for that, as it
	// is a valid offset for the first attribute.
	EXPECT_EQ(-1, bare.mesh()->getPositionOffset());
	EXPECT_EQ("", bare.output);
	Read normalsOnly("<mesh size='1'><normals>0 1 0</normals></mesh>");
	EXPECT_EQ(-1, normalsOnly.mesh()->getPositionOffset());
	EXPECT_EQ(0, normalsOnly.mesh()->getNormalOffset());
	normalsOnly.mesh()->calculateBounds();
	// With no positions to go through, the box keeps its huge starting minimum, which shows that
	// the normals were not taken for positions.
	EXPECT_FLOAT_EQ(1e37f, normalsOnly.mesh()->getBounds().min.x);
}

TEST(ModelReader, PolygonsAndMaterial) {
	Read r(std::string("<mesh name='tri' size='3'><material name='wood'/><material name='stone'/>") + triangle + "<polygons size='1'>0 2 1</polygons></mesh>");
	ASSERT_NE(nullptr, r.mesh()->getIndexBuffer());
	// The size of polygons counts triangles, so 1 means three indices.
	EXPECT_EQ(3, r.mesh()->getIndexCount());
	EXPECT_EQ(2, r.mesh()->getIndex(1));
	// Of several material elements in one mesh the first one counts.
	EXPECT_STREQ("wood", r.model->getMaterialName(0));
	Read plain(std::string("<mesh size='3'><material/>") + triangle + "</mesh>");
	EXPECT_STREQ("", plain.model->getMaterialName(0));
}

TEST(ModelReader, OutOfRangeIndicesRejectTheMesh) {
	// Valid indices run from 0 to one below the vertex count, here 0 to 2. The value 65536 has to
	// be checked before it is stored in 16 bits, where it would wrap to 0 and pass. The skin cases
	// hold an index with no group behind it and more groups than the stated size.
	struct { const char* mesh; const char* message; } cases[] = {
		{"<polygons size='1'>0 1 3</polygons>", "QMF Error: text: polygon index 3 out of range in mesh 'm' of 3 vertices\n"},
		{"<polygons size='1'>0 -1 2</polygons>", "QMF Error: text: polygon index -1 out of range in mesh 'm' of 3 vertices\n"},
		{"<polygons size='1'>0 1 65536</polygons>", "QMF Error: text: polygon index 65536 out of range in mesh 'm' of 3 vertices\n"},
		{"<skin size='1' weightspervertex='1'><group name='a'/><weights>1 1 1</weights><indices>0 1 0</indices></skin>",
		 "QMF Error: text: skin index 1 out of range in mesh 'm'\n"},
		{"<skin size='1' weightspervertex='1'><group name='a'/><group name='b'/><weights>1 1 1</weights><indices>0 0 0</indices></skin>",
		 "QMF Error: text: mesh 'm' has 2 skin groups for size 1\n"},
	};
	for(auto c : cases) {
		// The good mesh after the bad one shows that only the faulty mesh is dropped and that the
		// next one takes index 0.
		Read r(std::string("<mesh name='m' size='3'>") + triangle + c.mesh + "</mesh><mesh name='next' size='3'>" + triangle + "</mesh>");
		EXPECT_EQ(c.message, r.output) << c.mesh;
		ASSERT_EQ(1, r.model->getMeshCount()) << c.mesh;
		EXPECT_STREQ("next", r.model->getMeshName(0));
	}
	// Too few indices leave the rest at vertex 0
	Read few(std::string("<mesh size='3'>") + triangle + "<polygons size='2'>0 1 2 1</polygons></mesh>");
	// Unlike a short vertices element, a short index list is accepted without a message.
	EXPECT_EQ("", few.output);
	// Two triangles have 6 places and the text fills 4, so the last two are the ones left at 0.
	EXPECT_EQ(0, few.mesh()->getIndex(5));
}

TEST(ModelReader, SkinBuffer) {
	// There are two weights elements of the right length. The values checked below come from the
	// second, so the nines are replaced.
	Read r(std::string("<mesh size='2'><vertices>0 0 0 1 1 1</vertices>"
		"<skin size='3' weightspervertex='4'><group name='a'/><group name='b'/><group name='c'/>"
		"<weights>9 9 9 9 9 9 9 9</weights><weights>1 0 0 0 0.5 0.5 0 0</weights>"
		"<indices>0 0 0 0 2 1 0 0</indices></skin></mesh>"));
	EXPECT_EQ("", r.output);
	VertexBuffer* skin = r.mesh()->getSkinBuffer();
	ASSERT_NE(nullptr, skin);
	// Four weights as floats take 16 bytes and four indices as 16-bit numbers take 8, together 24
	// for each vertex.
	EXPECT_EQ(24u, skin->getStride());
	EXPECT_EQ(2u, skin->getVertexCount());
	EXPECT_EQ(0u, skin->format.find(VertexAttribute::SKINWEIGHT).offset);
	EXPECT_EQ(VertexAttribute::FLOAT4, skin->format.find(VertexAttribute::SKINWEIGHT).format);
	EXPECT_EQ(16u, skin->format.find(VertexAttribute::SKININDEX).offset);
	EXPECT_EQ(VertexAttribute::SHORT4, skin->format.find(VertexAttribute::SKININDEX).format);
	const char* bytes = (const char*)skin->getData();
	// The second vertex starts at byte 24. Its weights are 0.5 0.5 0 0, and 16 bytes further on
	// its indices are 2 1 0 0.
	EXPECT_FLOAT_EQ(0.5f, ((const float*)(bytes + 24))[1]);
	EXPECT_EQ(2, ((const int16_t*)(bytes + 24 + 16))[0]);
	EXPECT_EQ(1, ((const int16_t*)(bytes + 24 + 16))[1]);
	EXPECT_EQ(3, r.mesh()->getSkinBoneCount());
	EXPECT_STREQ("c", r.mesh()->getSkinBoneName(2));
	EXPECT_EQ(4, r.mesh()->getWeightsPerVertex());

	Read missing("<mesh size='1'><vertices>0 0 0</vertices><skin size='1' weightspervertex='1'><group name='a'/><weights>1</weights></skin></mesh>");
	EXPECT_EQ("Error: Skin data missing\n", missing.output);
	// Without indices no skin buffer is made, but the mesh stays and so do the names of its
	// groups.
	EXPECT_EQ(nullptr, missing.mesh()->getSkinBuffer());
	EXPECT_STREQ("a", missing.mesh()->getSkinBoneName(0));

	Read wide("<mesh size='1'><vertices>0 0 0</vertices><skin size='1' weightspervertex='6'><group name='a'/><weights>1</weights><indices>0</indices></skin></mesh>");
	// More weights than the reader supports cost the mesh its skin buffer and nothing else. The
	// weight count then reads 0, not the 6 that was asked for.
	EXPECT_EQ("QMF Error: text: invalid skin weights per vertex 6 in mesh ''\n", wide.output);
	EXPECT_EQ(nullptr, wide.mesh()->getSkinBuffer());
	EXPECT_EQ(0, wide.mesh()->getWeightsPerVertex());
}

TEST(ModelReader, SkeletonSkipsBonesWithoutMatrix) {
	// 'first' has a child and 'lost' has no matrix. Dropping 'lost' takes its own child with it,
	// although that one has a matrix, because it would have no parent to hang from.
	Read r("<skeleton>"
		"<bone name='first' length='2'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1</matrix>"
		"<bone name='child'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1</matrix></bone></bone>"
		"<bone name='lost'><bone name='lostchild'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone></bone>"
		"<bone name='last'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone>"
		"</skeleton>");
	EXPECT_EQ("QMF Error: text: bone 'lost' has no matrix\n", r.output);
	Skeleton* s = r.model->getSkeleton();
	ASSERT_NE(nullptr, s);
	// 'first', 'child' and 'last' remain. Their indices have no gap where 'lost' stood, so 'last'
	// is bone 2.
	ASSERT_EQ(3, s->getBoneCount());
	EXPECT_STREQ("first", s->getBone(0)->getName());
	EXPECT_STREQ("child", s->getBone(1)->getName());
	EXPECT_EQ(0, s->getBone(1)->getParentIndex());
	EXPECT_STREQ("last", s->getBone(2)->getName());
	EXPECT_EQ(-1, s->getBoneIndex("lostchild"));
	EXPECT_FLOAT_EQ(2, s->getBone(0)->getLength());
	// A bone that gives no length gets 1.
	EXPECT_FLOAT_EQ(1, s->getBone(1)->getLength());
	EXPECT_TRUE(nearVec(vec3(5, 6, 7), s->getBone(0)->getLocalMatrix().getTranslation()));
	ASSERT_NE(nullptr, s->getRestPose());
}

TEST(ModelReader, SkinMapsFollowTheSkeleton) {
	// The skin comes before the skeleton in the text, so groups can be matched to bones only once
	// both have been read.
	Read r("<mesh size='1'><vertices>0 0 0</vertices><skin size='2' weightspervertex='1'><group name='arm'/><group name='leg'/>"
		"<weights>1</weights><indices>1</indices></skin></mesh>"
		"<skeleton><bone name='leg'><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></bone></skeleton>");
	EXPECT_EQ("Error: No bone for skin arm\n", r.output);
	ASSERT_NE(nullptr, r.model->getSkinBoneMap(0));
	// The map goes from skin group to bone index: 'leg' is group 1 of the skin but bone 0 of the
	// skeleton.
	EXPECT_EQ(0, r.model->getSkinBoneMap(0)[1]);
}

TEST(ModelReader, AnimationsAndVersionWarning) {
	// The rotation keys are out of order, and the second has another tag and no frame. The unknown
	// element inside the keyset is passed over.
	const char* animation = "<animation name='Wave' rate='25'><keyset target='tip'>"
		"<rotation><key frame='10' value='0 1 0 0'/><k value='1 0 0 0'/></rotation>"
		"<position><key frame='5' value='1 2 3'/></position>"
		"<scale><key frame='5' value='2'/></scale><other/></keyset></animation>";
	Read old(animation, "<model>");
	EXPECT_EQ("Warning: Old model version. Animations will be broken\n", old.output);
	ASSERT_EQ(1, old.model->getAnimationCount());
	Animation* a = old.model->getAnimation(0);
	EXPECT_STREQ("Wave", a->getName());
	EXPECT_FLOAT_EQ(25, a->getRate());
	// The length is the highest frame of any key, here the rotation key at frame 10.
	EXPECT_EQ(10, a->getLength());
	ASSERT_EQ(1, a->getKeysetCount());
	const Animation::Keyset& k = a->getKeyset(0);
	EXPECT_STREQ("tip", k.target.str());
	ASSERT_EQ(2u, k.rotation.size());
	// A key without a frame is placed at 0 and the keys are kept in frame order, so the one
	// written second comes first.
	EXPECT_EQ(0, k.rotation[0].frame);
	EXPECT_TRUE(k.rotation[1].value == Quaternion(0, 1, 0, 0));
	ASSERT_EQ(1u, k.position.size());
	EXPECT_TRUE(nearVec(vec3(1, 2, 3), k.position[0].value));
	// A scale with fewer than three numbers is filled up with ones and not with zeros, so '2'
	// becomes 2 1 1.
	EXPECT_TRUE(nearVec(vec3(2, 1, 1), k.scale[0].value));

	Read current(animation);
	EXPECT_EQ("", current.output);
	Read noAnimation("", "<model version='1'>");
	// An old version is reported only when the model has animations to be affected by it.
	EXPECT_EQ("", noAnimation.output);
	Read defaults("<animation/>");
	EXPECT_FLOAT_EQ(10, defaults.model->getAnimation(0)->getRate());
}

TEST(ModelReader, LoadAndParseCheckTheRoot) {
	captureOutput();
	EXPECT_EQ(nullptr, Model::parse("<mesh/>"));
	EXPECT_EQ(nullptr, Model::parse("not xml at all"));
	// A file that cannot be opened gives null and a message with its path, just as bad text gives
	// null from parse.
	EXPECT_EQ(nullptr, Model::load("/nonexistent/ship.qmf"));
	std::string output = capturedOutput();
	EXPECT_THAT(output, HasSubstr("Invalid model data\n"));
	EXPECT_THAT(output, HasSubstr("Invalid model file '/nonexistent/ship.qmf'\n"));
	// The reader itself does not look at the root's tag
	Model* m = Model::read(XML::parse("<anything><mesh/></anything>"));
	// The mesh is read although the root is called 'anything', so a caller of read has to check
	// the tag itself.
	EXPECT_EQ(1, m->getMeshCount());
	delete m;
}

TEST(ModelReader, MalformedInputNeverCrashes) {
	// Negative sizes, lists that are too short, stray text between elements, numbers that are not
	// finite, and elements without names. The messages are not compared: a model must come back,
	// and it must survive being deleted.
	const char* bodies[] = {
		"<mesh size='-5'><vertices>1 2 3</vertices><polygons size='-1'/></mesh>",
		"<mesh size='2'><polygons size='4'>0 1</polygons><skin size='-2' weightspervertex='2'><weights/><indices/></skin></mesh>",
		"<mesh size='1'>vertices<vertices>1e999 nan inf</vertices></mesh>",
		"<skeleton><bone><matrix>1 2</matrix><bone/></bone>bone</skeleton>",
		"<animation><keyset><rotation><key frame='-4' value='x'/></rotation></keyset>keyset</animation>",
		"<mesh size='1'><skin size='1' weightspervertex='2'><weights>1 1</weights><indices>0</indices></skin></mesh>",
	};
	for(const char* body : bodies) {
		Read r(body);
		ASSERT_NE(nullptr, r.model) << body;
	}
}

TEST(ModelReader, SizesAreBelievedOnlyAsFarAsTheFileHoldsData) {
	// Each would have allocated gigabytes or indexed past the vertex data
	struct { const char* mesh; const char* message; } cases[] = {
		{"<mesh name='m' size='200000000'><vertices>0 0 0</vertices><normals>0 1 0</normals></mesh>",
		 "QMF Error: text: mesh 'm' claims 200000000 vertices, more than its data holds\n"},
		{"<mesh name='m' size='2147483647'/>", "QMF Error: text: mesh 'm' of 2147483647 vertices has no vertex data\n"},
		{"<mesh name='m' size='3'><polygons size='1'>0 1 2</polygons></mesh>", "QMF Error: text: mesh 'm' of 3 vertices has no vertex data\n"},
		{"<mesh name='m' size='1'><vertices>0 0 0</vertices><polygons size='700000000'>0 0 0</polygons></mesh>",
		 "QMF Error: text: mesh 'm' has more polygons than its data holds\n"},
		{"<mesh name='m' size='1'><vertices>0 0 0</vertices><skin size='2000000000' weightspervertex='1'><group/><weights>1</weights><indices>0</indices></skin></mesh>",
		 "QMF Error: text: mesh 'm' has 1 skin groups for size 2000000000\n"},
	};
	// Each size is compared with the data that follows it. The claim of 700000000 polygons, for
	// example, would need 2100000000 indices and the text holds 3. The mesh of size 3 with indices
	// 0 1 2 looks consistent but has no vertices element, so it is dropped too.
	for(auto c : cases) {
		Read r(c.mesh);
		EXPECT_EQ(c.message, r.output) << c.mesh;
		EXPECT_EQ(0, r.model->getMeshCount()) << c.mesh;
	}
	// A mesh without vertices has no vertex to index
	Read bare("<mesh name='m'><polygons size='1'>0 0 0</polygons></mesh>");
	EXPECT_EQ("QMF Error: text: polygon index 0 out of range in mesh 'm' of 0 vertices\n", bare.output);
}

TEST(ModelReader, IndicesMissingFromTheTextNameVertexZero) {
	// A missing index reads as vertex 0, which a mesh of no vertices does not have; a skin of no
	// groups has no group 0 either
	struct { const char* mesh; const char* message; } cases[] = {
		{"<mesh name='m'><vertices/><polygons size='1'/></mesh>", "QMF Error: text: polygon index 0 out of range in mesh 'm' of 0 vertices\n"},
		{"<mesh name='m' syze='3'><vertices>0 0 0 1 0 0 0 1 0</vertices><polygons size='1'>a b c</polygons></mesh>",
		 "QMF Error: text: polygon index 0 out of range in mesh 'm' of 0 vertices\n"},
		{"<mesh name='m' size='1'><vertices>0 0 0</vertices><skin size='0' weightspervertex='1'><weights>1</weights><indices/></skin></mesh>",
		 "QMF Error: text: skin index 0 out of range in mesh 'm'\n"},
	};
	// In the case with 'syze' the mesh has no size and counts 0 vertices, whatever its vertices
	// element holds. The words a b c are no numbers, so all three indices stay 0, and 0 is already
	// out of range.
	for(auto c : cases) {
		Read r(std::string(c.mesh) + "<mesh name='next' size='3'>" + triangle + "</mesh>");
		EXPECT_EQ(c.message, r.output) << c.mesh;
		ASSERT_EQ(1, r.model->getMeshCount()) << c.mesh;
		EXPECT_STREQ("next", r.model->getMeshName(0));
	}

	// The inputs fuzzing found: refused naming the file, so nothing is left to read past the vertices
	for(const char* name : {"polygons-of-an-empty-mesh.qmf", "size-misspelled.qmf"}) {
		const std::string file = std::string(SAIL_SOURCE_DIR "/tests/fuzz/crashes/model/") + name;
		captureOutput();
		Model* model = Model::load(file.c_str());
		std::string output = capturedOutput();
		// Refusing a mesh does not refuse the model: load returns one that has no meshes.
		ASSERT_NE(nullptr, model) << name;
		EXPECT_EQ(0, model->getMeshCount()) << name;
		EXPECT_THAT(output, HasSubstr("QMF Error: " + file + ": polygon index 0 out of range in mesh")) << name;
		delete model;
	}
}

TEST(ModelReader, CountsThatAreNotNumbersRefuseTheMesh) {
	// A count that read as 0 would leave the indices after it believed
	struct { std::string mesh; const char* message; } cases[] = {
		{"<mesh name='m' size='value4'><vertices>0 0 0</vertices><polygons size='1'>0 0 0</polygons></mesh>",
		 "QMF Error: text: mesh 'm' has size 'value4' on 'mesh', which is not a count\n"},
		{"<mesh name='m' size='-1'><vertices>0 0 0</vertices></mesh>", "QMF Error: text: mesh 'm' has size '-1' on 'mesh', which is not a count\n"},
		{"<mesh name='m' size='3'>" + std::string(triangle) + "<polygons size='1x'>0 1 2</polygons></mesh>",
		 "QMF Error: text: mesh 'm' has size '1x' on 'polygons', which is not a count\n"},
		{"<mesh name='m' size='1'><vertices>0 0 0</vertices><skin size='one' weightspervertex='1'><group/><weights>1</weights><indices>0</indices></skin></mesh>",
		 "QMF Error: text: mesh 'm' has size 'one' on 'skin', which is not a count\n"},
		{"<mesh name='m' size='1'><vertices>0 0 0</vertices><skin size='1' weightspervertex='1.5'><group/><weights>1</weights><indices>0</indices></skin></mesh>",
		 "QMF Error: text: mesh 'm' has weightspervertex '1.5' on 'skin', which is not a count\n"},
		// The damaged value is shown without its raw bytes
		{"<mesh name='m' size='4\x01\xff'><vertices>0 0 0</vertices></mesh>", "QMF Error: text: mesh 'm' has size '4\\x01\\xff' on 'mesh', which is not a count\n"},
	};
	// The whole value has to be a count, so '1x' and '1.5' are refused although they start with a
	// digit. The message names both the attribute and the element, which tells the three kinds of
	// size apart.
	for(auto c : cases) {
		Read r(c.mesh + "<mesh name='next' size='3'>" + triangle + "</mesh>");
		EXPECT_EQ(c.message, r.output) << c.mesh;
		ASSERT_EQ(1, r.model->getMeshCount()) << c.mesh;
		EXPECT_STREQ("next", r.model->getMeshName(0));
	}
	// Blanks around a count are no fault
	Read spaced(std::string("<mesh size=' 3 '>") + triangle + "<polygons size=' 1'>0 1 2</polygons></mesh>");
	EXPECT_EQ("", spaced.output);
	EXPECT_EQ(3, spaced.mesh()->getIndexCount());

	// The damaged flag found by fuzzing: its polygons and skin index vertices it does not have
	captureOutput();
	// This file also has broken XML at one attribute. The parser reports that and carries on, so
	// two messages are expected, the parser's first.
	const std::string file = SAIL_SOURCE_DIR "/tests/fuzz/crashes/model/skin-size-not-a-number.qmf";
	Model* flag = Model::load(file.c_str());
	std::string output = capturedOutput();
	ASSERT_NE(nullptr, flag);
	EXPECT_EQ(0, flag->getMeshCount());
	EXPECT_EQ("XML Parse Error: Expected '=' [\" weightspervertex=\"2\">] (" + file + " line 10)\n"
		"QMF Error: " + file + ": mesh 'Flag' has size 'value4' on 'mesh', which is not a count\n", output);
	delete flag;
}

TEST(ModelReader, OddSkinWeightCountsKeepVerticesAligned) {
	// Each vertex holds n floats and n 16-bit indices. With n = 3 that is 12 + 6 = 18 bytes, which
	// would put the floats of the next vertex at an address that is not a multiple of 4, so the
	// stride has to be padded.
	for(int n = 1; n <= 4; ++n) {
		std::string weights, indices;
		// The indices alternate 0 1 0 1 over both vertices. The second vertex starts at value n,
		// so its first index is 1 for odd n and 0 for even n.
		for(int i = 0; i < 2 * n; ++i) weights += "0.25 ", indices += std::to_string(i % 2) + " ";
		Read r("<mesh size='2'><vertices>0 0 0 1 1 1</vertices><skin size='2' weightspervertex='" + std::to_string(n) +
			"'><group name='a'/><group name='b'/><weights>" + weights + "</weights><indices>" + indices + "</indices></skin></mesh>");
		VertexBuffer* skin = r.mesh()->getSkinBuffer();
		ASSERT_NE(nullptr, skin) << n;
		EXPECT_EQ(0u, skin->getStride() % 4) << n;
		// Padding may only follow the indices: they begin right after the n weights.
		EXPECT_EQ((size_t)n * 4, skin->format.find(VertexAttribute::SKININDEX).offset) << n;
		const char* second = (const char*)skin->getData() + skin->getStride();
		EXPECT_FLOAT_EQ(0.25f, ((const float*)second)[n - 1]) << n;
		EXPECT_EQ(n % 2 ? 1 : 0, ((const int16_t*)(second + n * 4))[0]) << n;
	}
}

TEST(ModelReader, LargeMeshesGetWideIndices) {
	const int count = 70000;
	std::string vertices;
	// Six characters for each vertex, the length of the text appended below.
	vertices.reserve(count * 6);
	for(int i = 0; i < count; ++i) vertices += "0 0 0 ";
	// An index of 16 bits ends at 65535. Cut down to that width, 65536 would read back as 0 and
	// 69999 as 4463, both of them vertices that exist, so the fault would go unnoticed.
	Read r("<mesh size='70000'><vertices>" + vertices + "</vertices><polygons size='1'>0 65536 69999</polygons></mesh>");
	EXPECT_EQ("", r.output);
	ASSERT_NE(nullptr, r.mesh()->getIndexBuffer());
	EXPECT_EQ(IndexBuffer::I32, r.mesh()->getIndexBuffer()->getIndexType());
	EXPECT_EQ(65536, r.mesh()->getIndex(1));
	EXPECT_EQ(69999, r.mesh()->getIndex(2));
	Read small(std::string("<mesh size='3'>") + triangle + "<polygons size='1'>0 1 2</polygons></mesh>");
	// A mesh with few vertices keeps the narrow type, so the wide one is used only where it is
	// needed.
	EXPECT_EQ(IndexBuffer::I16, small.mesh()->getIndexBuffer()->getIndexType());
}

TEST(ModelReader, WrittenSampleLoads) {
	// The layout type has to be registered before the load, so that the reader can create it when
	// it meets that part of the file.
	Model::registerExtension("layout", LayoutExtension::create);
	captureOutput();
	Model* model = Model::load(SAIL_SOURCE_DIR "/tests/fixtures/models/flag.qmf");
	EXPECT_EQ("", capturedOutput());
	ASSERT_NE(nullptr, model);
	ASSERT_EQ(1, model->getMeshCount());
	Mesh* flag = model->findMesh("Flag");
	ASSERT_NE(nullptr, flag);
	EXPECT_STREQ("cloth", model->getMaterialName("Flag"));
	EXPECT_EQ(4, flag->getVertexCount());
	EXPECT_EQ(6, flag->getIndexCount());
	EXPECT_EQ(2, flag->getWeightsPerVertex());
	ASSERT_NE(nullptr, model->getSkinBoneMap(0));
	EXPECT_EQ(1, model->getSkinBoneMap(0)[1]);

	// The writer's bone matrices are the engine's own quaternion matrices
	Skeleton* s = model->getSkeleton();
	ASSERT_EQ(2, s->getBoneCount());
	// The expected matrix is built with the engine's own conversion and then given its
	// translation, so a file written with another element order or sense of rotation would not
	// match.
	Matrix expected;
	Quaternion(0.70710678f, 0, 0.70710678f, 0).toMatrix(expected);
	expected.setTranslation(vec3(2, 0, 0));
	// All 16 elements are compared, not just the translation.
	EXPECT_TRUE(nearFloats(expected.m, s->getBone("tip")->getLocalMatrix().m, 16));

	Animation* wave = model->findAnimation("Wave");
	ASSERT_NE(nullptr, wave);
	EXPECT_EQ(20, wave->getLength());

	LayoutExtension* layout = model->getExtension<LayoutExtension>();
	ASSERT_NE(nullptr, layout);
	ASSERT_EQ(2, layout->size());
	// Items are listed with the parent ahead of its child, and the child points back to the very
	// item at index 0.
	const LayoutExtension::Item* pennant = layout->begin()[1];
	EXPECT_STREQ("Pennant", pennant->reference);
	EXPECT_EQ(layout->begin()[0], pennant->parent);
	EXPECT_TRUE(nearVec(vec3(0.5f, 0.5f, 0.5f), pennant->scale));
	delete model;
}
