#ifndef KELTO_COMPOUNDANIMATION_SYSTEM_H
#define KELTO_COMPOUNDANIMATION_SYSTEM_H

// Owner of every compound animation: made from the data files' "CPAN" chunks, kept by hash ID
// in the "Compound-Animations" resource set across resource banks, filed by meta tags in the
// compound library, with the query cache over that library. Loading and use never overlap, so
// nothing here is locked.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"

class Kelto_Chunk_Stream;
class Kelto_MetaTaggedResource_QueryCache;

class Kelto_CompoundAnimation_System
{
public:
    typedef Kelto_MetaTaggedResource_Library<Kelto_CompoundAnimation> Library;

    static constexpr u32 NUM_SET_BUCKETS = 512;
    static constexpr u32 NUM_LIBRARY_BUCKETS = 1024;

    // Installs the chunk readers' receiver and the cache's search.
    static void Initialise();
    // Destroys every compound animation and empties the library and the cache while the tag
    // tables they touch still exist: the statics that hold them go at exit in an order that
    // would otherwise leave the last animations unregistering from a library already gone.
    static void Shutdown();
    // A level reset forgets cached answers; the animations stay until their banks go.
    static void Reset();

    // The class-factory record that follows the hash in a "CPAN" chunk; null (reported) when no
    // animation results. A hash the current bank holds already answers the one held.
    static Kelto_CompoundAnimation* CreateFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uHashID);
    static Kelto_CompoundAnimation* CreateCompoundAnimation(u32 uClassHashID, u32 uHashID);
    static Kelto_CompoundAnimation* CreateCopy(const Kelto_CompoundAnimation& xSource, u32 uHashID);
    static Kelto_CompoundAnimation* FindCompoundAnimation(u32 uHashID);

    static Library& GetLibrary();
    static Kelto_MetaTaggedResource_QueryCache& GetQueryCache();
    static u32 GetNumCompoundAnimations();
    // The resource banks (a bit each) that hold the animation; 0 when none does.
    static u32 GetBanksOfCompoundAnimation(u32 uHashID);
};

// Lets resources of another kind stand in for compound animations found by tag list.
class Kelto_CompoundAnimation_Forwarder
{
public:
    virtual u32 GetClassHashID() const = 0;
    virtual Kelto_CompoundAnimation_Forwarder* Clone() const;
    virtual ~Kelto_CompoundAnimation_Forwarder() {}
    virtual bool FindResourcesForwarded(u32 uTagListHash, const Kelto_MetaTag_List& xTags,
                                        Kelto_Collection_Vector<Kelto_CompoundAnimation*>& rxOut) = 0;

    u32 GetClassHash() const { return GetClassHashID(); }
    static Kelto_ClassFactory<Kelto_CompoundAnimation_Forwarder>& GetClassFactory();
};

// Wraps each hierarchy animation filed under a tag list in a registered compound animation of
// the hierarchy-anim kind, keyed by the hierarchy animation's hash.
class Kelto_CompoundAnimation_HierarchyAnimForwarder : public Kelto_CompoundAnimation_Forwarder
{
public:
    static constexpr u32 CLASS_HASH_ID = 0x82C01C9E;

    u32 GetClassHashID() const override { return CLASS_HASH_ID; }
    Kelto_CompoundAnimation_Forwarder* Clone() const override;
    bool FindResourcesForwarded(u32 uTagListHash, const Kelto_MetaTag_List& xTags,
                                Kelto_Collection_Vector<Kelto_CompoundAnimation*>& rxOut) override;
};

#endif
