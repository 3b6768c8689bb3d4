// A script class for tests ("TestThing") and a native test command ("Note").
//
// TestThing members:
//   data   "value"  (set and read as text), "label" (read only: "thing N")
//   method "poke"   records its words; "fire NAME" triggers the event NAME;
//          "finish" signals completion at once; "later" keeps the
//          completion for the test to signal; "default" counts calls
//   events "hit", "done", "changed"
// Creation words are recorded; the object can be copied.
#pragma once

#include <string>
#include <vector>

#include "engine/qxscriptable.h"

namespace scripttest {

class TestThing : public QXScriptableObject {
public:
    TestThing();
    ~TestThing() override;

    QXScriptableObject* clone() override;
    void declareMembers() override;

    void setValue(std::intptr_t text);
    void getValue(std::intptr_t buffer);
    void getLabel(std::intptr_t buffer);
    void poke();
    void fire();
    void finish();
    void later();
    void byDefault();

    std::string value;
    std::vector<std::string> creationWords;
    std::vector<std::string> pokes;
    int defaultCalls = 0;
    int serial = 0;

    static std::vector<TestThing*> live;     // every object alive, in creation order
    static int created;
    static int destroyed;
    static void resetCounts();
    static TestThing* last();
};

// Native command "Note": records its words (joined by blanks) in `notes`.
extern std::vector<std::string> notes;
void registerTestCommands();

}  // namespace scripttest
