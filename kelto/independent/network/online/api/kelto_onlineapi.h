#ifndef KELTO_ONLINEAPI_H
#define KELTO_ONLINEAPI_H

// The shape every online API base shares: implementations of one back end
// register under that back end's class hash in the base's own factory, and the
// object the API manager creates publishes itself as the base's one instance,
// which the back-end-independent code then calls through.

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class TBase> class Kelto_OnlineAPI
{
public:
    typedef Kelto_ClassFactory<TBase> ClassFactory;

    Kelto_OnlineAPI()
    {
        KELTO_ASSERT(!s_pxInstance, "Instance already assigned");
        s_pxInstance = this;
    }
    virtual ~Kelto_OnlineAPI()
    {
        KELTO_ASSERT(s_pxInstance, "No instance to clear");
        if (s_pxInstance == this)
            s_pxInstance = nullptr;
    }
    Kelto_OnlineAPI(const Kelto_OnlineAPI&) = delete;
    Kelto_OnlineAPI& operator=(const Kelto_OnlineAPI&) = delete;

    virtual u32 GetClassHash() const = 0;
    // A new object of this object's registered class, or null.
    virtual TBase* Clone() const
    {
        TBase* pxCopy = nullptr;
        return GetClassFactory().CloneClass(*static_cast<const TBase*>(this), pxCopy, true) ? pxCopy : nullptr;
    }

    // Read only once the object is whole, so the cast to the base is sound.
    static TBase* GetInstance() { return static_cast<TBase*>(s_pxInstance); }

    static ClassFactory& GetClassFactory()
    {
        static ClassFactory s_xFactory;
        return s_xFactory;
    }

private:
    static inline Kelto_OnlineAPI* s_pxInstance = nullptr;
};

// Registers TClass under a back end's hash in TBase's factory at start-up.
template <class TBase, class TClass> class Kelto_OnlineAPI_Registrar : public Kelto_ClassFactory_Creator<TBase>
{
public:
    explicit Kelto_OnlineAPI_Registrar(u32 uClassHash)
    {
        const bool bOK = TBase::GetClassFactory().RegisterClass(uClassHash, this);
        KELTO_ASSERTF(bOK, "Unable to register class 0x%08X", uClassHash);
    }
    TBase* CreateCopy(const TBase&) const override { return KELTO_NEW TClass; }
    TBase* Create() const override { return KELTO_NEW TClass; }
};

#endif
