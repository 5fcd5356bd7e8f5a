#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "support/kelto_test_asserts.h"

namespace
{
std::vector<u8> Bytes(const Kelto_BitPacker& xPacker)
{
    u32 uLen = 0;
    const u8* p = xPacker.GetPackedData(uLen);
    return std::vector<u8>(p, p + uLen);
}
} // namespace

TEST(KeltoBitPacker, WritesMostSignificantBitFirst)
{
    Kelto_BitPacker xPacker(8);
    xPacker.Pack(21, 5);
    xPacker.Pack(5, 3);
    EXPECT_EQ(Bytes(xPacker), std::vector<u8>({0xAD}));

    xPacker.Reset();
    xPacker.Pack(200, 8);
    EXPECT_EQ(Bytes(xPacker), std::vector<u8>({200}));

    xPacker.Reset();
    xPacker.Pack(0, 32);
    EXPECT_EQ(Bytes(xPacker), std::vector<u8>({0, 0, 0, 0}));

    // A value spanning three bytes from an odd bit position.
    xPacker.Reset();
    xPacker.Pack(1, 3);
    xPacker.Pack(0xABCDE, 20);
    EXPECT_EQ(Bytes(xPacker), std::vector<u8>({0x35, 0x79, 0xBC}));
}

TEST(KeltoBitPacker, RoundTripsEveryWidthFromEveryBitPosition)
{
    std::mt19937 xRandom(1234);
    Kelto_BitPacker xPacker(4096);
    struct Field { u32 uValue, uBits; };
    std::vector<Field> axFields;
    for (u32 uBits = 1; uBits <= 32; ++uBits)
        for (u32 uRepeat = 0; uRepeat < 9; ++uRepeat)
        {
            const u32 uMask = uBits == 32 ? 0xFFFFFFFFu : ((1u << uBits) - 1);
            axFields.push_back({static_cast<u32>(xRandom()) & uMask, uBits});
        }
    for (const Field& f : axFields)
        xPacker.Pack(f.uValue, f.uBits);
    EXPECT_FALSE(xPacker.HasOverflowed());

    u32 uLen = 0;
    const u8* pData = xPacker.GetPackedData(uLen);
    Kelto_BitUnpacker xUnpacker(pData, uLen);
    for (const Field& f : axFields)
        ASSERT_EQ(xUnpacker.Unpack(f.uBits), f.uValue) << f.uBits;
    EXPECT_LT(xUnpacker.GetNumBitsRemaining(), 8u);
}

// Fields go in and out a word at a time away from the ends and a byte at a time
// near them: both ways must give the stream defined bit by bit (bit k is bit
// 7 - k % 8 of byte k / 8), from every starting bit and up to the last byte.
TEST(KeltoBitPacker, WordAndBytePathsGiveTheBitByBitStream)
{
    std::mt19937 xRandom(99);
    for (u32 uSize : {1u, 5u, 9u, 13u, 64u})
    {
        struct Field { u32 uValue, uBits; };
        std::vector<Field> axFields;
        std::vector<u8> aucExpected(uSize, 0);
        u32 uBit = 0;
        for (;;)
        {
            const u32 uBits = 1 + xRandom() % 32;
            if (uBit + uBits > uSize * 8)
                break;
            const u32 uValue = static_cast<u32>(xRandom()) & (uBits == 32 ? 0xFFFFFFFFu : ((1u << uBits) - 1));
            axFields.push_back({uValue, uBits});
            for (u32 b = uBits; b-- > 0; ++uBit)
                if ((uValue >> b) & 1)
                    aucExpected[uBit / 8] |= static_cast<u8>(0x80 >> (uBit % 8));
        }
        Kelto_BitPacker xPacker(uSize);
        for (const Field& f : axFields)
            xPacker.Pack(f.uValue, f.uBits);
        aucExpected.resize(xPacker.GetPackedLength());
        ASSERT_EQ(Bytes(xPacker), aucExpected) << uSize;

        // Read from a copy exactly as long as the packed bytes, so that ASan sees
        // any read past them.
        std::vector<u8> aucData(aucExpected);
        Kelto_BitUnpacker xUnpacker(aucData.data(), static_cast<u32>(aucData.size()));
        for (const Field& f : axFields)
            ASSERT_EQ(xUnpacker.Unpack(f.uBits), f.uValue) << uSize << " " << f.uBits;
        EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), aucData.size() * 8 - uBit);
    }
}

// A field of up to 64 bits is the stream of its upper and lower parts; a window shows
// the next bits without reading them, and only where a whole word can be read.
TEST(KeltoBitPacker, WideFieldsAndWindowsFollowTheBitByBitStream)
{
    std::mt19937_64 xRandom(7);
    for (u32 uSize : {3u, 11u, 24u, 200u})
    {
        struct Field { u64 uValue; u32 uBits; };
        std::vector<Field> axFields;
        std::vector<u8> aucExpected(uSize, 0);
        u32 uBit = 0;
        for (;;)
        {
            const u32 uBits = 1 + static_cast<u32>(xRandom() % 64);
            if (uBit + uBits > uSize * 8)
                break;
            const u64 uValue = xRandom() & (uBits == 64 ? ~0ull : ((1ull << uBits) - 1));
            axFields.push_back({uValue, uBits});
            for (u32 b = uBits; b-- > 0; ++uBit)
                if ((uValue >> b) & 1)
                    aucExpected[uBit / 8] |= static_cast<u8>(0x80 >> (uBit % 8));
        }
        Kelto_BitPacker xPacker(uSize);
        for (const Field& f : axFields)
            xPacker.PackWide(f.uValue, f.uBits);
        aucExpected.resize(xPacker.GetPackedLength());
        ASSERT_EQ(Bytes(xPacker), aucExpected) << uSize;

        std::vector<u8> aucData(aucExpected);
        Kelto_BitUnpacker xUnpacker(aucData.data(), static_cast<u32>(aucData.size()));
        for (const Field& f : axFields)
        {
            const u32 uBefore = xUnpacker.GetNumBitsRemaining();
            const u32 uByte = xUnpacker.GetNextBit() / 8;
            u64 uWindow = 0;
            const bool bWindow = xUnpacker.PeekWindow(f.uBits, uWindow);
            // A window needs the field's bits in the stream and a whole word from the read byte.
            EXPECT_EQ(bWindow, f.uBits <= 57 && f.uBits <= uBefore && aucData.size() - uByte >= 8) << uSize;
            EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), uBefore);
            if (bWindow)
            {
                ASSERT_EQ(uWindow >> (64 - f.uBits), f.uValue) << uSize << " " << f.uBits;
                xUnpacker.SkipBits(f.uBits);
            }
            else
            {
                u64 uValue = f.uBits > 32 ? static_cast<u64>(xUnpacker.Unpack(f.uBits - 32)) << 32 : 0;
                uValue |= xUnpacker.Unpack(f.uBits > 32 ? 32 : f.uBits);
                ASSERT_EQ(uValue, f.uValue) << uSize << " " << f.uBits;
            }
            EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), uBefore - f.uBits);
        }
    }
    // Too wide a value for its width is refused as its parts are, with the report.
    Kelto_TestAssertCapture xCapture;
    Kelto_BitPacker xPacker(64);
    xPacker.PackWide(0x1FFull << 33, 40);
    EXPECT_TRUE(xCapture.Has("value out of range"));
}

// The reader keeps the next bits in a window between calls and tops it up by whole bytes.
// Whatever reads came before (single bits leaving the window at any fill, windows taken
// in part, peeks, reads refused or cut short at the end), every read gives the stream's
// own bits and position, up to the last byte of buffers of every length around a word.
TEST(KeltoBitPacker, TheReadersWindowFollowsTheBitByBitStreamToItsEnd)
{
    Kelto_TestAssertCapture xCapture;
    std::mt19937 xRandom(5);
    for (u32 uSize : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 24u, 40u, 64u})
        for (u32 uFiller = 0; uFiller < 64; ++uFiller)
        {
            // Exactly the stream's bytes, so that ASan sees any read past them.
            std::vector<u8> aucData(uSize);
            for (u8& uc : aucData)
                uc = static_cast<u8>(xRandom());
            const u64 uTotal = static_cast<u64>(uSize) * 8;
            auto Stream = [&](u64 uFrom, u32 uNumBits) {
                u64 uValue = 0;
                for (u32 b = 0; b < uNumBits; ++b)
                    uValue = (uValue << 1) | ((aucData[(uFrom + b) / 8] >> (7 - (uFrom + b) % 8)) & 1u);
                return uValue;
            };
            Kelto_BitUnpacker xReader(aucData.data(), uSize);
            u64 uPos = 0;
            for (u32 u = 0; u < uFiller && uPos < uTotal; ++u, ++uPos)
                ASSERT_EQ(xReader.Unpack(1), Stream(uPos, 1));
            for (u32 uStep = 0; uStep < 24 && uPos < uTotal; ++uStep)
            {
                const u64 uLeft = uTotal - uPos;
                const u32 uBits = static_cast<u32>(xRandom() % 58);
                u64 uWindow = 0;
                switch (xRandom() % 4)
                {
                case 0: // a field, or too wide a read (refused, nothing taken), or one past the end (all taken)
                {
                    const u32 uWidth = uBits % 34;
                    const u32 uValue = xReader.Unpack(uWidth);
                    if (uWidth <= 32 && uWidth <= uLeft)
                    {
                        ASSERT_EQ(uValue, Stream(uPos, uWidth)) << uSize << " " << uFiller << " " << uWidth;
                        uPos += uWidth;
                    }
                    else
                    {
                        ASSERT_EQ(uValue, 0u);
                        if (uWidth <= 32)
                            uPos = uTotal;
                    }
                    break;
                }
                case 1: // a window where 8 bytes from the read byte exist, taken in part or whole;
                        // often the widest, which is taken past the window's bits
                {
                    const u32 uPeek = xRandom() % 3 == 0 ? 57 : uBits;
                    const bool bWindow = xReader.PeekWindow(uPeek, uWindow);
                    ASSERT_EQ(bWindow, uPeek <= 57 && uSize - uPos / 8 >= 8) << uSize << " " << uFiller << " " << uPeek;
                    if (bWindow && uPeek > 0)
                    {
                        ASSERT_EQ(uWindow >> (64 - uPeek), Stream(uPos, uPeek)) << uSize << " " << uFiller;
                        const u32 uTaken = xRandom() % 2 ? uPeek : static_cast<u32>(xRandom() % (uPeek + 1));
                        xReader.SkipBits(uTaken);
                        uPos += uTaken;
                    }
                    break;
                }
                case 2: // a long window, at least wherever 16 bytes from the read byte exist; the
                        // window before its refill leads with the stream's next 8 bits
                {
                    u64 uLeading = 0;
                    if (xReader.PeekLongWindow(uWindow, uLeading))
                    {
                        ASSERT_GE(uLeft, Kelto_BitUnpacker::uLONG_WINDOW_BITS);
                        ASSERT_EQ(uWindow >> 8, Stream(uPos, 56)) << uSize << " " << uFiller;
                        ASSERT_EQ(uLeading >> 56, Stream(uPos, 8)) << uSize << " " << uFiller;
                        xReader.TakeBits(uBits % 57);
                        uPos += uBits % 57;
                    }
                    else
                        ASSERT_LT(uSize - uPos / 8, 16u) << uSize << " " << uFiller;
                    break;
                }
                default: // a peek takes nothing
                {
                    const u32 uWidth = 1 + uBits % 32;
                    ASSERT_EQ(xReader.PeekBits(uWidth), uWidth <= uLeft ? Stream(uPos, uWidth) : 0u);
                    break;
                }
                }
                ASSERT_EQ(xReader.GetNextBit(), uPos) << uSize << " " << uFiller;
                ASSERT_EQ(xReader.GetNumBitsRemaining(), uTotal - uPos);
            }
        }
    EXPECT_TRUE(xCapture.Has("invalid unpack amount requested"));
}

// Fields that take the checked path in the middle of a stream (a value too wide for
// its width, reported and cut to its low bits; a skipped and patched header byte)
// leave the word path to go on from the bits they wrote.
TEST(KeltoBitPacker, TheWordPathGoesOnAfterTheCheckedPath)
{
    Kelto_TestAssertCapture xCapture;
    for (u32 uLead = 0; uLead < 16; ++uLead)
    {
        Kelto_BitPacker xPacker(64);
        xPacker.SkipBytes(1);
        std::vector<bool> abExpected(8, false);
        auto Expect = [&abExpected](u64 uValue, u32 uBits)
        {
            for (u32 b = uBits; b-- > 0;)
                abExpected.push_back(((uValue >> b) & 1) != 0);
        };
        xPacker.Pack(0x5A5Au & ((1u << uLead) - 1u), uLead); // 0 bits takes the checked path too
        Expect(0x5A5Au & ((1u << uLead) - 1u), uLead);
        xPacker.Pack(0x1Du, 3); // too wide: reported, its low 3 bits sent
        Expect(0x5u, 3);
        xPacker.Pack(0x2Bu, 6);
        Expect(0x2Bu, 6);
        xPacker.PackWide(0x123456789ABull, 41);
        Expect(0x123456789ABull, 41);
        xPacker.SetByte(0, 0xC3);
        xPacker.PackFitted(0x7Fu, 7);
        Expect(0x7Fu, 7);
        for (u32 b = 0; b < 8; ++b)
            abExpected[b] = ((0xC3 >> (7 - b)) & 1) != 0;
        std::vector<u8> aucExpected((abExpected.size() + 7) / 8, 0);
        for (u32 b = 0; b < abExpected.size(); ++b)
            if (abExpected[b])
                aucExpected[b / 8] |= static_cast<u8>(0x80 >> (b % 8));
        EXPECT_EQ(Bytes(xPacker), aucExpected) << uLead;
    }
    EXPECT_TRUE(xCapture.Has("value out of range"));
}

// Reset leaves the usable bytes as a new packer's, whatever was packed before (fields on
// both paths, past the end, a patched header): the byte path joins a field to the zeros
// after the bits before it. The caller may have written an external buffer too.
TEST(KeltoBitPacker, ResetLeavesTheBufferAsANewPackersWhateverWasPackedBefore)
{
    Kelto_TestAssertCapture xCapture;
    std::mt19937 xRandom(17);
    struct Field { u32 uValue, uBits; };
    auto RandomFields = [&xRandom](u32 uTotalBits) {
        std::vector<Field> axFields;
        for (u32 uBit = 0; uBit < uTotalBits;)
        {
            const u32 uBits = 1 + xRandom() % 32;
            axFields.push_back({static_cast<u32>(xRandom()) & (uBits == 32 ? 0xFFFFFFFFu : (1u << uBits) - 1u), uBits});
            uBit += uBits;
        }
        return axFields;
    };
    const u32 uSize = 24;
    for (bool bExternal : {false, true})
        for (u32 uFirstBits : {0u, 40u, 150u, 192u, 260u})
            for (bool bHeader : {false, true})
            {
                std::vector<u8> aucExternal(uSize, 0xEE);
                Kelto_BitPacker xOwn(uSize);
                Kelto_BitPacker xOnExternal(aucExternal.data(), uSize);
                Kelto_BitPacker& xPacker = bExternal ? xOnExternal : xOwn;
                if (bHeader)
                    xPacker.SkipBytes(2);
                for (const Field& f : RandomFields(uFirstBits))
                    if (xPacker.RoomForBits(f.uBits) || !bExternal)
                        xPacker.Pack(f.uValue, f.uBits);
                if (bHeader)
                    xPacker.SetByte(1, 0xA5);
                if (bExternal)
                    aucExternal[uSize - 1] = 0x77; // the caller's own write
                xPacker.Reset();

                Kelto_BitPacker xNew(uSize);
                for (const Field& f : RandomFields(100))
                {
                    xPacker.Pack(f.uValue, f.uBits);
                    xNew.Pack(f.uValue, f.uBits);
                }
                u32 uLength = 0;
                const u8* pucAfterReset = xPacker.GetPackedData(uLength);
                const u8* pucNew = xNew.GetPackedData(uLength);
                EXPECT_EQ(std::vector<u8>(pucAfterReset, pucAfterReset + uSize), std::vector<u8>(pucNew, pucNew + uSize))
                    << bExternal << " " << uFirstBits << " " << bHeader;
            }
}

TEST(KeltoBitPacker, RoomForBitsAndBytes)
{
    Kelto_BitPacker xPacker(2);
    EXPECT_TRUE(xPacker.RoomForBytes(2));
    EXPECT_TRUE(xPacker.RoomForBits(16));
    EXPECT_FALSE(xPacker.RoomForBytes(3));
    EXPECT_FALSE(xPacker.RoomForBits(17));
    xPacker.Pack(3, 5);
    EXPECT_TRUE(xPacker.RoomForBits(11));
    EXPECT_FALSE(xPacker.RoomForBits(12));
    EXPECT_TRUE(xPacker.RoomForBytes(1));
    EXPECT_FALSE(xPacker.RoomForBytes(2));
}

TEST(KeltoBitPacker, QuantisedFloatsAtRangeEnds)
{
    struct Case { float fValue, fMin, fMax; u32 uBits; u32 uExpected; };
    const Case axCases[] = {
        {0.5f, 0.0f, 1.0f, 8, 128},   // 127.5 rounds to even
        {0.0f, 0.0f, 1.0f, 8, 0},
        {1.0f, 0.0f, 1.0f, 8, 255},
        {-10.0f, -10.0f, 10.0f, 12, 0},
        {10.0f, -10.0f, 10.0f, 12, 4095},
        {1.0f, -1.0f, 1.0f, 1, 1},
    };
    for (const Case& c : axCases)
    {
        Kelto_BitPacker xPacker(8);
        xPacker.PackFloat(c.fValue, c.fMin, c.fMax, c.uBits);
        u32 uLen = 0;
        const u8* pData = xPacker.GetPackedData(uLen);
        Kelto_BitUnpacker xRaw(pData, uLen);
        EXPECT_EQ(xRaw.Unpack(c.uBits), c.uExpected) << c.fValue;
        Kelto_BitUnpacker xFloat(pData, uLen);
        const float fBack = xFloat.UnpackFloat(c.fMin, c.fMax, c.uBits);
        const float fSteps = static_cast<float>((1u << c.uBits) - 1);
        EXPECT_EQ(fBack, (c.fMax - c.fMin) * static_cast<float>(c.uExpected) / fSteps + c.fMin);
    }

    // 32 bits carry the raw float, in range or not.
    const float afRaw[] = {0.1f, -123456.75f, 3.0e38f, -0.0f};
    for (float f : afRaw)
    {
        Kelto_BitPacker xPacker(8);
        xPacker.PackFloat(f, 0.0f, 1.0f, 32);
        u32 uLen = 0;
        const u8* pData = xPacker.GetPackedData(uLen);
        Kelto_BitUnpacker xUnpacker(pData, uLen);
        const float fBack = xUnpacker.UnpackFloat(0.0f, 1.0f, 32);
        EXPECT_EQ(std::memcmp(&fBack, &f, sizeof(f)), 0);
    }
}

TEST(KeltoBitPacker, VectorsAndUnitVectors)
{
    Kelto_BitPacker xPacker(32);
    const Kelto_Vector_3 xMin(-100.0f, 0.0f, -50.0f), xMax(100.0f, 10.0f, 50.0f);
    xPacker.PackVector(Kelto_Vector_3(-100.0f, 10.0f, 0.0f), xMin, xMax, 10, 6, 11);
    xPacker.PackUnitVector(Kelto_Vector_3(0.6f, -0.8f, 0.0f), 17);
    EXPECT_EQ(xPacker.GetNumBitsWritten(), 10u + 6u + 11u + 17u);

    u32 uLen = 0;
    const u8* pData = xPacker.GetPackedData(uLen);
    Kelto_BitUnpacker xUnpacker(pData, uLen);
    const Kelto_Vector_3 xBack = xUnpacker.UnpackVector(xMin, xMax, 10, 6, 11);
    EXPECT_EQ(xBack.x, -100.0f);
    EXPECT_EQ(xBack.y, 10.0f);
    EXPECT_NEAR(xBack.z, 0.0f, 100.0f / 2047.0f);
    const Kelto_Vector_3 xUnit = xUnpacker.UnpackUnitVector(17);
    EXPECT_NEAR(xUnit.x, 0.6f, 2.0f / 255.0f);
    EXPECT_NEAR(xUnit.y, -0.8f, 0.02f);
    EXPECT_NEAR(xUnit.z, 0.0f, 2.0f / 255.0f);
}

TEST(KeltoBitPacker, UnpackRefusesReadsPastTheEnd)
{
    const u8 aucData[1] = {0xFF};
    Kelto_BitUnpacker xUnpacker(aucData, 1);
    EXPECT_EQ(xUnpacker.Unpack(6), 0x3Fu);
    EXPECT_EQ(xUnpacker.PeekBits(2), 3u);
    EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), 2u);
    EXPECT_EQ(xUnpacker.Unpack(3), 0u);
    EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), 0u);
    EXPECT_EQ(xUnpacker.Unpack(1), 0u);

    Kelto_BitUnpacker xEmpty(nullptr, 0);
    EXPECT_EQ(xEmpty.Unpack(32), 0u);
    EXPECT_FALSE(xEmpty.UnpackBool());
}

TEST(KeltoBitPacker, SkippedHeaderBytes)
{
    Kelto_BitPacker xPacker(8);
    xPacker.SkipBytes(2);
    xPacker.Pack(0x7, 3);
    xPacker.SetByte(0, 0x12);
    xPacker.SetByte(1, 0x34);
    xPacker.SetByte(2, 0x56); // refused: not a reserved byte
    EXPECT_EQ(Bytes(xPacker), std::vector<u8>({0x12, 0x34, 0xE0}));

    xPacker.SkipBytes(1); // refused: something was written already
    EXPECT_EQ(xPacker.GetNumBitsWritten(), 19u);
}

TEST(KeltoBitPacker, ExternalBufferIsNeverWrittenPastItsEnd)
{
    u8 aucGuarded[8];
    std::memset(aucGuarded, 0xEE, sizeof(aucGuarded));
    Kelto_BitPacker xPacker(aucGuarded + 2, 4);
    for (u32 i = 0; i < 3; ++i)
        xPacker.Pack(0xFFFFFFFFu, 32);
    EXPECT_EQ(xPacker.GetNumBitsWritten(), 96u); // still counted, so the overflow is seen
    EXPECT_TRUE(xPacker.HasOverflowed());
    EXPECT_EQ(aucGuarded[0], 0xEE);
    EXPECT_EQ(aucGuarded[1], 0xEE);
    EXPECT_EQ(aucGuarded[6], 0xEE);
    EXPECT_EQ(aucGuarded[7], 0xEE);

    // An own buffer takes overruns within its safety bytes and stops beyond them.
    Kelto_BitPacker xOwn(16);
    for (u32 i = 0; i < 5; ++i)
        xOwn.Pack(0xA5A5A5A5u, 32);
    EXPECT_TRUE(xOwn.HasOverflowed());
    Kelto_BitPacker xFar(4);
    for (u32 i = 0; i < 40; ++i)
        xFar.Pack(0xFFFFFFFFu, 32); // 160 bytes: ASan would see a write past size + 64
    EXPECT_TRUE(xFar.HasOverflowed());
}
