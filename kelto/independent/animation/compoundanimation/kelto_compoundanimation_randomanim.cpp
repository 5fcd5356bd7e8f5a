/*
 * Holds a list of animation hashes and picks one of them at each request, drawing from the global
 * random generator. The object is registered with the compound-animation factory by its class hash
 * and streams itself as version, base part, float and list, in that order both ways. Because each
 * request draws afresh, two calls in a row can give different animations.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_randomanim.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const Kelto_ClassFactory_Registrar<Kelto_CompoundAnimation, Kelto_CompoundAnimation_RandomAnim>
    s_xRandomAnimRegistrar(Kelto_CompoundAnimation_RandomAnim::CLASS_HASH_ID, &Kelto_CompoundAnimation::GetClassFactory);
} // namespace

Kelto_CompoundAnimation_RandomAnim::Kelto_CompoundAnimation_RandomAnim() : m_fTrailingValue(0.0f) {}

Kelto_CompoundAnimation_RandomAnim::Kelto_CompoundAnimation_RandomAnim(const Kelto_CompoundAnimation_RandomAnim& xOther)
    : Kelto_CompoundAnimation(xOther), m_xAnimations(xOther.m_xAnimations), m_fTrailingValue(xOther.m_fTrailingValue)
{
}

Kelto_CompoundAnimation_RandomAnim::~Kelto_CompoundAnimation_RandomAnim() {}

bool Kelto_CompoundAnimation_RandomAnim::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
        return false;
    if (!Kelto_CompoundAnimation::ReadFromChunkStream(xStream))
        return false;
    // Stored before the list it follows in the object.
    xStream >> m_fTrailingValue;
    // The list comes last and its result is the result of the whole read, so on false the float
    // has already been replaced.
    Kelto_CollectionHelper::StreamFunctor<u32> xAnimations(xStream);
    return Kelto_CollectionHelper::ReadFromChunkStream(m_xAnimations, xAnimations);
}

bool Kelto_CompoundAnimation_RandomAnim::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 1u;
    Kelto_CompoundAnimation::WriteToChunkStream(xStream);
    xStream << m_fTrailingValue;
    Kelto_CollectionHelper::StreamFunctor<u32> xAnimations(xStream);
    return Kelto_CollectionHelper::WriteToChunkStream(m_xAnimations, xAnimations);
}

bool Kelto_CompoundAnimation_RandomAnim::ReservedOperation(void*)
{
    KELTO_ASSERT(false, "Not yet implemented.");
    return false;
}

u32 Kelto_CompoundAnimation_RandomAnim::ChooseAnimation(u32* puIndex) const
{
    const u32 uCount = m_xAnimations.GetSize();
    // Returns before *puIndex is written, so a caller that passes an index must set it beforehand
    // or test for 0. It also keeps uCount - 1 below from wrapping round.
    if (uCount == 0)
        return 0;
    // The upper bound is the last index: three animations give the bounds 0 and 2.
    const u32 uIndex = (u32)Kelto_Random::GetInt(0, (int)(uCount - 1));
    if (puIndex)
        *puIndex = uIndex;
    return m_xAnimations[uIndex];
}
