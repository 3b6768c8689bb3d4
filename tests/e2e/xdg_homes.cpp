// Every game run of these tests keeps its player file and cache folder in a
// scratch folder of its own, never in the user's homes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchHomes : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/qxhomesXXXXXX";
        if (!mkdtemp(tmpl)) return;
        root_ = tmpl;
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    }
    void TearDown() override {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }

private:
    std::string root_;
};

[[maybe_unused]] ::testing::Environment* const scratchHomes =
    ::testing::AddGlobalTestEnvironment(new ScratchHomes);

}  // namespace
