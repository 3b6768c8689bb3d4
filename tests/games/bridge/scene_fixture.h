// The word-bridge scene's fixture: a player signed in (player file in a
// scratch data home), a world memory, the toolkit, the radio help and a
// "TVR3.grp" of small art:
//   groups 14950 + a   background and palette 14950
//   groups 15010 + a   seal art group (a short WAVE 15500 + a)
//   groups 15020 + a   completion animation 15024/15040/15042/15044 (a < 4):
//                      p0 p1 pause p1 end at (300, 200)
//   14981 / 14982 / 14984 / 14985   companions, 30 x 50 at (40, 330) / (60, 420) /
//                      (590, 380) / (600, 200); heads 14987 / 14986 / 14988 / 14989
//   15045 / 15046      look poses of 14981 / 14982: nine pictures, the n-th held
//                      by setHeldAnimSequence(n)
//   fidgets 15000-15006, 15062, Gizmark action 14996, hotspot art 14997-14999,
//   practice button 15061, and the pieces' art (bridge_fixture.h, pieces_fixture.h)
//   M3DS a*100 + l*10 + v: every area, level and visit (kSceneSet)
//   WAVE for every sound and speech the scene names.
// The running action is described as text: "queue(...)", "together(...)",
// "V15113" a speech (V Vuk, T toolkit, R radio, G Gizmark character, L
// last-area character, A and B the help speakers, ? none), "sound 14983",
// "snap", "fall", "spit", "eyes+", "eyes-", "seal", "stop-pacing",
// "scepter-back", "load 15010", "wave 14985", "unload 15020",
// "anim 15024", "movie MV600.smk", "kit+", "kit-".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionqueue.h"
#include "actions/animact.h"
#include "actions/charactions.h"
#include "actions/compositeaction.h"
#include "actions/movieaction.h"
#include "actions/resactions.h"
#include "actions/soundaction.h"
#include "fixgen/bridge_writer.h"
#include "fixgen/smk_writer.h"
#include "fixgen/toolkit_writer.h"
#include "games/bridge/bridge_fixture.h"
#include "games/bridge/pieces_fixture.h"
#include "games/bridge/tvr3actions.h"
#include "games/bridge/tvr3bridge.h"
#include "games/bridge/tvr3container.h"
#include "games/bridge/tvr3dataset.h"
#include "games/bridge/tvr3klippers.h"
#include "games/bridge/tvr3scene.h"
#include "games/bridge/tvr3tile.h"
#include "games/bridge/tvr3vuk.h"
#include "make-sample-disc/disc_help.h"
#include "platform/files.h"
#include "platform/random.h"
#include "runtime/alerts.h"
#include "runtime/debugopts.h"
#include "runtime/playerdb.h"
#include "runtime/registry.h"
#include "runtime/released.h"
#include "runtime/worldmem.h"
#include "scenes/radiohelpscene.h"
#include "scenes/tool.h"
#include "scenes/toolkitactions.h"

namespace bridgetest {

// Words of level l: tile i has "l<l>a<i>" and "l<l>b<i>"; all of them, the
// start's and the finish's words match each other. Tiles 0 to 11 lie, 12
// to 23 stand. The last lying tile (kOddLying) and the last standing one
// (kOddStanding) carry "odd" words that match nothing; the standing tile
// kBlankStanding has an empty second word. Word 1 of tile i has speech
// 15400 + i.
inline constexpr int kOddLying = 11, kBlankStanding = 22, kOddStanding = 23;

inline fixgen::M3dsSet sceneSet(int level) {
    fixgen::M3dsSet set;
    set.start = {"inicio", "ponte"};
    set.finish = {"fim", "margem"};
    const std::string l = "l" + std::to_string(level);
    std::vector<std::string> all = {"inicio", "ponte", "fim", "margem"};
    for (int i = 0; i < 24; ++i) {
        fixgen::M3dsTile tile{l + "a" + std::to_string(i), l + "b" + std::to_string(i)};
        const bool odd = i == kOddLying || i == kOddStanding;
        if (odd) tile = {"odd" + std::to_string(i), "odd" + std::to_string(i) + "x"};
        if (i == kBlankStanding) tile.word2 = "";
        if (!odd) {
            all.push_back(tile.word1);
            if (!tile.word2.empty()) all.push_back(tile.word2);
        }
        (i < 12 ? set.horizontal : set.vertical).push_back(tile);
        set.speeches.push_back({tile.word1, 15400 + i});
    }
    set.matches.push_back(all);
    return set;
}

inline constexpr int kCharW = 30, kCharH = 50;

// The scene's leaving events in order.
struct Leaving {
    std::vector<std::string> events;
    void back() { events.push_back("goBack"); }
    void forward() { events.push_back("goForward"); }
    void practice() { events.push_back("gotoPracticeMap"); }
    void bind(TVR3Scene* scene) {
        const QXLinkToObj<Leaving> b(this, &Leaving::back), f(this, &Leaving::forward), p(this, &Leaving::practice);
        scene->bindEvent("goBack", &b, nullptr);
        scene->bindEvent("goForward", &f, nullptr);
        scene->bindEvent("gotoPracticeMap", &p, nullptr);
    }
};

class BridgeSceneTest : public PiecesFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxtvr3sceneXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        oldData_ = old ? old : "";
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        platform::resetFileSystemDefaults();
        PiecesFixture::SetUp();
        app->running = 1;
        resetDbgParms();
        platform::clearQueuedRandom();
        TVR3Scene::resetRunState();
        playerDB = new PlayerDb;
        playerDB->SetPlayer("Ana");
        worldMem_ = new RWorldMem;
        write("TVR3.grp", fixgen::groupImage(groupFileResources()));
        write("Toolkit.grp", fixgen::groupImage(fixgen::toolkitResources(fixgen::ToolkitArt{})));
        write("Help.grp", sampledisc::helpGroupFile());
        Tool::releaseCountFont();
        write("fonts/font.dll", fixgen::countFontLibrary());
        setFontsFolder("D:\\fonts");
    }
    void TearDown() override {
        scene.reset();
        flushReleasedActions();
        closeGameLog();
        Tool::releaseCountFont();
        setFontsFolder(nullptr);
        resetDbgParms();
        platform::clearQueuedRandom();
        delete worldMem_;
        delete playerDB;
        playerDB = nullptr;
        PiecesFixture::TearDown();
        if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(home_);
    }

    static std::vector<GroupResource> groupFileResources() {
        std::map<std::pair<std::string, uint32_t>, Bytes> all;
        auto add = [&](const std::vector<GroupResource>& rs) {
            for (const GroupResource& r : rs) all.emplace(std::make_pair(r.type, r.number), r.data);
        };
        add(bridgeResources());
        add(pacerArt());
        add(keeperArt());
        auto body = [](uint8_t colour, int x, int y) { return artOf({pic(0), kLoop, kEnd}, {block(kCharW, kCharH, colour)}, x, y); };
        auto head = [](uint8_t colour, int x, int y) {
            return artOf({pic(0), pic(1), kLoop, kEnd}, {block(10, 10, colour), block(10, 10, uint8_t(colour + 1))}, x, y);
        };
        auto once = [](uint8_t colour, int x, int y) {
            return artOf({pic(0), pic(1), kPause, pic(1), kEnd}, {block(kCharW, kCharH, colour), block(kCharW, kCharH, colour)}, x, y);
        };
        const struct {
            int16_t id, headId;
            int x, y;
        } companions[] = {{14981, 14987, 40, 330}, {14982, 14986, 60, 420}, {14984, 14988, 590, 380}, {14985, 14989, 600, 200}};
        std::vector<GroupResource> art;
        for (const auto& c : companions) {
            art.push_back({"ASEQ", uint32_t(c.id), body(uint8_t(140 + c.id % 10), c.x, c.y)});
            art.push_back({"ASEQ", uint32_t(c.headId), head(uint8_t(150 + c.headId % 10), c.x + 10, c.y)});
        }
        // The look poses: picture n (from 1) is the pose held at "sequence"
        // n, colour 200 + n.
        for (const auto& look : {std::make_pair(15045, 0), std::make_pair(15046, 1)}) {
            std::vector<AseqEntry> entries;
            std::vector<Bytes> cels;
            for (int k = 0; k < 9; ++k) {
                entries.push_back(pic(int16_t(k)));
                cels.push_back(block(kCharW, kCharH, uint8_t(201 + k)));
            }
            entries.insert(entries.end(), {kPause, pic(8), kEnd});
            art.push_back({"ASEQ", uint32_t(look.first),
                           artOf(entries, cels, companions[look.second].x, companions[look.second].y)});
        }
        for (int16_t id : {15000, 15001, 15002, 15003, 15004, 15005, 15006, 15062, 14996})
            art.push_back({"ASEQ", uint32_t(id), once(170, 590, 380)});
        for (int16_t id : {14997, 14998, 14999, 15061}) art.push_back({"ASEQ", uint32_t(id), once(180, 590, 440)});
        add(art);
        std::vector<GroupResource> waves;
        for (uint32_t id = 14970; id <= 15000; ++id) waves.push_back({"WAVE", id, wave()});
        for (uint32_t id = 15050; id <= 15270; ++id) waves.push_back({"WAVE", id, wave()});
        for (uint32_t id = 15400; id <= 15420; ++id) waves.push_back({"WAVE", id, wave()});
        add(waves);

        std::vector<GroupResource> out;
        for (auto& [key, data] : all) out.push_back({key.first, key.second, data});
        for (int a = 0; a < 5; ++a) {
            const std::vector<GroupResource> scene{{"RRGB", 14950, fixgen::rrgb(storedTable(a))},
                                                   {"ASEQ", 14950, artOf({pic(0), kEnd}, {block(64, 48, 20)}, 0, 0)}};
            out.push_back({"RGrp", uint32_t(14950 + a), fixgen::groupImage(scene)});
            out.push_back({"RGrp", uint32_t(15010 + a), fixgen::groupImage({{"WAVE", uint32_t(15500 + a), wave()}})});
            if (a < 4) {
                const int16_t anim = tvr3::kCompletionAnim[a];
                out.push_back({"RGrp", uint32_t(15020 + a),
                               fixgen::groupImage({{"ASEQ", uint32_t(anim), run(2, 20, 20, 190, 300, 200, endPause(2))}})});
            }
            for (int level = 1; level <= 4; ++level) {
                const std::string text = fixgen::m3dsText(sceneSet(level));
                for (int v = 1; v <= 5; ++v)
                    out.push_back({"M3DS", uint32_t((a + 1) * 100 + level * 10 + v), Bytes(text.begin(), text.end())});
            }
        }
        return out;
    }

    static std::vector<std::array<uint16_t, 3>> storedTable(int seed) {
        std::vector<std::array<uint16_t, 3>> t;
        for (int i = 0; i < 256; ++i)
            t.push_back({uint16_t(((i * 37 + seed * 11) % 256) << 8), uint16_t(((i * 53 + seed) % 256) << 8),
                         uint16_t(((i * 11 + seed * 7) % 256) << 8)});
        return t;
    }

    // ---- building -------------------------------------------------------------------
    void setLevel(int level) {
        playerDB->current.puzzleLevel[2] = int16_t(level);
        playerDB->current.practicePuzzleLevel[2] = int16_t(level);
    }
    void build(int16_t area) {
        scene.reset(new TVR3Scene(area));
        QXScriptableObject::setClass(scene.get(), "TVR3Scene");
    }
    BridgeAreaBlock& areaBlock(int a) { return playerDB->current.bridgeAreas[a]; }
    // The running action stopped (interrupted away) and the scene idle.
    void settle() {
        ASSERT_TRUE(turnsUntil([&] { return scene->interruptAction() && scene->action == nullptr; }, 3000));
    }
    // Turns until no action runs.
    bool runOut(int limit = 6000) {
        return turnsUntil([&] { return scene->action == nullptr; }, limit);
    }

    // ---- the running action as text ---------------------------------------------------------
    std::string who(const RCharacter* c) const {
        if (!c) return "?";
        if (c == scene->vuk) return "V";
        if (c == scene->toolkitChar) return "T";
        if (c == scene->radioChar) return "R";
        if (c == scene->gizmarkChar) return "G";
        if (c == scene->lastAreaChar) return "L";
        if (c == scene->helpSpeaker1) return "A";
        if (c == scene->helpSpeaker2) return "B";
        return "?";
    }
    std::string describe(Action* a) const {
        if (!a) return "";
        auto list = [&](const QXList<Action>& actions, std::string out) {
            for (auto* e = actions.head; e; e = e->next) out += (out.empty() ? "" : " ") + describe(e->item);
            return out;
        };
        if (auto* q = dynamic_cast<ActionQueue*>(a)) return "queue(" + list(q->waiting, describe(q->current)) + ")";
        if (auto* c = dynamic_cast<CompositeAction*>(a)) {
            // Children in the order they were added (the list holds the newest first).
            std::string out;
            for (auto* e = c->children.tail; e; e = e->prev) out += (out.empty() ? "" : " ") + describe(e->item);
            return "together(" + out + ")";
        }
        if (auto* s = dynamic_cast<SpeechAction*>(a)) return who(s->character.get()) + std::to_string(s->speechId);
        if (auto* s = dynamic_cast<SoundAction*>(a)) return "sound " + std::to_string(s->waveId);
        if (dynamic_cast<TVR3SnapBackAction*>(a)) return "snap";
        if (dynamic_cast<TVR3TileDropAction*>(a)) return "fall";
        if (dynamic_cast<TVR3SpitTileAction*>(a)) return "spit";
        if (dynamic_cast<TVR3OpenEyesAction*>(a)) return "eyes+";
        if (dynamic_cast<TVR3CloseEyesAction*>(a)) return "eyes-";
        if (dynamic_cast<TVR3SealBridgeAction*>(a)) return "seal";
        if (dynamic_cast<TVR3StopPacingAction*>(a)) return "stop-pacing";
        if (dynamic_cast<TVR3ScepterSnapBackAction*>(a)) return "scepter-back";
        if (auto* l = dynamic_cast<LoadResourceGroupAction*>(a)) return "load " + std::to_string(l->groupId);
        if (auto* l = dynamic_cast<LoadResourceAction*>(a)) return "wave " + std::to_string(l->id);
        if (auto* l = dynamic_cast<UnloadResourceGroupAction*>(a)) return "unload " + std::to_string(l->groupId);
        if (auto* m = dynamic_cast<AnimAction*>(a)) return "anim " + std::to_string(m->animId);
        if (auto* m = dynamic_cast<MovieAction*>(a)) return "movie " + m->fileName;
        if (dynamic_cast<OpenToolkitAction*>(a)) return "kit+";
        if (dynamic_cast<CloseToolkitAction*>(a)) return "kit-";
        return "other";
    }
    std::string running() const { return describe(scene->action); }

    // ---- tiles ------------------------------------------------------------------------
    TVR3Tile* tile(int id) const { return scene->dataSet->tileById(id); }
    // The first free place of that orientation (West or North cell).
    bool freePlace(bool vertical, int& column, int& row) const {
        TVR3Bridge* b = scene->bridge;
        for (row = 0; row < b->rows; ++row)
            for (column = 0; column < b->columns; ++column) {
                const TVR3Cell* c = b->cellAt(column, row);
                if (c->kind == (vertical ? kTVR3North : kTVR3West) && !b->filled(*c)) return true;
            }
        return false;
    }
    // The tile shown and released with its centre on the cell's centre.
    void dropOnCell(TVR3Tile* t, int column, int row) {
        t->show();
        const int x = scene->bridge->cellLeft(column) + TVR3Bridge::kCell / 2;
        const int y = scene->bridge->cellTop(row) + TVR3Bridge::kCell / 2;
        t->moveTo(x - t->rect.width() / 2, y - t->rect.height() / 2);
        TVR3TileContainerList::dropTile(t);
    }
    void dropAt(TVR3Tile* t, int x, int y) {
        t->show();
        t->moveTo(x - t->rect.width() / 2, y - t->rect.height() / 2);
        TVR3TileContainerList::dropTile(t);
    }
    // The next fitting tile of that orientation not yet laid by the helpers.
    TVR3Tile* nextFitting(bool vertical) {
        int& n = nextTile_[vertical ? 1 : 0];
        if (n == kOddLying || n == kBlankStanding) ++n;
        return tile(n++);
    }
    // Every free place but the last filled with fitting tiles, directly.
    void fillAllButOne() {
        TVR3Bridge* b = scene->bridge;
        while (b->placedCount < b->places - 1) {
            int c = 0, r = 0;
            const bool vertical = !freePlace(false, c, r);
            ASSERT_TRUE(freePlace(vertical, c, r));
            TVR3Tile* t = nextFitting(vertical);
            ASSERT_NE(t, nullptr);
            t->show();
            b->adopt(t);
            b->cellAt(c, r)->tile = t;
            (vertical ? b->cellAt(c, r + 1) : b->cellAt(c + 1, r))->tile = t;
            t->moveTo(b->cellLeft(c), b->cellTop(r));
            ++b->placedCount;
        }
    }
    // The last free place filled through the drop rule.
    void dropLastTile() {
        int c = 0, r = 0;
        const bool vertical = !freePlace(false, c, r);
        ASSERT_TRUE(freePlace(vertical, c, r));
        dropOnCell(nextFitting(vertical), c, r);
    }

    // "MV600.smk" of n frames on the disc.
    void writeFinalMovie(int n) {
        fixgen::SmkOptions options;
        options.width = 16;
        options.height = 16;
        std::vector<fixgen::SmkFrame> frames;
        frames.resize(size_t(n));
        for (auto& f : frames) f.pixels = Bytes(256, 7);
        frames[0].palette = fixgen::smkUniformPalette(10, 20, 30);
        write("MV600.smk", fixgen::smackerMovie(options, frames));
    }

    // ---- the player file ------------------------------------------------------------------
    std::vector<uint8_t> savedFile() const {
        std::ifstream in(home_ + "/brumelos/kolvex.dat", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }
    // "movie NAME" and "sound N" lines of the run log.
    void startLog() {
        logPath_ = home_ + "/run.log";
        openGameLog(logPath_);
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> out;
        std::ifstream in(logPath_);
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }

    std::unique_ptr<TVR3Scene> scene;
    int nextTile_[2] = {0, 12};
    std::string home_;
    std::string logPath_;
    std::string oldData_;
    bool hadData_ = false;
    RWorldMem* worldMem_ = nullptr;
};

}  // namespace bridgetest
