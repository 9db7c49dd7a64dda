#include "platform/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace yunjian {
namespace {

// The process's resident size in kB.
long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A large block is all there before anything touches it, and is an ordinary
// block otherwise: written, read and freed like any other, through new and
// delete too.
TEST(LargeBlocks, ALargeBlockIsPresentAtOnceAndAnOrdinaryBlockOtherwise) {
    const std::size_t bytes = kLargeBlockMinimum + 12345;
    const long before = residentKb();
    char* block = static_cast<char*>(allocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    const long after = residentKb();
    if (before >= 0) {
        EXPECT_GE(after - before, static_cast<long>(bytes / 1024) - 64);
    }
    std::memset(block, 'x', bytes);
    EXPECT_EQ(block[0], 'x');
    EXPECT_EQ(block[bytes - 1], 'x');
    std::free(block);

    auto zeros = std::make_unique<char[]>(bytes);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[bytes - 1], 0);
    zeros[bytes / 2] = 1;
    EXPECT_EQ(zeros[bytes / 2], 1);
}

}  // namespace
}  // namespace yunjian
