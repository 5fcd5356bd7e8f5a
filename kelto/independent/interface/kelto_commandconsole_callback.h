#ifndef KELTO_COMMANDCONSOLE_CALLBACK_H
#define KELTO_COMMANDCONSOLE_CALLBACK_H

// The handler of a console command: a holder of one heap functor per handler
// signature, returning the handler's bool. A holder made from a plain function
// or from a function with one bound user value (a resource set, an index)
// owns its copy; copying a holder clones the callable.

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"

template <class... TArgs> class Kelto_CommandConsole_Functor
{
public:
    virtual ~Kelto_CommandConsole_Functor() {}
    virtual Kelto_CommandConsole_Functor* Clone() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool Invoke(TArgs... xArgs) = 0;
};

template <class... TArgs> class Kelto_CommandConsole_FunctionFunctor final
    : public Kelto_CommandConsole_Functor<TArgs...>
{
public:
    typedef bool (*Function)(TArgs...);
    explicit Kelto_CommandConsole_FunctionFunctor(Function pfn) : m_pfnFunction(pfn) {}
    Kelto_CommandConsole_Functor<TArgs...>* Clone() const override
    {
        return KELTO_NEW Kelto_CommandConsole_FunctionFunctor(*this);
    }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    bool Invoke(TArgs... xArgs) override { return m_pfnFunction(xArgs...); }

private:
    Function m_pfnFunction;
};

// Calls the function with the handler's arguments followed by the bound value.
template <class TUser, class... TArgs> class Kelto_CommandConsole_BoundFunctor final
    : public Kelto_CommandConsole_Functor<TArgs...>
{
public:
    typedef bool (*Function)(TArgs..., TUser);
    Kelto_CommandConsole_BoundFunctor(Function pfn, TUser xUser) : m_pfnFunction(pfn), m_xUser(xUser) {}
    Kelto_CommandConsole_Functor<TArgs...>* Clone() const override
    {
        return KELTO_NEW Kelto_CommandConsole_BoundFunctor(*this);
    }
    bool IsEmpty() const override { return m_pfnFunction == nullptr; }
    bool Invoke(TArgs... xArgs) override { return m_pfnFunction(xArgs..., m_xUser); }

private:
    Function m_pfnFunction;
    TUser m_xUser;
};

template <class... TArgs> class Kelto_CommandConsole_Callback
{
public:
    typedef Kelto_CommandConsole_Functor<TArgs...> Functor;
    typedef bool (*Function)(TArgs...);

    Kelto_CommandConsole_Callback() : m_pxFunctor(nullptr) {}
    explicit Kelto_CommandConsole_Callback(Function pfn)
        : m_pxFunctor(pfn ? KELTO_NEW Kelto_CommandConsole_FunctionFunctor<TArgs...>(pfn) : nullptr)
    {
    }
    explicit Kelto_CommandConsole_Callback(const Functor& rxFunctor) : m_pxFunctor(CloneOf(&rxFunctor)) {}
    Kelto_CommandConsole_Callback(const Kelto_CommandConsole_Callback& rxOther)
        : m_pxFunctor(CloneOf(rxOther.m_pxFunctor))
    {
    }
    ~Kelto_CommandConsole_Callback() { delete m_pxFunctor; }
    Kelto_CommandConsole_Callback& operator=(const Kelto_CommandConsole_Callback& rxOther)
    {
        if (this != &rxOther)
            Set(rxOther.m_pxFunctor);
        return *this;
    }

    // An empty functor leaves the holder empty.
    void Set(const Functor* pxFunctor)
    {
        Functor* pxClone = CloneOf(pxFunctor);
        delete m_pxFunctor;
        m_pxFunctor = pxClone;
    }
    void Reset() { Set(nullptr); }
    bool IsSet() const { return m_pxFunctor != nullptr && !m_pxFunctor->IsEmpty(); }
    // False when nothing is bound.
    bool Invoke(TArgs... xArgs) const { return IsSet() ? m_pxFunctor->Invoke(xArgs...) : false; }

private:
    static Functor* CloneOf(const Functor* pxFunctor)
    {
        return (pxFunctor && !pxFunctor->IsEmpty()) ? pxFunctor->Clone() : nullptr;
    }

    Functor* m_pxFunctor;
};

// The handler signatures of the seven command kinds: the parsed value (none
// for Void), then bNoParameter and bHelp (bHelp alone for Void).
typedef Kelto_CommandConsole_Callback<bool> Kelto_CommandConsole_Handler_Void;
typedef Kelto_CommandConsole_Callback<bool, bool, bool> Kelto_CommandConsole_Handler_Bool;
typedef Kelto_CommandConsole_Callback<int, bool, bool> Kelto_CommandConsole_Handler_Int;
typedef Kelto_CommandConsole_Callback<unsigned, bool, bool> Kelto_CommandConsole_Handler_UInt;
typedef Kelto_CommandConsole_Callback<float, bool, bool> Kelto_CommandConsole_Handler_Float;
typedef Kelto_CommandConsole_Callback<const char*, bool, bool> Kelto_CommandConsole_Handler_String;
typedef Kelto_CommandConsole_Callback<const Kelto_UnicodeChar*, bool, bool> Kelto_CommandConsole_Handler_WString;

#endif
