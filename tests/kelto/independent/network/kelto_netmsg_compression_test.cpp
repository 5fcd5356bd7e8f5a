/*
 * Checks how the network message system squeezes positions, bounded floats, upright rotations and
 * directions into bit fields, and what comes back after decoding. The tests compare encoded bits
 * with exact expected patterns, then decode them, directly or through a bit packer and unpacker,
 * to see how much precision survives. Position packing depends on compression settings shared by
 * the whole process, so the fixture puts the defaults back around each test. Inputs outside the
 * allowed range are sent under an assert capture, which lets a test check both the report and the
 * clamped result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Exposes the raw bit pattern, because 0.0f == -0.0f is true and a plain float comparison could
// not tell whether the sign survived.
u32 Bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

class NetMsgCompression : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running with settings it does not expect.
        ASSERT_TRUE(Kelto_NetMsg_System::SetCompressionSettings(Kelto_NetMsg_System::GetDefaultCompressionSettings()));
    }
    void TearDown() override
    {
        // Some tests install wider settings; without this they would still be in force for later
        // tests in the same process.
        Kelto_NetMsg_System::SetCompressionSettings(Kelto_NetMsg_System::GetDefaultCompressionSettings());
    }
};

TEST_F(NetMsgCompression, PositionComponentsTruncateTowardZeroAndKeepTheirFields)
{
    // 1.99: integer 1, fraction 63 -> 1.984375; -0.01: sign only -> -0.0.
    const u32 uPlus = Kelto_NetMsg_System::EncodePositionComponent(1.99f, 9, 6);
    // The sign is bit 0, the 6 fraction bits start at bit 1 and the integer part starts at bit 7.
    // 0.99 * 64 = 63.36, which truncates to 63.
    EXPECT_EQ(uPlus, (1u << 7) | (63u << 1));
    EXPECT_EQ(Kelto_NetMsg_System::DecodePositionComponent(uPlus, 9, 6), 1.984375f);
    const u32 uMinus = Kelto_NetMsg_System::EncodePositionComponent(-0.01f, 9, 6);
    // 0.01 * 64 = 0.64 truncates to 0, so only the sign bit is left.
    EXPECT_EQ(uMinus, 1u);
    EXPECT_EQ(Bits(Kelto_NetMsg_System::DecodePositionComponent(uMinus, 9, 6)), Bits(-0.0f));
    // Negative zero is sent as positive.
    EXPECT_EQ(Kelto_NetMsg_System::EncodePositionComponent(-0.0f, 9, 6), 0u);
    {
        // Out of range: the integer part is clamped, the fraction kept.
        Kelto_TestAssertCapture xCapture;
        const u32 u = Kelto_NetMsg_System::EncodePositionComponent(600.5f, 9, 6);
        EXPECT_TRUE(xCapture.Has("out of range for NetMsg compression"));
        EXPECT_EQ(Kelto_NetMsg_System::DecodePositionComponent(u, 9, 6), 511.5f);
    }
}

TEST_F(NetMsgCompression, PositionsUseTheSettingsAxisWidths)
{
    // Only y is too large for the default widths: 5 integer bits reach 31, while 9 bits for x and
    // z reach 511.
    const Kelto_Vector_3 xPosition(1.99f, 40.25f, -300.5f);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_NetMsg_System::IsPositionCompressible(xPosition));
        Kelto_BitPacker xPacker(64);
        Kelto_NetMsg_System::PackPosition(xPosition, xPacker);
        // An axis takes its integer bits, 6 fraction bits and one sign bit: 9 + 6 + 1 = 16 for x
        // and z, 5 + 6 + 1 = 12 for y.
        EXPECT_EQ(xPacker.GetNumBitsWritten(), 16u + 12u + 16u);
        EXPECT_EQ(xCapture.Count("out of range for NetMsg compression"), 1u);
        u32 uLength = 0;
        const u8* pData = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(pData, uLength);
        Kelto_Vector_3 xOut;
        Kelto_NetMsg_System::UnpackPosition(xReader, xOut);
        EXPECT_EQ(xOut.x, 1.984375f);
        // The integer part 40 is clamped to 31 and the fraction .25 is kept.
        EXPECT_EQ(xOut.y, 31.25f);
        EXPECT_EQ(xOut.z, -300.5f);
    }

    // Two more integer bits for y raise its limit to 127, so 40.25 fits and the total grows from
    // 44 to 46 bits.
    Kelto_NetMsg_CompressionSettings xGame{9, 7, 9, 6};
    ASSERT_TRUE(Kelto_NetMsg_System::SetCompressionSettings(xGame));
    EXPECT_EQ(Kelto_NetMsg_System::GetCompressionSettings().GetBitsY(), 14u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Kelto_NetMsg_System::IsPositionCompressible(xPosition));
    Kelto_BitPacker xPacker(64);
    Kelto_NetMsg_System::PackPosition(xPosition, xPacker);
    EXPECT_EQ(xPacker.GetNumBitsWritten(), 46u);
    u32 uLength = 0;
    const u8* pData = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(pData, uLength);
    Kelto_Vector_3 xOut;
    Kelto_NetMsg_System::UnpackPosition(xReader, xOut);
    EXPECT_EQ(xOut.y, 40.25f);
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(NetMsgCompression, SettingsWiderThan32BitsAreRefusedAndKept)
{
    // With the sign bit, the first four each make one axis 33 bits wide, such as 26 + 6 + 1. In
    // the last, 0xFFFFFFFF + 1 + 1 wraps round to 1 in 32 bits, so a check of the sum alone would
    // accept it.
    const Kelto_NetMsg_CompressionSettings axBad[] = {{26, 5, 9, 6}, {9, 26, 9, 6}, {9, 5, 26, 6}, {0, 0, 0, 32},
                                                      {0xFFFFFFFFu, 1, 1, 1}};
    for (const Kelto_NetMsg_CompressionSettings& x : axBad)
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Kelto_NetMsg_System::SetCompressionSettings(x));
        EXPECT_TRUE(xCapture.Has("Invalid compression settings"));
        // A refused call leaves the earlier settings in force, here the default 5 bits for y.
        EXPECT_EQ(Kelto_NetMsg_System::GetCompressionSettings().m_uIntegerBitsY, 5u);
    }
    // Exactly 32 bits per axis is allowed and round-trips the largest magnitude.
    ASSERT_TRUE(Kelto_NetMsg_System::SetCompressionSettings({25, 25, 25, 6}));
    Kelto_BitPacker xPacker(64);
    Kelto_NetMsg_System::PackPosition(Kelto_Vector_3(-1000000.5f, 0.0f, 0.0f), xPacker);
    u32 uLength = 0;
    const u8* pData = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(pData, uLength);
    Kelto_Vector_3 xOut;
    Kelto_NetMsg_System::UnpackPosition(xReader, xOut);
    EXPECT_EQ(xOut.x, -1000000.5f);
}

TEST_F(NetMsgCompression, CompressedFloatNeverSendsAValueAboveTheMinimumAsTheMinimum)
{
    struct Case
    {
        float fValue;
        u32 uExpected;
        bool bReported;
    };
    // Four bits give steps 0 to 15 over the range 0 to 2. 0.01 scales to 0.075 but is raised to 1,
    // since 0 is kept for the exact minimum; 1.0 scales to 7.5 and becomes 7. Values below the
    // range and NaN are reported and sent as 1.
    const Case axCases[] = {{0.0f, 0, false}, {0.01f, 1, false}, {2.0f, 15, false}, {-1.0f, 1, true},
                            {3.0f, 15, true}, {1.0f, 7, false},  {NAN, 1, true}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        const u32 u = Kelto_NetMsg_System::CompressFloat(c.fValue, 0.0f, 2.0f, 4);
        EXPECT_EQ(u, c.uExpected) << c.fValue;
        EXPECT_EQ(xCapture.Has("float value out of range"), c.bReported) << c.fValue;
    }
    EXPECT_EQ(Kelto_NetMsg_System::DecompressFloat(15, 0.0f, 2.0f, 4), 2.0f);
    EXPECT_EQ(Kelto_NetMsg_System::DecompressFloat(1, 0.0f, 2.0f, 4), 2.0f / 15.0f);
    // Wide fields cannot round past their largest step.
    EXPECT_EQ(Kelto_NetMsg_System::CompressFloat(1.0f, 0.0f, 1.0f, 31), 0x7FFFFFFFu);
}

TEST_F(NetMsgCompression, UprightQuatSendsYawInFifteenBitsWithTheSenderSign)
{
    const float fPi = 3.1415927f;
    struct Case
    {
        float fYaw;
        u32 uYawBits;
    };
    // A full turn is 32768 steps. -pi/2 wraps to three quarters of a turn, 0.75 * 32768 = 24576,
    // and the largest float below 2 pi must give 32767 rather than spill into bit 15.
    const Case axCases[] = {{0.0f, 0}, {std::nextafter(2.0f * fPi, 0.0f), 32767}, {-fPi / 2.0f, 24576},
                            // Truncated: the yaw read back from the quaternion is just below pi/2.
                            {fPi / 2.0f, 8191}};
    for (const Case& c : axCases)
    {
        Kelto_Quat xIn;
        xIn.FromEuler(Kelto_Euler_3(0.0f, c.fYaw, 0.0f));
        Kelto_TestAssertCapture xCapture;
        const u32 uEncoded = Kelto_NetMsg_System::EncodeUprightQuat(xIn);
        EXPECT_EQ(uEncoded & 0x7FFF, c.uYawBits) << c.fYaw;
        // Bit 15 holds the sign of y, which yaw alone cannot give because q and -q describe the
        // same rotation.
        EXPECT_EQ(uEncoded >> 15, xIn.y < 0.0f ? 1u : 0u) << c.fYaw;
        Kelto_Quat xOut;
        Kelto_NetMsg_System::DecodeUprightQuat(uEncoded, xOut);
        EXPECT_EQ(xOut.y < 0.0f, xIn.y < 0.0f) << c.fYaw;
        // One yaw step is about 0.00019 radians and a quaternion uses half the angle, so
        // truncation stays well inside this tolerance.
        EXPECT_NEAR(xOut.y, xIn.y, 1.0e-3f) << c.fYaw;
        EXPECT_NEAR(xOut.w, xIn.w, 1.0e-3f) << c.fYaw;
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    // The negated quaternion is the same rotation and arrives negated too.
    Kelto_Quat xIn;
    xIn.FromEuler(Kelto_Euler_3(0.0f, 1.0f, 0.0f));
    xIn = xIn * -1.0f;
    Kelto_BitPacker xPacker(8);
    Kelto_NetMsg_System::PackUprightQuat(xIn, xPacker);
    EXPECT_EQ(xPacker.GetNumBitsWritten(), 16u);
    u32 uLength = 0;
    const u8* pData = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(pData, uLength);
    Kelto_Quat xOut;
    Kelto_NetMsg_System::UnpackUprightQuat(xReader, xOut);
    EXPECT_LT(xOut.w, 0.0f);
    EXPECT_NEAR(xOut.w, xIn.w, 1.0e-3f);

    Kelto_TestAssertCapture xCapture;
    Kelto_Quat xTilted;
    xTilted.FromEuler(Kelto_Euler_3(0.3f, 1.0f, 0.0f));
    Kelto_NetMsg_System::EncodeUprightQuat(xTilted);
    EXPECT_TRUE(xCapture.Has("not an upright quat"));
}

TEST_F(NetMsgCompression, DirectionsPackToFifteenBitsAndToThreeBytes)
{
    u16 us = 0;
    Kelto_NetMsg_System::PackDirectionToShort(Kelto_Vector_3(1.0f, 0.0f, -1.0f), us);
    // Each axis has 4 magnitude bits with a sign above them, x lowest and z highest. 1.0 * 16 = 16
    // is limited to 15, so x is 0x0F and z is (0x10 | 15) << 10 = 0x7C00.
    EXPECT_EQ(us, 0x7C0F);
    Kelto_Vector_3 xOut;
    Kelto_NetMsg_System::UnpackDirectionFromShort(us, xOut);
    // 15 / 16: a full-length axis comes back slightly short.
    EXPECT_EQ(xOut.x, 0.9375f);
    EXPECT_EQ(xOut.y, 0.0f);
    EXPECT_EQ(xOut.z, -0.9375f);
    // Nearest step: 0.5 * 16 = 8, 0.3 * 16 = 4.8 -> 5.
    Kelto_NetMsg_System::PackDirectionToShort(Kelto_Vector_3(-0.5f, 0.3f, 0.0f), us);
    EXPECT_EQ(us, 8u | 0x10u | (5u << 5));

    u8 auc[3] = {};
    Kelto_NetMsg_System::PackDirectionToBytes(Kelto_Vector_3(1.0f, -0.5f, 0.0f), auc);
    EXPECT_EQ(auc[0], 127);
    // Bytes use 7 magnitude bits with the sign in 0x80: 0.5 * 128 = 64, while 1.0 is limited to
    // 127.
    EXPECT_EQ(auc[1], 0x80 | 64);
    EXPECT_EQ(auc[2], 0);
    Kelto_NetMsg_System::UnpackDirectionFromBytes(auc, xOut);
    EXPECT_EQ(xOut.x, 127.0f / 128.0f);
    EXPECT_EQ(xOut.y, -0.5f);

    Kelto_TestAssertCapture xCapture;
    Kelto_NetMsg_System::PackDirectionToShort(Kelto_Vector_3(0.0f, 2.0f, 0.0f), us);
    EXPECT_TRUE(xCapture.Has("fY <= 1.01f"));
    // The oversized y is still clamped to 15 after the report, so it cannot spill into its sign
    // bit or the z field.
    EXPECT_EQ(us, 15u << 5);
}
}
