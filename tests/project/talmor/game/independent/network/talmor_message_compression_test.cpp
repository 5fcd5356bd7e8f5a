/*
 * Checks the functions of Talmor_MessageCompression from both ends: the exact bits a pack call
 * writes, and the value its unpack twin makes of them. Bits and RoundTripMessageCompression carry
 * most tests, while ReaderOf builds streams from text, including ones no pack call here writes.
 * Reports for bad input are caught by a Kelto_TestAssertCapture, which has to exist before the
 * call that raises them. Compression settings, damage types and blueprints are static state shared
 * by the tests, so a test that changes the blueprints resets them first and shuts them down
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathnode.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_woundrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "support/kelto_test_asserts.h"

typedef Talmor_MessageCompression MC;

namespace
{
// The bits a pack operation writes, as a string of 0 and 1.
std::string Bits(const std::function<void(Kelto_BitPacker&)>& fnPack)
{
    // The size is in bytes, so 256 leaves room for 2048 bits, far more than one packed value
    // takes.
    Kelto_BitPacker xPacker(256);
    fnPack(xPacker);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    std::string s;
    // The loop runs to the number of bits written, not to uLength, so the padding of the last byte
    // stays out of the string. Bits lie highest first: stream bit 9 is bit 6 of byte 1. An
    // operation that writes nothing gives an empty string.
    for (u32 u = 0; u < xPacker.GetNumBitsWritten(); ++u)
        s += (puc[u / 8] >> (7 - u % 8)) & 1 ? '1' : '0';
    return s;
}

// Packs, then reads back with the twin.
template <class T> T RoundTripMessageCompression(const std::function<void(Kelto_BitPacker&)>& fnPack,
                               const std::function<T(Kelto_BitUnpacker&)>& fnUnpack)
{
    // The reader gets a pointer into the packer's bytes, so the packer has to stay alive until
    // fnUnpack has returned. T is therefore returned by value and must not refer to the stream.
    Kelto_BitPacker xPacker(256);
    fnPack(xPacker);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(puc, uLength);
    return fnUnpack(xReader);
}

// Turns a string of 0 and 1 into bytes, highest bit first, and returns a reader over them. The
// caller owns raucStore, since the reader is given its address: it must outlive the reader and
// must not be refilled while that reader is in use.
Kelto_BitUnpacker ReaderOf(const std::string& sBits, std::vector<u8>& raucStore)
{
    // Rounds up to whole bytes and adds one zero byte: "11001" becomes 0xC8 followed by 0x00.
    // Assigning rather than resizing also clears the bits of an earlier call, which the loop
    // below, setting ones by OR, would leave standing.
    raucStore.assign((sBits.size() + 7) / 8 + 1, 0);
    for (u32 u = 0; u < sBits.size(); ++u)
        if (sBits[u] == '1')
            raucStore[u / 8] |= static_cast<u8>(0x80 >> (u % 8));
    return Kelto_BitUnpacker(raucStore.data(), static_cast<u32>(raucStore.size()));
}
} // namespace

TEST(MessageCompression, GuidsTakeTheirClassWidths)
{
    // GUID 999 has a one-bit form of its own. The others start with a 1 and two class bits,
    // followed by the GUID in 2, 12, 18 or 24 bits. So 4 is "101" and then 000000000100, and 2048
    // moves on to 18 bits although twelve could still hold it. The rows sit on both sides of each
    // class limit.
    const struct
    {
        u32 uGuid;
        const char* szBits;
    } axCases[] = {
        {999, "0"},
        {3, "10011"},
        {4, "101000000000100"},
        {2047, "101011111111111"},
        {2048, "110000000100000000000"},
        {0x3FFFF, "110111111111111111111"},
        {0x40000, "111000001000000000000000000"},
    };
    for (const auto& x : axCases)
    {
        EXPECT_EQ(Bits([&](Kelto_BitPacker& p) { MC::PackGuid(p, x.uGuid); }), x.szBits) << x.uGuid;
        EXPECT_EQ(RoundTripMessageCompression<u32>([&](Kelto_BitPacker& p) { MC::PackGuid(p, x.uGuid); }, &MC::UnpackGuid), x.uGuid);
    }
    // 1 << 24 is the first value that the widest class, with its 24 bits, cannot hold. The bits
    // written for it are left open; the report is what counts here.
    Kelto_TestAssertCapture xCapture;
    MC::PackGuid(*std::make_unique<Kelto_BitPacker>(8), 1u << 24);
    EXPECT_TRUE(xCapture.Has("PackGuid out of range"));
}

TEST(MessageCompression, FloatsTakeTheirMagnitudeClassAndTruncateTheirFraction)
{
    // Class, then the integer part, the fraction and the sign.
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackFloat(p, -0.5f); }), "00" "1000000000" "1");
    // 1.0 is the first value of class 1: four integer bits hold the 1 and eight fraction bits are
    // zero. The next two lines check lengths alone, 2 + 9 + 6 + 1 = 18 bits for 16.0 and 2 + 16 +
    // 4 + 1 = 23 bits for 512.0.
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackFloat(p, 1.0f); }), "01" "0001" "00000000" "0");
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackFloat(p, 16.0f); }).size(), 18u);
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackFloat(p, 512.0f); }).size(), 23u);
    // Outputs are the input scaled by the class's fraction, cut to an integer and scaled back.
    // 300.3 times 64 is 19219.2, which is cut to 19219, and 19219 / 64 is 300.296875. The cut is
    // toward zero, so -15.99 comes back as -15.98828125 and not as something larger in magnitude.
    // Every result fits a float exactly, which is why plain equality will do.
    const struct
    {
        float fIn;
        float fOut;
    } axCases[] = {{-0.5f, -0.5f},     {1.0f, 1.0f},          {0.999f, 1022.0f / 1024.0f}, {-15.99f, -(15.0f + 253.0f / 256.0f)},
                   {300.3f, 300.296875f}, {-65535.0f, -65535.0f}, {0.0f, 0.0f}};
    for (const auto& x : axCases)
        EXPECT_EQ(RoundTripMessageCompression<float>([&](Kelto_BitPacker& p) { MC::PackFloat(p, x.fIn); }, &MC::UnpackFloat), x.fOut)
            << x.fIn;

    // Fixed point truncates: 0.99 with 6 fraction bits is 63/64.
    EXPECT_EQ(RoundTripMessageCompression<float>([](Kelto_BitPacker& p) { MC::PackSmallFloat(p, 0.99f); }, &MC::UnpackSmallFloat),
              63.0f / 64.0f);
    // 3.99 times 32 is 127.68, cut to 127, and 127 / 32 is 3 + 31/32. The sign is kept apart from
    // the magnitude, so a negative value is cut toward zero as well.
    EXPECT_EQ(RoundTripMessageCompression<float>([](Kelto_BitPacker& p) { MC::PackMediumFloat(p, -3.99f); }, &MC::UnpackMediumFloat),
              -(3.0f + 31.0f / 32.0f));
    EXPECT_EQ(RoundTripMessageCompression<float>([](Kelto_BitPacker& p) { MC::PackDamage(p, 1000.5f); }, &MC::UnpackDamage), 1000.5f);

    // Too large a float is clamped to 65535 and still sent, so the reader gets a usable number and
    // stays in step with the stream, while the sender gets the report.
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(RoundTripMessageCompression<float>([](Kelto_BitPacker& p) { MC::PackFloat(p, 70000.0f); }, &MC::UnpackFloat), 65535.0f);
    EXPECT_TRUE(xCapture.Has("Pack float - float our of range"));
    MC::PackDamage(*std::make_unique<Kelto_BitPacker>(8), 2000.0f);
    EXPECT_TRUE(xCapture.Has("Too large a damage value set in damage message (1023.0 limit)."));
    // A NaN is reported and sent as something, never converted with undefined behaviour.
    RoundTripMessageCompression<float>([](Kelto_BitPacker& p) { MC::PackFloat(p, std::nanf("")); }, &MC::UnpackFloat);
}

// The one-field form takes a float's class, width and scale from a table by its exponent; the
// fixed-point form compares the value with the class limits. Every exponent up to the largest
// packable value, significands at both ends and between, both signs: the same class, word and
// sign bit, and the same value read back.
TEST(MessageCompression, FloatsOfEveryExponentPackAsTheirClassesFixedPointWord)
{
    // Both width tables are indexed by the class number, and afLimits holds the first magnitude
    // that no longer belongs to classes 0, 1 and 2. Integer and fraction together take 10, 12, 15
    // or 20 bits, to which the sign adds one. A change to the widths in the packer has to be made
    // here too.
    const u32 auIntegerBits[4] = {0, 4, 9, 16};
    const u32 auFractionBits[4] = {10, 8, 6, 4};
    const float afLimits[3] = {1.0f, 16.0f, 512.0f};
    u32 uChecked = 0;
    // Exponent 0 covers zero and the denormals, and 142 covers 32768 up to just under 65536. With
    // significand 0x7FFF00 it gives exactly 65535, the value that larger floats are clamped to.
    for (u32 uExponent = 0; uExponent <= 142; ++uExponent)
        for (u32 uSignificand : {0u, 1u, 2u, 0x1FFFu, 0x2000u, 0x3FFFFFu, 0x400000u, 0x555555u, 0x7FFF00u, 0x7FFFFFu})
            for (u32 uSign : {0u, 0x80000000u})
            {
                // The float is put together from its sign, exponent and significand fields, and
                // memcpy moves the bits across without breaking the aliasing rules.
                const u32 uBitsIn = uSign | (uExponent << 23) | uSignificand;
                float f;
                std::memcpy(&f, &uBitsIn, sizeof(f));
                // Larger values would be clamped by PackFloat, so the plain fixed-point word
                // worked out below would not describe them.
                if (!(std::fabs(f) <= MC::GetMaxFloat()))
                    continue;
                u32 uClass = 0;
                // A limit belongs to the class above it: 16.0 is not less than 16, so it ends in
                // class 2, while 15.99 stays in class 1. Anything from 512 up stops at class 3.
                while (uClass < 3 && !(std::fabs(f) < afLimits[uClass]))
                    ++uClass;
                u32 uWord = 0;
                // The word holds the magnitude with the sign as its lowest bit. For -0.5 in class
                // 0 that is 512 * 2 + 1 = 1025, eleven bits in all, which matches the order of
                // integer part, fraction and sign on the wire.
                ASSERT_TRUE(MC::PackFixedPoint(f, auIntegerBits[uClass], auFractionBits[uClass], uWord));
                std::string sExpected;
                // Testing and then decrementing lets an unsigned counter run down through bit 0
                // without wrapping round. The two class bits go first, highest bit first, like
                // every field here.
                for (u32 b = 2; b-- > 0;)
                    sExpected += (uClass >> b) & 1 ? '1' : '0';
                for (u32 b = auIntegerBits[uClass] + auFractionBits[uClass] + 1; b-- > 0;)
                    sExpected += (uWord >> b) & 1 ? '1' : '0';
                // An assertion that stops the test keeps one broken class from printing thousands
                // of failures, and the hexadecimal bit pattern names the exact float that failed.
                ASSERT_EQ(Bits([f](Kelto_BitPacker& p) { MC::PackFloat(p, f); }), sExpected) << std::hex << uBitsIn;
                const float fBack =
                    RoundTripMessageCompression<float>([f](Kelto_BitPacker& p) { MC::PackFloat(p, f); }, &MC::UnpackFloat);
                const float fExpected = MC::UnpackFixedPoint(uWord, auFractionBits[uClass]);
                // Compares bytes because == takes 0.0 and -0.0 as equal. A small negative value
                // whose magnitude is cut to 0 would otherwise hide a lost or added sign.
                ASSERT_EQ(std::memcmp(&fBack, &fExpected, sizeof(float)), 0) << std::hex << uBitsIn;
                ++uChecked;
            }
    // 143 exponents, 10 significands and 2 signs make 2860 combinations, of which the range check
    // drops the few above the largest float. The floor makes the test fail if that check ever
    // starts to skip whole groups of values.
    EXPECT_GT(uChecked, 2800u);
}

TEST(MessageCompression, PositionsUseTheGameSettingsAndClampOutOfRangeIntegers)
{
    // Writes the game's bit widths into the settings that Kelto_NetMsg_System hands out, which the
    // expectations below read back.
    MC::SetPositionCompression();
    const Kelto_NetMsg_CompressionSettings& xSettings = Kelto_NetMsg_System::GetCompressionSettings();
    EXPECT_EQ(xSettings.m_uIntegerBitsX, 9u);
    EXPECT_EQ(xSettings.m_uIntegerBitsY, 7u);
    EXPECT_EQ(xSettings.m_uIntegerBitsZ, 9u);
    EXPECT_EQ(xSettings.m_uFractionalBits, 6u);

    // Each axis has a job: x lies just inside its limit and is cut to 511 + 63/64, y is exact in
    // six fraction bits, and z is 1/64, the smallest step that survives. The length is the sum of
    // 9 + 6 + 1, 7 + 6 + 1 and 9 + 6 + 1, which is 46 bits.
    const Kelto_Vector_3 xIn(-511.99f, 127.5f, 0.015625f);
    EXPECT_EQ(Bits([&](Kelto_BitPacker& p) { MC::PackPosition(p, xIn); }).size(), 46u);
    const Kelto_Vector_3 xOut = RoundTripMessageCompression<Kelto_Vector_3>([&](Kelto_BitPacker& p) { MC::PackPosition(p, xIn); },
                                                          [](Kelto_BitUnpacker& r) {
                                                              Kelto_Vector_3 x;
                                                              MC::UnpackPosition(r, x);
                                                              return x;
                                                          });
    EXPECT_EQ(xOut.x, -(511.0f + 63.0f / 64.0f));
    EXPECT_EQ(xOut.y, 127.5f);
    EXPECT_EQ(xOut.z, 0.015625f);

    // The limits are two to the power of the integer bits, 512 for x and z and 128 for y, and the
    // limit itself is already outside, with either sign.
    EXPECT_TRUE(MC::IsPositionInRange(Kelto_Vector_3(511.9f, -127.9f, 0.0f)));
    EXPECT_FALSE(MC::IsPositionInRange(Kelto_Vector_3(0.0f, 128.0f, 0.0f)));
    EXPECT_FALSE(MC::IsPositionInRange(Kelto_Vector_3(0.0f, 0.0f, -512.0f)));

    Kelto_TestAssertCapture xCapture;
    // Clamping touches the integer part and keeps the fraction: 600.25 becomes 511 and 0.25, so
    // 511.25 rather than the largest value the field could hold.
    const Kelto_Vector_3 xFar = RoundTripMessageCompression<Kelto_Vector_3>(
        [](Kelto_BitPacker& p) { MC::PackPosition(p, Kelto_Vector_3(600.25f, 0.0f, 0.0f)); },
        [](Kelto_BitUnpacker& r) {
            Kelto_Vector_3 x;
            MC::UnpackPosition(r, x);
            return x;
        });
    EXPECT_TRUE(xCapture.Has("Position 600.250000 out of range for NetMsg compression"));
    EXPECT_EQ(xFar.x, 511.25f);
}

TEST(MessageCompression, SmallIntegersOptionalValuesAndUnitVectors)
{
    // The optional forms spend a single 0 bit on the value that means nothing is there, which is 0
    // for the unsigned form and -1 for the signed one. Other values come back whole, up to the
    // full 32 bits.
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackOptionalU32(p, 0); }), "0");
    EXPECT_EQ(RoundTripMessageCompression<u32>([](Kelto_BitPacker& p) { MC::PackOptionalU32(p, 0xFFFFFFFFu); }, &MC::UnpackOptionalU32),
              0xFFFFFFFFu);
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackOptionalS32(p, -1); }), "0");
    EXPECT_EQ(RoundTripMessageCompression<s32>([](Kelto_BitPacker& p) { MC::PackOptionalS32(p, -7); }, &MC::UnpackOptionalS32), -7);
    // The value travels one higher than it is, so -1 becomes 0 and 65534 becomes 65535. That is
    // why the upper limit is one lower than the one of PackU16, as the reports at the end of the
    // test show.
    EXPECT_EQ(RoundTripMessageCompression<s32>([](Kelto_BitPacker& p) { MC::PackIntPlusOne(p, -1); }, &MC::UnpackIntPlusOne), -1);
    EXPECT_EQ(RoundTripMessageCompression<s32>([](Kelto_BitPacker& p) { MC::PackIntPlusOne(p, 65534); }, &MC::UnpackIntPlusOne), 65534);
    EXPECT_EQ(RoundTripMessageCompression<u32>([](Kelto_BitPacker& p) { MC::PackU16(p, 65535); }, &MC::UnpackU16), 65535u);
    EXPECT_EQ(RoundTripMessageCompression<u32>([](Kelto_BitPacker& p) { MC::PackWeapon(p, 7); }, &MC::UnpackWeapon), 7u);
    // No width is set for skin-element flags: nothing is sent and 0 comes back.
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackSkinElementFlags(p, 0); }), "");

    // A negative optional float goes out as absent, and the reader then leaves its argument alone.
    // Callers must therefore set the variable to their default before unpacking; here the 4.0 has
    // to survive.
    float f = 4.0f;
    Kelto_BitPacker xAbsent(8);
    MC::PackOptionalFloat(xAbsent, -2.0f);
    u32 uLength = 0;
    const u8* puc = xAbsent.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(puc, uLength);
    MC::UnpackOptionalFloat(xReader, f);
    EXPECT_EQ(f, 4.0f);

    // The second vector has an axis of exactly 1.0, which is what the single integer bit of x and
    // y is there for.
    for (const Kelto_Vector_3& xIn : {Kelto_Vector_3(0.6f, 0.0f, -0.8f), Kelto_Vector_3(0.0f, 1.0f, 0.0f)})
    {
        // x and y take 1 + 6 + 1 = 8 bits each and z sends its sign alone, which makes 17.
        EXPECT_EQ(Bits([&](Kelto_BitPacker& p) { MC::PackUnitVector(p, xIn); }).size(), 17u);
        const Kelto_Vector_3 xOut = RoundTripMessageCompression<Kelto_Vector_3>([&](Kelto_BitPacker& p) { MC::PackUnitVector(p, xIn); },
                                                              [](Kelto_BitUnpacker& r) {
                                                                  Kelto_Vector_3 x;
                                                                  MC::UnpackUnitVector(r, x);
                                                                  return x;
                                                              });
        // x and y lose less than one step of 1/64. z is worked out again from the cut values, so
        // its error differs: 0.6 comes back as 38/64, which gives z = -0.8047 instead of -0.8.
        // That is why its tolerance is wider, while the length stays close to 1.
        EXPECT_NEAR(xOut.x, xIn.x, 1.0f / 64.0f);
        EXPECT_NEAR(xOut.y, xIn.y, 1.0f / 64.0f);
        EXPECT_NEAR(xOut.z, xIn.z, 0.05f);
        EXPECT_NEAR(xOut.MagnitudeSquared(), 1.0f, 1e-4f);
    }

    Kelto_TestAssertCapture xCapture;
    Kelto_BitPacker xBad(32);
    // A single vector raises both reports, as its length is 2 and its y does not fit one integer
    // bit.
    MC::PackUnitVector(xBad, Kelto_Vector_3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(xCapture.Has("PackUnitVector: Vector must be normalised"));
    EXPECT_TRUE(xCapture.Has("too large a vectore.y in a unit vector"));
    // Each of these is the first value past its limit; 65535, 65534 and 7 went through above
    // without harm. They share one packer because the reports matter here and the bits do not.
    MC::PackU16(xBad, 65536);
    MC::PackIntPlusOne(xBad, 65535);
    MC::PackWeapon(xBad, 8);
    MC::PackSkinElementFlags(xBad, 1);
    for (const char* sz : {"UInt too large", "Int too large", "Weapon pack error", "Skin element flags too large"})
        EXPECT_TRUE(xCapture.Has(sz)) << sz;
}

// Floats, GUIDs, positions and unit vectors go out as one field and come back from one
// window away from the ends, field by field near them: wherever a value lies in the
// stream, both give the bits its fields give one after the other, and the same value.
TEST(MessageCompression, OneFieldAndFieldByFieldFormsAgreeAnywhereInTheStream)
{
    // The expected position bits below are written with widths 9, 7, 9 and a fraction of 6, so the
    // settings must be in place before a position is packed.
    MC::SetPositionCompression();
    auto BitsOf = [](u32 uValue, u32 uNumBits) {
        std::string s;
        for (u32 b = uNumBits; b-- > 0;)
            s += (uValue >> b) & 1 ? '1' : '0';
        return s;
    };
    // Gives the expected bits of one fixed-point field, sign included, by way of PackFixedPoint
    // and not through the pack function under test.
    auto FixedBits = [&](float f, u32 uIntegerBits, u32 uFractionBits) {
        u32 uWord = 0;
        MC::PackFixedPoint(f, uIntegerBits, uFractionBits, uWord);
        return BitsOf(uWord, uIntegerBits + uFractionBits + 1);
    };
    // One value to pack and read at every offset. The functions run long after the loops that
    // create them have ended, so they hold their floats and vectors by value.
    struct Case
    {
        std::string sExpected;
        std::function<void(Kelto_BitPacker&)> fnPack;
        // The value read back, as the bits of its floats or its integer.
        std::function<std::vector<u32>(Kelto_BitUnpacker&)> fnUnpack;
        std::vector<u32> auExpected;
    };
    // Results are compared as raw bits, which tells -0.0 from 0.0 and asks for the exact same
    // float, not merely a close one.
    auto FloatBits = [](float f) {
        u32 u;
        std::memcpy(&u, &f, sizeof(u));
        return u;
    };
    auto VectorBits = [&](const Kelto_Vector_3& x) {
        return std::vector<u32>{FloatBits(x.x), FloatBits(x.y), FloatBits(x.z)};
    };
    std::vector<Case> axCases;
    // Every class of float, both signs, class ends, the largest, zero and minus zero; values
    // whose word is 0 with the sign set, and denormals.
    for (float f : {0.0f, -0.0f, 1e-30f, 0.5f, -0.999f, 1.0f, -15.99f, 16.0f, 300.3f, -511.999f, 512.0f, 4097.3f,
                    -65535.0f, 65534.9f, -1e-30f, -0.0009f, 0.00097f, 1e-45f, -1e-45f, 0.99999994f, -15.999999f,
                    511.99997f, 65535.0f})
    {
        const float afLimits[3] = {1.0f, 16.0f, 512.0f};
        u32 uClass = 0;
        while (uClass < 3 && !(std::fabs(f) < afLimits[uClass]))
            ++uClass;
        // Same widths by class as in the exponent test; the class picked above selects the entry.
        const u32 auIntegerBits[4] = {0, 4, 9, 16};
        const u32 auFractionBits[4] = {10, 8, 6, 4};
        u32 uWord = 0;
        MC::PackFixedPoint(f, auIntegerBits[uClass], auFractionBits[uClass], uWord);
        axCases.push_back({BitsOf(uClass, 2) + FixedBits(f, auIntegerBits[uClass], auFractionBits[uClass]),
                           [f](Kelto_BitPacker& p) { MC::PackFloat(p, f); },
                           [&](Kelto_BitUnpacker& r) { return std::vector<u32>{FloatBits(MC::UnpackFloat(r))}; },
                           {FloatBits(MC::UnpackFixedPoint(uWord, auFractionBits[uClass]))}});
    }
    // The lowest and highest GUIDs of the scheme, both forms without a long number, and the ends
    // of the 12-bit and 18-bit classes. The closures refer to these entries, so the array has to
    // last until the loop at the end has run.
    const struct
    {
        u32 uGuid;
        const char* szBits;
    } axGuids[] = {{999, "0"}, {0, "10000"}, {3, "10011"}, {4, "101000000000100"}, {0x3FFFF, "110111111111111111111"},
                   {0xFFFFFF, "111111111111111111111111111"}};
    for (const auto& x : axGuids)
        axCases.push_back({x.szBits, [&x](Kelto_BitPacker& p) { MC::PackGuid(p, x.uGuid); },
                           [](Kelto_BitUnpacker& r) { return std::vector<u32>{MC::UnpackGuid(r)}; },
                           {x.uGuid}});
    // The vectors mix values near the limits, both zeros and small negatives, so a field shifted
    // by one bit shows up in its neighbour.
    for (const Kelto_Vector_3& xIn : {Kelto_Vector_3(-511.99f, 127.5f, 0.015625f), Kelto_Vector_3(0.0f, -0.0f, 511.0f),
                                      Kelto_Vector_3(-0.01f, -127.99f, -300.3f)})
    {
        u32 auWords[3];
        MC::PackFixedPoint(xIn.x, 9, 6, auWords[0]);
        MC::PackFixedPoint(xIn.y, 7, 6, auWords[1]);
        MC::PackFixedPoint(xIn.z, 9, 6, auWords[2]);
        axCases.push_back({FixedBits(xIn.x, 9, 6) + FixedBits(xIn.y, 7, 6) + FixedBits(xIn.z, 9, 6),
                           [xIn](Kelto_BitPacker& p) { MC::PackPosition(p, xIn); },
                           [&](Kelto_BitUnpacker& r) {
                               Kelto_Vector_3 x;
                               MC::UnpackPosition(r, x);
                               return VectorBits(x);
                           },
                           VectorBits(Kelto_Vector_3(MC::UnpackFixedPoint(auWords[0], 6),
                                                     MC::UnpackFixedPoint(auWords[1], 6),
                                                     MC::UnpackFixedPoint(auWords[2], 6)))});
    }
    for (const Kelto_Vector_3& xIn : {Kelto_Vector_3(0.6f, 0.0f, -0.8f), Kelto_Vector_3(-0.48f, 0.6f, 0.64f),
                                      Kelto_Vector_3(0.0f, -1.0f, 0.0f)})
    {
        // Works out what the reader should give: x and y cut to 1/64 and z taken from what they
        // leave of the unit length. For (-0.48, 0.6, 0.64) they become -30/64 and 38/64, and z
        // becomes about 0.654. The comparison is on raw bits, so even a reordering of these float
        // operations can make the test fail.
        u32 uX = 0, uY = 0;
        MC::PackFixedPoint(xIn.x, 1, 6, uX);
        MC::PackFixedPoint(xIn.y, 1, 6, uY);
        const float fX = MC::UnpackFixedPoint(uX, 6);
        const float fY = MC::UnpackFixedPoint(uY, 6);
        const float fRest = 1.0f - fX * fX - fY * fY;
        // Rounding could push the rest slightly below zero, and the root of that would be NaN, so
        // it is held at 0. A z of zero counts as positive and sends a 1.
        const float fZ = (xIn.z >= 0.0f ? 1.0f : -1.0f) * std::sqrt(fRest > 0.0f ? fRest : 0.0f);
        axCases.push_back({FixedBits(xIn.x, 1, 6) + FixedBits(xIn.y, 1, 6) + (xIn.z >= 0.0f ? "1" : "0"),
                           [xIn](Kelto_BitPacker& p) { MC::PackUnitVector(p, xIn); },
                           [&](Kelto_BitUnpacker& r) {
                               Kelto_Vector_3 x;
                               MC::UnpackUnitVector(r, x);
                               return VectorBits(x);
                           },
                           VectorBits(Kelto_Vector_3(fX, fY, fZ))});
    }

    // Each value twice after the filler bits: the second is read from what the reader's
    // window kept of the first, and near the end of a tight buffer it is read field by
    // field while the first came from a window.
    for (const Case& xCase : axCases)
        for (u32 uFiller = 0; uFiller < 64; ++uFiller)
        {
            // Filler plus two copies of the value: with 5 filler bits a 46-bit position needs 97
            // bits, so the tight buffer has 13 bytes. The longest case needs 155 bits, well within
            // the roomy 64 bytes.
            const u32 uBits = uFiller + 2 * static_cast<u32>(xCase.sExpected.size());
            // A buffer just long enough (the byte path and field-by-field reads) and a roomy one.
            for (u32 uSize : {(uBits + 7) / 8, 64u})
            {
                Kelto_BitPacker xPacker(uSize);
                for (u32 u = 0; u < uFiller; ++u)
                    xPacker.Pack(u & 1, 1);
                // The second copy starts wherever the first one ended, so a single filler length
                // tries two different bit offsets.
                xCase.fnPack(xPacker);
                xCase.fnPack(xPacker);
                u32 uLength = 0;
                const u8* puc = xPacker.GetPackedData(uLength);
                std::string sBits;
                // Starts past the filler, and both copies are compared at once, so a pack call
                // that damages the bits of its predecessor is noticed.
                for (u32 u = uFiller; u < xPacker.GetNumBitsWritten(); ++u)
                    sBits += (puc[u / 8] >> (7 - u % 8)) & 1 ? '1' : '0';
                ASSERT_EQ(sBits, xCase.sExpected + xCase.sExpected) << uFiller << " " << uSize;

                // The reader gets the whole buffer and not just uLength bytes. This is what gives
                // it spare bytes beyond the value in the roomy case and none in the tight one.
                std::vector<u8> aucData(puc, puc + uSize);
                Kelto_BitUnpacker xReader(aucData.data(), uSize);
                for (u32 u = 0; u < uFiller; ++u)
                    xReader.Unpack(1);
                ASSERT_EQ(xCase.fnUnpack(xReader), xCase.auExpected) << xCase.sExpected << " " << uFiller;
                ASSERT_EQ(xCase.fnUnpack(xReader), xCase.auExpected) << xCase.sExpected << " " << uFiller << " again";
                // A right value is not enough: a reader that moved on by too many or too few bits
                // would spoil whatever follows, so the position must match what was written.
                EXPECT_EQ(xReader.GetNextBit(), uBits);
            }
        }
}

TEST(MessageCompression, FlagValuesRoundTripAndAnIndexPastTheTableYieldsZero)
{
    for (u32 u = 0; u < MC::NUM_FLAG_VALUES; ++u)
        EXPECT_EQ(RoundTripMessageCompression<u32>([&](Kelto_BitPacker& p) { MC::PackFlagValue(p, MC::GetFlagValue(u)); },
                                 &MC::UnpackFlagValue),
                  MC::GetFlagValue(u));
    // Above the last entry: the last entry's index, never one the reader has no entry for.
    EXPECT_EQ(Bits([](Kelto_BitPacker& p) { MC::PackFlagValue(p, 0x40000); }), "11000");

    Kelto_TestAssertCapture xCapture;
    // Holds the bytes for the readers below and is refilled for each, once the reader before it
    // has gone.
    std::vector<u8> auc;
    for (const char* szIndex : {"11001", "11111"})
    {
        Kelto_BitUnpacker xReader = ReaderOf(szIndex, auc);
        EXPECT_EQ(MC::UnpackFlagValue(xReader), 0u) << szIndex;
    }
    EXPECT_TRUE(xCapture.Has("UnpackFlagValue: index 25 has no flag value"));
    // A peer repeating it is reported a few times only.
    for (u32 u = 0; u < 50; ++u)
    {
        Kelto_BitUnpacker xReader = ReaderOf("11111", auc);
        MC::UnpackFlagValue(xReader);
    }
    // The same capture has seen all 52 bad reads, the two above and the fifty of the loop, so the
    // limit covers both together.
    EXPECT_LE(xCapture.Count("has no flag value"), 8u);
}

TEST(MessageCompression, DamageTypesIndexTheBlueprintsDerivedFromBase)
{
    // Blueprints and damage types may still be set from another test, and the first check needs
    // both to be empty.
    Kelto_Blueprint_System::Reset();
    MC::ShutdownDamageTypes();
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(MC::ConvertDamageHashToIndex(0x11), 0u);
        // The ignore generation runs 1 to 255 and round again: a site that last reported exactly
        // that many generations ago (another test of this program) is silent in this one, and
        // reports in the next.
        if (!xCapture.Has("Initialise not called"))
        {
            Kelto_Assert_NewIgnoreGeneration();
            EXPECT_EQ(MC::ConvertDamageHashToIndex(0x11), 0u);
        }
        EXPECT_TRUE(xCapture.Has("Initialise not called"));
    }
    // 0x22 names 0x11 as its parent and so derives from the base at one remove, which must count
    // too. The base is not a damage type itself, so four blueprints give three types.
    const u32 uBase = MC::DAMAGETYPE_BASE_BLUEPRINT;
    const TestType xType = {MC::DAMAGETYPE_BLUEPRINT_TYPE,
                            {{uBase, uBase, 0, {}}, {0x11, 0x11, uBase, {}}, {0x22, 0x22, 0x11, {}}, {0x33, 0x33, uBase, {}}}};
    LoadTestBody(WriteTestBody(3, false, {xType}), false);
    MC::InitialiseDamageTypes();
    EXPECT_EQ(MC::GetNumDamageTypes(), 3u);
    EXPECT_EQ(MC::GetDamageTypeBits(), 2u);
    // Hash 0, for no damage type, takes the index after the last type. That makes four values for
    // three types, which is why two bits are needed.
    EXPECT_EQ(MC::ConvertDamageHashToIndex(0), 3u);
    for (u32 uHash : {0x11u, 0x22u, 0x33u, 0u})
        EXPECT_EQ(RoundTripMessageCompression<u32>([&](Kelto_BitPacker& p) { MC::PackDamageType(p, uHash); }, &MC::UnpackDamageType), uHash);
    {
        Kelto_TestAssertCapture xCapture;
        // An unknown hash gives index 0, which with types loaded is also a valid index. A caller
        // cannot tell the two apart from the result; the report is the sign of failure.
        EXPECT_EQ(MC::ConvertDamageHashToIndex(0x44), 0u);
        EXPECT_TRUE(xCapture.Has("ConvertDamageHashToIndex failed. Damage Type Hash is: 0x00000044"));
    }
    MC::ShutdownDamageTypes();
    // With the blueprints gone, initialising again finds none, which is reported and still has to
    // be followed by a shutdown.
    Kelto_Blueprint_System::Shutdown();
    {
        Kelto_TestAssertCapture xCapture;
        MC::InitialiseDamageTypes();
        EXPECT_TRUE(xCapture.Has("Suspiciously we found no damage blueprints"));
        MC::ShutdownDamageTypes();
    }

    // The count is the number of different values, so the bits must reach count - 1: five values
    // run from 0 to 4 and need three bits, 256 need eight and 257 need nine. None or one needs no
    // bits, as there is nothing to tell apart.
    const struct
    {
        u32 uCount;
        u32 uBits;
    } axBits[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}};
    for (const auto& x : axBits)
        EXPECT_EQ(MC::BitsForCount(x.uCount), x.uBits) << x.uCount;
}

TEST(MessageCompression, ImpactRecordsCarryTheirGuidAndWoundByKind)
{
    Talmor_BulletPathNode xHit;
    xHit.m_xPosition = Kelto_Vector_3(10.5f, -3.25f, 200.0f);
    // The type sits in the lowest three bits, and the 42 is shifted past it into the seven-bit
    // field that follows.
    xHit.m_uTypeAndFlags = Talmor_BulletPathNode::TYPE_HITENT | (42u << 3) | Talmor_BulletPathNode::FLAG_VICTIM;
    xHit.m_uEntityGuid = 5000;
    // Nothing in this test deletes the record: SetWoundRecord leaves it to the node. The fields
    // not set here must come back with their defaults, such as a hit record hash of 0.
    Talmor_WoundRecord* pxWound = new Talmor_WoundRecord;
    pxWound->m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    pxWound->m_uEntryMaterial = 7;
    pxWound->m_iExitPartId = -1;
    xHit.SetWoundRecord(pxWound);

    Talmor_BulletPathNode xStop;
    xStop.m_uTypeAndFlags = Talmor_BulletPathNode::TYPE_STOP | Talmor_BulletPathNode::FLAG_ACTOR;
    // GUID 0 is a value to send like any other here: the reader must overwrite its own GUID with
    // it.
    xStop.m_uEntityGuid = 0;

    Talmor_BulletPathNode xMuzzle;
    xMuzzle.m_uTypeAndFlags = 1;

    for (const Talmor_BulletPathNode* px : {&xHit, &xStop, &xMuzzle})
    {
        Talmor_BulletPathNode xOut;
        // 12345 is none of the GUIDs sent, so it shows afterwards whether the reader wrote the
        // field or left it alone.
        xOut.m_uEntityGuid = 12345;
        Kelto_BitPacker xPacker(256);
        MC::PackImpact(xPacker, *px);
        u32 uLength = 0;
        const u8* puc = xPacker.GetPackedData(uLength);
        Kelto_BitUnpacker xReader(puc, uLength);
        MC::UnpackImpact(xReader, xOut);
        EXPECT_EQ(xOut.m_xPosition.x, px->m_xPosition.x);
        EXPECT_EQ(xOut.m_uTypeAndFlags, px->m_uTypeAndFlags);
        // The muzzle carries no GUID, so the reader's stays.
        EXPECT_EQ(xOut.m_uEntityGuid, px == &xMuzzle ? 12345u : px->m_uEntityGuid);
        ASSERT_EQ(xOut.m_pxWound != nullptr, px->m_pxWound != nullptr);
        if (xOut.m_pxWound)
        {
            EXPECT_EQ(xOut.m_pxWound->m_xPosition.z, 3.0f);
            EXPECT_EQ(xOut.m_pxWound->m_uEntryMaterial, 7u);
            EXPECT_EQ(xOut.m_pxWound->m_uHitRecordHash, 0u);
            EXPECT_EQ(xOut.m_pxWound->m_iExitPartId, -1);
        }
    }
    // Position, descriptor and, for a muzzle, nothing more.
    EXPECT_EQ(Bits([&](Kelto_BitPacker& p) { MC::PackImpact(p, xMuzzle); }).size(), 46u + 3u + 7u + 2u);
    // A copy owns its own wound record.
    Talmor_BulletPathNode xCopy(xHit);
    // The two pointers must differ, or both nodes would hold one record. Assigning a node without
    // a record must then drop the one that the copy had.
    ASSERT_NE(xCopy.m_pxWound, nullptr);
    EXPECT_NE(xCopy.m_pxWound, xHit.m_pxWound);
    xCopy = xStop;
    EXPECT_EQ(xCopy.m_pxWound, nullptr);
}

// A wound record cut short after its count of bone crossings: the crossings that should follow
// are not there, so neither the record nor anything after it in the stream is read.
TEST(MessageCompression, AnImpactWhoseBoneCrossingsAreMissingKeepsNoWoundAndReadsNoFurther)
{
    Talmor_BulletPathNode xHit;
    xHit.m_uTypeAndFlags = Talmor_BulletPathNode::TYPE_HITENT | Talmor_BulletPathNode::FLAG_VICTIM;
    xHit.m_uEntityGuid = 5000;
    Talmor_WoundRecord* pxWound = new Talmor_WoundRecord;
    Talmor_BoneIntersection xCrossing;
    xCrossing.m_xPoint = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xCrossing.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xCrossing.m_uMaterial = 0;
    xCrossing.m_iBone = 2;
    xCrossing.m_fDistance = 0.5f;
    xCrossing.m_bExit = false;
    // Three equal crossings will do, as the test looks at how many arrive and not at what they
    // contain.
    for (int i = 0; i < 3; ++i)
        pxWound->AddIntersection(xCrossing);
    xHit.SetWoundRecord(pxWound);
    Kelto_BitPacker xPacker(256);
    MC::PackImpact(xPacker, xHit);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    // uCut is the number of bytes taken off the end of the packed data. Losing the last crossing
    // is enough to refuse the whole wound; a partly filled record is not kept.
    const struct
    {
        const char* szName;
        u32 uCut;
        bool bWound;
    } axCases[] = {{"whole", 0, true}, {"the last crossing cut", 8, false}, {"every crossing cut", 30, false}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Both lengths are unsigned, so a cut longer than the data would wrap to a huge length in
        // the next line.
        ASSERT_GT(uLength, x.uCut);
        Kelto_BitUnpacker xReader(puc, uLength - x.uCut);
        Talmor_BulletPathNode xOut;
        const bool bRead = MC::UnpackImpact(xReader, xOut);
        EXPECT_EQ(bRead, x.bWound);
        ASSERT_EQ(xOut.m_pxWound != nullptr, x.bWound);
        if (x.bWound)
            EXPECT_EQ(xOut.m_pxWound->GetIntersectionCount(), 3u);
        else
            EXPECT_EQ(xReader.GetNumBitsRemaining(), 0u) << "the bits after a refused count are not the next field's";
    }
}

TEST(MessageCompression, LookAtTargetsAreClampedIntoThePackableBox)
{
    // The target is pulled back along the line from xFrom until it fits, so the direction is kept.
    // The expected limits lie 0.1 inside the packable ones, at 511.9 and 127.9. In the last row x
    // would need a factor of 0.5 and z one of 0.25; the smaller one is applied to both, giving
    // 255.95 and 511.9.
    const struct
    {
        Kelto_Vector_3 xFrom;
        Kelto_Vector_3 xTo;
        Kelto_Vector_3 xExpected;
    } axCases[] = {
        {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(100, 10, -100), Kelto_Vector_3(100, 10, -100)},
        {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1023.8f, 0, 0), Kelto_Vector_3(511.9f, 0, 0)},
        {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, -255.8f, 0), Kelto_Vector_3(0, -127.9f, 0)},
        // The axis that crosses first decides.
        {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1023.8f, 0, 2047.6f), Kelto_Vector_3(255.95f, 0, 511.9f)},
    };
    for (const auto& x : axCases)
    {
        Kelto_Vector_3 xTo = x.xTo;
        MC::ClampLookAtToRange(x.xFrom, xTo);
        EXPECT_NEAR(xTo.x, x.xExpected.x, 1e-3f);
        EXPECT_NEAR(xTo.y, x.xExpected.y, 1e-3f);
        EXPECT_NEAR(xTo.z, x.xExpected.z, 1e-3f);
    }
    Kelto_TestAssertCapture xCapture;
    // With the starting point itself outside the box, no point found by scaling is accepted: the
    // target stays as it was and a report is raised.
    Kelto_Vector_3 xTo(600.0f, 0.0f, 0.0f);
    MC::ClampLookAtToRange(Kelto_Vector_3(600.0f, 0.0f, 0.0f), xTo);
    EXPECT_TRUE(xCapture.Has("Couldn't calculate a legal look at position, are we outside the world?"));
    EXPECT_EQ(xTo.x, 600.0f);
}
