// Every test keeps the player file and cache folder of its game runs in a
// scratch folder of its own, never in the user's homes, and no test sees
// what another one's runs left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchHomes : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        char tmpl[] = "/tmp/qxhomesXXXXXX";
        if (!mkdtemp(tmpl)) return;
        root_ = tmpl;
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!root_.empty()) std::filesystem::remove_all(root_);
        root_.clear();
    }

private:
    std::string root_;
};

class Installer : public ::testing::Environment {
public:
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchHomes); }
};

[[maybe_unused]] ::testing::Environment* const installer = ::testing::AddGlobalTestEnvironment(new Installer);

}  // namespace
