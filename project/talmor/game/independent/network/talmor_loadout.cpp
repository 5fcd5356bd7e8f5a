/*
 * Holds a loadout's items as two parallel arrays, hashes and counts, and carries the loadout
 * through a chunk stream. SetItemCount must come before AppendItem, because it empties both arrays
 * and sets the limit that appending obeys. Reading gives zero to words an older record lacks, and
 * fills a separate loadout that replaces this one only at the end, so a refused record changes
 * nothing.
 */
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/network/talmor_server.h"

void Talmor_Loadout::SetItemCount(u32 uCount)
{
    m_uItemCount = uCount;
    m_xItemHashes.Clear();
    m_xItemCounts.Clear();
    m_xItemHashes.Reserve(uCount);
    m_xItemCounts.Reserve(uCount);
}

bool Talmor_Loadout::AppendItem(u32 uHash, s32 iCount)
{
    // Both arrays are checked, as a hash and its count must share an index.
    if (m_xItemHashes.GetSize() >= m_uItemCount || m_xItemCounts.GetSize() >= m_uItemCount)
        return false;
    return m_xItemHashes.PushBack(uHash) && m_xItemCounts.PushBack(iCount);
}

void Talmor_Loadout::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uVERSION;
    for (u32 uWord : auSelections)
        xStream << uWord;
    xStream << m_uItemCount << (uConfirmed != 0);
    for (u32 u = 0; u < m_uItemCount; ++u)
        xStream << GetItemHash(u) << GetItemQuantity(u);
}

bool Talmor_Loadout::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uVERSION, 0xFFFFFFFFu))
        return false;
    u32 auWords[NUM_WORDS] = {};
    // The blueprint, rifle and other words are in every version; pistol came with 2, bins with 3, rock with 4.
    const u32 auFirstVersion[NUM_WORDS] = {0, 0, 2, 0, 3, 4};
    // A version 2 record, for example, supplies the pistol word but leaves bins and rock at 0.
    for (u32 u = 0; u < NUM_WORDS; ++u)
        xReader.ReadU32IfVersionOrDefault(auFirstVersion[u], auWords[u], 0);
    u32 uCount = 0;
    xReader.ReadU32IfVersionOrDefault(1, uCount, 0);
    bool bUseRecord = false;
    xReader.ReadBoolIfVersion(1, bUseRecord);
    xReader.SkipIfVersionInRange(2, 3, 1);
    // The count is the record's own word: pairs the bytes left cannot hold are never asked for.
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // A pair takes 8 bytes: with 20 left, 20 / 8 allows 2 and a count of 3 is refused before
    // anything is reserved.
    if (uCount > uBytesLeft / 8u)
    {
        KELTO_ASSERTF(false, "Invalid loadout item count %u: %u bytes left; the record is refused.", uCount, uBytesLeft);
        return false;
    }
    Talmor_Loadout xRead;
    for (u32 u = 0; u < NUM_WORDS; ++u)
        xRead.auSelections[u] = auWords[u];
    xRead.uConfirmed = bUseRecord ? 1 : 0;
    xRead.SetItemCount(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uHash = 0;
        s32 iCount = 0;
        xStream >> uHash >> iCount;
        xRead.AppendItem(uHash, iCount);
    }
    *this = xRead;
    return true;
}
