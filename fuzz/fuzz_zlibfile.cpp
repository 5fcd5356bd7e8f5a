// "KeltoZlb" content three ways, chosen by the first byte. 0: the rest is plain content,
// wrapped by zlib at window bits 13, which must read back identically. 1: the rest is taken
// as a wrapper header and stream. 2: the rest is plain content, wrapped, then damaged (bytes
// changed at places the input picks, or cut short). Damaged data is read from memory and as a
// file through the data-file magic.
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "fuzz/fuzz_datafile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

char s_acPath[64];

void ReadPieces(Kelto_ZlibDecompressor& xDecompressor, std::vector<u8>& aucOut, u8 ucPattern)
{
    u8 aucPiece[40000];
    const u32 auSizes[4] = {1, 7, 20000, 40000};
    for (int i = 0; i < 10000; ++i)
    {
        const u32 uWant = auSizes[(ucPattern >> (2 * (i & 3))) & 3];
        const u32 uGot = xDecompressor.Read(aucPiece, uWant);
        aucOut.insert(aucOut.end(), aucPiece, aucPiece + uGot);
        if (uGot < uWant)
            break;
    }
}

void ReadAsFile(const u8* pucBody, size_t uBodySize)
{
    Kelto_Fuzz_ReadAsDataFile(s_acPath, "KeltoZlb", pucBody, uBodySize, 9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static bool s_bReady = false;
    if (!s_bReady)
    {
        Kelto_Assert_IgnoreAll(true);
        Kelto_FileAccess::Initialise();
        std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_zlib_%d.klt", (int)getpid());
        s_bReady = true;
    }
    if (uSize < 2 || uSize > (1u << 18))
        return 0;
    Kelto_ZlibDecompressor xDecompressor;
    const u32 uMode = pucData[0] % 3;
    if (uMode != 1)
    {
        // In mode 2 the last 8 bytes say where and how to damage the wrapped data.
        if (uMode == 2 && uSize < 12)
            return 0;
        const u8* pucPlain = pucData + 2;
        const size_t uPlain = uSize - 2 - (uMode == 2 ? 8 : 0);
        const u8* pucDamage = pucData + uSize - 8;
        uLongf uBound = compressBound(uPlain) + 64;
        std::vector<u8> aucFile(KELTO_ZLIB_HEADER_SIZE + uBound);
        z_stream xStream = {};
        deflateInit2(&xStream, Z_BEST_SPEED + (pucData[1] % 9), Z_DEFLATED, 13, 4, Z_DEFAULT_STRATEGY);
        xStream.next_in = const_cast<Bytef*>(pucPlain);
        xStream.avail_in = (uInt)uPlain;
        xStream.next_out = aucFile.data() + KELTO_ZLIB_HEADER_SIZE;
        xStream.avail_out = (uInt)uBound;
        const int iResult = deflate(&xStream, Z_FINISH);
        deflateEnd(&xStream);
        if (iResult != Z_STREAM_END)
            abort();
        const u32 auHeader[3] = {0, (u32)xStream.total_out, (u32)uPlain};
        std::memcpy(aucFile.data(), auHeader, sizeof(auHeader));
        aucFile.resize(KELTO_ZLIB_HEADER_SIZE + xStream.total_out);
        if (uMode == 2)
        {
            for (u32 i = 0; i < 3; ++i)
            {
                const u32 uAt = (pucDamage[2 * i] | (pucDamage[2 * i + 1] << 8)) % aucFile.size();
                aucFile[uAt] ^= (u8)(pucDamage[6] | 1);
            }
            if (pucDamage[7] & 1)
                aucFile.resize(aucFile.size() * pucDamage[7] / 256);
            xDecompressor.OpenFromMemory(aucFile.data(), (u32)aucFile.size());
            std::vector<u8> aucOut;
            ReadPieces(xDecompressor, aucOut, pucData[1]);
            xDecompressor.Close();
            ReadAsFile(aucFile.data(), aucFile.size());
            return 0;
        }
        xDecompressor.OpenFromMemory(aucFile.data(), (u32)aucFile.size());
        std::vector<u8> aucOut;
        ReadPieces(xDecompressor, aucOut, pucData[1]);
        if (aucOut.size() != uPlain || (uPlain && std::memcmp(aucOut.data(), pucPlain, uPlain) != 0))
            abort();
        xDecompressor.Close();
        return 0;
    }
    xDecompressor.OpenFromMemory(pucData + 1, (u32)(uSize - 1));
    std::vector<u8> aucOut;
    ReadPieces(xDecompressor, aucOut, pucData[1]);
    xDecompressor.Close();
    ReadAsFile(pucData + 1, uSize - 1);
    return 0;
}
