#ifndef KELTO_BITPACKER_H
#define KELTO_BITPACKER_H

// Packs values of 1 to 32 bits, quantised floats and vectors into a byte
// buffer, most significant bit first. Nothing is stored about the values:
// writer and reader agree on every field and its width.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Vector_3;

// An own buffer has this many bytes behind its usable size, so that a writer
// overrunning by less than this does not corrupt the heap.
static const u32 uBITPACKER_SAFETY_BYTES = 64;

class Kelto_BitPacker
{
public:
    explicit Kelto_BitPacker(u32 uSize);
    Kelto_BitPacker(u8* pBuffer, u32 uSize);
    ~Kelto_BitPacker();
    Kelto_BitPacker(const Kelto_BitPacker&) = delete;
    Kelto_BitPacker& operator=(const Kelto_BitPacker&) = delete;

    void Reset();
    void Pack(u32 uValue, u32 uNumBits);
    void PackBool(bool bValue) { Pack(static_cast<u8>(bValue), 1); }
    void PackFloat(float fValue, float fMin, float fMax, u32 uNumBits);
    void PackVector(const Kelto_Vector_3& xValue, const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, u32 uBitsX,
                    u32 uBitsY, u32 uBitsZ);
    void PackUnitVector(const Kelto_Vector_3& xValue, u32 uTotalBits);
    void SkipBytes(u32 uNumBytes);
    void SetByte(u32 uByte, u8 ucValue);

    void GetPackedData(const u8** ppData, u32* puLenReturn) const;
    const u8* GetPackedData(u32& uLenReturn) const;
    bool HasOverflowed() const;
    bool RoomForBits(u32 uNumBits) const;
    bool RoomForBytes(u32 uNumBytes) const;

    u32 GetNumBitsWritten() const { return m_uNextBitToWrite; }
    u32 GetPackedLength() const { return static_cast<u32>((static_cast<u64>(m_uNextBitToWrite) + 7) / 8); }

private:
    // Bytes that may be written: the usable size plus the safety bytes of an own buffer.
    u32 GetWritableBytes() const { return m_uBufferSize + (m_bOwnBuffer ? uBITPACKER_SAFETY_BYTES : 0); }

    u32 m_uNextBitToWrite;
    u32 m_uBytesSkipped;
    u32 m_uBufferSize;
    u8* m_pBuffer;
    bool m_bOwnBuffer;
};

class Kelto_BitUnpacker
{
public:
    Kelto_BitUnpacker(const u8* pData, u32 uLengthInBytes);

    u32 Unpack(u32 uNumBits);
    bool UnpackBool() { return Unpack(1) != 0; }
    float UnpackFloat(float fMin, float fMax, u32 uNumBits);
    Kelto_Vector_3 UnpackVector(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, u32 uBitsX, u32 uBitsY,
                                u32 uBitsZ);
    Kelto_Vector_3 UnpackUnitVector(u32 uTotalBits);
    u32 PeekBits(u32 uNumBits);

    u32 GetNumBitsRemaining() const { return m_uNumBitsRemaining; }
    u32 GetNextBit() const { return m_uNextBitToRead; }

private:
    u32 m_uNumBitsRemaining;
    u32 m_uNextBitToRead;
    const u8* m_pData;
};

#endif
