/*
 * Maps the direction of a hit to an animation hash: a list of angle ranges, each with its own
 * animations, is searched in order and one animation is picked. The registrar files the class
 * under its hash with the compound-animation factory, so the factory can make one by that hash and
 * the object then fills itself through ReadFromChunkStream. One entry functor holds both the
 * reading and the writing half of an entry, and the two must agree field by field. The order of
 * the entries matters, since the search stops at the first that can answer.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_flinchtemplate.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
struct FlinchEntryReader
{
    bool operator()(Kelto_Chunk_Stream& xStream, Kelto_CompoundAnimation_FlinchTemplate_Entry& rxEntry) const
    {
        if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
            return false;
        // Write puts out the same order after its version: minimum, maximum, list. A field added
        // to one half alone would shift all that follows it in the stream.
        xStream >> rxEntry.m_fMinAngle >> rxEntry.m_fMaxAngle;
        Kelto_CollectionHelper::StreamFunctor<u32> xAnimations(xStream);
        return Kelto_CollectionHelper::ReadFromChunkStream(rxEntry.m_xAnimations, xAnimations);
    }
    bool Write(Kelto_Chunk_Stream& xStream, const Kelto_CompoundAnimation_FlinchTemplate_Entry& xEntry) const
    {
        xStream << 1u << xEntry.m_fMinAngle << xEntry.m_fMaxAngle;
        Kelto_CollectionHelper::StreamFunctor<u32> xAnimations(xStream);
        return Kelto_CollectionHelper::WriteToChunkStream(xEntry.m_xAnimations, xAnimations);
    }
};

const Kelto_ClassFactory_Registrar<Kelto_CompoundAnimation, Kelto_CompoundAnimation_FlinchTemplate>
    s_xFlinchTemplateRegistrar(Kelto_CompoundAnimation_FlinchTemplate::CLASS_HASH_ID,
                               &Kelto_CompoundAnimation::GetClassFactory);
} // namespace

bool Kelto_CompoundAnimation_FlinchTemplate_Entry::operator==(const Kelto_CompoundAnimation_FlinchTemplate_Entry& x) const
{
    // Angles are compared exactly, without a tolerance, and lists position by position, so {1, 2}
    // and {2, 1} differ. The sizes must match first because the loop indexes both lists by the
    // size of one.
    if (m_fMinAngle != x.m_fMinAngle || m_fMaxAngle != x.m_fMaxAngle ||
        m_xAnimations.GetSize() != x.m_xAnimations.GetSize())
        return false;
    for (u32 u = 0; u < m_xAnimations.GetSize(); ++u)
        if (m_xAnimations[u] != x.m_xAnimations[u])
            return false;
    return true;
}

Kelto_CompoundAnimation_FlinchTemplate::Kelto_CompoundAnimation_FlinchTemplate() {}

Kelto_CompoundAnimation_FlinchTemplate::Kelto_CompoundAnimation_FlinchTemplate(
    const Kelto_CompoundAnimation_FlinchTemplate& xOther)
    : Kelto_CompoundAnimation(xOther), m_xEntries(xOther.m_xEntries)
{
}

Kelto_CompoundAnimation_FlinchTemplate::~Kelto_CompoundAnimation_FlinchTemplate() {}

bool Kelto_CompoundAnimation_FlinchTemplate::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This version belongs to the flinch kind; the base class then reads its own part and the
    // entries come last. A failure in either leaves m_xEntries untouched.
    if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
        return false;
    if (!Kelto_CompoundAnimation::ReadFromChunkStream(xStream))
        return false;
    Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_FlinchTemplate_Entry, FlinchEntryReader> xEntries(
        xStream, FlinchEntryReader());
    return Kelto_CollectionHelper::ReadFromChunkStream(m_xEntries, xEntries);
}

bool Kelto_CompoundAnimation_FlinchTemplate::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 1u;
    Kelto_CompoundAnimation::WriteToChunkStream(xStream);
    Kelto_CompoundAnimation_ElementFunctor<Kelto_CompoundAnimation_FlinchTemplate_Entry, FlinchEntryReader> xEntries(
        xStream, FlinchEntryReader());
    Kelto_CollectionHelper::WriteToChunkStream(m_xEntries, xEntries);
    return true;
}

bool Kelto_CompoundAnimation_FlinchTemplate::ReservedOperation(void*)
{
    KELTO_ASSERT(false, "Not yet implemented.");
    return false;
}

u32 Kelto_CompoundAnimation_FlinchTemplate::FindAnimation(float fAngle) const
{
    for (u32 uEntry = 0; uEntry < m_xEntries.GetSize(); ++uEntry)
    {
        const Kelto_CompoundAnimation_FlinchTemplate_Entry& xEntry = m_xEntries[uEntry];
        if (!Kelto_Maths::IsAngleBetween(fAngle, xEntry.m_fMinAngle, xEntry.m_fMaxAngle, nullptr))
            continue;
        const u32 uCount = xEntry.m_xAnimations.GetSize();
        // An empty entry does not end the search. With a range of 0 to 1 that has no animations
        // and a later one of 0 to 2 that has one, the angle 0.5 is answered by the later one.
        if (uCount == 0)
            continue;
        // Returned without a draw, so the global generator does not advance for a single
        // animation.
        if (uCount == 1)
            return xEntry.m_xAnimations[0];
        return xEntry.m_xAnimations[(u32)Kelto_Random::GetIntInRange(0, (int)(uCount - 1))];
    }
    return 0;
}
