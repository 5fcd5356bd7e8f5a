// "KeltoCmp" content three ways, chosen by the first byte. 0: the rest is plain content,
// compressed by the engine's own compressor, which must decompress identically. 1: the rest is
// taken as a package and code stream. 2: the rest is plain content, compressed, then damaged
// (bytes changed at places the input picks, or cut short). Damaged data is read from memory
// and as a file through the data-file magic.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "fuzz/fuzz_datafile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

char s_acPath[64];

void ReadAsFile(const u8* pucBody, size_t uBodySize)
{
    Kelto_Fuzz_ReadAsDataFile(s_acPath, "KeltoCmp", pucBody, uBodySize, 11);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static bool s_bReady = false;
    if (!s_bReady)
    {
        Kelto_Assert_IgnoreAll(true);
        Kelto_FileAccess::Initialise();
        std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_huffman_%d.klt", (int)getpid());
        s_bReady = true;
    }
    if (uSize < 1 || uSize > (1u << 18))
        return 0;
    const u32 uMode = pucData[0] % 3;
    if (uMode != 1)
    {
        if (uMode == 2 && uSize < 10)
            return 0;
        const u8* pucPlain = pucData + 1;
        const u32 uPlain = (u32)(uSize - 1 - (uMode == 2 ? 8 : 0));
        const u8* pucDamage = pucData + uSize - 8;
        u8* pucImage = nullptr;
        u32 uTotal = 0;
        if (!Kelto_Huffman_CompressToMemory(pucPlain, uPlain, &pucImage, &uTotal, false))
            return 0;  // data that does not fit its own size compressed
        if (uMode == 2)
        {
            for (u32 i = 0; i < 3; ++i)
            {
                const u32 uAt = 8 + (pucDamage[2 * i] | (pucDamage[2 * i + 1] << 8)) % (uTotal - 8);
                pucImage[uAt] ^= (u8)(pucDamage[6] | 1);
            }
            if (pucDamage[7] & 1)
                uTotal = 8 + (uTotal - 8) * pucDamage[7] / 256;
            u8* pucOut = nullptr;
            Kelto_Huffman_DecompressToMemory(pucImage + 8, uTotal - 8, &pucOut);
            KELTO_DEALLOCATE(pucOut);
            ReadAsFile(pucImage + 8, uTotal - 8);
            KELTO_DEALLOCATE(pucImage);
            return 0;
        }
        u8* pucOut = nullptr;
        const u32 uDecoded = Kelto_Huffman_DecompressToMemory(pucImage + 8, uTotal - 8, &pucOut);
        if (uDecoded != uPlain || (uPlain && std::memcmp(pucOut, pucPlain, uPlain) != 0))
            abort();
        KELTO_DEALLOCATE(pucOut);
        KELTO_DEALLOCATE(pucImage);
        return 0;
    }
    u8* pucOut = nullptr;
    Kelto_Huffman_DecompressToMemory(pucData + 1, (u32)(uSize - 1), &pucOut);
    KELTO_DEALLOCATE(pucOut);
    ReadAsFile(pucData + 1, uSize - 1);
    return 0;
}
