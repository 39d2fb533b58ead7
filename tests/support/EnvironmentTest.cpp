// Reading the environment: an empty value counts as unset.
#include "support/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qelt::support {
namespace {

// Takes one variable through unset, empty and filled. Unset and empty must look alike to both
// functions, while blanks inside a value are kept. The variable is removed at the end because the
// environment belongs to the whole test process.
TEST(Environment, EmptyValueChoosesTheFallback) {
    const char* const name = "QELT_SUPPORT_TEST_VARIABLE";
    ::unsetenv(name);
    EXPECT_EQ(EnvironmentText(name, "fallback"), "fallback");
    EXPECT_EQ(EnvironmentText(name), "");
    EXPECT_FALSE(EnvironmentSet(name));

    ::setenv(name, "", 1);
    EXPECT_EQ(EnvironmentText(name, "fallback"), "fallback");
    EXPECT_FALSE(EnvironmentSet(name));

    ::setenv(name, "value with blanks", 1);
    EXPECT_EQ(EnvironmentText(name, "fallback"), "value with blanks");
    EXPECT_TRUE(EnvironmentSet(name));
    ::unsetenv(name);
}

}  // namespace
}  // namespace qelt::support
