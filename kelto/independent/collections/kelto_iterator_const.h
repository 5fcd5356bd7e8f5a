#ifndef KELTO_ITERATOR_CONST_H
#define KELTO_ITERATOR_CONST_H

// The read-only iterator of a collection: its plain iterator, made from one
// and stepping the same way, whose element access gives const data. One
// template serves every iterator kind; a step or query the plain iterator
// lacks is missing here too.

#include <type_traits>

#include "kelto/independent/core/kelto_types.h"

template <class TIterator>
class Kelto_Iterator_Const
{
public:
    Kelto_Iterator_Const() = default;
    Kelto_Iterator_Const(const TIterator& xIterator) : m_xIterator(xIterator) {}

    bool IsValid() const { return m_xIterator.IsValid(); }
    bool IsIterating() const { return m_xIterator.IsIterating(); }
    bool IsDone() const { return m_xIterator.IsDone(); }
    auto GetData() const { return static_cast<const std::remove_pointer_t<decltype(m_xIterator.GetData())>*>(m_xIterator.GetData()); }
    decltype(auto) GetKey() const
        requires requires(const TIterator& x) { x.GetKey(); }
    {
        return m_xIterator.GetKey();
    }

    void Next() { m_xIterator.Next(); }
    void Previous()
        requires requires(TIterator& x) { x.Previous(); }
    {
        m_xIterator.Previous();
    }
    Kelto_Iterator_Const& operator++()
    {
        m_xIterator.Next();
        return *this;
    }
    Kelto_Iterator_Const operator++(int)
    {
        Kelto_Iterator_Const xBefore(*this);
        m_xIterator.Next();
        return xBefore;
    }
    Kelto_Iterator_Const& operator--()
        requires requires(TIterator& x) { x.Previous(); }
    {
        m_xIterator.Previous();
        return *this;
    }
    Kelto_Iterator_Const operator--(int)
        requires requires(TIterator& x) { x.Previous(); }
    {
        Kelto_Iterator_Const xBefore(*this);
        m_xIterator.Previous();
        return xBefore;
    }

    Kelto_Iterator_Const& operator+=(s32 iCount)
        requires requires(TIterator& x) { x += iCount; }
    {
        m_xIterator += iCount;
        return *this;
    }
    Kelto_Iterator_Const& operator-=(s32 iCount)
        requires requires(TIterator& x) { x -= iCount; }
    {
        m_xIterator -= iCount;
        return *this;
    }
    Kelto_Iterator_Const operator+(s32 iCount) const
        requires requires(TIterator& x) { x += iCount; }
    {
        Kelto_Iterator_Const xResult(*this);
        xResult += iCount;
        return xResult;
    }
    Kelto_Iterator_Const operator-(s32 iCount) const
        requires requires(TIterator& x) { x -= iCount; }
    {
        Kelto_Iterator_Const xResult(*this);
        xResult -= iCount;
        return xResult;
    }
    s32 operator-(const Kelto_Iterator_Const& xOther) const
        requires requires(const TIterator& x) { x - x; }
    {
        return m_xIterator - xOther.m_xIterator;
    }

    bool operator==(const Kelto_Iterator_Const& xOther) const { return m_xIterator == xOther.m_xIterator; }
    bool operator!=(const Kelto_Iterator_Const& xOther) const { return m_xIterator != xOther.m_xIterator; }

    const TIterator& GetIterator() const { return m_xIterator; }

private:
    TIterator m_xIterator;
};

#endif
