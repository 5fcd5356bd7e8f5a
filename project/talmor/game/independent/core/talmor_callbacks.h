#ifndef TALMOR_CALLBACKS_H
#define TALMOR_CALLBACKS_H

// The callback objects the game hands to engine holders (Kelto_CallbackHolderT
// keeps a clone of one): a plain function, or a function with its one argument
// bound so that every call passes it.

#include <new>

#include "kelto/independent/core/kelto_callback.h"

class Kelto_Value;

template <class TResult, class... TArgs> class Talmor_Callback
{
public:
    virtual ~Talmor_Callback() {}
    virtual Talmor_Callback* Clone() const = 0;
    // Builds a copy in memory of at least GetSize() bytes.
    virtual Talmor_Callback* CloneInPlace(void* pvMemory) const = 0;
    virtual TResult Call(TArgs... xArgs) = 0;
    virtual bool IsEmpty() const = 0;
    virtual u32 GetSize() const = 0;
};

template <class TResult, class... TArgs> class Talmor_Callback_Function : public Talmor_Callback<TResult, TArgs...>
{
public:
    typedef TResult (*Function)(TArgs...);
    explicit Talmor_Callback_Function(Function pfn) : m_pfnFunction(pfn) {}
    Talmor_Callback<TResult, TArgs...>* Clone() const override { return KELTO_NEW Talmor_Callback_Function(*this); }
    Talmor_Callback<TResult, TArgs...>* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Talmor_Callback_Function(*this);
    }
    TResult Call(TArgs... xArgs) override { return m_pfnFunction(xArgs...); }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    Function m_pfnFunction;
};

// Calls the one-argument function with the argument given at construction.
template <class TResult, class TArg> class Talmor_Callback_Bound : public Talmor_Callback<TResult, TArg>
{
public:
    typedef TResult (*Function)(TArg);
    Talmor_Callback_Bound(Function pfn, TArg xArg) : m_pfnFunction(pfn), m_xArg(xArg) {}
    Talmor_Callback<TResult, TArg>* Clone() const override { return KELTO_NEW Talmor_Callback_Bound(*this); }
    Talmor_Callback<TResult, TArg>* CloneInPlace(void* pvMemory) const override
    {
        return ::new (pvMemory) Talmor_Callback_Bound(*this);
    }
    // The given argument is ignored: the bound one is passed.
    TResult Call(TArg) override { return m_pfnFunction(m_xArg); }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    Function m_pfnFunction;
    TArg m_xArg;
};

// (owner GUID, value hash, out value, out flag): whether the owner provides the value.
typedef Talmor_Callback<bool, u32, u32, Kelto_Value&, bool&> Talmor_ValueProviderCallback;
typedef Talmor_Callback<bool, u32> Talmor_GuidTestCallback;
typedef Talmor_Callback<void, f32> Talmor_FloatSetterCallback;

#endif
