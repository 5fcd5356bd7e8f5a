#ifndef KELTO_BITPACKER_H
#define KELTO_BITPACKER_H

// Packs values of 1 to 32 bits, quantised floats and vectors into a byte
// buffer, most significant bit first. Nothing is stored about the values:
// writer and reader agree on every field and its width.

#include <cstring>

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
    // A field that fits and whose eight bytes from the write position's byte lie within
    // the usable size is joined to m_uWord, the bits already in that byte, and stored
    // as one unaligned word: the buffer is always complete and never read back, so no
    // store has to wait for the one before. Anything else (reports, the end of the
    // buffer, the safety bytes) takes the checked byte path.
    void Pack(u32 uValue, u32 uNumBits)
    {
        const u32 uPos = m_uNextBitToWrite;
        if (uNumBits - 1u < 32u && (static_cast<u64>(uValue) >> uNumBits) == 0 && WordFits(uPos))
        {
            PutBits(uValue, uNumBits, uPos);
            return;
        }
        PackChecked(uValue, uNumBits);
    }
    // Up to 64 bits in one step, the same bits as packing the value's upper and lower
    // parts one after the other: a caller that has joined several fields into one
    // value moves them with one word store.
    void PackWide(u64 uValue, u32 uNumBits)
    {
        const u32 uPos = m_uNextBitToWrite;
        if (uNumBits - 1u < uWORD_FIELD_BITS && (uValue >> uNumBits) == 0 && WordFits(uPos))
        {
            PutBits(uValue, uNumBits, uPos);
            return;
        }
        if (uNumBits > 32 && uNumBits <= 64)
        {
            Pack(static_cast<u32>(uValue >> 32), uNumBits - 32);
            Pack(static_cast<u32>(uValue), 32);
            return;
        }
        Pack(static_cast<u32>(uValue), uNumBits);
    }
    // A field of 1 to 64 bits its caller built to fit, so the word path makes no range
    // check (bits above uNumBits would be dropped there): the one-field forms of
    // compound encodings.
    void PackFitted(u64 uValue, u32 uNumBits)
    {
        const u32 uPos = m_uNextBitToWrite;
        if (uNumBits <= uWORD_FIELD_BITS && WordFits(uPos))
        {
            PutBits(uValue, uNumBits, uPos);
            return;
        }
        PackWide(uValue, uNumBits);
    }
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
    void PackChecked(u32 uValue, u32 uNumBits);
    // The word path takes fields of up to 56 bits: with up to 7 bits already in the
    // write position's byte they end within the word stored from that byte.
    static const u32 uWORD_FIELD_BITS = 56;
    bool WordFits(u32 uPos) const { return static_cast<u64>(uPos >> 3) + 8 <= m_uBufferSize; }
    // uNumBits (1 to 56) at uPos. The word stored holds the byte's earlier bits, the
    // field, and zeros after it where the buffer already holds zeros.
    void PutBits(u64 uValue, u32 uNumBits, u32 uPos)
    {
        const u32 uFill = uPos & 7u;
        // Left-aligned first, so that bits above uNumBits fall off rather than onto earlier ones.
        const u64 uWord = m_uWord | ((uValue << (64u - uNumBits)) >> uFill);
        StoreBigEndian(m_pBuffer + (uPos >> 3), uWord);
        // The bits of the byte the field ends in go to the top: at most 7 bytes are
        // passed, so the shift stays below 64.
        m_uWord = uWord << (((uFill + uNumBits) >> 3) * 8);
        m_uNextBitToWrite = uPos + uNumBits;
    }
    static void StoreBigEndian(u8* pDestination, u64 uWord)
    {
        uWord = __builtin_bswap64(uWord);
        std::memcpy(pDestination, &uWord, sizeof(uWord));
    }
    // Reloads m_uWord after anything but the word path wrote to the buffer or moved the position.
    void SyncWord();

    // Bytes that may be written: the usable size plus the safety bytes of an own buffer.
    u32 GetWritableBytes() const { return m_uBufferSize + (m_bOwnBuffer ? uBITPACKER_SAFETY_BYTES : 0); }

    u32 m_uNextBitToWrite;
    u32 m_uBytesSkipped;
    u32 m_uBufferSize;
    u8* m_pBuffer;
    bool m_bOwnBuffer;
    u64 m_uWord; // the bits already written in the byte holding the next bit, at the top; the rest zero
};

class Kelto_BitUnpacker
{
public:
    // A length of more bits than a u32 counts is read as the most whole bytes it holds.
    Kelto_BitUnpacker(const u8* pData, u32 uLengthInBytes)
        : m_uNumBitsRemaining(static_cast<u64>(uLengthInBytes) * 8 > 0xFFFFFFFFull ? 0xFFFFFFF8u : uLengthInBytes * 8),
          m_uNextBitToRead(0), m_pData(pData)
    {
    }

    u32 Unpack(u32 uNumBits)
    {
        // A whole word left means at least 57 bits left, more than any uNumBits taken here.
        if (uNumBits - 1u < 32u && WholeWordLeft())
        {
            u64 uWord;
            std::memcpy(&uWord, m_pData + (m_uNextBitToRead >> 3), sizeof(uWord));
            uWord = __builtin_bswap64(uWord) << (m_uNextBitToRead & 7u);
            m_uNextBitToRead += uNumBits;
            m_uNumBitsRemaining -= uNumBits;
            return static_cast<u32>(uWord >> (64u - uNumBits));
        }
        return UnpackChecked(uNumBits);
    }
    // The next bits of the stream, most significant first, in a 64-bit word of which at
    // least the top 57 are the stream's, when uNumBits (at most 57) of the stream remain
    // and the read can take a whole word; false otherwise, and nothing is read. Lets a
    // caller decode several fields from one load and take them with SkipBits.
    bool PeekWindow(u32 uNumBits, u64& ruWindow) const
    {
        if (uNumBits > 57 || !WholeWordLeft())
            return false;
        u64 uWord;
        std::memcpy(&uWord, m_pData + (m_uNextBitToRead >> 3), sizeof(uWord));
        ruWindow = __builtin_bswap64(uWord) << (m_uNextBitToRead & 7u);
        return true;
    }
    // Takes bits a PeekWindow of at least as many bits has shown.
    void SkipBits(u32 uNumBits)
    {
        m_uNextBitToRead += uNumBits;
        m_uNumBitsRemaining -= uNumBits;
    }
    bool UnpackBool() { return Unpack(1) != 0; }
    float UnpackFloat(float fMin, float fMax, u32 uNumBits);
    Kelto_Vector_3 UnpackVector(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, u32 uBitsX, u32 uBitsY,
                                u32 uBitsZ);
    Kelto_Vector_3 UnpackUnitVector(u32 uTotalBits);
    u32 PeekBits(u32 uNumBits);

    u32 GetNumBitsRemaining() const { return m_uNumBitsRemaining; }
    u32 GetNextBit() const { return m_uNextBitToRead; }

private:
    u32 UnpackChecked(u32 uNumBits);
    // Whether the 8 bytes from the read position's byte all hold stream bits: the bits
    // remaining reach 64 bits past the start of that byte. Cannot overflow: at most
    // 0xFFFFFFF8 bits remain.
    bool WholeWordLeft() const { return m_uNumBitsRemaining + (m_uNextBitToRead & 7u) >= 64u; }

    u32 m_uNumBitsRemaining;
    u32 m_uNextBitToRead;
    const u8* m_pData;
};

#endif
