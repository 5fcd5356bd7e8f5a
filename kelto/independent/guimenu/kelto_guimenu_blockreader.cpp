/*
 * Reads typed fields from a chunk stream through one gate, Take, which compares the size with the
 * bytes left before it reads. The typed readers fill a local and assign the caller's output after
 * success. The first failure sets a flag that makes later reads return false. The position lives
 * in the stream and not in the reader, so several readers can work on one stream in turn, each
 * with its own failure flag. Reports pass through a shared list of sites that remembers which were
 * silenced.
 */
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

#include <cstdarg>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The kind is part of the site key, so silencing a block's long-text report leaves its count
// report audible.
enum ReportKind : u32
{
    REPORT_VERSION = 0,
    REPORT_CUT_SHORT = 1,
    REPORT_COUNT = 2,
    REPORT_LONG_TEXT = 3,
};

// One report site per block name, site number and kind of report.
struct ReportSite
{
    // A copy of the name, so the site does not depend on the reader's borrowed pointer.
    std::string sBlock;
    u32 uSite;
    u32 uKind;
    unsigned int uIgnore;
};

// Searches the sites in order and adds a missing one with an ignore word of 0. The returned
// address is used after the lock is released, which works because no site is ever removed.
unsigned int* FindSite(const char* szBlock, u32 uSite, u32 uKind)
{
    static std::mutex s_xLock;
    // A deque keeps each site where it is as more are added.
    static std::deque<ReportSite> s_axSites;
    std::lock_guard<std::mutex> xLock(s_xLock);
    for (ReportSite& rx : s_axSites)
        if (rx.uSite == uSite && rx.uKind == uKind && rx.sBlock == szBlock)
            return &rx.uIgnore;
    s_axSites.push_back({szBlock, uSite, uKind, 0});
    return &s_axSites.back().uIgnore;
}
} // namespace

bool Kelto_GUIMenu_CheckedAdd(u32 uA, u32 uB, u32& ruSum)
{
    // The subtraction cannot wrap, whereas testing uA + uB could. With uB = 1 the limit is
    // 0xFFFFFFFE: that value still gives 0xFFFFFFFF, and 0xFFFFFFFF is refused.
    if (uA > 0xFFFFFFFFu - uB)
        return false;
    ruSum = uA + uB;
    return true;
}

Kelto_GUIMenu_BlockReader::Kelto_GUIMenu_BlockReader(Kelto_Chunk_Stream& rxStream, const char* szBlockName,
                                                     u32 uSite)
    : m_pxStream(&rxStream), m_szBlockName(szBlockName ? szBlockName : ""), m_uSite(uSite), m_bFailed(false)
{
}

void Kelto_GUIMenu_BlockReader::Report(u32 uKind, const char* szFormat, ...)
{
    unsigned int* puIgnore = FindSite(m_szBlockName, m_uSite, uKind);
    // A site whose ignore word equals the current generation stays silent, and the message is not
    // even formatted.
    if (*puIgnore == g_uAssertGeneration)
        return;
    char acMessage[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(acMessage, szFormat, xArgs, sizeof(acMessage), true);
    va_end(xArgs);
    // File and line are the same for every block reported here, so the site's own ignore word is
    // what tells the reports apart.
    if (Kelto_Assert_Report(__FILE__, __LINE__, "false", acMessage, puIgnore))
        Kelto_Debug_Break();
}

void Kelto_GUIMenu_BlockReader::Fail(u32 uWanted)
{
    if (!m_bFailed)
        Report(REPORT_CUT_SHORT, "%s: the block is cut short (%u bytes wanted, %u left)", m_szBlockName, uWanted,
               GetBytesLeft());
    // Nothing in this class clears the flag again; reading on after a failure takes a new reader.
    m_bFailed = true;
}

bool Kelto_GUIMenu_BlockReader::Take(void* pDestination, u32 uBytes)
{
    if (m_bFailed)
        return false;
    if (GetBytesLeft() < uBytes)
    {
        Fail(uBytes);
        return false;
    }
    // The stream can still deliver less than asked, which counts as the same failure as too few
    // bytes left.
    if (m_pxStream->Read(uBytes, pDestination) != uBytes)
    {
        Fail(uBytes);
        return false;
    }
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadVersion(u32 uHighest, u32& ruVersion)
{
    u32 uVersion = 0;
    if (!Take(&uVersion, 4))
        return false;
    ruVersion = uVersion;
    if (uVersion > uHighest)
    {
        Report(REPORT_VERSION, "%s version unknown (%u > %u)", m_szBlockName, uVersion, uHighest);
        // Set directly and not through Fail, which would add a cut-short report to the version
        // report just made.
        m_bFailed = true;
        return false;
    }
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadU32(u32& ru)
{
    u32 u = 0;
    if (!Take(&u, 4))
        return false;
    ru = u;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadS32(s32& ri)
{
    s32 i = 0;
    if (!Take(&i, 4))
        return false;
    ri = i;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadFloat(f32& rf)
{
    f32 f = 0.0f;
    if (!Take(&f, 4))
        return false;
    rf = f;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadFloats(f32* pfOut, u32 uCount)
{
    // The whole run is checked before the first write, so a count that does not fit leaves pfOut
    // untouched.
    if (!CheckCount(uCount, 4, "floats"))
        return false;
    for (u32 u = 0; u < uCount; ++u)
        if (!ReadFloat(pfOut[u]))
            return false;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadU16(u16& ru)
{
    u16 u = 0;
    if (!Take(&u, 2))
        return false;
    ru = u;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadByte(u8& ruc)
{
    u8 uc = 0;
    if (!Take(&uc, 1))
        return false;
    ruc = uc;
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadString(char* pcBuffer, u32 uCapacity)
{
    return ReadStringGroups(pcBuffer, uCapacity, nullptr);
}

bool Kelto_GUIMenu_BlockReader::ReadStringGroups(char* pcBuffer, u32 uCapacity, bool* pbNull)
{
    if (m_bFailed || !pcBuffer || uCapacity == 0)
        return false;
    u32 uKept = 0;
    bool bCut = false;
    // Text is consumed in groups of four bytes up to the group that holds a zero; whatever follows
    // the zero in that group is padding. "OK" takes one group, while "Menu" takes two, the second
    // one starting with the zero.
    for (bool bFirst = true;; bFirst = false)
    {
        char acGroup[4];
        if (!Take(acGroup, 4))
        {
            // A string that runs out of bytes still leaves a terminated text in the buffer,
            // although the result is false.
            pcBuffer[uKept] = 0;
            return false;
        }
        if (bFirst && pbNull)
        {
            u32 uWord = 0;
            std::memcpy(&uWord, acGroup, 4);
            *pbNull = uWord == KELTO_CHUNK_NULL_STRING;
        }
        bool bEnd = false;
        for (u32 u = 0; u < 4 && !bEnd; ++u)
        {
            // The + 1 keeps room for the terminator: a capacity of 4 keeps three characters.
            // Characters beyond that are dropped but still consumed, so the next field is read
            // from the right place.
            if (acGroup[u] == 0)
                bEnd = true;
            else if (uKept + 1 < uCapacity)
                pcBuffer[uKept++] = acGroup[u];
            else
                bCut = true;
        }
        if (bEnd)
            break;
    }
    pcBuffer[uKept] = 0;
    if (bCut)
        Report(REPORT_LONG_TEXT, "%s: a text longer than %u characters is cut", m_szBlockName, uCapacity - 1);
    return true;
}

bool Kelto_GUIMenu_BlockReader::ReadString(Kelto_String& rxString)
{
    char acBuffer[KELTO_CHUNK_STRING_OBJECT_BUFFER];
    bool bNull = false;
    if (!ReadStringGroups(acBuffer, sizeof(acBuffer), &bNull))
        return false;
    if (bNull)
        rxString.Clear();
    else
        rxString = acBuffer;
    return true;
}

bool Kelto_GUIMenu_BlockReader::CheckCount(u32 uCount, u32 uBytesEach, const char* szWhat)
{
    if (m_bFailed)
        return false;
    // In 32 bits a count of 0x40000000 with 4 bytes each would wrap to 0 and pass; in 64 bits it
    // is 0x100000000 and is refused.
    const u64 uNeeded = (u64)uCount * (u64)uBytesEach;
    const u32 uLeft = GetBytesLeft();
    if (uNeeded <= uLeft)
        return true;
    Report(REPORT_COUNT, "%s: %u %s do not fit the %u bytes left", m_szBlockName, uCount, szWhat ? szWhat : "items",
           uLeft);
    m_bFailed = true;
    return false;
}
