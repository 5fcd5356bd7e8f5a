#ifndef KELTO_CLASSFACTORY_H
#define KELTO_CLASSFACTORY_H

// Creation of the objects of one polymorphic family from a class hash ID.
// Every concrete class has a static creator (Kelto_ClassFactory_Registrar)
// that registers itself with its family's factory during static
// initialisation; code that reads data asks the factory for the class the
// data names. The first registration of a hash wins.
//
// Families reach their factory through an accessor that builds it on first
// use, so registration does not depend on the order of static initialisers.
// Requirement on the family's base TBase: virtual u32 GetClassHash() const.

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class TBase> class Kelto_ClassFactory_Creator
{
public:
    virtual ~Kelto_ClassFactory_Creator() {}
    // A new object of the creator's class built from a source object.
    virtual TBase* CreateCopy(const TBase& xSource) const = 0;
    // A new object of the creator's class built with its default constructor.
    virtual TBase* Create() const = 0;
};

template <class TBase> class Kelto_ClassFactory
{
public:
    typedef Kelto_ClassFactory_Creator<TBase> Creator;

    Kelto_ClassFactory() {}
    // The creators are static objects and are not deleted.
    ~Kelto_ClassFactory() {}

    Kelto_ClassFactory(const Kelto_ClassFactory&) = delete;
    Kelto_ClassFactory& operator=(const Kelto_ClassFactory&) = delete;

    // False, keeping the first creator, when the hash is registered already.
    bool RegisterClass(u32 uClassHash, const Creator* pxCreator)
    {
        return pxCreator && m_xCreators.Insert(uClassHash, pxCreator) != nullptr;
    }
    // Creation by an old hash is sent to its replacement when redirects are asked for.
    bool RegisterRedirect(u32 uFromHash, u32 uToHash) { return m_xRedirects.Insert(uFromHash, uToHash) != nullptr; }
    bool RemoveRedirect(u32 uFromHash) { return m_xRedirects.Remove(uFromHash); }

    // The creator of a hash (after its redirect when asked for), or null.
    const Creator* FindCreator(u32 uClassHash, bool bUseRedirects) const
    {
        const typename Creators::Iterator xIt = m_xCreators.Find(Redirect(uClassHash, bUseRedirects));
        return xIt.IsValid() ? xIt.GetValue() : nullptr;
    }

    // Whether a class is registered under the hash (after its redirect when asked for); quiet.
    bool IsRegistered(u32 uClassHash, bool bUseRedirects) const
    {
        return m_xCreators.Find(Redirect(uClassHash, bUseRedirects)).IsValid();
    }

    // A new object of the class the source names, built from the source. The
    // out object is left unchanged when there is no creator.
    bool Create(const TBase& xSource, TBase*& rpxOut, bool bUseRedirects) const
    {
        const u32 uClassHash = Redirect(xSource.GetClassHash(), bUseRedirects);
        const Creator* pxCreator = LookUp(uClassHash);
        if (!pxCreator)
            return false;
        rpxOut = pxCreator->CreateCopy(xSource);
        return rpxOut != nullptr;
    }
    bool CloneClass(const TBase& xSource, TBase*& rpxOut, bool bUseRedirects = true) const
    {
        return Create(xSource, rpxOut, bUseRedirects);
    }

    // A new default object of a class. Hash 0 names no class: null and success.
    bool CreateClass(u32 uClassHash, TBase*& rpxOut, bool bUseRedirects = true) const
    {
        if (uClassHash == 0)
        {
            rpxOut = nullptr;
            return true;
        }
        const Creator* pxCreator = LookUp(Redirect(uClassHash, bUseRedirects));
        if (!pxCreator)
            return false;
        rpxOut = pxCreator->Create();
        return rpxOut != nullptr;
    }

    static void DestroyClass(TBase*& rpxObject)
    {
        delete rpxObject;
        rpxObject = nullptr;
    }

    // Stored objects travel as class-factory records: record version, class
    // hash (0: no object, the record ends), payload size, then what the object
    // writes. The size lets a reader step over a class it does not know.
    // TBase must offer ReadFromChunkStream (stream) and WriteToChunkStream
    // (stream) const, both returning bool. The pointer must not own an object.
    // The class hash as read (before redirects) goes to puClassHash when given.
    template <class TStream>
    bool ReadObject(TStream& rxStream, TBase*& rpxObject, bool bUseRedirects, u32* puClassHash = nullptr) const
    {
        rpxObject = nullptr;
        u32 uVersion = 0;
        rxStream >> uVersion;
        if (uVersion != 1 && uVersion != 2)
        {
            KELTO_ASSERTF(false, "Unexpected chunk-version found when reading via class-factory (found %d, current %d)",
                          static_cast<int>(uVersion), static_cast<int>(RECORD_VERSION));
            return false;
        }
        u32 uClassHash = 0;
        rxStream >> uClassHash;
        if (puClassHash)
            *puClassHash = uClassHash;
        if (uClassHash == 0)
            return true;
        u32 uPayloadSize = 0;
        if (uVersion == 2)
        {
            rxStream >> uPayloadSize;
            const u32 uBytesLeft = rxStream.GetBytesLeft();
            KELTO_ASSERTF(uPayloadSize <= uBytesLeft,
                          "Class-factory record of %08X claims %u bytes but only %u are left", uClassHash,
                          uPayloadSize, uBytesLeft);
            if (uPayloadSize > uBytesLeft)
                return false;
        }
        // Records hold records (operands, sub-actions): data must not be able to
        // nest them deep enough to exhaust the stack.
        static thread_local u32 s_uDepth = 0;
        KELTO_ASSERTF(s_uDepth < MAX_RECORD_DEPTH, "Class-factory records nested deeper than %u", MAX_RECORD_DEPTH);
        if (s_uDepth >= MAX_RECORD_DEPTH)
        {
            if (uVersion == 2)
                rxStream.SkipBytes(uPayloadSize);
            return false;
        }
        TBase* pxObject = nullptr;
        if (!CreateClass(uClassHash, pxObject, bUseRedirects) || pxObject == nullptr)
        {
            // Version 1 has no size: the payload cannot be stepped over.
            if (uVersion == 2)
                rxStream.SkipBytes(uPayloadSize);
            return false;
        }
        rpxObject = pxObject;
        const u32 uPayloadStart = rxStream.GetByteCount();
        ++s_uDepth;
        bool bResult = pxObject->ReadFromChunkStream(rxStream);
        --s_uDepth;
        if (uVersion == 2)
        {
            // The next record starts where the size says, whatever this object's reader took: a body
            // of a newer version than the reader knows keeps fields it left unread.
            const u32 uRead = rxStream.GetByteCount() - uPayloadStart;
            if (uRead < uPayloadSize)
                rxStream.SkipBytes(uPayloadSize - uRead);
            else if (uRead > uPayloadSize)
            {
                KELTO_ASSERTF(false, "Class-factory record of %08X read %u bytes past its %u", uClassHash,
                              uRead - uPayloadSize, uPayloadSize);
                bResult = false;
            }
        }
        return bResult;
    }

    template <class TStream> bool WriteObject(TStream& rxStream, const TBase* pxObject) const
    {
        rxStream << RECORD_VERSION;
        if (pxObject == nullptr)
        {
            rxStream << 0u;
            return true;
        }
        rxStream << pxObject->GetClassHash();
        const u32 uSizePosition = rxStream.GetPosition();
        rxStream << 0u;
        const u32 uPayloadStart = rxStream.GetPosition();
        const bool bResult = pxObject->WriteToChunkStream(rxStream);
        const u32 uPayloadSize = rxStream.GetPosition() - uPayloadStart;
        rxStream.Write(4, &uPayloadSize, uSizePosition);
        return bResult;
    }

    s32 GetNumClasses() const { return m_xCreators.GetSize(); }

    static constexpr u32 RECORD_VERSION = 2;
    static constexpr u32 MAX_RECORD_DEPTH = 64;

private:
    typedef Kelto_Collection_BinaryTree<u32, const Creator*> Creators;

    u32 Redirect(u32 uClassHash, bool bUseRedirects) const
    {
        if (bUseRedirects)
        {
            const typename Kelto_Collection_BinaryTree<u32, u32>::Iterator xIt = m_xRedirects.Find(uClassHash);
            if (xIt.IsValid())
                return xIt.GetValue();
        }
        return uClassHash;
    }
    const Creator* LookUp(u32 uClassHash) const
    {
        const typename Creators::Iterator xIt = m_xCreators.Find(uClassHash);
        if (!xIt.IsValid())
        {
            KELTO_ASSERTF(false, "Failed to create class with hash-ID of %08X - has it been registered?", uClassHash);
            return nullptr;
        }
        return xIt.GetValue();
    }

    Creators m_xCreators;
    Kelto_Collection_BinaryTree<u32, u32> m_xRedirects;
};

// The static creator of one concrete class TClass of the family TBase;
// constructing it registers it. pfnGetFactory is the family's accessor.
template <class TBase, class TClass> class Kelto_ClassFactory_Registrar : public Kelto_ClassFactory_Creator<TBase>
{
public:
    Kelto_ClassFactory_Registrar(u32 uClassHash, Kelto_ClassFactory<TBase>& (*pfnGetFactory)())
    {
        const bool bOK = pfnGetFactory().RegisterClass(uClassHash, this);
        KELTO_ASSERTF(bOK, "Unable to register class 0x%08X", uClassHash);
    }
    // A redirect may hand this creator an object of another class: copy only
    // from an object that really is a TClass.
    TBase* CreateCopy(const TBase& xSource) const override
    {
        const TClass* pxSource = dynamic_cast<const TClass*>(&xSource);
        KELTO_ASSERT(pxSource, "Class factory asked to copy an object of another class");
        return pxSource ? KELTO_NEW TClass(*pxSource) : nullptr;
    }
    TBase* Create() const override { return KELTO_NEW TClass(); }
};

#endif
