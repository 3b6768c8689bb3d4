// A scratch host folder mapped as drive D: and made the current folder, with
// an empty search path, for tests of files, streams and caches.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/qxpath.h"
#include "framework/core/qxstream.h"
#include "platform/files.h"

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qxdriveXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        platform::resetFileSystemDefaults();
        ASSERT_TRUE(platform::setDriveRoot('D', root_));
        ASSERT_TRUE(platform::setCurrentFolder("D:\\"));
        QXPathDirectory::removeAll();
    }
    void TearDown() override {
        QXPathDirectory::removeAll();
        platform::resetFileSystemDefaults();
        std::filesystem::remove_all(root_);
    }

    // Bytes whose value tells their offset apart within a block.
    static std::vector<uint8_t> pattern(size_t n, unsigned seed = 0) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251 + seed) & 0xFF);
        return v;
    }
    std::string host(const std::string& rel) const { return root_ + "/" + rel; }
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path p = host(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Fills until the end, checking each block against `want` at its data
    // offset; returns the block sizes, the final 0 included.
    static std::vector<int32_t> drain(QXIStream& s, const std::vector<uint8_t>& want) {
        std::vector<int32_t> sizes;
        for (int guard = 0; guard < 100; ++guard) {
            const int32_t n = s.fill();
            sizes.push_back(n);
            if (n == 0) break;
            EXPECT_EQ(s.position, s.blockStart + n);
            EXPECT_EQ(std::memcmp(s.readPtr, want.data() + s.blockStart, static_cast<size_t>(n)), 0)
                << "block at " << s.blockStart;
        }
        return sizes;
    }
    void truncateTo(const std::string& rel, size_t n) const { std::filesystem::resize_file(host(rel), n); }

    std::string root_;
};
