/*
 * Pins the byte sizes of the basic integer and character types stored data relies on.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_types.h"

TEST(KeltoTypes, WidthsMatchStoredFormats)
{
    EXPECT_EQ(sizeof(u8), 1u);
    EXPECT_EQ(sizeof(u16), 2u);
    EXPECT_EQ(sizeof(u32), 4u);
    EXPECT_EQ(sizeof(u64), 8u);
    EXPECT_EQ(sizeof(Kelto_UnicodeChar), 2u);
}
