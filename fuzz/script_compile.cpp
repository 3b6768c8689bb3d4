// Compiles arbitrary text as a script and runs the result for a few steps,
// stepped and run on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/rthread_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && (text[0] == 1 || text[0] == 2)) text[0] = ' ';  // a text, not the compiled form
    rthread_sandbox::run(text, 400);
    rthread_sandbox::run(text, 400, true);  // the run-on ways of the same program
    return 0;
}
