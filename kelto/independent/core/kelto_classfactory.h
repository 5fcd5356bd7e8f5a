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

    // The creator of a hash (after its redirect when asked for), or null.
    const Creator* FindCreator(u32 uClassHash, bool bUseRedirects) const
    {
        const typename Creators::Iterator xIt = m_xCreators.Find(Redirect(uClassHash, bUseRedirects));
        return xIt.IsValid() ? xIt.GetValue() : nullptr;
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

    s32 GetNumClasses() const { return m_xCreators.GetSize(); }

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
