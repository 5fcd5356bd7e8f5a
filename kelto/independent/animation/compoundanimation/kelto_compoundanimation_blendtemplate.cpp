/*
 * Streams, compares and searches entries that map float keys to animation hash IDs. Loading is
 * nested: the kind reads its version word and the base body, then the entry collection, and the
 * reader of each entry opens a key collection on the same stream. A version refused at any depth
 * comes back as false through the levels above it. Writing follows the same order, so a change to
 * one side needs the same change on the other.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// One key takes three words: version, key, animation. Key 0.5 with animation 7 is written as 1,
// 0.5, 7, which is the 12 bytes given as its minimum stream size in the header; a layout change
// must update both.
struct BlendKeyReader
{
    bool operator()(Kelto_Chunk_Stream& xStream, Kelto_CompoundAnimation_BlendTemplate_Key& rxKey) const
    {
        if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
            return false;
        xStream >> rxKey.m_fKey >> rxKey.m_uAnimation;
        return true;
    }
    bool Write(Kelto_Chunk_Stream& xStream, const Kelto_CompoundAnimation_BlendTemplate_Key& xKey) const
    {
        xStream << 1u << xKey.m_fKey << xKey.m_uAnimation;
        return true;
    }
};

struct BlendEntryReader
{
    bool operator()(Kelto_Chunk_Stream& xStream, Kelto_CompoundAnimation_BlendTemplate_Entry& rxEntry) const
    {
        if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
            return false;
        xStream >> rxEntry.m_fFirstValue >> rxEntry.m_fSecondValue;
        // The key functor works on the entry's own stream, so the keys are read from where the two
        // values ended.
        Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_BlendTemplate_Key, BlendKeyReader> xKeys(
            xStream, BlendKeyReader());
        return Kelto_CollectionHelper::ReadFromChunkStream(rxEntry.m_xKeys, xKeys);
    }
    bool Write(Kelto_Chunk_Stream& xStream, const Kelto_CompoundAnimation_BlendTemplate_Entry& xEntry) const
    {
        xStream << 1u << xEntry.m_fFirstValue << xEntry.m_fSecondValue;
        Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_BlendTemplate_Key, BlendKeyReader> xKeys(
            xStream, BlendKeyReader());
        return Kelto_CollectionHelper::WriteToChunkStream(xEntry.m_xKeys, xKeys);
    }
};

// Registers the kind under its class hash during static initialisation. It hands over the address
// of the accessor, not a factory object.
const Kelto_ClassFactory_Registrar<Kelto_CompoundAnimation, Kelto_CompoundAnimation_BlendTemplate>
    s_xBlendTemplateRegistrar(Kelto_CompoundAnimation_BlendTemplate::CLASS_HASH_ID,
                              &Kelto_CompoundAnimation::GetClassFactory);
} // namespace

bool Kelto_CompoundAnimation_BlendTemplate_Entry::operator==(const Kelto_CompoundAnimation_BlendTemplate_Entry& x) const
{
    // Sizes are compared before the loop, so an index valid in one key list is valid in the other.
    // Order counts: the same keys in another sequence make the entries unequal.
    if (m_fFirstValue != x.m_fFirstValue || m_fSecondValue != x.m_fSecondValue ||
        m_xKeys.GetSize() != x.m_xKeys.GetSize())
        return false;
    for (u32 u = 0; u < m_xKeys.GetSize(); ++u)
        if (!(m_xKeys[u] == x.m_xKeys[u]))
            return false;
    return true;
}

Kelto_CompoundAnimation_BlendTemplate::Kelto_CompoundAnimation_BlendTemplate()
    : m_fTrailingValue(DEFAULT_TRAILING_VALUE)
{
}

// The base copy has to be named here. Without it the base would be default constructed, and the
// copy would have hash ID 0 and no tags.
Kelto_CompoundAnimation_BlendTemplate::Kelto_CompoundAnimation_BlendTemplate(
    const Kelto_CompoundAnimation_BlendTemplate& xOther)
    : Kelto_CompoundAnimation(xOther), m_xEntries(xOther.m_xEntries), m_fTrailingValue(xOther.m_fTrailingValue)
{
}

Kelto_CompoundAnimation_BlendTemplate::~Kelto_CompoundAnimation_BlendTemplate() {}

bool Kelto_CompoundAnimation_BlendTemplate::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
        return false;
    if (!Kelto_CompoundAnimation::ReadFromChunkStream(xStream))
        return false;
    Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_BlendTemplate_Entry, BlendEntryReader> xEntries(
        xStream, BlendEntryReader());
    if (!Kelto_CollectionHelper::ReadFromChunkStream(m_xEntries, xEntries))
        return false;
    // Reached only after the entries were read. An earlier failure keeps the previous trailing
    // value, but the tags may already be replaced, so an object whose read returned false can be
    // partly filled.
    xStream >> m_fTrailingValue;
    return true;
}

bool Kelto_CompoundAnimation_BlendTemplate::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 1u;
    Kelto_CompoundAnimation::WriteToChunkStream(xStream);
    Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_BlendTemplate_Entry, BlendEntryReader> xEntries(
        xStream, BlendEntryReader());
    Kelto_CollectionHelper::WriteToChunkStream(m_xEntries, xEntries);
    xStream << m_fTrailingValue;
    return true;
}

u32 Kelto_CompoundAnimation_BlendTemplate::GetAnimationHashID() const
{
    // The list is tested before its first entry is touched. Later entries are not consulted: with
    // an empty first entry the answer is 0, even if the second one has keys.
    if (m_xEntries.IsEmpty() || m_xEntries[0].m_xKeys.IsEmpty())
        return 0;
    return m_xEntries[0].m_xKeys[0].m_uAnimation;
}

bool Kelto_CompoundAnimation_BlendTemplate::ReservedOperation(void*)
{
    KELTO_ASSERT(false, "Not yet implemented");
    return false;
}

u32 Kelto_CompoundAnimation_BlendTemplate::FindAnimation(float fKey) const
{
    // Entries are searched in order, and keys in order within each. With {0: A, 0.5: B} followed
    // by {0.5: C}, 0.5 gives B and C is never reached, while 0.25 gives 0 because nothing is
    // interpolated or rounded to a neighbour. A key stored with animation 0 looks the same to the
    // caller as no match.
    for (u32 uEntry = 0; uEntry < m_xEntries.GetSize(); ++uEntry)
    {
        const Kelto_CompoundAnimation_BlendTemplate_Entry& xEntry = m_xEntries[uEntry];
        for (u32 uKey = 0; uKey < xEntry.m_xKeys.GetSize(); ++uKey)
            if (xEntry.m_xKeys[uKey].m_fKey == fKey)
                return xEntry.m_xKeys[uKey].m_uAnimation;
    }
    return 0;
}
