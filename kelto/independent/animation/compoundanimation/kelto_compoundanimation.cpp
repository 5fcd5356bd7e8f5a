/*
 * Holds what the compound animation kinds have in common: hash ID, meta tags, class factory and
 * the shared part of the chunk stream. Loading goes from a kind's version word to the base read
 * here, which fills the tag list, and then back to the kind for its own data. Destruction ties the
 * class to the compound-animation system, since a successful unregistration also empties the query
 * cache.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_CompoundAnimation::Kelto_CompoundAnimation() : m_uHashID(0) {}

Kelto_CompoundAnimation::Kelto_CompoundAnimation(const Kelto_CompoundAnimation& xOther)
    : m_xMetaTags(xOther.m_xMetaTags), m_uHashID(xOther.m_uHashID)
{
}

Kelto_CompoundAnimation::~Kelto_CompoundAnimation()
{
    // A cached answer may hold the animation that is going.
    if (m_uHashID != 0 && Kelto_CompoundAnimation_System::GetLibrary().Unregister(m_uHashID, this))
        Kelto_CompoundAnimation_System::GetQueryCache().Clear();
}

Kelto_ClassFactory<Kelto_CompoundAnimation>& Kelto_CompoundAnimation::GetClassFactory()
{
    // Built on the first call, so registrars running during static initialisation in other source
    // files can use it whatever the order of those files.
    static Kelto_ClassFactory<Kelto_CompoundAnimation> s_xFactory;
    return s_xFactory;
}

Kelto_CompoundAnimation* Kelto_CompoundAnimation::Clone() const
{
    Kelto_CompoundAnimation* pxCopy = nullptr;
    if (!GetClassFactory().Create(*this, pxCopy, true))
        return nullptr;
    return pxCopy;
}

bool Kelto_CompoundAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<BASE_VERSION> xReader(xStream);
    if (!xReader.ReadVersion(BASE_VERSION, 0xFFFFFFFFu))
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found.");
        return false;
    }
    // Two texts for the tools; the server has no use for them.
    xStream.SkipStringObject();
    // The tag list starts right after the second text, so both must be skipped even though neither
    // is kept.
    xStream.SkipStringObject();
    Kelto_CollectionHelper::StreamFunctor<u32> xTags(xStream);
    return Kelto_CollectionHelper::ReadFromChunkStream(m_xMetaTags, xTags);
}

bool Kelto_CompoundAnimation::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << BASE_VERSION;
    // Two empty strings fill the places of the texts that the read skips. An animation that is
    // read and written back therefore loses its texts.
    xStream.WriteChunkString(nullptr, 0);
    xStream.WriteChunkString(nullptr, 0);
    Kelto_CollectionHelper::StreamFunctor<u32> xTags(xStream);
    Kelto_CollectionHelper::WriteToChunkStream(m_xMetaTags, xTags);
    return true;
}

// Nested elements call this too, so one word is consumed per element as well as per kind. On false
// the caller must stop, because the fields behind an unknown version have no known layout.
bool Kelto_CompoundAnimation_ReadKindVersion(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    if (!xReader.ReadVersion(1, 0xFFFFFFFFu))
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found.");
        return false;
    }
    return true;
}
