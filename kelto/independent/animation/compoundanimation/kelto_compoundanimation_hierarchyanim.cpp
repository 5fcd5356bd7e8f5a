/*
 * Carries one animation hash and one float in the shape of a compound animation, so that code
 * working with the base class can treat a lone animation like the other kinds. The registrar files
 * the class with the compound-animation factory, which is how copies and objects made by class
 * hash come about. Reading and writing are complete and mirror each other, although both assert
 * first.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_hierarchyanim.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const Kelto_ClassFactory_Registrar<Kelto_CompoundAnimation, Kelto_CompoundAnimation_HierarchyAnim>
    s_xHierarchyAnimRegistrar(Kelto_CompoundAnimation_HierarchyAnim::CLASS_HASH_ID,
                              &Kelto_CompoundAnimation::GetClassFactory);
} // namespace

Kelto_CompoundAnimation_HierarchyAnim::Kelto_CompoundAnimation_HierarchyAnim()
    : m_uAnimation(0), m_fTrailingValue(0.0f)
{
}

Kelto_CompoundAnimation_HierarchyAnim::Kelto_CompoundAnimation_HierarchyAnim(u32 uAnimation)
    : m_uAnimation(uAnimation), m_fTrailingValue(0.0f)
{
}

Kelto_CompoundAnimation_HierarchyAnim::Kelto_CompoundAnimation_HierarchyAnim(
    const Kelto_CompoundAnimation_HierarchyAnim& xOther)
    : Kelto_CompoundAnimation(xOther), m_uAnimation(xOther.m_uAnimation), m_fTrailingValue(xOther.m_fTrailingValue)
{
}

Kelto_CompoundAnimation_HierarchyAnim::~Kelto_CompoundAnimation_HierarchyAnim() {}

bool Kelto_CompoundAnimation_HierarchyAnim::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    KELTO_ASSERT(false, "I don't think these should be getting read from chunk streams, I'm not sure tho, let me "
                        "know if you see this");
    if (!Kelto_CompoundAnimation_ReadKindVersion(xStream))
        return false;
    if (!Kelto_CompoundAnimation::ReadFromChunkStream(xStream))
        return false;
    // Reached after both versions and the base part were accepted; a failure before this leaves
    // the two fields as they were.
    xStream >> m_uAnimation >> m_fTrailingValue;
    return true;
}

bool Kelto_CompoundAnimation_HierarchyAnim::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    KELTO_ASSERT(false, "I don't think these should be getting written to chunk streams, I'm not sure tho, let me "
                        "know if you see this");
    // Version, base part, hash, float: ReadFromChunkStream takes them back in this order.
    xStream << 1u;
    Kelto_CompoundAnimation::WriteToChunkStream(xStream);
    xStream << m_uAnimation << m_fTrailingValue;
    return true;
}

bool Kelto_CompoundAnimation_HierarchyAnim::ReservedOperation(void*)
{
    KELTO_ASSERT(false, "Not yet implemented.");
    return false;
}
