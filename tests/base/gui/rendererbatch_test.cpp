#include "renderfixture.h"
#include <base/gui/skin.h>

// Batches index their vertices with 16 bits: 65,536 vertices fill one exactly
TEST_F(RendererTest, BatchesCloseBeforeTheirIndicesOverflow) {
	begin();
	for(int i = 0; i < 16384; ++i) renderer->drawRect(Rect(i % 8, 0, 1, 1), 0xffff0000);
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 1);
	EXPECT_EQ(rgb(3, 0), 0xff0000u);

	// One more quad, then a nine-part skin and a polygon that would each cross the limit
	gui::Skin* skin = renderer->createDefaultSkin(0xff00ff00, 0xff0000ff);
	begin();
	for(int i = 0; i < 16383; ++i) renderer->drawRect(Rect(i % 8, 0, 1, 1), 0xffff0000);
	renderer->drawSkin(skin, Rect(10, 10, 20, 20), 0xffffffff, 0, nullptr);
	renderer->drawRect(Rect(40, 40, 4, 4), 0xff00ff00);
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 2);
	EXPECT_EQ(rgb(20, 20), 0x0000ffu);		// the skin's fill, where it was asked for
	EXPECT_EQ(rgb(10, 20), 0x00ff00u);		// its line
	EXPECT_EQ(rgb(42, 42), 0x00ff00u);
	EXPECT_EQ(rgb(50, 50), 0u);
	delete skin;
}
