// The sample disc's word-bridge data sets read by the game: every one of the
// 100 texts makes its tiles, each word has a speech on the disc, and the
// solution written into the text fills the area's bridge with every tile
// accepted by the match rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "games/bridge/bridge_fixture.h"
#include "make-sample-disc/disc_bridge.h"

namespace {

using namespace bridgetest;
namespace br = sampledisc::bridge;

// Shares one group file image among the tests of the suite: it is built once, then written out and
// opened again for each test.
class DiscSetsTest : public BridgeFixture {
protected:
    static void SetUpTestSuite() { disc = new Bytes(br::groupFile()); }
    static void TearDownTestSuite() {
        delete disc;
        disc = nullptr;
    }
    void SetUp() override {
        BridgeFixture::SetUp();
        write(br::kGroupFile, *disc);
        // The file is opened by name, so it has to be written first.
        ResourceRegistry::openGroupFile(br::kGroupFile);
    }

    static Bytes* disc;
};

Bytes* DiscSetsTest::disc = nullptr;

TEST_F(DiscSetsTest, EveryDocumentedSolutionFillsItsAreasBridge) {
    for (int area = 1; area <= 5; ++area) {
        // One group serves the 4 * 5 = 20 sets of an area, so it stays loaded through both inner
        // loops.
        ResourceRegistry::loadGroup(br::kScene + area - 1);
        for (int level = 1; level <= 4; ++level)
            for (int visit = 1; visit <= 5; ++visit) {
                const std::string name = std::to_string(area * 100 + level * 10 + visit);
                TVR3DataSet set(area, level, visit, 4);
                const std::vector<br::SetTile> tiles = br::tilesInTextOrder(area, level, visit);
                // The set also holds the start and finish tiles, which tilesInTextOrder leaves
                // out.
                ASSERT_EQ(set.tiles.size(), tiles.size() + 2) << name;
                // The bridge counts areas from 0, the data set from 1.
                TVR3Bridge bridge(area - 1, 2, &owner, &set);
                bridge.placeEnds();
                ASSERT_EQ(bridge.placedCount, 2) << name;
                const br::Layout& l = br::layout(area - 1);
                ASSERT_EQ(bridge.places, int32_t(br::places(l).size())) << name;
                for (size_t id = 0; id < tiles.size(); ++id) {
                    // Ids follow text order, so the list position is the id. The two ends have
                    // negative ids and are not visited here.
                    TVR3Tile* tile = set.tileById(int32_t(id));
                    ASSERT_NE(tile, nullptr) << name;
                    EXPECT_EQ(tile->word1, tiles[id].word1) << name;
                    EXPECT_EQ(tile->isVertical(), tiles[id].vertical) << name;
                    for (const std::string* w : {&tile->word1, &tile->word2}) {
                        const int32_t speech = set.speechFor(w->c_str());
                        EXPECT_EQ(speech, br::speechId(*w)) << name << " " << *w;
                        EXPECT_TRUE(ResourceRegistry::hasResource(speech, "WAVE")) << name << " " << *w;
                    }
                    // A spare tile has its words and speeches checked but is not laid.
                    if (tiles[id].spare) continue;
                    const br::Place& p = tiles[id].place;
                    // Emptied for each tile, so that the last call cannot be left over from the
                    // tile before.
                    owner.calls.clear();
                    tile->show();
                    // Cells are 54 pixels wide and 27 leads to the centre. For column 2 the drop
                    // is at originX + 135, and the tile must end with its left edge at originX +
                    // 108.
                    dropCentredAt(tile, l.originX + 54 * p.column + 27, l.originY + 54 * p.row + 27);
                    ASSERT_EQ(owner.last(), "tilePlaced") << name << " tile " << id;
                    EXPECT_EQ(tile->rect.left, l.originX + 54 * p.column) << name;
                    EXPECT_EQ(tile->rect.top, l.originY + 54 * p.row) << name;
                }
                EXPECT_TRUE(bridge.complete()) << name;
                // Done while bridge and set both still exist.
                bridge.letGoOfTiles();
            }
        ResourceRegistry::unloadGroup(br::kScene + area - 1);
    }
}

}  // namespace
