/*
 * Loads, saves, prints and compares queries, and walks each queried tag along its chain of
 * ancestors. A stored query is a version, an element count, and then a 4-byte tag hash and a
 * 4-byte mode per element. In a search each element has a cursor: Initialise must come first and
 * turns the mode into a range of chain positions, Advance moves to the next usable one, and Reset
 * returns to the first. What is usable depends on registration counts that the resource libraries
 * keep in the shared chains.
 */
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/debugging/kelto_assert.h"

using namespace Kelto_MetaTag_FallbackModes;

// ---------------------------------------------------------------------------
// Query

const char* Kelto_MetaTag_Query::GetModeName(u32 uMode)
{
    switch (uMode)
    {
    case MODE_REQUIRED: return "Required";
    case MODE_FALLBACK: return "FallBack";
    case MODE_FALLBACK_TO_ROOT: return "FallBackToRoot";
    case MODE_FALLBACK_TO_NO_TAG: return "FallBackToNoTag";
    default: return "Unknown";
    }
}

// The query changes only after the version, the count and the size check have passed; an early
// false leaves it as it was.
bool Kelto_MetaTag_Query::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(1, 0xFFFFFFFFu))
        return false;
    if (xStream.GetBytesLeft() < 4)
        return false;
    u32 uStoredCount = 0;
    xStream >> uStoredCount;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // The product is made in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
    // pass the check.
    if (static_cast<u64>(uStoredCount) * 8 > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Kelto_MetaTag_Query::ReadFromChunkStream - %u elements but %u bytes left", uStoredCount,
                      uBytesLeft);
        return false;
    }
    for (u32 u = 0; u < uStoredCount; ++u)
    {
        Kelto_MetaTag_QueryElement xElement;
        xStream >> xElement.uTagHash >> xElement.uFallbackMode;
        // Elements past the room are read and dropped so the stream stays in step.
        KELTO_ASSERT(u < KELTO_METATAG_QUERY_MAX_SIZE, "Too many elements in query chunk");
        if (u < KELTO_METATAG_QUERY_MAX_SIZE)
            axElements[u] = xElement;
    }
    // With 20 stored elements the first 16 are kept, and the read still succeeds.
    uNumElements = uStoredCount < KELTO_METATAG_QUERY_MAX_SIZE ? uStoredCount : KELTO_METATAG_QUERY_MAX_SIZE;
    return true;
}

bool Kelto_MetaTag_Query::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const u32 uVersion = 1;
    xStream << uVersion << uNumElements;
    for (u32 u = 0; u < uNumElements && u < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        xStream << axElements[u].uTagHash << axElements[u].uFallbackMode;
    return true;
}

void Kelto_MetaTag_Query::AppendToText(Kelto_StringBuffer<256>& rxOut, const Kelto_MetaTag_Library* pxLibrary) const
{
    for (u32 u = 0; u < uNumElements && u < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
    {
        const Kelto_MetaTag_QueryElement& xElement = axElements[u];
        if (u)
            rxOut.AppendFormat("%s", " / ");
        rxOut.AppendFormat("%s", "<");
        // Without a library, or for a tag it does not hold, the hash is printed in place of the
        // name, such as 0x0000002A: Required.
        const Kelto_MetaTag* pxTag = pxLibrary ? pxLibrary->FindTag(xElement.uTagHash) : nullptr;
        if (pxTag)
            rxOut.AppendFormat("%s: %s", pxTag->GetName().GetString() ? pxTag->GetName().GetString() : "",
                               GetModeName(xElement.uFallbackMode));
        else
            rxOut.AppendFormat("0x%08X: %s", xElement.uTagHash, GetModeName(xElement.uFallbackMode));
        rxOut.AppendFormat("%s", ">");
    }
}

// Order counts: the same elements in another order compare unequal. Slots past the count are
// ignored.
bool Kelto_MetaTag_Query::operator==(const Kelto_MetaTag_Query& xOther) const
{
    if (uNumElements != xOther.uNumElements)
        return false;
    for (u32 u = 0; u < uNumElements && u < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        if (!(axElements[u] == xOther.axElements[u]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Cursor

bool MetaTagQueryData::IsUsable(u32 uPosition) const
{
    // Skipping tags with no registration spares the search combinations that cannot match. The
    // terminal node passes without a count, since it stands for no tag.
    const Kelto_MetaTag_Node& xNode = m_pxEntry->m_xNodes[uPosition];
    return xNode.m_uTagHashID == 0 || xNode.m_uNumberOfRegistersAnimations != 0;
}

// Gives m_uLimit when nothing usable is left, so callers compare with the limit, which must be set
// before the call.
u32 MetaTagQueryData::FindUsable(u32 uFrom) const
{
    for (u32 u = uFrom; u < m_uLimit; ++u)
        if (IsUsable(u))
            return u;
    return m_uLimit;
}

bool MetaTagQueryData::Initialise(const Kelto_MetaTag_AncestorsEntry& xEntry, u32 uMode)
{
    // Only a pointer to the entry is kept, so the entry must outlive the cursor.
    m_pxEntry = &xEntry;
    m_uMode = uMode;
    m_uStart = m_uLimit = m_uCurrent = 0;
    const u32 uNumNodes = xEntry.m_xNodes.GetSize();
    bool bValid = true;
    switch (uMode)
    {
    case MODE_UNSET:
        KELTO_ASSERT(false, "MetaTagQueryData::MetaTagQueryData Unexpected mode");
        [[fallthrough]];
    case MODE_REQUIRED:
    case MODE_FALLBACK:
    case MODE_FALLBACK_TO_ROOT:
        // For the chain [tag, parent, root, terminal] the limit is 4 with MODE_FALLBACK, 3 with
        // MODE_FALLBACK_TO_ROOT, which shuts out the terminal, and 1 otherwise.
        if (uMode == MODE_FALLBACK)
            m_uLimit = uNumNodes;
        else if (uMode == MODE_FALLBACK_TO_ROOT)
            m_uLimit = uNumNodes > 0 ? uNumNodes - 1 : 0;
        else
            m_uLimit = uNumNodes > 0 ? 1 : 0;
        m_uStart = FindUsable(0);
        bValid = m_uStart < m_uLimit;
        break;
    case MODE_FALLBACK_TO_NO_TAG:
        // Position 1 is at or past the limit, where GetCurrentTag gives 0, so it serves as no tag.
        // An unused tag starts there at once, and the element is valid either way.
        m_uLimit = uNumNodes > 0 ? 1 : 0;
        m_uStart = (m_uLimit > 0 && IsUsable(0)) ? 0 : 1;
        break;
    default: break;
    }
    m_uCurrent = m_uStart;
    return bValid;
}

u32 MetaTagQueryData::GetCurrentTag() const
{
    return m_uCurrent < m_uLimit ? m_pxEntry->m_xNodes[m_uCurrent].m_uTagHashID : 0;
}

bool MetaTagQueryData::Advance()
{
    // Once the range is used up, further calls keep giving false until Reset.
    if (m_uCurrent >= m_uLimit)
        return false;
    switch (m_uMode)
    {
    case MODE_FALLBACK:
    case MODE_FALLBACK_TO_ROOT:
        m_uCurrent = FindUsable(m_uCurrent + 1);
        return m_uCurrent < m_uLimit;
    case MODE_FALLBACK_TO_NO_TAG: m_uCurrent = 1; return true;
    case MODE_UNSET: KELTO_ASSERT(false, "MetaTagQueryData::MetaTagQueryData Unexpected mode"); return false;
    default: return false;
    }
}
