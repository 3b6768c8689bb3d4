// The map panel and its icons.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/media/qxwave.h"
#include "objects/rsound.h"
#include "scenes/map.h"
#include "scenes/mapscene.h"
#include "scenes/shell_fixture.h"

namespace {

using shelltest::ShellFixture;
using shelltest::iconX;
using shelltest::iconY;

// Searches the rows before the closing one for an exact scene number. The -1 for a scene in no row
// can't be used as an index, so callers pass scenes that the table holds.
int rowOf(uint32_t scene) {
    for (int i = 0; i < kMapLocationCount; ++i)
        if (MapLocationTable[i].sceneNumber == scene) return i;
    return -1;
}

// Fixture that owns one Map at a time. open() builds it with a link to closed(), and closed()
// deletes it inside that call unless deleteOnClose is off, so map is null after a click that
// closes the panel.
class MapTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        openShellFiles();
        // With the flag left at 1 the intro 14129 would join the sound lists that the tests
        // compare exactly.
        gMapIntroPending = 0;
    }
    void TearDown() override {
        // The map goes before the base fixture takes its surroundings down; deleting null is
        // harmless when closed() has already run.
        delete map;
        map = nullptr;
        gMapIntroPending = 1;
        ShellFixture::TearDown();
    }
    void visit(int row) { playerDB->setScriptInt(int(MapLocationTable[row].visitedSlot), 1); }
    // The scene is stored before the map is built, since which icons can be reached depends on it.
    Map* open(uint32_t currentScene) {
        worldMem_->currentScene = int32_t(currentScene);
        const QXLinkToObj<MapTest> l(this, &MapTest::closed);
        map = new Map(50, &l);
        map->open();
        turns(2);
        return map;
    }
    // Matches on the resource number narrowed to 16 bits, as the icon holds it; null when the list
    // has no such icon.
    MapIcon* icon(int row) {
        for (auto* e = map->icons.head; e; e = e->next)
            if (e->item->resourceId == int16_t(MapLocationTable[row].icon)) return e->item;
        return nullptr;
    }
    void clickIcon(int row) { click(iconX(row) + 5, iconY(row) + 5); }
    // Counts first, then deletes the map from within its own close call, as an owner may do.
    void closed() {
        ++closes;
        if (deleteOnClose) {
            delete map;
            map = nullptr;
        }
    }
    Map* map = nullptr;
    int closes = 0;
    bool deleteOnClose = true;
};

// The row at index kMapLocationCount holds zeros, so a loop can end on icon 0; no row before it
// may have that icon.
TEST(MapLocationTableTest, ThirtySevenRowsAndAClosingRow) {
    EXPECT_EQ(MapLocationTable[kMapLocationCount].icon, 0);
    EXPECT_EQ(MapLocationTable[kMapLocationCount].sceneNumber, 0u);
    EXPECT_STREQ(MapLocationTable[1].script, "hub.mps");
    EXPECT_EQ(MapLocationTable[2].sceneNumber, 2800u);
    EXPECT_EQ(MapLocationTable[24].icon, 20817);
    EXPECT_STREQ(MapLocationTable[36].script, "TVR3-1.mps");
    EXPECT_EQ(MapLocationTable[36].visitedSlot, 106u);
    int practice = 0;
    for (int i = 0; i < kMapLocationCount; ++i) {
        EXPECT_NE(MapLocationTable[i].icon, 0) << i;
        practice += int(MapLocationTable[i].practice);
    }
    EXPECT_EQ(practice, 22);
}

TEST_F(MapTest, ASceneInNoRowBehavesAsTheHub) {
    visit(3);   // world 1
    visit(14);  // world 2
    visit(26);  // world 3
    open(402);
    EXPECT_EQ(icon(1)->clickable, 1) << "the hub, highlighted";
    // The 73 by 60 highlight is centred on the icon: half of the size difference hangs over on
    // each side.
    EXPECT_EQ(highlightAnim->x(), iconX(1) - (73 - shelltest::kIconW) / 2);
    EXPECT_EQ(highlightAnim->y(), iconY(1) - (60 - shelltest::kIconH) / 2);
    EXPECT_TRUE(highlightAnim->isVisible());
    EXPECT_EQ(highlightAnim->getZ(), 52);
    EXPECT_EQ(icon(3)->clickable, 1);
    EXPECT_EQ(icon(14)->clickable, 1);
    EXPECT_EQ(icon(4)->clickable, 0) << "not visited";
    // Distance decides clickability and visiting decides the picture, so this icon shows picture 2
    // and still can't be chosen.
    EXPECT_EQ(icon(26)->clickable, 0) << "world 3 is far";
    EXPECT_EQ(icon(26)->currentFrame(), 2) << "visited shows picture 2";
}

TEST_F(MapTest, AtAWorldOnePlaceTheHubIsReachableAndWorldTwoFar) {
    visit(14);
    visit(5);
    open(2800);
    EXPECT_EQ(icon(1)->clickable, 1);
    EXPECT_EQ(icon(2)->clickable, 1) << "the current place";
    EXPECT_EQ(icon(5)->clickable, 1);
    EXPECT_EQ(icon(14)->clickable, 0);
    EXPECT_EQ(icon(14)->currentFrame(), 2);
    EXPECT_EQ(icon(15)->clickable, 0);
    // Row 14 is visited but far, which gives sound 14127; a near place not yet visited gives 14131
    // in a later test.
    clickIcon(14);
    EXPECT_EQ(sounds(), std::vector<int>{14127});
    EXPECT_EQ(closes, 0);
}

TEST_F(MapTest, AtAWorldThreePlaceTheHubIsFar) {
    open(15870);
    EXPECT_EQ(icon(1)->clickable, 0);
    EXPECT_EQ(icon(25)->clickable, 1);
}

TEST_F(MapTest, AnUnvisitedIconAnswersWithItsSoundOnly) {
    open(2800);
    clickIcon(4);
    EXPECT_EQ(sounds(), std::vector<int>{14131});
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(gMapPlaceChosen, 0);
}

// sounds() hands over what has started since its last call, so the second list lacks the intro.
TEST_F(MapTest, AFarIconStopsTheIntroAndPlaysItsSound) {
    gMapIntroPending = 1;
    open(2800);
    EXPECT_EQ(sounds(), std::vector<int>{14129});
    EXPECT_EQ(gMapIntroPending, 0);
    // Proves the intro is running before the click, or the check for a stopped sound would prove
    // nothing.
    ASSERT_EQ(gMapIntroSound->waveSound->startedFlag, 1);
    // Row 20 is also unvisited, yet the far sound plays, so distance is tested before the visit.
    clickIcon(20);
    EXPECT_EQ(gMapIntroSound->waveSound->startedFlag, 0) << "stopped before its end";
    EXPECT_EQ(sounds(), std::vector<int>{14127});
}

TEST_F(MapTest, ChoosingAPlaceNamesItBlackensFreezesAndCloses) {
    visit(3);
    worldMem_->priorScene = 77;
    open(2800);
    bool chosenAtClose = false;
    // The map must outlive its close here, because deleting it sets gMapPlaceChosen back to 0, as
    // checked further down.
    deleteOnClose = false;
    clickIcon(3);
    chosenAtClose = gMapPlaceChosen == 1;
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(chosenAtClose);
    EXPECT_STREQ(gMapSceneName, "ws103.mps");
    EXPECT_EQ(worldMem_->priorScene, 0);
    EXPECT_EQ(gameWindow->updateEnabled, 0);
    delete map;
    map = nullptr;
    EXPECT_EQ(gMapPlaceChosen, 0);
    EXPECT_EQ(gCurrentMap, nullptr);
    // Choosing a place leaves the window frozen, so the test thaws it by hand.
    gameWindow->updateEnabled = 1;
}

// The stage is one more than the number of solved areas, at most 5: two bridges up give
// TVR1-3.mps, and both four and five give TVR1-5.mps.
TEST_F(MapTest, TheNumberGamesLeadToTheirNextStage) {
    const int eq = rowOf(9200);
    const struct {
        int solved;
        const char* want;
    } cases[] = {{0, "TVR1-1.mps"}, {2, "TVR1-3.mps"}, {4, "TVR1-5.mps"}, {5, "TVR1-5.mps"}};
    for (const auto& c : cases) {
        for (int a = 0; a < 5; ++a) playerDB->current.stages[a].bridgeUp = a < c.solved;
        playerDB->current.stages[0].everSolved = 1;  // the report's flag counts nothing here
        char out[14];
        MapIcon i(int16_t(MapLocationTable[eq].icon), 1, MapLocationTable[eq].script, 9200, 101, 0);
        Map::stageScriptName(i, out);
        EXPECT_STREQ(out, c.want) << c.solved;
    }
    playerDB->current.beetleAreas[1].armsDown = 1;
    playerDB->current.bridgeAreas[0].TVR3BridgeSealed = 1;
    // Areas 0 and 3 are sealed, which makes two and leads to stage 3. The first open area would
    // have given stage 2, so the areas are counted and their order doesn't matter.
    playerDB->current.bridgeAreas[3].TVR3BridgeSealed = 1;
    char out[14];
    MapIcon beetle(20831, 2, "TVR2-1.mps", 13400, 103, 0);
    Map::stageScriptName(beetle, out);
    EXPECT_STREQ(out, "TVR2-2.mps");
    MapIcon bridge(20843, 4, "TVR3-1.mps", 14950, 106, 0);
    Map::stageScriptName(bridge, out);
    EXPECT_STREQ(out, "TVR3-3.mps");
}

TEST_F(MapTest, AfterTheKeyEveryIconIsClickable) {
    open(2800);
    map->markAllReachable();
    for (auto* e = map->icons.head; e; e = e->next) EXPECT_EQ(e->item->clickable, 1) << e->item->script;
    for (int a = 0; a < 5; ++a) playerDB->current.stages[a].bridgeUp = 1;
    clickIcon(rowOf(9200));
    EXPECT_EQ(closes, 1);
    EXPECT_STREQ(gMapSceneName, "TVR1-5.mps");
    gameWindow->updateEnabled = 1;
}

// Opening the map uses up the pending flag, so the second map is silent until requestIntro() asks
// again.
TEST_F(MapTest, TheIntroPlaysAtTheFirstOpeningAndAfterARequest) {
    gMapIntroPending = 1;
    open(2800);
    EXPECT_EQ(sounds(), std::vector<int>{14129});
    delete map;
    map = nullptr;
    EXPECT_EQ(gMapIntroSound, nullptr);
    open(2800);
    EXPECT_EQ(sounds(), std::vector<int>{});
    delete map;
    map = nullptr;
    Map::requestIntro();
    open(2800);
    EXPECT_EQ(sounds(), std::vector<int>{14129});
}

TEST_F(MapTest, TheCloseButtonClosesAtItsPause) {
    open(2800);
    click(605, 15);
    EXPECT_EQ(sounds(), std::vector<int>{14109});
    wait(300);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(gMapPlaceChosen, 0);
    // Runs on after the map was deleted inside its own link, so that work left over from it would
    // show up.
    turns(3);
}

}  // namespace
