#include "kelto/pc/interface/kelto_platform_cfgfilereader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

namespace
{
const u32 PATH_LENGTH = 1024;
}

Kelto_CfgFileReader* Platform_CreateCfgFileReader()
{
    return KELTO_NEW Kelto_Platform_CfgFileReader();
}

Kelto_Platform_CfgFileReader::Kelto_Platform_CfgFileReader()
    : m_hFile(-1), m_pView(nullptr), m_uViewSize(0), m_bWide(false), m_uRemaining(0), m_pRead(nullptr)
{
}

Kelto_Platform_CfgFileReader::~Kelto_Platform_CfgFileReader()
{
    Close();
}

bool Kelto_Platform_CfgFileReader::Open(const Kelto_UnicodeChar* wszFileName)
{
    KELTO_ASSERT(m_hFile < 0, "!m_hFile");
    if (m_hFile >= 0 || !wszFileName)
        return false;
    char szName[PATH_LENGTH];
    char szPath[PATH_LENGTH];
    Kelto_StringUtil::WideToUTF8(wszFileName, szName, sizeof(szName));
    if (!Kelto_FileAccess::Platform_ResolvePath(szName, szPath, sizeof(szPath)))
        return false;
    const int hFile = open(szPath, O_RDONLY | O_CLOEXEC);
    if (hFile < 0)
        return false;
    posix_fadvise(hFile, 0, 0, POSIX_FADV_SEQUENTIAL);
    struct stat xStat;
    // An empty file cannot be mapped; a file beyond 32-bit sizes is not a configuration file.
    if (fstat(hFile, &xStat) != 0 || !S_ISREG(xStat.st_mode) || xStat.st_size <= 0 || xStat.st_size > 0xFFFFFFFFll)
    {
        close(hFile);
        return false;
    }
    const u32 uSize = static_cast<u32>(xStat.st_size);
    void* pView = mmap(nullptr, uSize, PROT_READ, MAP_PRIVATE, hFile, 0);
    if (pView == MAP_FAILED)
    {
        close(hFile);
        return false;
    }
    m_hFile = hFile;
    m_pView = pView;
    m_uViewSize = uSize;
    const u8* pBytes = static_cast<const u8*>(pView);
    if (uSize >= 2 && pBytes[0] == 0xFF && pBytes[1] == 0xFE)
    {
        m_bWide = true;
        m_pRead = pBytes + 2;
        m_uRemaining = uSize / 2 - 1;
    }
    else
    {
        m_bWide = false;
        m_pRead = pBytes;
        m_uRemaining = uSize;
    }
    return true;
}

int Kelto_Platform_CfgFileReader::ReadLine(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize)
{
    if (m_uRemaining == 0 || !m_pRead)
        return READ_END_OF_FILE;
    if (!wszBuffer || uBufferSize == 0)
        return READ_ERROR;
    u32 uStored = 0;
    while (uStored + 1 < uBufferSize && m_uRemaining > 0)
    {
        Kelto_UnicodeChar c;
        if (m_bWide)
        {
            c = static_cast<Kelto_UnicodeChar>(m_pRead[0] | (m_pRead[1] << 8));
            m_pRead += 2;
        }
        else
            c = static_cast<Kelto_UnicodeChar>(*m_pRead++);
        --m_uRemaining;
        if (c == 0)
        {
            KELTO_ASSERT(false, "Hit EOF unexpectedly");
            m_uRemaining = 0;
            return READ_END_OF_FILE;
        }
        if (c == 13)
            continue;
        if (c == 10)
            break;
        wszBuffer[uStored++] = c;
    }
    wszBuffer[uStored] = 0;
    return READ_LINE;
}

void Kelto_Platform_CfgFileReader::Close()
{
    if (m_hFile < 0)
        return;
    munmap(const_cast<void*>(m_pView), m_uViewSize);
    close(m_hFile);
    m_hFile = -1;
    m_pView = nullptr;
    m_uViewSize = 0;
    m_pRead = nullptr;
    m_uRemaining = 0;
}

// Downloadable content reaches the platform service only while it runs.
void Platform_DLC_Initialise()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        // Waiting for the Steam content lists: Kelto_PC_SteamworksDLC::RegisterInstalledCallback().
    }
}

void Platform_DLC_Shutdown()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        // Waiting for the Steam content lists: Kelto_PC_SteamworksDLC::UnregisterInstalledCallback().
    }
}

void Platform_DLC_LoadFileLists()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        // Waiting for the Steam content lists: Kelto_PC_SteamworksDLC::LoadFileLists().
    }
}

void Platform_DLC_OpenStore()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        // Waiting for the Steamworks searches: Kelto_PC_Steamworks::ActivateOverlay(4).
    }
}

void Platform_DLC_Reset()
{
}
