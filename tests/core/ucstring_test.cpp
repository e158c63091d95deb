#include "core/ucstring.h"

#include <gtest/gtest.h>

TEST(UcstringTest, ComparesUnitsUnsigned) {
  const unichar a[] = {0x0041}, b[] = {0xFF21};
  EXPECT_EQ(ucmemcmp(a, b, 1), -1);
  EXPECT_EQ(ucmemcmp(a, b, 0), 0);
}
