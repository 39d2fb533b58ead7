// Leaves only so much of the picture memory budget while it lives, for tests of what a decode takes.
#pragma once

#include "image/decode/PictureMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qelt::image::testing {

// Every allocation a decoder and its library make is taken from the budget, so a decode that
// succeeds under this needed no more than `bytes`, and one that is refused for its memory wanted more.
class BudgetLeft {
public:
    explicit BudgetLeft(std::uint64_t bytes) {
        std::string error;
        EXPECT_TRUE(held_.Take(PictureMemoryLimit - PictureMemoryInUse() - bytes, error)) << error;
    }

private:
    MemoryShare held_;
};

}  // namespace qelt::image::testing
