/*
 * Keeps names in numbered slots whose indexes stay valid while other names come and go. A null
 * string marks a free slot, and m_iNumEntries counts the filled ones, which is how Add decides
 * between reusing a slot and growing. In a chunk the list is its count and capacity, followed by
 * an index and a string per filled slot, so gaps survive saving and loading.
 */
#include "kelto/independent/chunksystem/kelto_namelist.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// An entry is its index and a string of at least one word.
const u32 MINIMUM_ENTRY_BYTES = 8;
} // namespace

// Both refusals come before the list is touched, so its old contents remain, but the count and
// capacity are already consumed from the stream.
bool Kelto_NameList::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    s32 iCount = 0;
    s32 iCapacity = 0;
    rxStream >> iCount >> iCapacity;
    if (iCount < 0)
        iCount = 0;
    // Checked in 64 bits before any entry is read: 1000 entries need at least 8000 bytes.
    if ((u64)iCount * MINIMUM_ENTRY_BYTES > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Name list: %d entries do not fit the %u bytes left", iCount, rxStream.GetBytesLeft());
        return false;
    }
    if (iCapacity >= GetCapacity())
    {
        if (iCapacity >= MAX_CAPACITY)
        {
            KELTO_ASSERTF(false, "Name list: a capacity of %d names is refused", iCapacity);
            return false;
        }
        m_axEntries.clear();
        // A stored capacity of 16 gives 17 slots, so index 16 is valid too.
        m_axEntries.resize((size_t)iCapacity + 1);
    }
    m_iNumEntries = iCount;
    for (s32 i = 0; i < iCount; ++i)
    {
        s32 iIndex = 0;
        rxStream >> iIndex;
        // The string of a refused index must still be skipped, or the next index would be read
        // from the middle of it.
        const bool bInside = iIndex >= 0 && iIndex < GetCapacity();
        KELTO_ASSERT(bInside, "index>=0 && index<m_iNumEntriesAllocated");
        if (bInside)
            rxStream >> m_axEntries[(size_t)iIndex];
        else
            rxStream.SkipStringObject();
    }
    return true;
}

void Kelto_NameList::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // Counted from the slots themselves, so the number written matches the pairs that follow.
    s32 iStored = 0;
    for (const Kelto_String& x : m_axEntries)
        iStored += x.IsNull() ? 0 : 1;
    rxStream << iStored << (s32)m_axEntries.size();
    for (s32 i = 0; i < GetCapacity(); ++i)
        if (!m_axEntries[(size_t)i].IsNull())
            rxStream << i << m_axEntries[(size_t)i];
}

void Kelto_NameList::StripCurrentFolder()
{
    for (Kelto_String& xEntry : m_axEntries)
    {
        if (xEntry.IsNull())
            continue;
        // Works on a copy, so names without the prefix keep their separators as they were. Only
        // one leading prefix is removed.
        Kelto_String xNormalised(xEntry);
        xNormalised.NormalisePathSeparators();
        if (xNormalised.GetLength() >= 2 && xNormalised.GetString()[0] == '.' && xNormalised.GetString()[1] == '\\')
            xEntry = xNormalised.GetString() + 2;
    }
}

// Does not look for duplicates: the same name added twice gets two indexes.
s32 Kelto_NameList::Add(const char* szName)
{
    if (!szName)
        return -1;
    if (m_iNumEntries >= GetCapacity())
    {
        // The first new slot follows the old ones: a full list of 16 grows to 32 and returns 16.
        const s32 iIndex = GetCapacity();
        m_axEntries.resize(m_axEntries.empty() ? (size_t)INITIAL_CAPACITY : m_axEntries.size() * 2);
        m_axEntries[(size_t)iIndex] = szName;
        m_iNumEntries = iIndex + 1;
        return iIndex;
    }
    // The lowest free slot wins, so an index given up by Clear is handed out again.
    for (s32 i = 0; i < GetCapacity(); ++i)
    {
        if (m_axEntries[(size_t)i].IsNull())
        {
            m_axEntries[(size_t)i] = szName;
            ++m_iNumEntries;
            return i;
        }
    }
    KELTO_ASSERT(false, "Failed to find free slot in name list");
    return -1;
}

const char* Kelto_NameList::GetName(s32 iIndex) const
{
    if (iIndex < 0 || iIndex >= GetCapacity())
        return nullptr;
    return m_axEntries[(size_t)iIndex].GetString();
}

bool Kelto_NameList::Set(s32 iIndex, const char* szName)
{
    const bool bInside = 0 <= iIndex && iIndex < GetCapacity();
    KELTO_ASSERT(bInside, "invalid index");
    if (!bInside || !szName)
        return false;
    // Replacing a name leaves the count alone; only filling a free slot raises it.
    if (m_axEntries[(size_t)iIndex].IsNull())
        ++m_iNumEntries;
    m_axEntries[(size_t)iIndex] = szName;
    return true;
}

void Kelto_NameList::Clear(s32 iIndex)
{
    const bool bInside = 0 <= iIndex && iIndex < GetCapacity();
    KELTO_ASSERT(bInside, "invalid index");
    if (!bInside)
        return;
    KELTO_ASSERT(!m_axEntries[(size_t)iIndex].IsNull(), "!m_pxList[index].IsNull()");
    // Clearing a free slot must not lower the count a second time.
    if (m_axEntries[(size_t)iIndex].IsNull())
        return;
    m_axEntries[(size_t)iIndex] = Kelto_String();
    --m_iNumEntries;
}
