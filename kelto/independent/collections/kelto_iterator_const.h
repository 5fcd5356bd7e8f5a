#ifndef KELTO_ITERATOR_CONST_H
#define KELTO_ITERATOR_CONST_H

// Iterators that wrap a collection's plain iterator: the read-only iterator
// (made from a plain one, stepping the same way, whose element access gives
// const data) and, elsewhere, the guarded iterators of the deferred forms.
// Kelto_Iterator_Forwarding gives a wrapper every query, step and comparison
// of the plain iterator it holds; a form the plain iterator lacks is missing
// from the wrapper too.

#include <type_traits>

#include "kelto/independent/core/kelto_types.h"

// TDerived has GetPlain() (const and not) and a copy constructor; results of
// + and - are copies of TDerived.
template <class TDerived, class TIterator>
class Kelto_Iterator_Forwarding
{
public:
    bool IsValid() const { return Plain().IsValid(); }
    bool IsIterating() const { return Plain().IsIterating(); }
    bool IsDone() const { return Plain().IsDone(); }
    decltype(auto) GetKey() const
        requires requires(const TIterator& x) { x.GetKey(); }
    {
        return Plain().GetKey();
    }

    void Next() { Plain().Next(); }
    void Previous()
        requires requires(TIterator& x) { x.Previous(); }
    {
        Plain().Previous();
    }
    TDerived& operator++()
    {
        Plain().Next();
        return Derived();
    }
    TDerived operator++(int)
    {
        TDerived xBefore(Derived());
        Plain().Next();
        return xBefore;
    }
    TDerived& operator--()
        requires requires(TIterator& x) { x.Previous(); }
    {
        Plain().Previous();
        return Derived();
    }
    TDerived operator--(int)
        requires requires(TIterator& x) { x.Previous(); }
    {
        TDerived xBefore(Derived());
        Plain().Previous();
        return xBefore;
    }

    TDerived& operator+=(s32 iCount)
        requires requires(TIterator& x) { x += iCount; }
    {
        Plain() += iCount;
        return Derived();
    }
    TDerived& operator-=(s32 iCount)
        requires requires(TIterator& x) { x -= iCount; }
    {
        Plain() -= iCount;
        return Derived();
    }
    TDerived operator+(s32 iCount) const
        requires requires(TIterator& x) { x += iCount; }
    {
        TDerived xResult(Derived());
        xResult += iCount;
        return xResult;
    }
    TDerived operator-(s32 iCount) const
        requires requires(TIterator& x) { x -= iCount; }
    {
        TDerived xResult(Derived());
        xResult -= iCount;
        return xResult;
    }
    s32 operator-(const TDerived& xOther) const
        requires requires(const TIterator& x) { x - x; }
    {
        return Plain() - xOther.GetPlain();
    }

    // Both sides as this base, so that a comparison and its reversed form (C++20) take the same
    // conversions and the written order is the one chosen.
    bool operator==(const Kelto_Iterator_Forwarding& xOther) const { return Plain() == xOther.Plain(); }
    bool operator!=(const Kelto_Iterator_Forwarding& xOther) const { return Plain() != xOther.Plain(); }

private:
    const TDerived& Derived() const { return static_cast<const TDerived&>(*this); }
    TDerived& Derived() { return static_cast<TDerived&>(*this); }
    const TIterator& Plain() const { return Derived().GetPlain(); }
    TIterator& Plain() { return Derived().GetPlain(); }
};

template <class TIterator>
class Kelto_Iterator_Const : public Kelto_Iterator_Forwarding<Kelto_Iterator_Const<TIterator>, TIterator>
{
public:
    Kelto_Iterator_Const() = default;
    Kelto_Iterator_Const(const TIterator& xIterator) : m_xIterator(xIterator) {}

    auto GetData() const
    {
        typedef std::remove_pointer_t<decltype(m_xIterator.GetData())> Element;
        return static_cast<const Element*>(m_xIterator.GetData());
    }

    const TIterator& GetPlain() const { return m_xIterator; }
    TIterator& GetPlain() { return m_xIterator; }

private:
    TIterator m_xIterator;
};

#endif
