/*
 * Checks the block cipher, the byte-order helpers and the MD5 digest against known answers or
 * against a second way of computing them. The cipher keeps its key between calls, in state that
 * the tests share, so a cipher test starts by setting or resetting the key, and one that installs
 * its own key puts the default back at the end. Buffers are changed in place, which is why the
 * tests keep a copy of the input to compare with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_md5.h"

namespace
{
// Repeatable bytes without a random source: the same size and seed give the same data, so a test
// can call this again in place of keeping a copy. With seed 9, byte 0 is 63, byte 1 is 194 and
// byte 8 is 1048 + 63 + 1 = 1112, cut to 88.
std::vector<u8> Pattern(u32 uSize, u32 uSeed)
{
    std::vector<u8> v(uSize);
    for (u32 i = 0; i < uSize; ++i)
        v[i] = static_cast<u8>(i * 131 + uSeed * 7 + (i >> 3));
    return v;
}

// Reverses the bytes of each whole four-byte word; a tail of one to three bytes stays as it is. A
// second call undoes the first.
void SwapWords(std::vector<u8>& v)
{
    for (std::size_t i = 0; i + 4 <= v.size(); i += 4)
        Kelto_Endian_Swap(&v[i], 4);
}

// High half of the byte first and zeros kept, so 0x0c gives "0c" and 16 bytes give the 32
// lower-case digits of the expected digests.
std::string Hex(const u8* p, u32 n)
{
    static const char* s_szDigits = "0123456789abcdef";
    std::string s;
    for (u32 i = 0; i < n; ++i)
    {
        s += s_szDigits[p[i] >> 4];
        s += s_szDigits[p[i] & 15];
    }
    return s;
}
} // namespace

TEST(KeltoCipher, EncryptThenDecryptRestoresManyBlocks)
{
    Kelto_TEA_ResetKey();
    for (u32 uSize : {8u, 16u, 64u, 208u, 4096u})
    {
        const std::vector<u8> xPlain = Pattern(uSize, uSize);
        std::vector<u8> xData = xPlain;
        Kelto_TEA_Encrypt(xData.data(), uSize, false);
        // Without this check a cipher that did nothing would pass the round trip below.
        EXPECT_NE(xData, xPlain);
        Kelto_TEA_Decrypt(xData.data(), uSize);
        EXPECT_EQ(xData, xPlain) << uSize;
    }
}

TEST(KeltoCipher, RoundFunctionAndKeyAreFixed)
{
    // Pins the round arrangement: a different mixing or key schedule changes
    // these words, and with them every stored file and peer exchange.
    const u8 aucKey[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    // In little-endian order these bytes are the words 1, 2, 3 and 4, which the loop below has as
    // constants.
    Kelto_TEA_SetKey(aucKey, 16);
    u8 aucBlock[8] = {0};
    Kelto_TEA_Encrypt(aucBlock, 8, false);
    // Reference computed from the round definition by hand-written independent code below.
    u32 L = 0, R = 0, uSum = 0;
    for (int i = 0; i < 32; ++i)
    {
        uSum += 0x9E3779B9u;
        // In the first pass R is 0, so L becomes 1 + 2 + 0x9E3779B9 = 0x9E3779BC. The next line
        // needs this new L, so the two lines cannot change places.
        L += (R << 4) + (1u ^ R) + 2u + ((R >> 5) ^ uSum);
        R += (L << 4) + (3u ^ L) + 4u + ((L >> 5) ^ uSum);
    }
    u32 uGotL, uGotR;
    std::memcpy(&uGotL, aucBlock, 4);
    std::memcpy(&uGotR, aucBlock + 4, 4);
    EXPECT_EQ(uGotL, L);
    EXPECT_EQ(uGotR, R);
    Kelto_TEA_ResetKey();
}

TEST(KeltoCipher, SwapEqualsReversingEveryWord)
{
    Kelto_TEA_ResetKey();
    const std::vector<u8> xPlain = Pattern(32, 3);
    std::vector<u8> xSwapped = xPlain;
    Kelto_TEA_Encrypt(xSwapped.data(), 32, true);

    std::vector<u8> xManual = xPlain;
    // Swapping, encrypting without the flag and swapping back must give the same bytes as one call
    // with the flag set.
    SwapWords(xManual);
    Kelto_TEA_Encrypt(xManual.data(), 32, false);
    SwapWords(xManual);
    EXPECT_EQ(xSwapped, xManual);
}

TEST(KeltoCipher, RefusesBadSizesAndKeys)
{
    Kelto_TEA_ResetKey();
    // Zero and sizes that are not a multiple of eight leave the data as it was. The buffer is 16
    // bytes long, so even a call that took size 12 as two blocks would stay inside it.
    for (u32 uSize : {0u, 4u, 12u})
    {
        std::vector<u8> xData = Pattern(16, 1);
        const std::vector<u8> xBefore = xData;
        Kelto_TEA_Encrypt(xData.data(), uSize, false);
        Kelto_TEA_Decrypt(xData.data(), uSize);
        EXPECT_EQ(xData, xBefore) << uSize;
    }

    std::vector<u8> xWithDefault = Pattern(8, 9);
    Kelto_TEA_Encrypt(xWithDefault.data(), 8, false);
    const u8 aucShortKey[15] = {9};
    Kelto_TEA_SetKey(aucShortKey, 15); // refused: the default key stays
    std::vector<u8> xAfter = Pattern(8, 9);
    Kelto_TEA_Encrypt(xAfter.data(), 8, false);
    EXPECT_EQ(xAfter, xWithDefault);

    // A key of the full length does change the result, so the unchanged output above comes from
    // the refusal and not from a key that has no effect.
    const u8 aucOtherKey[16] = {7, 7, 7};
    Kelto_TEA_SetKey(aucOtherKey, 16);
    std::vector<u8> xOther = Pattern(8, 9);
    Kelto_TEA_Encrypt(xOther.data(), 8, false);
    EXPECT_NE(xOther, xWithDefault);
    Kelto_TEA_ResetKey();
    std::vector<u8> xReset = Pattern(8, 9);
    Kelto_TEA_Encrypt(xReset.data(), 8, false);
    EXPECT_EQ(xReset, xWithDefault);
}

TEST(KeltoEndian, SwapsTwoFourAndEightBytes)
{
    u8 auc2[2] = {1, 2};
    Kelto_Endian_Swap(auc2, 2);
    EXPECT_EQ(auc2[0], 2);
    EXPECT_EQ(auc2[1], 1);
    u8 auc4[4] = {1, 2, 3, 4};
    Kelto_Endian_Swap(auc4, 4);
    EXPECT_EQ(std::memcmp(auc4, "\x04\x03\x02\x01", 4), 0);
    u8 auc8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Kelto_Endian_Swap(auc8, 8);
    EXPECT_EQ(std::memcmp(auc8, "\x08\x07\x06\x05\x04\x03\x02\x01", 8), 0);
    // Lengths other than two, four and eight are left alone, here 16 and 3.
    u8 auc16[16] = {1, 2, 3};
    Kelto_Endian_Swap(auc16, 16);
    EXPECT_EQ(auc16[0], 1);
    u8 auc3[3] = {1, 2, 3};
    Kelto_Endian_Swap(auc3, 3);
    EXPECT_EQ(auc3[0], 1);
    EXPECT_EQ(Kelto_Endian_Swap16(0x1234), 0x3412);
    EXPECT_EQ(Kelto_Endian_Swap32(0x12345678u), 0x78563412u);
}

TEST(KeltoMD5, Rfc1321TestSuite)
{
    struct Case { const char* szInput; const char* szDigest; };
    const Case axCases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : axCases)
    {
        u8 aucDigest[16];
        Kelto_MD5_Digest(c.szInput, static_cast<u32>(std::strlen(c.szInput)), aucDigest);
        EXPECT_EQ(Hex(aucDigest, 16), c.szDigest) << c.szInput;

        // The same digest when fed in uneven pieces.
        Kelto_MD5_Context xContext;
        Kelto_MD5_Init(&xContext);
        const u32 uLen = static_cast<u32>(std::strlen(c.szInput));
        for (u32 uPos = 0; uPos < uLen;)
        {
            // Pieces run 1, 2, 4, 1, 2, 4 and so on, the last one cut to what is left: "abc" goes
            // in as 1 + 2 bytes. Empty input skips the loop, so Final follows Init directly.
            const u32 uPiece = (uPos % 7) + 1 < uLen - uPos ? (uPos % 7) + 1 : uLen - uPos;
            Kelto_MD5_Update(&xContext, c.szInput + uPos, uPiece);
            uPos += uPiece;
        }
        Kelto_MD5_Final(&xContext, aucDigest);
        EXPECT_EQ(Hex(aucDigest, 16), c.szDigest) << c.szInput;
    }
}
