// Loads arbitrary bytes as a compiled script and runs the program for a few steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/rthread_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200000) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes[0] = (bytes[0] & 1) ? 1 : 2;  // the compiled form in one of its byte orders
    rthread_sandbox::run(bytes, 400);
    return 0;
}
