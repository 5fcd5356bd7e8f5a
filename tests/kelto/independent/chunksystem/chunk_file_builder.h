#ifndef CHUNK_FILE_BUILDER_H
#define CHUNK_FILE_BUILDER_H

// Data files and save blocks made byte by byte by a test, and a scratch folder for them.

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class ChunkFileBuilder
{
public:
    explicit ChunkFileBuilder(const char* szMagic = "Kelto   ")
    {
        // Assigned rather than inserted into the empty vector: g++ 12 misreads that insert as
        // an overflow when it is inlined.
        if (szMagic)
            m_auc.assign(szMagic, szMagic + 8);
    }
    // A chunk: the 16-byte header (size counts the header, the extra header fields and the
    // data, plus iSizeAdjust), the extra header fields, then the data.
    ChunkFileBuilder& Chunk(const char* szCode, const std::vector<u8>& aucExtraHeader, const std::vector<u8>& aucData,
                            u32 uVersion = 0, u32 uFlags = 0, s32 iSizeAdjust = 0)
    {
        const u32 uSize = (u32)(16 + aucExtraHeader.size() + aucData.size() + iSizeAdjust);
        m_auc.insert(m_auc.end(), szCode, szCode + 4);
        Word(uSize);
        Word(uVersion);
        Word(uFlags);
        m_auc.insert(m_auc.end(), aucExtraHeader.begin(), aucExtraHeader.end());
        m_auc.insert(m_auc.end(), aucData.begin(), aucData.end());
        return *this;
    }
    ChunkFileBuilder& End()
    {
        m_auc.insert(m_auc.end(), 16, 0);
        return *this;
    }
    ChunkFileBuilder& Word(u32 u)
    {
        u8 auc[4];
        std::memcpy(auc, &u, 4);
        m_auc.insert(m_auc.end(), auc, auc + 4);
        return *this;
    }
    const std::vector<u8>& Bytes() const { return m_auc; }

private:
    std::vector<u8> m_auc;
};

// uCount bytes counting up from uFirst.
inline std::vector<u8> CountingBytes(u32 uCount, u8 uFirst)
{
    std::vector<u8> auc(uCount);
    for (u32 u = 0; u < uCount; ++u)
        auc[u] = (u8)(uFirst + u);
    return auc;
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        char acTemplate[] = "/tmp/kelto_loading_XXXXXX";
        const char* szPath = mkdtemp(acTemplate);
        m_sPath = szPath ? szPath : "/tmp";
    }
    ~ScratchFolder()
    {
        std::error_code xError;
        std::filesystem::remove_all(m_sPath, xError);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(const std::string& sName, const std::vector<u8>& auc) const
    {
        const std::string sPath = m_sPath + "/" + sName;
        std::ofstream xFile(sPath, std::ios::binary);
        xFile.write(reinterpret_cast<const char*>(auc.data()), (std::streamsize)auc.size());
        return sPath;
    }
    std::string PathOf(const std::string& sName) const { return m_sPath + "/" + sName; }

private:
    std::string m_sPath;
};

#endif
