/*
 * Checks the string, byte, 64-bit and extension-dropping hashes against worked numbers and against
 * each other. The string and byte hashes multiply the running value by 31 and add the next
 * character, so an earlier result can serve as the seed for more text. The string hash folds ASCII
 * case and backslashes and adds signed characters, while the byte hash takes its input as it is.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"

// Hash IDs are stored in data files and compiled into the game: every value
// here must come out bit for bit.

TEST(KeltoHashID, NameHashWorkedValues)
{
    struct Case
    {
        const char* szInput;
        u32 uExpected;
    };
    // With h = h * 31 + c, abc gives 97, then 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354,
    // which is 0x17862.
    const Case aCases[] = {
        {nullptr, 0x00000000u},
        {"", 0x00000000u},
        {"abc", 0x00017862u},
        {"ABC", 0x00017862u},
        {"a\\b", 0x00017234u},
        {"a/b", 0x00017234u},
        {"Input Update", 0x4259D1DFu},
        {"Permanent", 0x27D854AEu},
        {"\xE9", 0xFFFFFFE9u},
        {"Australia", 0x37AA8980u},
        {"Gibraltar", 0x4B18F628u},
        {"foo", 0x00018CC6u},
    };
    for (const Case& xCase : aCases)
        EXPECT_EQ(Kelto_GetHashID(xCase.szInput), xCase.uExpected) << (xCase.szInput ? xCase.szInput : "(null)");
    EXPECT_EQ(Kelto_GetHashID(nullptr), KELTO_HASH_ID_UNSET);
    EXPECT_EQ(Kelto_GetHashID(""), KELTO_HASH_ID_UNSET);
}

TEST(KeltoHashID, ByteHashAnd64BitWorkedValues)
{
    EXPECT_EQ(Kelto_GetHashID_Bytes("abc", 3), 0xD9BF7809u);
    const unsigned char ucE9 = 0xE9;
    EXPECT_EQ(Kelto_GetHashID_BytesFromSeed(0, &ucE9, 1), 0x000000E9u);
    // With no bytes to read, the result is the untouched starting seed, where the string hash
    // gives 0.
    EXPECT_EQ(Kelto_GetHashID_Bytes("abc", 0), 0x9E3779B9u);
    EXPECT_EQ(Kelto_GetHashID_Bytes(nullptr, 5), 0x9E3779B9u);
    EXPECT_EQ(Kelto_GetHashID_BytesFromSeed(1234u, nullptr, 5), 1234u);
    EXPECT_EQ(Kelto_GetHashID_BytesFromSeed(1234u, "x", 0), 1234u);
    // The byte hash folds nothing and adds bytes unsigned.
    EXPECT_NE(Kelto_GetHashID_BytesFromSeed(0, "ABC", 3), Kelto_GetHashID_BytesFromSeed(0, "abc", 3));
    // The low half, 0x4259D1DF, equals the 32-bit hash of the same text.
    EXPECT_EQ(Kelto_GetHashID64("Input Update"), 0x2651720A4259D1DFull);
    EXPECT_EQ(Kelto_GetHashID64(nullptr), 0u);
    EXPECT_EQ(Kelto_GetHashID64(""), 0u);
    // Sign extension to 64 bits.
    EXPECT_EQ(Kelto_GetHashID64("\xE9"), 0xFFFFFFFFFFFFFFE9ull);
}

TEST(KeltoHashID, SeedContinuesTheHash)
{
    // The seed 101574 is 0x18CC6, the hash of foo, so this is the hash of foofoo2.
    EXPECT_EQ(Kelto_GetHashID_FromSeed(101574u, "foo2"), 0xD771C5F2u);
    EXPECT_EQ(Kelto_GetHashID_FromSeed(Kelto_GetHashID("blah"), "bar"), Kelto_GetHashID("blahbar"));
    EXPECT_EQ(Kelto_GetHashID_FromSeed(Kelto_GetHashID("a"), "bc"), Kelto_GetHashID("abc"));
    EXPECT_EQ(Kelto_GetHashID_FromSeed(77u, nullptr), 77u);
    EXPECT_EQ(Kelto_GetHashID_FromSeed(77u, ""), 77u);
    EXPECT_EQ(Kelto_GetHashID_BytesFromSeed(Kelto_GetHashID_Bytes("ab", 2), "c", 1), Kelto_GetHashID_Bytes("abc", 3));
}

TEST(KeltoHashID, FoldingOnlyAsciiAndSignedBytes)
{
    EXPECT_EQ(Kelto_GetHashID("Textures\\Wall.DDS"), Kelto_GetHashID("textures/wall.dds"));
    // 0xC9 and 0xE9 are the two cases of one letter in Latin-1, but they lie outside ASCII and
    // stay distinct.
    EXPECT_NE(Kelto_GetHashID("Caf\xC9"), Kelto_GetHashID("caf\xE9"));
    // A high byte lowers the running value; the byte hash adds it.
    EXPECT_LT(Kelto_GetHashID_FromSeed(1000u, "\x80"), 1000u * 31u);
    EXPECT_EQ(Kelto_GetHashID_BytesFromSeed(1000u, "\x80", 1), 1000u * 31u + 0x80u);
}

TEST(KeltoHashID, NoExtensionStopsAtLastDot)
{
    EXPECT_EQ(Kelto_GetHashID_NoExtension("Textures\\Wall.dds"), Kelto_GetHashID("textures/wall"));
    EXPECT_EQ(Kelto_GetHashID_NoExtension("nodot"), Kelto_GetHashID("nodot"));
    // The last dot cuts the text even when a separator follows it, so the file name is lost here
    // as well.
    EXPECT_EQ(Kelto_GetHashID_NoExtension("dir.bak\\file"), Kelto_GetHashID("dir"));
    EXPECT_EQ(Kelto_GetHashID_NoExtension("a.b.c"), Kelto_GetHashID("a.b"));
    EXPECT_EQ(Kelto_GetHashID_NoExtension(nullptr), 0u);
    // The only dot comes first, which leaves nothing to hash.
    EXPECT_EQ(Kelto_GetHashID_NoExtension(".hidden"), 0u);
}
