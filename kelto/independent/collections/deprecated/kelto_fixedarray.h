/*
 * Provides storage held inside the object, with indices checked at run time even where the
 * assertion does nothing. A refused index yields element 0 in the general array; in the flag array
 * it reads as false and writes nothing. Flags are reached through a small proxy, because C++ has
 * no reference to a single bit.
 */
#ifndef KELTO_FIXEDARRAY_H
#define KELTO_FIXEDARRAY_H

// In-place arrays of a compile-time count with index checks, and a packed
// array of flags (flag i is bit i mod 8 of byte i / 8).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T, u32 uNumber>
class Kelto_FixedArray
{
    static_assert(uNumber > 0, "a fixed array holds at least one element");

public:
    // A refused index gives element 0; callers must not rely on it.
    T& operator[](int iIndex)
    {
        // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and is
        // refused.
        if (static_cast<u_int>(iIndex) >= uNumber)
        {
            KELTO_ASSERT(( static_cast<u_int>(iIndex) < uNumber ), "Kelto_FixedArray::[] illegal index");
            return m_atElements[0];
        }
        return m_atElements[iIndex];
    }
    T& operator[](u32 uIndex) { return (*this)[static_cast<int>(uIndex)]; }

    const T& operator[](u32 uIndex) const
    {
        if (uIndex >= uNumber)
        {
            KELTO_ASSERT(( uIndex < uNumber ), "Kelto_FixedArray:: const [] illegal index");
            return m_atElements[0];
        }
        return m_atElements[uIndex];
    }

    static constexpr u32 GetSize() { return uNumber; }

private:
    // No constructor fills these, so elements of built-in types hold no defined value until
    // written, unless the array itself is value-initialised.
    T m_atElements[uNumber];
};

template <u32 uCount>
class Kelto_FixedArrayOfBools
{
public:
    // Refers to the array by pointer and must not outlive it. A proxy kept in a variable reads the
    // flag's current value each time it is converted.
    class Proxy
    {
    public:
        Proxy(Kelto_FixedArrayOfBools& xArray, u32 uIndex) : m_pxArray(&xArray), m_uIndex(uIndex) {}
        operator bool() const { return m_pxArray->Get(m_uIndex); }
        Proxy& operator=(bool bValue)
        {
            m_pxArray->Set(m_uIndex, bValue);
            return *this;
        }
        // Copies the flag, not the reference, so a[1] = a[2] changes bit 1. The default assignment
        // would just make the left proxy point elsewhere.
        Proxy& operator=(const Proxy& xOther) { return *this = static_cast<bool>(xOther); }
        // Each changes only its own flag, whatever the other bits of its byte hold.
        Proxy& operator^=(bool bValue) { return *this = (static_cast<bool>(*this) != bValue); }
        Proxy& operator&=(bool bValue) { return *this = (static_cast<bool>(*this) && bValue); }
        Proxy& operator|=(bool bValue) { return *this = (static_cast<bool>(*this) || bValue); }

    private:
        Kelto_FixedArrayOfBools* m_pxArray;
        u32 m_uIndex;
    };

    // Value-initialises the bytes, so the flags start out false.
    Kelto_FixedArrayOfBools() : m_aucBytes() {}

    bool Get(u32 uIndex) const
    {
        if (!(uIndex < GetNumberOfBools()))
        {
            KELTO_ASSERT(( uIndex < GetNumberOfBools() ), "Kelto_FixedArrayOfBools::Get illegal index");
            return false;
        }
        // Index 10 reads bit 2 of byte 1.
        return ((m_aucBytes[uIndex / 8] >> (uIndex % 8)) & 1u) != 0;
    }

    void Set(u32 uIndex, bool bValue)
    {
        if (!(uIndex < GetNumberOfBools()))
        {
            KELTO_ASSERT(( uIndex < GetNumberOfBools() ), "Kelto_FixedArrayOfBools::Set illegal index");
            return;
        }
        u8& ucByte = m_aucBytes[uIndex / 8];
        // Clears the bit, then puts the new value in its place. Setting flag 10 to false in a byte
        // of 0xFF masks out 4 and leaves 0xFB, with the neighbours unchanged.
        ucByte = static_cast<u8>((ucByte & ~(1u << (uIndex % 8))) | (static_cast<u32>(bValue) << (uIndex % 8)));
    }

    Proxy operator[](u32 uIndex) { return Proxy(*this, uIndex); }
    bool operator[](u32 uIndex) const
    {
        if (!(uIndex < GetNumberOfBools()))
        {
            KELTO_ASSERT(( uIndex < GetNumberOfBools() ), "Kelto_FixedArrayOfBools::operator [] const illegal index");
            return false;
        }
        return Get(uIndex);
    }

    static constexpr u32 GetNumberOfBools() { return uCount; }
    static constexpr u32 GetNumberOfBytes() { return sizeof(m_aucBytes); }
    const u8* GetBytes() const { return m_aucBytes; }
    u8* GetData() { return m_aucBytes; }

private:
    // Rounds up to whole bytes, so 10 flags take 2. A count of 0 still gets one byte, as an array
    // cannot be empty, but every index is then refused.
    u8 m_aucBytes[(uCount + 7) / 8 > 0 ? (uCount + 7) / 8 : 1];
};

#endif
