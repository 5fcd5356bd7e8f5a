#ifndef KELTO_COMPOUNDANIMATION_H
#define KELTO_COMPOUNDANIMATION_H

// A compound animation is a data-defined recipe, keyed by its hash ID and tagged with meta tags,
// that answers the hash ID of one hierarchy animation to play. Its kinds are made by class hash
// ID through the family's class factory; the compound-animation system owns every registered one.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"

class Kelto_Chunk_Stream;
template <class TBase> class Kelto_ClassFactory;

class Kelto_CompoundAnimation
{
public:
    Kelto_CompoundAnimation();
    Kelto_CompoundAnimation(const Kelto_CompoundAnimation& xOther);
    Kelto_CompoundAnimation& operator=(const Kelto_CompoundAnimation&) = delete;

    virtual u32 GetClassHashID() const = 0;
    // An unregistered copy of the same class and hash ID, or null.
    virtual Kelto_CompoundAnimation* Clone() const;
    // The kinds read and write their own version word, then call these for the shared body.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // Leaves the compound library, but only the registration that is this object: a copy with
    // the same hash ID must not take the registered animation's entry with it.
    virtual ~Kelto_CompoundAnimation();
    virtual u32 GetAnimationHashID() const = 0;
    virtual bool ReservedOperation(void* pArgument) = 0;

    // The class factory's name for the class hash.
    u32 GetClassHash() const { return GetClassHashID(); }

    u32 GetHashID() const { return m_uHashID; }
    void SetHashID(u32 uHashID) { m_uHashID = uHashID; }
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xMetaTags; }
    Kelto_MetaTag_List& GetMetaTagList() { return m_xMetaTags; }

    static Kelto_ClassFactory<Kelto_CompoundAnimation>& GetClassFactory();

    static constexpr u32 BASE_VERSION = 1;

private:
    Kelto_MetaTag_List m_xMetaTags;
    u32 m_uHashID;
};

// Reads a kind's own version word: 1 is the only one there is.
bool Kelto_CompoundAnimation_ReadKindVersion(Kelto_Chunk_Stream& xStream);

// A collection of a kind's elements whose reader can refuse one: a refused element fails the
// collection (and with it the kind's read), so that nothing after it is read out of step.
template <class T, class TReader>
class Kelto_CompoundAnimation_ElementFunctor
{
public:
    typedef T ValueType;
    Kelto_CompoundAnimation_ElementFunctor(Kelto_Chunk_Stream& xStream, TReader xReader)
        : m_pxStream(&xStream), m_xReader(xReader)
    {
    }
    bool ReadElement(T& tValue) { return m_xReader(*m_pxStream, tValue); }
    bool WriteElement(const T& tValue) { return m_xReader.Write(*m_pxStream, tValue); }
    Kelto_Chunk_Stream& GetStream() { return *m_pxStream; }

private:
    Kelto_Chunk_Stream* m_pxStream;
    TReader m_xReader;
};

#endif
