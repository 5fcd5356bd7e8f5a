#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_hierarchyanim.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const Kelto_ClassFactory_Registrar<Kelto_CompoundAnimation_Forwarder, Kelto_CompoundAnimation_HierarchyAnimForwarder>
    s_xHierarchyAnimForwarderRegistrar(Kelto_CompoundAnimation_HierarchyAnimForwarder::CLASS_HASH_ID,
                                       &Kelto_CompoundAnimation_Forwarder::GetClassFactory);

typedef Kelto_HashedResourceSet<Kelto_CompoundAnimation, Kelto_CompoundAnimation_System::NUM_SET_BUCKETS>
    CompoundAnimationSet;

// The library outlives the set that fills it. At exit the library is emptied before the set
// destroys what is left, so those animations find nothing to unregister and leave the shared
// tag counters (whose table may be gone by then) alone.
struct CompoundStatics
{
    CompoundStatics()
        : m_xLibrary(Kelto_CompoundAnimation_System::NUM_LIBRARY_BUCKETS), m_xSet("Compound-Animations")
    {
    }
    ~CompoundStatics()
    {
        m_xLibrary.Clear();
        m_xSet.Clear();
    }
    Kelto_CompoundAnimation_System::Library m_xLibrary;
    CompoundAnimationSet m_xSet;
};
CompoundStatics s_xStatics;

Kelto_ClassFactory<Kelto_CompoundAnimation>& Factory()
{
    return Kelto_CompoundAnimation::GetClassFactory();
}

// The set keeps the first animation under a hash; a later one of the same hash is destroyed
// (it was never filed, so its destructor leaves the kept one's registration alone).
Kelto_CompoundAnimation* Keep(Kelto_CompoundAnimation* pxAnimation, u32 uHashID)
{
    pxAnimation->SetHashID(uHashID);
    if (!s_xStatics.m_xSet.AddResource(uHashID, pxAnimation, true))
    {
        Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(pxAnimation);
        return nullptr;
    }
    Kelto_CompoundAnimation* pxHeld = s_xStatics.m_xSet.GetResource(uHashID);
    if (!pxHeld)
        return nullptr;
    // A kept animation is filed already unless its tags were unknown when it came. Hash 0 is
    // never filed: its destructor would not take it out again.
    if (uHashID != 0 && !s_xStatics.m_xLibrary.IsRegistered(uHashID, pxHeld))
        s_xStatics.m_xLibrary.Register(uHashID, pxHeld);
    return pxHeld;
}

bool FindCompoundAnimationsForCache(const Kelto_MetaTag_Query& xQuery, Kelto_Collection_Vector<void*>& rxOut, void*)
{
    Kelto_CompoundAnimation_System::Library::ResourceList xFound;
    if (!s_xStatics.m_xLibrary.FindResource(xQuery, xFound) || !rxOut.Reserve(xFound.GetSize()))
        return false;
    for (u32 u = 0; u < xFound.GetSize(); ++u)
        rxOut.PushBack(xFound[u]);
    return true;
}

class CompoundAnimationReceiver : public Kelto_Chunk_CompoundAnimation_Receiver
{
public:
    Kelto_CompoundAnimation* CreateFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uResourceHash) override
    {
        return Kelto_CompoundAnimation_System::CreateFromChunkStream(xStream, uResourceHash);
    }
    Kelto_CompoundAnimation* FindCompoundAnimation(u32 uResourceHash) override
    {
        return Kelto_CompoundAnimation_System::FindCompoundAnimation(uResourceHash);
    }
};
CompoundAnimationReceiver s_xReceiver;
} // namespace

void Kelto_CompoundAnimation_System::Initialise()
{
    Kelto_Chunk_CompoundAnimation::SetReceiver(&s_xReceiver);
    GetQueryCache().SetFinder(&FindCompoundAnimationsForCache, nullptr);
}

void Kelto_CompoundAnimation_System::Shutdown()
{
    // Cached answers point at the animations.
    GetQueryCache().Clear();
    GetQueryCache().SetFinder(nullptr, nullptr);
    s_xStatics.m_xSet.Clear();
    s_xStatics.m_xLibrary.Clear();
    Kelto_Chunk_CompoundAnimation::SetReceiver(nullptr);
}

void Kelto_CompoundAnimation_System::Reset()
{
    GetQueryCache().Clear();
}

Kelto_CompoundAnimation* Kelto_CompoundAnimation_System::CreateFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uHashID)
{
    Kelto_CompoundAnimation* pxAnimation = nullptr;
    u32 uClassHash = 0;
    const bool bRead = Factory().ReadObject(xStream, pxAnimation, true, &uClassHash);
    if (bRead && !pxAnimation)
    {
        // A record of class 0 holds no object. Its own site, so that a load reports it even
        // after a record that could not be read.
        KELTO_ASSERT(false, "Failed to create a compound-animation from the specified chunk-stream.");
        return nullptr;
    }
    if (!bRead || !pxAnimation)
    {
        // The factory names the class it looked for; the record's own is named too.
        if (!pxAnimation && uClassHash != 0 && !Factory().IsRegistered(uClassHash, true))
            KELTO_ASSERTF(false, "Failed to create class with hash-ID of %08X - has it been registered?", uClassHash);
        KELTO_ASSERT(false, "Failed to create a compound-animation from the specified chunk-stream.");
        Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(pxAnimation);
        return nullptr;
    }
    return Keep(pxAnimation, uHashID);
}

Kelto_CompoundAnimation* Kelto_CompoundAnimation_System::CreateCompoundAnimation(u32 uClassHashID, u32 uHashID)
{
    Kelto_CompoundAnimation* pxAnimation = nullptr;
    if (!Factory().CreateClass(uClassHashID, pxAnimation, true) || !pxAnimation)
        return nullptr;
    return Keep(pxAnimation, uHashID);
}

Kelto_CompoundAnimation* Kelto_CompoundAnimation_System::CreateCopy(const Kelto_CompoundAnimation& xSource, u32 uHashID)
{
    Kelto_CompoundAnimation* pxAnimation = nullptr;
    if (!Factory().Create(xSource, pxAnimation, true) || !pxAnimation)
        return nullptr;
    // The copy carries the source's hash until it takes its own: not yet filed under either.
    pxAnimation->SetHashID(0);
    return Keep(pxAnimation, uHashID);
}

Kelto_CompoundAnimation* Kelto_CompoundAnimation_System::FindCompoundAnimation(u32 uHashID)
{
    return s_xStatics.m_xSet.GetResource(uHashID);
}

Kelto_CompoundAnimation_System::Library& Kelto_CompoundAnimation_System::GetLibrary()
{
    return s_xStatics.m_xLibrary;
}

Kelto_MetaTaggedResource_QueryCache& Kelto_CompoundAnimation_System::GetQueryCache()
{
    return Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache();
}

u32 Kelto_CompoundAnimation_System::GetNumCompoundAnimations()
{
    return s_xStatics.m_xSet.GetNumResources();
}

u32 Kelto_CompoundAnimation_System::GetBanksOfCompoundAnimation(u32 uHashID)
{
    return s_xStatics.m_xSet.GetBanksOfResource(uHashID);
}

Kelto_ClassFactory<Kelto_CompoundAnimation_Forwarder>& Kelto_CompoundAnimation_Forwarder::GetClassFactory()
{
    static Kelto_ClassFactory<Kelto_CompoundAnimation_Forwarder> s_xFactory;
    return s_xFactory;
}

Kelto_CompoundAnimation_Forwarder* Kelto_CompoundAnimation_Forwarder::Clone() const
{
    Kelto_CompoundAnimation_Forwarder* pxCopy = nullptr;
    if (!GetClassFactory().Create(*this, pxCopy, true))
        return nullptr;
    return pxCopy;
}

Kelto_CompoundAnimation_Forwarder* Kelto_CompoundAnimation_HierarchyAnimForwarder::Clone() const
{
    return Kelto_CompoundAnimation_Forwarder::Clone();
}

bool Kelto_CompoundAnimation_HierarchyAnimForwarder::FindResourcesForwarded(
    u32 uTagListHash, const Kelto_MetaTag_List& xTags, Kelto_Collection_Vector<Kelto_CompoundAnimation*>& rxOut)
{
    Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>::ResourceList xFound;
    Kelto_Animation_System::GetHierarchyAnimLibrary().FindResourcesForwarded(uTagListHash, xTags, xFound);
    if (xFound.IsEmpty())
    {
        rxOut.Clear();
        return false;
    }
    for (u32 u = 0; u < xFound.GetSize(); ++u)
    {
        const Kelto_HierarchyAnim& xHierarchyAnim = *xFound[u];
        Kelto_CompoundAnimation_HierarchyAnim xStandIn(xHierarchyAnim.GetHashID());
        xStandIn.GetMetaTagList() = xHierarchyAnim.GetMetaTagList();
        Kelto_CompoundAnimation* pxCA = Kelto_CompoundAnimation_System::CreateCopy(xStandIn, xHierarchyAnim.GetHashID());
        KELTO_ASSERT(pxCA, "Unable to create compound anim, maybe a hash collision?");
        if (!pxCA)
            return false;
        if (rxOut.IsFull() && !rxOut.Reserve(rxOut.GetCapacity() + 1))
            return false;
        rxOut.PushBack(pxCA);
    }
    return true;
}
