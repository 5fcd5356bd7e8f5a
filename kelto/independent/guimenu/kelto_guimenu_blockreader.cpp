#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

#include <cstring>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_GUIMenu_CheckedAdd(u32 uA, u32 uB, u32& ruSum)
{
    if (uA > 0xFFFFFFFFu - uB)
        return false;
    ruSum = uA + uB;
    return true;
}

Kelto_GUIMenu_BlockReader::Kelto_GUIMenu_BlockReader(Kelto_Chunk_Stream& rxStream, const char* szBlockName)
    : m_pxStream(&rxStream), m_szBlockName(szBlockName ? szBlockName : ""), m_bFailed(false)
{
}

void Kelto_GUIMenu_BlockReader::Fail(u32 uWanted)
{
    if (!m_bFailed)
        KELTO_ASSERTF(false, "%s: the block is cut short (%u bytes wanted, %u left)", m_szBlockName, uWanted,
                      GetBytesLeft());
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
        KELTO_ASSERTF(false, "%s version unknown (%u > %u)", m_szBlockName, uVersion, uHighest);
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
    for (bool bFirst = true;; bFirst = false)
    {
        char acGroup[4];
        if (!Take(acGroup, 4))
        {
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
        KELTO_ASSERTF(false, "%s: a text longer than %u characters is cut", m_szBlockName, uCapacity - 1);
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
    const u64 uNeeded = (u64)uCount * (u64)uBytesEach;
    const u32 uLeft = GetBytesLeft();
    if (uNeeded <= uLeft)
        return true;
    KELTO_ASSERTF(false, "%s: %u %s do not fit the %u bytes left", m_szBlockName, uCount, szWhat ? szWhat : "items",
                  uLeft);
    m_bFailed = true;
    return false;
}
