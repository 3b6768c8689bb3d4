// The sign-in list: typing and matching, new and edited entries, deleting,
// a full list, browsing and scrolling, bounded names, clicks and drawing.
#include <gtest/gtest.h>

#include "objects/ui_fixture.h"
#include "framework/media/qxfont.h"
#include "objects/rsellist.h"

using namespace uitest;

namespace {

// Checks the sign-in list by calling its script members as a scene would and comparing its public
// state, its drawn pixels and its logged events. The mode ties the tests together: 0 while nothing
// is typed, 1 while the typed text begins a stored name, 2 when it matches none and stands in the
// list as a new name, 3 after "startNewEntry". Typing, deleting and clicking move the list between
// these modes, and browsing works in mode 0 alone. Lists are built with a bitmap font of known
// metrics, so that pixel and click positions can be worked out by hand.
class SelListTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        writeFontLibrary(400);
    }
    // A list at (100, 100), 200 x 40, in the bitmap font (lines 10 px).
    std::unique_ptr<RSelList> list(std::vector<std::string> names = {"Ana", "Bruno"}) {
        auto* l = static_cast<RSelList*>(make("RSelList", "100 100 200 40"));
        set(l, "textFontID", "400");
        // Events are logged before the names go in, so a "listFull" raised while filling is
        // recorded as well.
        logEvents(l, {"entrySelected", "listFull"});
        for (const std::string& n : names) call(l, "addListEntry", {n});
        return std::unique_ptr<RSelList>(l);
    }
    // Sends one character per call, as keys would arrive. Each byte becomes its own string, so
    // bytes above 0x7F pass through unchanged.
    static void type(RSelList* l, const std::string& chars) {
        for (char c : chars) call(l, "addChar", {std::string(1, c)});
    }
    // Copies the entries in list order, including a typed name that has only a provisional place
    // there.
    static std::vector<std::string> names(RSelList* l) {
        std::vector<std::string> v;
        for (int32_t i = 0; i < l->count; ++i) v.emplace_back(l->entries[i]);
        return v;
    }
};

TEST_F(SelListTest, TypingCapitalisesAndMatchesAnExistingName) {
    auto l = list();
    type(l.get(), "a");
    EXPECT_STREQ(l->typed, "A");
    EXPECT_EQ(l->mode, 1);
    EXPECT_EQ(l->highlight, 0);
    type(l.get(), "n");
    EXPECT_EQ(l->mode, 1);
    EXPECT_EQ(get(l.get(), "currentEntry"), "Ana");
    EXPECT_EQ(get(l.get(), "entryIsNew"), "0");
    update();
    // Line 0: baseline at 110, ink rows 103..109; text from x 110.
    EXPECT_EQ(pixel(110, 105), 1) << "the typed A over the start of Ana";
    EXPECT_EQ(pixel(115, 105), 1);
    EXPECT_EQ(pixel(120, 105), 4) << "the rest of Ana in the selected colour";
    // Lines are 10 px apart, so row 115 on the second line matches row 105 on the first.
    EXPECT_EQ(pixel(110, 115), 3) << "Bruno in the normal colour";
}

TEST_F(SelListTest, StartNewEntryMakesTheTypedTextANameAboveTheMatch) {
    auto l = list();
    type(l.get(), "an");
    // "An" is only the beginning of "Ana" and would otherwise select it. This call turns the typed
    // text into an entry of its own.
    call(l.get(), "startNewEntry");
    EXPECT_EQ(l->mode, 3);
    EXPECT_EQ(names(l.get()), (std::vector<std::string>{"An", "Ana", "Bruno"}));
    EXPECT_EQ(get(l.get(), "entryIsValid"), "1");
    EXPECT_EQ(get(l.get(), "currentEntry"), "An");
    // The typed text is now "Ana", which is already stored. The entry counts as invalid and
    // "currentEntry" reads empty until another character makes it unique.
    type(l.get(), "a");
    EXPECT_EQ(get(l.get(), "entryIsValid"), "0") << "Ana exists";
    EXPECT_EQ(get(l.get(), "currentEntry"), "");
    type(l.get(), "x");
    EXPECT_EQ(get(l.get(), "currentEntry"), "Anax");
}

TEST_F(SelListTest, TypingPastEveryMatchInsertsANewNameInSortedPlace) {
    auto l = list();
    type(l.get(), "z");
    EXPECT_EQ(l->mode, 2);
    EXPECT_EQ(names(l.get()), (std::vector<std::string>{"Ana", "Bruno", "Z"}));
    EXPECT_EQ(get(l.get(), "entryIsNew"), "1");
    // The provisional entry is rewritten in place, so "Z" becomes "Ze" and the list stays at three
    // names.
    type(l.get(), "e");
    EXPECT_EQ(names(l.get()), (std::vector<std::string>{"Ana", "Bruno", "Ze"}));
    // Back to a match, then to nothing typed.
    auto m = list();
    // "B" matches Bruno, then "Bx" matches nothing and is inserted after it, since x sorts after
    // r.
    type(m.get(), "bx");
    EXPECT_EQ(names(m.get()), (std::vector<std::string>{"Ana", "Bruno", "Bx"}));
    // "B" matches Bruno again, so the provisional "Bx" must leave the list.
    call(m.get(), "deleteChar");
    EXPECT_EQ(m->mode, 1);
    EXPECT_EQ(names(m.get()), (std::vector<std::string>{"Ana", "Bruno"}));
    EXPECT_EQ(m->highlight, 1);
    call(m.get(), "deleteChar");
    EXPECT_EQ(m->mode, 0);
    EXPECT_EQ(m->highlight, 1) << "the highlight stays";
}

TEST_F(SelListTest, DeletingABrowsedOrATypedName) {
    auto l = list();
    // Nothing is typed, so this removes the highlighted entry, which is the first one in a new
    // list.
    call(l.get(), "deleteEntry");
    EXPECT_EQ(get(l.get(), "notifyDeleted"), "1");
    EXPECT_EQ(get(l.get(), "deletedEntry"), "Ana");
    EXPECT_EQ(names(l.get()), (std::vector<std::string>{"Bruno"}));
    type(l.get(), "c");
    ASSERT_EQ(l->mode, 2);
    // The typed "C" was never a stored name. It leaves the list with no notice, and the name of
    // the earlier deletion is cleared too.
    call(l.get(), "deleteEntry");
    EXPECT_EQ(get(l.get(), "notifyDeleted"), "0");
    EXPECT_EQ(get(l.get(), "deletedEntry"), "");
    EXPECT_EQ(names(l.get()), (std::vector<std::string>{"Bruno"}));
    EXPECT_EQ(l->mode, 0);
}

TEST_F(SelListTest, TheHundredthNameRaisesListFullAndNinetyNineStay) {
    auto l = list({});
    // Counting from 100 gives names of equal length, N100 to N198, so sorted order agrees with
    // numeric order.
    for (int i = 0; i < 99; ++i) call(l.get(), "addListEntry", {"N" + std::to_string(100 + i)});
    EXPECT_TRUE(log.empty());
    // The list reports itself full at 99 names without raising the event, which comes only when
    // another name is tried.
    EXPECT_EQ(get(l.get(), "listIsFull"), "1");
    call(l.get(), "addListEntry", {"Zed"});
    EXPECT_EQ(log, (std::vector<std::string>{"listFull"}));
    EXPECT_EQ(l->count, 99);
    log.clear();
    // All the names begin with N, so "q" would need a new entry, and there is no room for one.
    type(l.get(), "q");
    EXPECT_EQ(log, (std::vector<std::string>{"listFull"})) << "a new name would not fit";
    EXPECT_STREQ(l->typed, "") << "the character is taken back";
    log.clear();
    call(l.get(), "startNewEntry");
    EXPECT_EQ(log, (std::vector<std::string>{"listFull"}));
}

TEST_F(SelListTest, BrowsingAndScrollingWorkOnlyWhileNothingIsTyped) {
    auto l = list({"A1", "A2", "A3", "A4", "A5", "A6"});
    EXPECT_EQ(get(l.get(), "canScrollListDown"), "1");
    // Three of the six lines are visible, so the first line can be 3 at most, and one page down
    // reaches it.
    call(l.get(), "scrollListPageDown");
    EXPECT_EQ(l->top, 3);
    EXPECT_EQ(l->highlight, 3);
    call(l.get(), "scrollListLineUp");
    EXPECT_EQ(l->top, 2);
    call(l.get(), "moveHighlightDown");
    call(l.get(), "moveHighlightDown");
    call(l.get(), "moveHighlightDown");
    EXPECT_EQ(l->highlight, 5);
    EXPECT_EQ(l->top, 3);
    type(l.get(), "a");
    const int32_t top = l->top, highlight = l->highlight;
    for (const char* m : {"scrollListLineDown", "scrollListLineUp", "scrollListPageDown", "scrollListPageUp",
                          "moveHighlightDown", "moveHighlightUp"})
        call(l.get(), m);
    EXPECT_EQ(l->top, top);
    EXPECT_EQ(l->highlight, highlight);
    EXPECT_EQ(get(l.get(), "canScrollListUp"), "0");
    EXPECT_EQ(get(l.get(), "canMoveHighlightUp"), "0");
}

TEST_F(SelListTest, CurrentEntryWrittenSelectsByPrefixKeepingTheFirstLine) {
    auto l = list();
    set(l.get(), "currentEntry", "Bruno");
    EXPECT_EQ(l->highlight, 1);
    EXPECT_EQ(l->top, 0);
    EXPECT_EQ(get(l.get(), "currentEntry"), "Bruno");
    set(l.get(), "currentEntry", "Carla");
    // A name that matches nothing puts the highlight back on the first entry.
    EXPECT_EQ(l->highlight, 0);
    auto m = list({"Abcdefghijklmnop"});
    set(m.get(), "currentEntry", "AbcdefghijklmnopQRS");
    EXPECT_EQ(m->highlight, 0) << "matched on the first 16 characters";
}

TEST_F(SelListTest, NamesOverSixteenCharactersAreRefused) {
    auto l = list({});
    hl::clearMessageBoxLog();
    // This name has 17 characters, one too many. It is reported in a message box and not stored,
    // while the 16 character name below is accepted.
    call(l.get(), "addListEntry", {"Abcdefghijklmnopq"});
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(hl::messageBoxLog().size(), 1u);
    call(l.get(), "addListEntry", {"Abcdefghijklmnop"});
    EXPECT_EQ(l->count, 1);
    // Of the 19 characters typed, the last three are dropped.
    type(l.get(), "abcdefghijklmnopqrs");
    EXPECT_EQ(std::strlen(l->typed), 16u);
    EXPECT_EQ(get(l.get(), "canAddChar"), "0");
}

TEST_F(SelListTest, CapitalsOnlyForAToZAtTheStartOfAWord) {
    // A leading space is dropped and a double space becomes one. Only the first character of a
    // word can be raised: in "1a b" the digit starts the word, so its a stays small. Bytes such as
    // 0xE7 are kept as typed and also count as the start of a word.
    const struct {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"ana maria", "Ana Maria"},
        {" ana", "Ana"},
        {"ana  b", "Ana B"},
        {"\xE7\x61", "\xE7\x61"},
        {"\xE7 \xE3 \xE9", "\xE7 \xE3 \xE9"},
        {"1a b", "1a B"},
    };
    for (const auto& c : cases) {
        // A new empty list for each case, so no earlier name can match the typed text.
        auto l = list({});
        type(l.get(), c.typed);
        EXPECT_EQ(std::string(l->typed), c.stored) << c.typed;
    }
}

TEST_F(SelListTest, PortugueseTypedKeysReachTheEntryThroughKeyboardInput) {
    auto l = list({});
    std::unique_ptr<QXScriptableObject> k(make("RKbdInp", ""));
    // Joins the two objects as a scene would: each key event reads the key's name and types it
    // into the list.
    const objtext::FnLink pass([&](std::intptr_t) { call(l.get(), "addChar", {get(k.get(), "key")}); });
    k->bindEvent("keyPressed", &pass, nullptr);
    hl::setTextInputMode(true);
    text("\xC3\xA7 \xC3\xA3 \xC3\xA9");
    hl::setTextInputMode(false);
    ASSERT_EQ(l->count, 1);
    EXPECT_EQ(std::string(l->entries[0]), "\xE7 \xE3 \xE9");
    update();
    EXPECT_EQ(pixel(110, 105), 1) << "drawn with the font's glyph for the byte";
}

TEST_F(SelListTest, ANewListDrawsThreeEmptyLinesWithTheBandOnTheFirst) {
    std::unique_ptr<RSelList> l(static_cast<RSelList*>(make("RSelList", "100 100 200 60")));
    update();
    // No font is set here, so the expected rows come from the list's own font and not from fixed
    // numbers.
    const int32_t d = l->font->descent(), h = l->lineHeight;
    ASSERT_GT(h, 0);
    EXPECT_EQ(pixel(150, 100 + d), 3) << "band from top + descent";
    EXPECT_EQ(pixel(150, 100 + d + h - 1), 3);
    EXPECT_EQ(pixel(150, 100 + d + h), 0) << "the second line is empty";
    // The list covers rows 100 to 159, and the minimum keeps the probe inside it when lines are
    // tall.
    EXPECT_EQ(pixel(299, std::min(159, 100 + d + 2 * h + 1)), 0);
    // With a descent of 0 the band starts at the top edge and there is no row above it to test.
    if (d > 0) {
        EXPECT_EQ(pixel(150, 100), 0) << "above the band";
    }
}

TEST_F(SelListTest, ClicksPickLinesAndDoubleClicksBelowTheLastEntryRaiseNothing) {
    auto l = list();
    type(l.get(), "a");
    mouse(true, 150, 114);  // line 1 (y - top - descent = 12)
    mouse(false, 150, 114);
    EXPECT_EQ(l->mode, 0);
    EXPECT_EQ(l->highlight, 1);
    EXPECT_STREQ(l->typed, "");
    mouse(true, 150, 125, 2);  // line 2: no entry
    mouse(false, 150, 125);
    EXPECT_TRUE(log.empty());
    mouse(true, 150, 104, 1);
    mouse(false, 150, 104);
    // A double click arrives as a first press with count 1 and a second with count 2, and the pair
    // raises one "entrySelected".
    mouse(true, 150, 104, 2);
    mouse(false, 150, 104);
    EXPECT_EQ(log, (std::vector<std::string>{"entrySelected"}));
    EXPECT_EQ(l->highlight, 0);
}

TEST_F(SelListTest, ColoursFontsAndLinesThroughTheirMembers) {
    auto l = list();
    set(l.get(), "listBackgroundColor", "7");
    EXPECT_EQ(get(l.get(), "listBackgroundColor"), "7");
    set(l.get(), "visibleLines", "0");
    EXPECT_EQ(get(l.get(), "visibleLines"), "3");
    set(l.get(), "visibleLines", "4");
    EXPECT_EQ(get(l.get(), "visibleLines"), "4");
    EXPECT_EQ(get(l.get(), "textFontID"), "400");
    EXPECT_EQ(l->lineHeight, 10);
    set(l.get(), "textSize", "20");
    EXPECT_EQ(l->lineHeight, 10) << "a bitmap font keeps its size";
    set(l.get(), "cursor", "1930");
    EXPECT_EQ(get(l.get(), "cursor"), "1930");
    set(l.get(), "textFont", "Arial");
    // Changing to a scalable font starts at size 16; the 20 written under the bitmap font is not
    // carried over. From here on "textSize" takes effect.
    EXPECT_EQ(get(l.get(), "textSize"), "16");
    set(l.get(), "textSize", "24");
    EXPECT_EQ(get(l.get(), "textSize"), "24");
    update();
}

}  // namespace
