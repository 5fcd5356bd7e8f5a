#include "kelto/independent/core/kelto_md5.h"

#include <cstring>

namespace
{
inline u32 RotateLeft(u32 x, u32 n) { return (x << n) | (x >> (32 - n)); }
inline u32 F(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
inline u32 G(u32 x, u32 y, u32 z) { return (x & z) | (y & ~z); }
inline u32 H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }
inline u32 I(u32 x, u32 y, u32 z) { return y ^ (x | ~z); }

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
const u32 g_auT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const u32 g_auShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Transform(u32 auState[4], const u8* pBlock)
{
    u32 x[16];
    for (u32 i = 0; i < 16; ++i)
        x[i] = static_cast<u32>(pBlock[i * 4]) | (static_cast<u32>(pBlock[i * 4 + 1]) << 8) |
               (static_cast<u32>(pBlock[i * 4 + 2]) << 16) | (static_cast<u32>(pBlock[i * 4 + 3]) << 24);

    u32 a = auState[0], b = auState[1], c = auState[2], d = auState[3];
    for (u32 i = 0; i < 64; ++i)
    {
        const u32 uRound = i / 16;
        u32 f, g;
        switch (uRound)
        {
        case 0: f = F(b, c, d); g = i; break;
        case 1: f = G(b, c, d); g = (5 * i + 1) % 16; break;
        case 2: f = H(b, c, d); g = (3 * i + 5) % 16; break;
        default: f = I(b, c, d); g = (7 * i) % 16; break;
        }
        const u32 uNew = b + RotateLeft(a + f + x[g] + g_auT[i], g_auShift[uRound][i % 4]);
        a = d;
        d = c;
        c = b;
        b = uNew;
    }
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
    u32 uIndex = (pContext->auCount[0] >> 3) & 0x3F;
    const u32 uBits = uLength << 3;
    pContext->auCount[0] += uBits;
    if (pContext->auCount[0] < uBits)
        ++pContext->auCount[1];
    pContext->auCount[1] += uLength >> 29;

    const u32 uPartLen = 64 - uIndex;
    u32 i = 0;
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
    for (u32 i = 0; i < 8; ++i)
        aucBits[i] = static_cast<u8>(pContext->auCount[i / 4] >> ((i % 4) * 8));

    static const u8 s_aucPadding[64] = {0x80};
    const u32 uIndex = (pContext->auCount[0] >> 3) & 0x3F;
    const u32 uPadLen = (uIndex < 56) ? (56 - uIndex) : (120 - uIndex);
    Kelto_MD5_Update(pContext, s_aucPadding, uPadLen);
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
