/*
 * Enciphers and deciphers buffers in place, 8 bytes at a time, with one key shared by the whole
 * process. Both directions check the size, take the key as four words and then run 32 rounds on
 * each block by itself. The key functions replace or read that shared key, so data must be
 * deciphered under the key it was enciphered with.
 */
#include "kelto/independent/core/kelto_encrypt.h"

#include <cstring>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto_build_settings.h"

namespace
{
const u32 uTEA_DELTA = 0x9E3779B9u;
// The sum encryption ends on: 32 * 0x9E3779B9 = 0x13C6EF3720, cut to 32 bits. Decryption counts
// down from it, so a new delta or round count needs a new value here.
const u32 uTEA_DECRYPT_SUM = 0xC6EF3720u; // 32 rounds of the delta
const u32 uTEA_ROUNDS = 32;

// The default key comes from the build settings: one place to change it, and
// it is never printed or logged.
static_assert(sizeof(KELTO_TEA_DEFAULT_KEY) == 17, "the default cipher key must be 16 characters");

u8 g_aucKey[16];
bool g_bKeySet = false;

void EnsureKey()
{
    if (!g_bKeySet)
    {
        std::memcpy(g_aucKey, KELTO_TEA_DEFAULT_KEY, sizeof(g_aucKey));
        g_bKeySet = true;
    }
}

u32 LoadLE(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

void StoreLE(u8* p, u32 u)
{
    p[0] = static_cast<u8>(u);
    p[1] = static_cast<u8>(u >> 8);
    p[2] = static_cast<u8>(u >> 16);
    p[3] = static_cast<u8>(u >> 24);
}

struct Key
{
    u32 k0, k1, k2, k3;
};

// The current key as four little-endian words, the default when none was set.
Key LoadKey()
{
    EnsureKey();
    return Key{LoadLE(g_aucKey), LoadLE(g_aucKey + 4), LoadLE(g_aucKey + 8), LoadLE(g_aucKey + 12)};
}

// Sizes 8, 16 and 24 pass; 0 and 12 fail, and the callers then leave the data untouched.
bool CheckSize(u32 uDataSize)
{
    KELTO_ASSERT(uDataSize >= 8, "Need at least 64 bits to TEA Encrypt");
    KELTO_ASSERT((uDataSize % 8) == 0, "TEA Encrypt needs quad word aligned data");
    return uDataSize >= 8 && (uDataSize % 8) == 0;
}
} // namespace

void Kelto_TEA_Encrypt(void* pData, u32 uDataSize, bool bSwap)
{
    if (!CheckSize(uDataSize))
        return;
    const Key xKey = LoadKey();
    const u32 k0 = xKey.k0, k1 = xKey.k1, k2 = xKey.k2, k3 = xKey.k3;
    u8* pBlock = static_cast<u8*>(pData);
    for (u32 uOffset = 0; uOffset < uDataSize; uOffset += 8, pBlock += 8)
    {
        u32 L = LoadLE(pBlock);
        u32 R = LoadLE(pBlock + 4);
        // With bSwap the words count as big-endian: bytes 01 02 03 04 load as 0x04030201 and
        // become 0x01020304. The swap after the rounds stores the result in the same order.
        if (bSwap)
        {
            L = Kelto_Endian_Swap32(L);
            R = Kelto_Endian_Swap32(R);
        }
        u32 uSum = 0;
        for (u32 i = 0; i < uTEA_ROUNDS; ++i)
        {
            uSum += uTEA_DELTA;
            L += (R << 4) + (k0 ^ R) + k1 + ((R >> 5) ^ uSum);
            R += (L << 4) + (k2 ^ L) + k3 + ((L >> 5) ^ uSum);
        }
        if (bSwap)
        {
            L = Kelto_Endian_Swap32(L);
            R = Kelto_Endian_Swap32(R);
        }
        StoreLE(pBlock, L);
        StoreLE(pBlock + 4, R);
    }
}

void Kelto_TEA_Decrypt(void* pData, u32 uDataSize)
{
    if (!CheckSize(uDataSize))
        return;
    const Key xKey = LoadKey();
    const u32 k0 = xKey.k0, k1 = xKey.k1, k2 = xKey.k2, k3 = xKey.k3;
    u8* pBlock = static_cast<u8*>(pData);
    for (u32 uOffset = 0; uOffset < uDataSize; uOffset += 8, pBlock += 8)
    {
        u32 L = LoadLE(pBlock);
        u32 R = LoadLE(pBlock + 4);
        u32 uSum = uTEA_DECRYPT_SUM;
        for (u32 i = 0; i < uTEA_ROUNDS; ++i)
        {
            // Reverses one round: R goes back first, because it was changed with the L still held
            // here, then L with the restored R. The delta comes off last, so the first pass uses
            // the full sum.
            R -= (L << 4) + (k2 ^ L) + k3 + ((L >> 5) ^ uSum);
            L -= (R << 4) + (k0 ^ R) + k1 + ((R >> 5) ^ uSum);
            uSum -= uTEA_DELTA;
        }
        StoreLE(pBlock, L);
        StoreLE(pBlock + 4, R);
    }
}

void Kelto_TEA_SetKey(const void* pKey, u32 uLength)
{
    if (uLength != 16)
    {
        KELTO_ASSERT(false, "TEA Key must be 128 bits");
        return;
    }
    std::memcpy(g_aucKey, pKey, sizeof(g_aucKey));
    g_bKeySet = true;
}

void Kelto_TEA_ResetKey()
{
    std::memcpy(g_aucKey, KELTO_TEA_DEFAULT_KEY, sizeof(g_aucKey));
    g_bKeySet = true;
}

void Kelto_TEA_GetKey(u8 (&raucKey)[16])
{
    // Before a key is set, this makes the caller receive the default one.
    EnsureKey();
    std::memcpy(raucKey, g_aucKey, sizeof(raucKey));
}
