// Round trip of the maths value types.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "support/kelto_test_bytes.h"

TEST(ChunkStreamMaths, EveryTypeRoundTripsInMemberOrder)
{
    // The values count up from 1 across all types, so the float at index u must be u + 1. A
    // swapped, missing or additional member shows up at its exact place.
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xOut << Kelto_Vector_2(1, 2) << Kelto_Vector_3(3, 4, 5) << Kelto_Euler_3(6, 7, 8);
    Kelto_AVector3 xA3(9, 10, 11);
    // The fourth component is in memory but does not belong in the stream. Were it written, 99
    // would appear after 11 and the total would be 52 floats.
    xA3.w = 99.0f;
    xOut << xA3 << Kelto_AVector4(12, 13, 14, 15);
    Kelto_Quat xQuat;
    xQuat.x = 16;
    xQuat.y = 17;
    xQuat.z = 18;
    xQuat.w = 19;
    xOut << xQuat << Kelto_RGBA(20, 21, 22, 23) << Kelto_Matrix_3x3(24, 25, 26, 27, 28, 29, 30, 31, 32);
    Kelto_AMatrix3x3 xAM(33, 34, 35, 36, 37, 38, 39, 40, 41);
    // The same trap for the padding component of each matrix column.
    for (Kelto_AVector3& xColumn : xAM.m_axColumns)
        xColumn.w = 77.0f;
    xOut << xAM << Kelto_Bounding_Box(42, 43, 44, 45, 46, 47) << Kelto_Bounding_Box_2D(48, 49, 50, 51);
    // 2 + 3 + 3 + 3 + 4 + 4 + 4 + 9 + 9 + 6 + 4 floats, each in order 1, 2, 3 ...
    ASSERT_EQ(xOut.GetPosition(), 51u * 4u);
    for (u32 u = 0; u < 51; ++u)
    {
        float f;
        // Copying the bytes avoids reading a float through a pointer to u8 data.
        std::memcpy(&f, xOut.GetBuffer() + 4 * u, 4);
        EXPECT_EQ(f, (float)(u + 1)) << u;
    }

    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    Kelto_Vector_2 xV2;
    Kelto_Vector_3 xV3;
    Kelto_Euler_3 xE3;
    Kelto_AVector3 xRA3;
    Kelto_AVector4 xRA4;
    Kelto_Quat xRQ;
    Kelto_RGBA xRGBA;
    Kelto_Matrix_3x3 xM;
    Kelto_AMatrix3x3 xRAM;
    Kelto_Bounding_Box xBox;
    Kelto_Bounding_Box_2D xBox2;
    // Values other than zero, so that the zeros expected below can only come from the read.
    xRA3.w = 5.0f;
    for (Kelto_AVector3& xColumn : xRAM.m_axColumns)
        xColumn.w = 5.0f;
    xIn >> xV2 >> xV3 >> xE3 >> xRA3 >> xRA4 >> xRQ >> xRGBA >> xM >> xRAM >> xBox >> xBox2;
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(xV2.y, 2.0f);
    EXPECT_EQ(xV3.z, 5.0f);
    EXPECT_EQ(xE3.x, 6.0f);
    EXPECT_EQ(xRA3.z, 11.0f);
    EXPECT_EQ(xRA3.w, 0.0f);
    EXPECT_EQ(xRA4.w, 15.0f);
    EXPECT_EQ(xRQ.w, 19.0f);
    EXPECT_EQ(xRGBA.a, 23.0f);
    // Row 2, column 3 is the sixth of the nine values: 24 + 5 = 29. This fixes the row by row
    // order of the elements.
    EXPECT_EQ(xM.e23, 29.0f);
    // The aligned matrix holds columns in memory but travels in the same row order: u = 5 is
    // element (1, 2), with the value 38.
    for (unsigned u = 0; u < 9; ++u)
        EXPECT_EQ(xRAM.GetElement(u / 3, u % 3), (float)(33 + u));
    for (const Kelto_AVector3& xColumn : xRAM.m_axColumns)
        EXPECT_EQ(xColumn.w, 0.0f);
    EXPECT_EQ(xBox.MaxZ, 47.0f);
    EXPECT_EQ(xBox2.MaxY, 51.0f);
}



TEST(ChunkStreamMaths, PackedAndFurtherTypesTravelAsTheirWords)
{
    // 990 is 1.93359375 * 2^9. The exponent 9 + 15 = 24 gives 0x6000 and the fraction * 1024 = 956
    // gives 0x3BC, together 0x63BC. Nothing is rounded, so the value can be compared exactly after
    // the round trip.
    Kelto_HalfFloat xHalf(990.0f);
    Kelto_CompressedQuat xPacked;
    xPacked.SetBits(0xA1B2C3D4u);
    Kelto_CompressedQuatF xFast;
    xFast.SetBits(0x01020304u);
    Kelto_SphericalHarmonics_2 xSH;
    for (u32 u = 0; u < 12; ++u)
        xSH.m_afCoefficients[u] = static_cast<float>(u) + 0.5f;
    const std::vector<u8> auBytes = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
        x << xHalf << xPacked << xFast << Kelto_IntVector2(-2, 7) << xSH;
    });
    Kelto_TestBytes xExpected;
    // The half float takes two bytes and nothing pads it, so the words after it start at offset 2.
    // In all there are 18 bytes and twelve floats, 66 bytes.
    xExpected.U16(0x63BC).U32(0xA1B2C3D4u).U32(0x01020304u).S32(-2).S32(7);
    for (u32 u = 0; u < 12; ++u)
        xExpected.F32(static_cast<float>(u) + 0.5f);
    EXPECT_EQ(auBytes, xExpected.Get());

    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auBytes.size()), static_cast<const void*>(auBytes.data()));
    Kelto_HalfFloat xHalfIn(0.0f);
    Kelto_CompressedQuat xPackedIn;
    Kelto_CompressedQuatF xFastIn;
    Kelto_IntVector2 xInts(0, 0);
    Kelto_SphericalHarmonics_2 xSHIn{};
    xIn >> xHalfIn >> xPackedIn >> xFastIn >> xInts >> xSHIn;
    EXPECT_EQ(xHalfIn.GetBits(), 0x63BCu);
    EXPECT_EQ(static_cast<float>(xHalfIn), 990.0f);
    EXPECT_EQ(xPackedIn.GetBits(), 0xA1B2C3D4u);
    EXPECT_EQ(xFastIn.GetBits(), 0x01020304u);
    EXPECT_EQ(xInts.x, -2);
    EXPECT_EQ(xInts.y, 7);
    EXPECT_TRUE(xSHIn == xSH);
    // Shows that reading consumes just what was written, with nothing left over.
    EXPECT_EQ(xIn.GetPosition(), auBytes.size());
}
