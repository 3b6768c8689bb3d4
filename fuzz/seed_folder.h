// The corpus folder a fuzz run may seed: the first folder named on the
// command line that exists and is empty ("" when there is none).
#pragma once

#include <filesystem>
#include <string>

inline std::string emptyCorpusFolder(int argc, char** argv) {
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::error_code ec;
        if (!arg.empty() && arg[0] != '-' && fs::is_directory(arg, ec) && fs::is_empty(arg, ec)) return arg;
    }
    return "";
}
