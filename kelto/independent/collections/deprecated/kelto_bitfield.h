#ifndef KELTO_BITFIELD_H
#define KELTO_BITFIELD_H

// Older heap-backed bit field: (bits + 7) / 8 bytes, deep-copied.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitField
{
public:
    Kelto_BitField() : m_uNumBytes(0), m_pucData(nullptr) {}
    explicit Kelto_BitField(u32 uNumBits);
    Kelto_BitField(const Kelto_BitField& xOther);
    Kelto_BitField& operator=(const Kelto_BitField& xOther);
    ~Kelto_BitField() { Destroy(); }

    // Replaces the storage with (bits + 7) / 8 bytes, not cleared.
    bool Create(u32 uNumBits);
    void Destroy();
    void ClearAll();

    u32 GetNumBytes() const { return m_uNumBytes; }
    u8* GetData() { return m_pucData; }
    const u8* GetData() const { return m_pucData; }

private:
    u32 m_uNumBytes;
    u8* m_pucData;
};

#endif
