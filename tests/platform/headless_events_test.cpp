// Events files: lines sorted by time with ties in file order, comments and
// blank lines skipped, the first malformed line named by its number.
#include "platform/headless_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::headless::parseEvents;
using platform::headless::ScriptedEvent;

// Feeds whole event scripts to parseEvents as strings and checks both outcomes: a full list in
// time order, or an error text with an empty list. The accepted script mixes both line endings and
// a line of blanks.
TEST(HeadlessEventsTest, EventsComeSortedByTimeTiesInFileOrder) {
    std::vector<ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(parseEvents("# a comment\r\n300 close\n\n  \t\n100 key 65\r\n0 focus\n100 text a b\n300 blur\n", events,
                            error))
        << error;
    std::vector<uint32_t> times;
    for (const ScriptedEvent& e : events) times.push_back(e.at);
    EXPECT_EQ(times, (std::vector<uint32_t>{1, 100, 100, 300, 300})) << "time 0 is the first turn's";
}

TEST(HeadlessEventsTest, TheFirstMalformedLineIsNamedAndNothingIsGiven) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"100 close\n# x\n200 down 5\n300 jump\n", "3: expected X Y"},
        {"100\n", "1: expected \"MS KIND ...\""},
        {"-1 close\n", "1: the time must be a decimal number of ms, 0 to 2147483647"},
        {"10 key 256\n", "1: expected a virtual key number"},
        {"10 move 1 32768\n", "1: expected X Y"},
        {"10 char\n", "1: expected a character"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(parseEvents(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(events.empty()) << c.text;
    }
}
