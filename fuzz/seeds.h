// Seeds of a fuzz target's corpus, written by its LLVMFuzzerInitialize with
// the project's own writers.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzseeds {

// The first word of the command line that names a folder (options left
// out), or an empty path.
inline std::filesystem::path corpusFolder(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::error_code ec;
        if (!arg.empty() && arg[0] != '-' && std::filesystem::is_directory(arg, ec)) return arg;
    }
    return {};
}

// Writes a seed file unless one of its name is there.
inline void writeSeed(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return;
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace fuzzseeds
