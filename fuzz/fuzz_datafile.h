#ifndef FUZZ_DATAFILE_H
#define FUZZ_DATAFILE_H

// Writes the bytes behind a data-file magic and reads them back through the
// file layer in uneven pieces, then seeks; shared by the decompressor targets.

#include <cstddef>
#include <cstdio>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"

inline void Kelto_Fuzz_ReadAsDataFile(const char* szPath, const char* szMagic, const u8* pucBody, size_t uBodySize,
                                      u32 uSeekTo)
{
    FILE* pxFile = std::fopen(szPath, "wb");
    if (!pxFile)
        return;
    std::fwrite(szMagic, 1, 8, pxFile);
    std::fwrite(pucBody, 1, uBodySize, pxFile);
    std::fclose(pxFile);
    const s32 iHandle = Kelto_FileAccess::Open(szPath, true);
    if (iHandle == KELTO_INVALID_HANDLE)
        return;
    if (Kelto_FileAccess::CheckFileHeader(iHandle, true))
    {
        u8 aucPiece[3000];
        for (int i = 0; i < 1000 && Kelto_FileAccess::ReadData(iHandle, aucPiece, 1 + (i * 997) % 3000, true); ++i)
        {
        }
        Kelto_FileAccess::Seek(iHandle, uSeekTo, true);
    }
    Kelto_FileAccess::Close(iHandle, true);
}

#endif
