// The script class "TestStepAction" (words: name, then "finish", "direct"
// or nothing for how it completes in its start, then "busy" for an action
// that may not be interrupted).
#include "actions/test_actions.h"

#include <cstring>

namespace actiontest {
namespace {

Action* makeTestStep() {
    const std::string name = nextActionWord();
    const std::string how = nextActionWord();
    const std::string busy = nextActionWord();
    const auto completion = how == "finish"   ? TestAction::kFinishInStart
                            : how == "direct" ? TestAction::kDirectInStart
                                              : TestAction::kLater;
    return new TestAction(name, completion, busy == "busy" ? 0 : 1);
}

QXSR testStepClass("TestStepAction", scriptFactory<SOBActionAdapter, makeTestStep>);

}  // namespace
}  // namespace actiontest
