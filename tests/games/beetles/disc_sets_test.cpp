// The sample disc's beetle data sets read back cleanly, deal 2, 4 or 5
// beetles, and lay for every flower a path that some beetle may walk at the
// set's level from the bottom row to the top row of the flower's column,
// on fixed tiles alone (the random cells may only add ways).
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "games/beetles/tvr2board.h"
#include "games/beetles/tvr2dataset.h"
#include "make-sample-disc/disc_beetles.h"

namespace {

namespace disc = sampledisc::beetles;

// Whether the beetle may walk from some bottom-row cell to (column, 0) over
// fixed tiles only, every step legal at the level.
bool walks(const std::vector<TVR2Cell>& fixed, int area, const BeetleSpec& b, int level, int column) {
    const TVR2Geometry& g = tvr2Geometry(area);
    auto legal = [&](int c, int r) {
        if (c < 0 || r < 0 || c >= g.columns || r >= g.rows) return false;
        const TVR2Cell& cell = fixed[size_t(r * g.columns + c)];
        if (!cell.isTile()) return false;
        const bool matches = cell.colour == b.colour || cell.number == b.number;
        return level == 3 ? !matches : matches;
    };
    std::vector<bool> seen(fixed.size(), false);
    std::deque<std::pair<int, int>> todo;
    for (int c = 0; c < g.columns; ++c)
        if (legal(c, g.rows - 1)) {
            seen[size_t((g.rows - 1) * g.columns + c)] = true;
            todo.push_back({c, g.rows - 1});
        }
    while (!todo.empty()) {
        const auto [c, r] = todo.front();
        todo.pop_front();
        if (r == 0 && c == column) return true;
        const int steps[4][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};
        for (const auto& s : steps) {
            const int nc = c + s[0], nr = r + s[1];
            if (!legal(nc, nr) || seen[size_t(nr * g.columns + nc)]) continue;
            seen[size_t(nr * g.columns + nc)] = true;
            todo.push_back({nc, nr});
        }
    }
    return false;
}

TEST(BeetleDiscDataSets, EveryAreaLevelAndVisitReadsBackWithAPathToEveryFlower) {
    for (int area = 0; area < 5; ++area)
        for (int level = 1; level <= 4; ++level)
            for (int visit = 1; visit <= 5; ++visit) {
                const std::string text = disc::dataSetText(area, level, visit);
                const std::string where = std::to_string((area + 1) * 100 + level * 10 + visit);
                const TVR2DataSet d(area, visit, text.data(), text.size());
                EXPECT_TRUE(d.diagnostics.empty()) << where << ": " << (d.diagnostics.empty() ? "" : d.diagnostics[0]);
                const int n = d.beetleCount();
                EXPECT_TRUE(n == 2 || n == 4 || n == 5) << where;
                EXPECT_GE(n, disc::kFlowerCount[area]) << where;
                EXPECT_NE(d.message(), "") << where;
                // Fixed tiles alone: the fill with every free cell a hole.
                std::vector<TVR2Cell> fixed = tvr2EmptyBoard(area);
                for (TVR2Cell& c : fixed) c = TVR2Cell{TVR2Cell::kHole, TVR2Cell::kHole, 0};
                for (const TileSpec& t : d.tiles) {
                    ASSERT_GE(t.colour, 0) << where;
                    fixed[size_t(t.row * tvr2Geometry(area).columns + t.column)] = TVR2Cell{t.number, t.colour, 0};
                }
                for (int f = 0; f < disc::kFlowerCount[area]; ++f)
                    EXPECT_TRUE(walks(fixed, area, d.beetles[size_t(f)], level, disc::kFlowerColumns[area][f]))
                        << where << " flower " << f;
                // A fill from the random draws leaves only tiles and holes.
                std::vector<TVR2Cell> cells = tvr2EmptyBoard(area);
                tvr2Fill(cells, area, d, [] { return 12345; });
                for (const TVR2Cell& c : cells) EXPECT_TRUE(c.number == TVR2Cell::kHole || c.isTile()) << where;
            }
}

}  // namespace
