/*
 * Computes MD5 digests of data that may arrive in pieces. Kelto_MD5_Init must run first, then
 * Kelto_MD5_Update as often as needed, then Kelto_MD5_Final, which zeroes the context, so a new
 * Init is needed before reuse. Between calls the context carries the four state words, a 64-bit
 * bit count and up to 63 bytes waiting for a full block; Transform folds each full 64-byte block
 * into the state. Kelto_MD5_Digest runs the whole sequence over one buffer.
 */
#include "kelto/independent/core/kelto_md5.h"

#include <cstring>

namespace
{
// n must lie in 1 to 31: with n = 0 the right shift would be by 32, which is undefined for a
// 32-bit word. The steps below use 4 to 23.
inline u32 RotateLeft(u32 x, u32 n) { return (x << n) | (x >> (32 - n)); }
// The four round functions, in the forms that need the fewest operations
// (equal to the definitions bit for bit).
inline u32 F(u32 x, u32 y, u32 z) { return z ^ (x & (y ^ z)); }
// F with the roles moved round: a set bit in z picks the bit of x, a clear one that of y.
inline u32 G(u32 x, u32 y, u32 z) { return y ^ (z & (x ^ y)); }
inline u32 H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
inline u32 I(u32 x, u32 y, u32 z) { return y ^ (x | ~z); }

template <u32 (*FUNCTION)(u32, u32, u32), u32 SHIFT>
inline __attribute__((always_inline)) void Step(u32& a, u32 b, u32 c, u32 d, u32 uWord, u32 uConstant)
{
    a = b + RotateLeft(a + FUNCTION(b, c, d) + uWord + uConstant, SHIFT);
}

// Every step written out, so that word indices, constants and rotations are
// immediates and the four words rotate through registers without moves.
void Transform(u32 auState[4], const u8* pBlock)
{
    u32 x[16];
    // Words are assembled low byte first, so the result depends neither on the machine's byte
    // order nor on the alignment of pBlock: bytes 01 02 03 04 give 0x04030201.
    for (u32 i = 0; i < 16; ++i)
        x[i] = static_cast<u32>(pBlock[i * 4]) | (static_cast<u32>(pBlock[i * 4 + 1]) << 8) |
               (static_cast<u32>(pBlock[i * 4 + 2]) << 16) | (static_cast<u32>(pBlock[i * 4 + 3]) << 24);

    u32 a = auState[0], b = auState[1], c = auState[2], d = auState[3];
    Step<F, 7>(a, b, c, d, x[0], 0xd76aa478u);
    Step<F, 12>(d, a, b, c, x[1], 0xe8c7b756u);
    Step<F, 17>(c, d, a, b, x[2], 0x242070dbu);
    Step<F, 22>(b, c, d, a, x[3], 0xc1bdceeeu);
    Step<F, 7>(a, b, c, d, x[4], 0xf57c0fafu);
    Step<F, 12>(d, a, b, c, x[5], 0x4787c62au);
    Step<F, 17>(c, d, a, b, x[6], 0xa8304613u);
    Step<F, 22>(b, c, d, a, x[7], 0xfd469501u);
    Step<F, 7>(a, b, c, d, x[8], 0x698098d8u);
    Step<F, 12>(d, a, b, c, x[9], 0x8b44f7afu);
    Step<F, 17>(c, d, a, b, x[10], 0xffff5bb1u);
    Step<F, 22>(b, c, d, a, x[11], 0x895cd7beu);
    Step<F, 7>(a, b, c, d, x[12], 0x6b901122u);
    Step<F, 12>(d, a, b, c, x[13], 0xfd987193u);
    Step<F, 17>(c, d, a, b, x[14], 0xa679438eu);
    Step<F, 22>(b, c, d, a, x[15], 0x49b40821u);
    Step<G, 5>(a, b, c, d, x[1], 0xf61e2562u);
    Step<G, 9>(d, a, b, c, x[6], 0xc040b340u);
    Step<G, 14>(c, d, a, b, x[11], 0x265e5a51u);
    Step<G, 20>(b, c, d, a, x[0], 0xe9b6c7aau);
    Step<G, 5>(a, b, c, d, x[5], 0xd62f105du);
    Step<G, 9>(d, a, b, c, x[10], 0x02441453u);
    Step<G, 14>(c, d, a, b, x[15], 0xd8a1e681u);
    Step<G, 20>(b, c, d, a, x[4], 0xe7d3fbc8u);
    Step<G, 5>(a, b, c, d, x[9], 0x21e1cde6u);
    Step<G, 9>(d, a, b, c, x[14], 0xc33707d6u);
    Step<G, 14>(c, d, a, b, x[3], 0xf4d50d87u);
    Step<G, 20>(b, c, d, a, x[8], 0x455a14edu);
    Step<G, 5>(a, b, c, d, x[13], 0xa9e3e905u);
    Step<G, 9>(d, a, b, c, x[2], 0xfcefa3f8u);
    Step<G, 14>(c, d, a, b, x[7], 0x676f02d9u);
    Step<G, 20>(b, c, d, a, x[12], 0x8d2a4c8au);
    Step<H, 4>(a, b, c, d, x[5], 0xfffa3942u);
    Step<H, 11>(d, a, b, c, x[8], 0x8771f681u);
    Step<H, 16>(c, d, a, b, x[11], 0x6d9d6122u);
    Step<H, 23>(b, c, d, a, x[14], 0xfde5380cu);
    Step<H, 4>(a, b, c, d, x[1], 0xa4beea44u);
    Step<H, 11>(d, a, b, c, x[4], 0x4bdecfa9u);
    Step<H, 16>(c, d, a, b, x[7], 0xf6bb4b60u);
    Step<H, 23>(b, c, d, a, x[10], 0xbebfbc70u);
    Step<H, 4>(a, b, c, d, x[13], 0x289b7ec6u);
    Step<H, 11>(d, a, b, c, x[0], 0xeaa127fau);
    Step<H, 16>(c, d, a, b, x[3], 0xd4ef3085u);
    Step<H, 23>(b, c, d, a, x[6], 0x04881d05u);
    Step<H, 4>(a, b, c, d, x[9], 0xd9d4d039u);
    Step<H, 11>(d, a, b, c, x[12], 0xe6db99e5u);
    Step<H, 16>(c, d, a, b, x[15], 0x1fa27cf8u);
    Step<H, 23>(b, c, d, a, x[2], 0xc4ac5665u);
    Step<I, 6>(a, b, c, d, x[0], 0xf4292244u);
    Step<I, 10>(d, a, b, c, x[7], 0x432aff97u);
    Step<I, 15>(c, d, a, b, x[14], 0xab9423a7u);
    Step<I, 21>(b, c, d, a, x[5], 0xfc93a039u);
    Step<I, 6>(a, b, c, d, x[12], 0x655b59c3u);
    Step<I, 10>(d, a, b, c, x[3], 0x8f0ccc92u);
    Step<I, 15>(c, d, a, b, x[10], 0xffeff47du);
    Step<I, 21>(b, c, d, a, x[1], 0x85845dd1u);
    Step<I, 6>(a, b, c, d, x[8], 0x6fa87e4fu);
    Step<I, 10>(d, a, b, c, x[15], 0xfe2ce6e0u);
    Step<I, 15>(c, d, a, b, x[6], 0xa3014314u);
    Step<I, 21>(b, c, d, a, x[13], 0x4e0811a1u);
    Step<I, 6>(a, b, c, d, x[4], 0xf7537e82u);
    Step<I, 10>(d, a, b, c, x[11], 0xbd3af235u);
    Step<I, 15>(c, d, a, b, x[2], 0x2ad7d2bbu);
    Step<I, 21>(b, c, d, a, x[9], 0xeb86d391u);

    // Adding the result to the earlier state, not replacing it, chains the blocks and keeps a
    // block's steps from simply being run backwards.
    auState[0] += a;
    auState[1] += b;
    auState[2] += c;
    auState[3] += d;
}
} // namespace

void Kelto_MD5_Init(Kelto_MD5_Context* pContext)
{
    pContext->auCount[0] = pContext->auCount[1] = 0;
    pContext->auState[0] = 0x67452301u;
    pContext->auState[1] = 0xEFCDAB89u;
    pContext->auState[2] = 0x98BADCFEu;
    pContext->auState[3] = 0x10325476u;
}

void Kelto_MD5_Update(Kelto_MD5_Context* pContext, const void* pData, u32 uLength)
{
    const u8* pInput = static_cast<const u8*>(pData);
    // Bytes already buffered, 0 to 63, taken from the bit count before this call's length is
    // added.
    u32 uIndex = (pContext->auCount[0] >> 3) & 0x3F;
    const u32 uBits = uLength << 3;
    pContext->auCount[0] += uBits;
    // A sum smaller than what was added has wrapped: 0xFFFFFFF8 + 16 gives 8, so one is carried
    // into the high word.
    if (pContext->auCount[0] < uBits)
        ++pContext->auCount[1];
    // The three bits that the shift by 3 pushed out: a length of 0x20000000 gives uBits = 0 and
    // adds 1 here.
    pContext->auCount[1] += uLength >> 29;

    const u32 uPartLen = 64 - uIndex;
    u32 i = 0;
    // With 10 bytes buffered and 100 arriving, 54 complete the block, no further full block fits,
    // and the last 46 go to the start of the buffer.
    if (uLength >= uPartLen)
    {
        std::memcpy(&pContext->aucBuffer[uIndex], pInput, uPartLen);
        Transform(pContext->auState, pContext->aucBuffer);
        for (i = uPartLen; i + 63 < uLength; i += 64)
            Transform(pContext->auState, &pInput[i]);
        uIndex = 0;
    }
    if (uLength > i)
        std::memcpy(&pContext->aucBuffer[uIndex], &pInput[i], uLength - i);
}

void Kelto_MD5_Final(Kelto_MD5_Context* pContext, u8 aucDigest[16])
{
    u8 aucBits[8];
    // The length has to be saved before padding, because the padding passes through
    // Kelto_MD5_Update and is counted too.
    for (u32 i = 0; i < 8; ++i)
        aucBits[i] = static_cast<u8>(pContext->auCount[i / 4] >> ((i % 4) * 8));

    static const u8 s_aucPadding[64] = {0x80};
    const u32 uIndex = (pContext->auCount[0] >> 3) & 0x3F;
    // Pads to 56 modulo 64, with at least one byte: index 3 takes 53, index 56 takes 64.
    const u32 uPadLen = (uIndex < 56) ? (56 - uIndex) : (120 - uIndex);
    Kelto_MD5_Update(pContext, s_aucPadding, uPadLen);
    // These 8 bytes complete the block, so this call runs the last Transform and nothing stays
    // buffered.
    Kelto_MD5_Update(pContext, aucBits, 8);

    for (u32 i = 0; i < 16; ++i)
        aucDigest[i] = static_cast<u8>(pContext->auState[i / 4] >> ((i % 4) * 8));
    // The context held the message: leave nothing of it behind.
    std::memset(pContext, 0, sizeof(*pContext));
}

void Kelto_MD5_Digest(const void* pData, u32 uLength, u8 aucDigest[16])
{
    Kelto_MD5_Context xContext;
    Kelto_MD5_Init(&xContext);
    Kelto_MD5_Update(&xContext, pData, uLength);
    Kelto_MD5_Final(&xContext, aucDigest);
}
