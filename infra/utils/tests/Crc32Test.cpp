// The container CRC: its published check value, the empty and null inputs.
#include <gtest/gtest.h>

#include "infra/utils/Crc32.h"

namespace vl_test_Crc32Test {

TEST(Crc32, CheckValue)
{
    EXPECT_EQ(Zolva::Utils::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Zolva::Utils::crc32("", 0), 0u);
    EXPECT_EQ(Zolva::Utils::crc32(nullptr, 10), 0u);
}

} // namespace vl_test_Crc32Test
