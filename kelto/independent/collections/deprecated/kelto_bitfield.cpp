/*
 * Keeps a heap byte buffer in which a non-zero size goes with a non-null pointer; creating and
 * assigning both release the old storage first.
 */
#include "kelto/independent/collections/deprecated/kelto_bitfield.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/memory/kelto_mem.h"

// The pointer is nulled first because Create begins by deleting it. A failed allocation shows as
// GetNumBytes() being 0.
Kelto_BitField::Kelto_BitField(u32 uNumBits) : m_uNumBytes(0), m_pucData(nullptr) { Create(uNumBits); }

Kelto_BitField::Kelto_BitField(const Kelto_BitField& xOther) : m_uNumBytes(0), m_pucData(nullptr) { *this = xOther; }

Kelto_BitField& Kelto_BitField::operator=(const Kelto_BitField& xOther)
{
    // Without this, Destroy would free the source before it is copied.
    if (this == &xOther)
        return *this;
    Destroy();
    if (xOther.m_uNumBytes == 0 || xOther.m_pucData == nullptr)
        return *this;
    m_pucData = KELTO_NEW u8[xOther.m_uNumBytes];
    if (m_pucData == nullptr)
        return *this;
    m_uNumBytes = xOther.m_uNumBytes;
    Kelto_Mem::Copy(m_pucData, xOther.m_pucData, m_uNumBytes);
    return *this;
}

bool Kelto_BitField::Create(u32 uNumBits)
{
    Destroy();
    // 9 bits take 2 bytes; the 64-bit sum keeps counts near 0xFFFFFFFF from wrapping.
    const u32 uNumBytes = static_cast<u32>((static_cast<u64>(uNumBits) + 7) / 8);
    if (uNumBytes == 0)
        return true;
    m_pucData = KELTO_NEW u8[uNumBytes];
    if (m_pucData == nullptr)
        return false;
    m_uNumBytes = uNumBytes;
    return true;
}

void Kelto_BitField::Destroy()
{
    delete[] m_pucData;
    m_pucData = nullptr;
    m_uNumBytes = 0;
}

void Kelto_BitField::ClearAll()
{
    if (m_pucData != nullptr)
        std::memset(m_pucData, 0, m_uNumBytes);
}
