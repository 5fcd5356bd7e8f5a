#ifndef KELTO_CALLBACK_H
#define KELTO_CALLBACK_H

// Copyable, heap-cloneable function objects with a common virtual interface,
// so a system can store a thing to call without knowing what it is: a free
// function, a free function with a bound user value, or an object with a
// member function, optionally with the call argument bound in as well.
//
// Kelto_Callback takes no argument, Kelto_Callback1<TArg> takes one; Bind on a
// one-argument callback makes the matching no-argument kind. Cloning a bound
// method copies the object pointer, never the object.

#include <new>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

enum Kelto_CallbackType
{
    KELTO_CALLBACK_BOUND_METHOD = 1,
    KELTO_CALLBACK_BOUND_FUNCTION = 5,
    KELTO_CALLBACK_FUNCTION = 8,
    KELTO_CALLBACK1_METHOD = 9,
    KELTO_CALLBACK1_FUNCTION = 11,
};

class Kelto_Callback
{
public:
    explicit Kelto_Callback(s32 iType) : m_iType(iType) {}
    virtual ~Kelto_Callback() {}
    // Builds a copy of itself in memory of at least GetSize() bytes.
    virtual Kelto_Callback* CloneInPlace(void* pvMemory) const = 0;
    virtual Kelto_Callback* Clone() const = 0;
    virtual void Call() = 0;
    virtual bool IsEmpty() const = 0;
    virtual u32 GetSize() const = 0;

    s32 GetType() const { return m_iType; }

protected:
    Kelto_Callback(const Kelto_Callback&) = default;
    Kelto_Callback& operator=(const Kelto_Callback&) = default;

    s32 m_iType;
};

template <class TArg> class Kelto_Callback1
{
public:
    explicit Kelto_Callback1(s32 iType) : m_iType(iType) {}
    virtual ~Kelto_Callback1() {}
    virtual Kelto_Callback1* CloneInPlace(void* pvMemory) const = 0;
    virtual Kelto_Callback1* Clone() const = 0;
    // A new no-argument callback (delete when done) that calls this one with xArg.
    virtual Kelto_Callback* Bind(TArg xArg) const = 0;
    virtual void Call(TArg xArg) = 0;
    virtual bool IsEmpty() const = 0;
    virtual u32 GetSize() const = 0;

    s32 GetType() const { return m_iType; }

protected:
    Kelto_Callback1(const Kelto_Callback1&) = default;
    Kelto_Callback1& operator=(const Kelto_Callback1&) = default;

    s32 m_iType;
};

// ---------------------------------------------------------------------------
// No-argument kinds.

class Kelto_Callback_Function : public Kelto_Callback
{
public:
    typedef void (*Function)();
    explicit Kelto_Callback_Function(Function pfn) : Kelto_Callback(KELTO_CALLBACK_FUNCTION), m_pfnFunction(pfn) {}
    Kelto_Callback* CloneInPlace(void* pvMemory) const override { return ::new (pvMemory) Kelto_Callback_Function(*this); }
    Kelto_Callback* Clone() const override { return KELTO_NEW Kelto_Callback_Function(*this); }
    void Call() override { m_pfnFunction(); }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    Function m_pfnFunction;
};

template <class TArg, class TUser> class Kelto_Callback_BoundFunction : public Kelto_Callback
{
public:
    typedef void (*Function)(TArg, TUser);
    Kelto_Callback_BoundFunction(TArg xArg, TUser xUser, Function pfn)
        : Kelto_Callback(KELTO_CALLBACK_BOUND_FUNCTION), m_xArg(xArg), m_xUser(xUser), m_pfnFunction(pfn)
    {
    }
    Kelto_Callback* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Kelto_Callback_BoundFunction(*this);
    }
    Kelto_Callback* Clone() const override { return KELTO_NEW Kelto_Callback_BoundFunction(*this); }
    void Call() override { m_pfnFunction(m_xArg, m_xUser); }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    TArg m_xArg;
    TUser m_xUser;
    Function m_pfnFunction;
};

template <class TObject, class TArg> class Kelto_Callback_BoundMethod : public Kelto_Callback
{
public:
    typedef void (TObject::*Method)(TArg);
    Kelto_Callback_BoundMethod(Method pfnMethod, TObject* pxObject, TArg xArg)
        : Kelto_Callback(KELTO_CALLBACK_BOUND_METHOD), m_pfnMethod(pfnMethod), m_pxObject(pxObject), m_xArg(xArg)
    {
    }
    Kelto_Callback* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Kelto_Callback_BoundMethod(*this);
    }
    Kelto_Callback* Clone() const override { return KELTO_NEW Kelto_Callback_BoundMethod(*this); }
    void Call() override { (m_pxObject->*m_pfnMethod)(m_xArg); }
    bool IsEmpty() const override { return m_pfnMethod == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }
    TObject* GetObject() const { return m_pxObject; }

private:
    Method m_pfnMethod;
    TObject* m_pxObject;
    TArg m_xArg;
};

// ---------------------------------------------------------------------------
// One-argument kinds.

template <class TArg, class TUser> class Kelto_Callback1_Function : public Kelto_Callback1<TArg>
{
public:
    typedef void (*Function)(TArg, TUser);
    Kelto_Callback1_Function(TUser xUser, Function pfn)
        : Kelto_Callback1<TArg>(KELTO_CALLBACK1_FUNCTION), m_xUser(xUser), m_pfnFunction(pfn)
    {
    }
    Kelto_Callback1<TArg>* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Kelto_Callback1_Function(*this);
    }
    Kelto_Callback1<TArg>* Clone() const override { return KELTO_NEW Kelto_Callback1_Function(*this); }
    Kelto_Callback* Bind(TArg xArg) const override
    {
        return KELTO_NEW Kelto_Callback_BoundFunction<TArg, TUser>(xArg, m_xUser, m_pfnFunction);
    }
    void Call(TArg xArg) override { m_pfnFunction(xArg, m_xUser); }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    TUser m_xUser;
    Function m_pfnFunction;
};

template <class TObject, class TArg> class Kelto_Callback1_Method : public Kelto_Callback1<TArg>
{
public:
    typedef void (TObject::*Method)(TArg);
    Kelto_Callback1_Method(Method pfnMethod, TObject* pxObject)
        : Kelto_Callback1<TArg>(KELTO_CALLBACK1_METHOD), m_pfnMethod(pfnMethod), m_pxObject(pxObject)
    {
    }
    Kelto_Callback1<TArg>* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Kelto_Callback1_Method(*this);
    }
    Kelto_Callback1<TArg>* Clone() const override { return KELTO_NEW Kelto_Callback1_Method(*this); }
    Kelto_Callback* Bind(TArg xArg) const override
    {
        return KELTO_NEW Kelto_Callback_BoundMethod<TObject, TArg>(m_pfnMethod, m_pxObject, xArg);
    }
    void Call(TArg xArg) override { (m_pxObject->*m_pfnMethod)(xArg); }
    bool IsEmpty() const override { return m_pfnMethod == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    Method m_pfnMethod;
    TObject* m_pxObject;
};

// ---------------------------------------------------------------------------
// Owning holders of at most one heap clone. An empty or missing source leaves
// the holder empty.

template <class TCallback> class Kelto_CallbackHolderT
{
public:
    Kelto_CallbackHolderT() : m_pxCallback(nullptr) {}
    explicit Kelto_CallbackHolderT(const TCallback* pxSource) : m_pxCallback(CloneOf(pxSource)) {}
    explicit Kelto_CallbackHolderT(const TCallback& xSource) : m_pxCallback(CloneOf(&xSource)) {}
    Kelto_CallbackHolderT(const Kelto_CallbackHolderT& xOther) : m_pxCallback(CloneOf(xOther.m_pxCallback)) {}
    ~Kelto_CallbackHolderT() { delete m_pxCallback; }

    Kelto_CallbackHolderT& operator=(const Kelto_CallbackHolderT& xOther)
    {
        if (this != &xOther)
            Set(xOther.m_pxCallback);
        return *this;
    }
    Kelto_CallbackHolderT& operator=(const TCallback& xSource)
    {
        Set(&xSource);
        return *this;
    }
    void Set(const TCallback* pxSource)
    {
        TCallback* pxClone = CloneOf(pxSource); // before the delete: the source may be our own clone
        delete m_pxCallback;
        m_pxCallback = pxClone;
    }
    void Reset() { Set(nullptr); }

    bool IsSet() const { return m_pxCallback != nullptr; }
    TCallback* Get() const { return m_pxCallback; }

    template <class... A> void Call(A... xArgs) const
    {
        KELTO_ASSERT(m_pxCallback, "Calling an empty callback");
        if (m_pxCallback)
            m_pxCallback->Call(xArgs...);
    }

private:
    static TCallback* CloneOf(const TCallback* pxSource)
    {
        return (pxSource && !pxSource->IsEmpty()) ? pxSource->Clone() : nullptr;
    }

    TCallback* m_pxCallback;
};

typedef Kelto_CallbackHolderT<Kelto_Callback> Kelto_CallbackHolder;
template <class TArg> using Kelto_Callback1Holder = Kelto_CallbackHolderT<Kelto_Callback1<TArg>>;

#endif
