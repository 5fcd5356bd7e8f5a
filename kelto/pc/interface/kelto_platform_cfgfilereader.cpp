#include "kelto/pc/interface/kelto_platform_cfgfilereader.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"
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
    : m_hFile(-1), m_bWide(false), m_bBigEndian(false), m_bReadError(false), m_bAfterCarriageReturn(false),
      m_uRemaining(0), m_uBufferFill(0), m_uBufferPos(0)
{
    m_acLine[0] = 0;
}

Kelto_Platform_CfgFileReader::~Kelto_Platform_CfgFileReader()
{
    Close();
}

bool Kelto_Platform_CfgFileReader::Open(const Kelto_UnicodeChar* wszFileName)
{
    KELTO_ASSERT(m_hFile < 0, "!m_hFile");
    m_eOpenRefusal = OPEN_REFUSED_NOT_FOUND;
    if (m_hFile >= 0 || !wszFileName)
        return false;
    char szName[PATH_LENGTH];
    char szPath[PATH_LENGTH];
    Kelto_StringUtil::WideToUTF8(wszFileName, szName, sizeof(szName));
    if (!Kelto_FileAccess::Platform_ResolvePath(szName, szPath, sizeof(szPath)))
        return false;
    // Non-blocking: opening a FIFO would otherwise wait for a writer, and the
    // frame loop with it. Only a regular file is read.
    const int hFile = open(szPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (hFile < 0)
        return false;
    struct stat xStat;
    // An empty file is loaded: it has nothing to run.
    if (fstat(hFile, &xStat) != 0 || !S_ISREG(xStat.st_mode) || xStat.st_size < 0)
    {
        close(hFile);
        return false;
    }
    if (xStat.st_size > static_cast<off_t>(MAX_FILE_BYTES))
    {
        close(hFile);
        m_eOpenRefusal = OPEN_REFUSED_TOO_LARGE;
        return false;
    }
    posix_fadvise(hFile, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_hFile = hFile;
    m_uRemaining = static_cast<u32>(xStat.st_size);
    m_uBufferFill = 0;
    m_uBufferPos = 0;
    m_bReadError = false;
    m_bAfterCarriageReturn = false;
    m_bWide = false;
    m_bBigEndian = false;

    // Byte-order marks: UTF-16 little- or big-endian, or UTF-8 (skipped).
    u8 aucMark[3] = {};
    u32 uMark = 0;
    for (; uMark < 3; ++uMark)
    {
        const int iByte = NextByte();
        if (iByte < 0)
            break;
        aucMark[uMark] = static_cast<u8>(iByte);
    }
    if (uMark >= 2 && ((aucMark[0] == 0xFF && aucMark[1] == 0xFE) || (aucMark[0] == 0xFE && aucMark[1] == 0xFF)))
    {
        m_bWide = true;
        m_bBigEndian = aucMark[0] == 0xFE;
        m_uBufferPos -= uMark - 2;
    }
    else if (!(uMark == 3 && aucMark[0] == 0xEF && aucMark[1] == 0xBB && aucMark[2] == 0xBF))
    {
        m_uBufferPos -= uMark;
    }
    return true;
}

int Kelto_Platform_CfgFileReader::NextByte()
{
    if (m_uBufferPos == m_uBufferFill)
    {
        if (m_uRemaining == 0 || m_hFile < 0)
            return -1;
        const u32 uWant = m_uRemaining < READ_BUFFER_BYTES ? m_uRemaining : READ_BUFFER_BYTES;
        ssize_t iRead;
        do
            iRead = read(m_hFile, m_aucBuffer, uWant);
        while (iRead < 0 && errno == EINTR);
        if (iRead <= 0)
        {
            // A file that shrank ends where it ends; a failing read is an error.
            m_bReadError = iRead < 0;
            m_uRemaining = 0;
            return -1;
        }
        m_uRemaining -= static_cast<u32>(iRead);
        m_uBufferFill = static_cast<u32>(iRead);
        m_uBufferPos = 0;
    }
    return m_aucBuffer[m_uBufferPos++];
}

int Kelto_Platform_CfgFileReader::NextCharacter()
{
    const int iFirst = NextByte();
    if (!m_bWide || iFirst < 0)
        return iFirst;
    // An odd last byte is no character.
    const int iSecond = NextByte();
    if (iSecond < 0)
        return -1;
    return m_bBigEndian ? ((iFirst << 8) | iSecond) : (iFirst | (iSecond << 8));
}

int Kelto_Platform_CfgFileReader::ReadLine(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize)
{
    if (m_hFile < 0)
        return READ_END_OF_FILE;
    if (!wszBuffer || uBufferSize == 0)
        return READ_ERROR;
    // 8-bit lines are kept as bytes and decoded whole; UTF-16 lines go straight
    // into the buffer. What does not fit is read past and noted.
    u32 uStored = 0;
    bool bOverflow = false;
    bool bAny = false;
    for (;;)
    {
        const int iCharacter = NextCharacter();
        // A line ends at a line feed, a carriage return, or both together (files from any system).
        const bool bLineFeedOfPair = m_bAfterCarriageReturn && iCharacter == '\n';
        m_bAfterCarriageReturn = false;
        if (bLineFeedOfPair)
            continue;
        if (iCharacter < 0)
        {
            if (m_bReadError)
                return READ_ERROR;
            if (!bAny)
                return READ_END_OF_FILE;
            break;
        }
        bAny = true;
        // A 0 byte is the file's fault, reported with its line by the caller.
        if (iCharacter == 0)
        {
            m_uRemaining = 0;
            m_uBufferPos = m_uBufferFill;
            return READ_ZERO_BYTE;
        }
        if (iCharacter == '\r')
        {
            m_bAfterCarriageReturn = true;
            break;
        }
        if (iCharacter == '\n')
            break;
        if (m_bWide && uStored + 1 < uBufferSize)
            wszBuffer[uStored++] = static_cast<Kelto_UnicodeChar>(iCharacter);
        else if (!m_bWide && uStored < LINE_BYTES)
            m_acLine[uStored++] = static_cast<char>(iCharacter);
        else
            bOverflow = true;
    }
    return m_bWide ? FinishLine16(wszBuffer, uStored, bOverflow) : FinishLine8(wszBuffer, uBufferSize, uStored, bOverflow);
}

int Kelto_Platform_CfgFileReader::FinishLine8(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize, u32 uBytes, bool bOverflow)
{
    m_acLine[uBytes] = 0;
    // Past a "//" the line is a comment: what is there (too much, not UTF-8)
    // does not matter. A "/" byte is never part of a UTF-8 sequence.
    char* pcComment = std::strstr(m_acLine, "//");
    const u32 uCode = pcComment ? static_cast<u32>(pcComment - m_acLine) : uBytes;
    const char cKept = m_acLine[uCode];
    m_acLine[uCode] = 0;
    const bool bValid = Kelto_StringUtil::IsValidUTF8(m_acLine);
    const u32 uCodeUnits = Kelto_StringUtil::GetUTF8WideLength(m_acLine) - 1;
    m_acLine[uCode] = cKept;
    Kelto_StringUtil::UTF8ToWide(m_acLine, wszBuffer, uBufferSize);
    if ((bOverflow && !pcComment) || uCodeUnits > uBufferSize - 1)
        return READ_LINE_TOO_LONG;
    if (bValid)
        return READ_LINE;
    // Shown to the operator, never run: the bytes as they are in the file.
    static const char s_acHex[] = "0123456789abcdef";
    u32 uOut = 0;
    for (u32 u = 0; u < uBytes && uOut + 4 < uBufferSize; ++u)
    {
        const u8 ucByte = static_cast<u8>(m_acLine[u]);
        if (ucByte >= 0x20 && ucByte < 0x7F)
        {
            wszBuffer[uOut++] = ucByte;
            continue;
        }
        wszBuffer[uOut++] = u'\\';
        wszBuffer[uOut++] = u'x';
        wszBuffer[uOut++] = static_cast<Kelto_UnicodeChar>(s_acHex[ucByte >> 4]);
        wszBuffer[uOut++] = static_cast<Kelto_UnicodeChar>(s_acHex[ucByte & 15]);
    }
    wszBuffer[uOut] = 0;
    return READ_LINE_NOT_UTF8;
}

int Kelto_Platform_CfgFileReader::FinishLine16(Kelto_UnicodeChar* wszBuffer, u32 uStored, bool bOverflow)
{
    wszBuffer[uStored] = 0;
    bool bComment = false;
    for (u32 u = 0; u < uStored; ++u)
    {
        const Kelto_UnicodeChar c = wszBuffer[u];
        if (c == u'/' && u > 0 && wszBuffer[u - 1] == u'/')
            bComment = true;
        // A surrogate without its partner is not text.
        if (c >= 0xD800 && c <= 0xDBFF && u + 1 < uStored && wszBuffer[u + 1] >= 0xDC00 && wszBuffer[u + 1] <= 0xDFFF)
            ++u;
        else if (c >= 0xD800 && c <= 0xDFFF)
            wszBuffer[u] = 0xFFFD;
    }
    return (bOverflow && !bComment) ? READ_LINE_TOO_LONG : READ_LINE;
}

void Kelto_Platform_CfgFileReader::Close()
{
    if (m_hFile < 0)
        return;
    close(m_hFile);
    m_hFile = -1;
    m_uRemaining = 0;
    m_uBufferFill = 0;
    m_uBufferPos = 0;
}

// Downloadable content reaches the platform service only while it runs.
void Platform_DLC_Initialise()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        Kelto_PC_SteamworksDLC::RegisterInstalledCallback();
    }
}

void Platform_DLC_Shutdown()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        Kelto_PC_SteamworksDLC::UnregisterInstalledCallback();
    }
}

void Platform_DLC_LoadFileLists()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        Kelto_PC_SteamworksDLC::ReadAllFileLists();
    }
}

void Platform_DLC_OpenStore()
{
    if (Kelto_PC_Steamworks::IsInitialised())
    {
        Kelto_PC_Steamworks::ActivateOverlay(4);
    }
}

void Platform_DLC_Reset()
{
}
