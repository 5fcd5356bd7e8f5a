/*
 * Packs values of 0 to 32 bits into a byte buffer, highest bit first, and reads them back. Floats
 * and vectors are first quantised to a range and bit width, then go through the same integer path.
 * The stream holds no widths or ranges, so the reader must ask for the same fields in the same
 * order with the same limits as the writer. The packer keeps counting bits when the buffer is
 * full, which is how overflow is found afterwards; the unpacker answers 0 once a read asks for
 * more than remains.
 */
#include "kelto/independent/core/kelto_bitpacker.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"

u8* Kelto_BitPacker::NewBuffer(u32 uSize)
{
    // The sum is made in size_t so that a large uSize cannot wrap in 32 bits. The extra bytes take
    // a small overflow without touching other memory.
    return KELTO_NEW u8[static_cast<std::size_t>(uSize) + uBITPACKER_SAFETY_BYTES];
}

void Kelto_BitPacker::DeleteBuffer(u8* pBuffer)
{
    delete[] pBuffer;
}

void Kelto_BitPacker::ClearBytes(u8* pBytes, u32 uNumBytes)
{
    std::memset(pBytes, 0, uNumBytes);
}

void Kelto_BitPacker::CheckPackedLength(u32 uLength, u32 uBufferSize, bool bOwnBuffer)
{
    const u32 uSafetyBytes = bOwnBuffer ? uBITPACKER_SAFETY_BYTES : 0;
    // Fires only for lengths inside the safety margin, so each overflow gives one of the two
    // messages. An external buffer has no margin, which leaves only the second check able to fail.
    KELTO_ASSERT((uLength <= uBufferSize) || (uLength > (uBufferSize + uSafetyBytes)),
                 "Bit packer overflowed, unpacked data is likely to be corrupted.");
    KELTO_ASSERT(uLength <= (uBufferSize + uSafetyBytes),
                 "Bit packer overflowed beyond safety margin, this will have corrupted surrounding memory.");
}

void Kelto_BitPacker::SyncWord()
{
    // Reloads the bits already packed in the unfinished byte into the top of m_uWord. At bit 13
    // that is byte 1 with 5 bits used: 0xFF00 >> 5 keeps the mask 0xF8 for that byte. On a byte
    // boundary the word is simply 0.
    const u32 uByte = m_uNextBitToWrite >> 3;
    const u32 uFill = m_uNextBitToWrite & 7u;
    m_uWord = 0;
    if (uByte < m_uBufferSize && uFill)
        m_uWord = static_cast<u64>(m_pBuffer[uByte] & (0xFF00u >> uFill)) << 56;
}

void Kelto_BitPacker::PackChecked(u32 uValue, u32 num_bits_to_pack)
{
    KELTO_ASSERT(num_bits_to_pack <= 32, "too many bits");
    KELTO_ASSERT((num_bits_to_pack == 32) || ((uValue & ((1u << (num_bits_to_pack & 31)) - 1)) == uValue),
                 "value out of range");
    if (num_bits_to_pack > 32)
        num_bits_to_pack = 32;
    if (num_bits_to_pack == 0)
        return;
    const u32 uFirstBit = m_uNextBitToWrite;
    m_uNextBitToWrite += num_bits_to_pack;

    // Left-aligns the value, which also drops bits above the requested width. Packing 5 in 3 bits
    // at bit 6 gives 0xA0000000: the top two bits go into the free end of byte 0, and the last one
    // makes byte 1 0x80.
    u32 uWord = (num_bits_to_pack == 32) ? uValue : (uValue << (32 - num_bits_to_pack));
    u32 uByte = uFirstBit / 8;
    // Writing stops at the end of the writable bytes, but the bit count goes on
    // so that the overflow is still seen by GetPackedData and HasOverflowed.
    const u32 uWritable = GetWritableBytes();
    const u32 uUsedInFirst = uFirstBit % 8;
    if (uUsedInFirst)
    {
        const u32 uFree = 8 - uUsedInFirst;
        if (uByte < uWritable)
            m_pBuffer[uByte] |= static_cast<u8>(uWord >> (32 - uFree));
        const u32 uShift = num_bits_to_pack < uFree ? num_bits_to_pack : uFree;
        uWord = (uShift >= 32) ? 0 : (uWord << uShift);
        ++uByte;
    }
    // Ends once the remaining bits are all zero, so trailing zero bytes are not stored. The bytes
    // past the write position must therefore already be zero, as the OR above also requires.
    while (uWord)
    {
        if (uByte < uWritable)
            m_pBuffer[uByte] = static_cast<u8>(uWord >> 24);
        uWord <<= 8;
        ++uByte;
    }
    // These bytes went past the word path's copy of its block.
    SyncWord();
}

namespace
{
// Quantises into n bits with ties to even; values outside the range keep
// their excess bits so that Pack reports them as out of range.
u32 QuantiseFloat(float fValue, float fMin, float fMax, u32 uNumBits)
{
    // uNumBits must be below 32 for this shift; PackFloat sends wider requests elsewhere. With 8
    // bits over -1 to 1, the value 0 gives 255 * 1 / 2 = 127.5, which rounds to the even 128.
    const float fSteps = static_cast<float>((1u << uNumBits) - 1u);
    const float fQ = std::nearbyint(fSteps * (fValue - fMin) / (fMax - fMin));
    // Only NaN differs from itself; it is stored as 0, since converting it to an integer is
    // undefined.
    if (!(fQ == fQ))
        return 0;
    const float fLimit = 1099511627776.0f; // 2^40: far outside any packable range
    const float fClamped = fQ < -fLimit ? -fLimit : (fQ > fLimit ? fLimit : fQ);
    return static_cast<u32>(static_cast<s64>(fClamped));
}
} // namespace

void Kelto_BitPacker::PackFloat(float fValue, float fMin, float fMax, u32 uNumBitsToPack)
{
    KELTO_ASSERT(uNumBitsToPack < 33, "Cant pack with floats with more than 32 bits.");
    if (uNumBitsToPack >= 32)
    {
        // At 32 bits the float's own bit pattern is stored, so the range is ignored and the value
        // comes back exactly.
        u32 uRaw;
        std::memcpy(&uRaw, &fValue, sizeof(uRaw));
        Pack(uRaw, 32);
        return;
    }
    Pack(QuantiseFloat(fValue, fMin, fMax, uNumBitsToPack), uNumBitsToPack);
}

void Kelto_BitPacker::PackVector(const Kelto_Vector_3& xValue, const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax,
                                 u32 uBitsX, u32 uBitsY, u32 uBitsZ)
{
    PackFloat(xValue.x, xMin.x, xMax.x, uBitsX);
    PackFloat(xValue.y, xMin.y, xMax.y, uBitsY);
    PackFloat(xValue.z, xMin.z, xMax.z, uBitsZ);
}

void Kelto_BitPacker::PackUnitVector(const Kelto_Vector_3& xValue, u32 uTotalBits)
{
    // One bit is kept for the sign of y, whose size the reader derives from x and z, so the input
    // must have unit length. 16 bits give 7 + 7 + 1 = 15 used, 17 give 8 + 8 + 1.
    const u32 uBits = (uTotalBits - 1) / 2;
    PackFloat(xValue.x, -1.0f, 1.0f, uBits);
    PackFloat(xValue.z, -1.0f, 1.0f, uBits);
    PackBool(xValue.y < 0.0f);
}

void Kelto_BitPacker::SkipBytes(u32 uNumBytes)
{
    const bool bFits = uNumBytes < m_uBufferSize;
    const bool bAtStart = m_uNextBitToWrite == 0;
    const bool bFirstSkip = m_uBytesSkipped == 0;
    KELTO_ASSERT(bFits, "can't skip more than buffersize bytes");
    KELTO_ASSERT(bAtStart, "can only skip bytes at the beginning");
    KELTO_ASSERT(bFirstSkip, "can only skip bytes once");
    // A refused skip changes nothing: moving the write position afterwards
    // would overwrite or misplace what was already packed.
    if (!bFits || !bAtStart || !bFirstSkip)
        return;
    // The skipped bytes stay reserved at the front, to be filled through SetByte at any later
    // time, such as with a length known only after packing.
    m_uNextBitToWrite = uNumBytes * 8;
    m_uBytesSkipped = uNumBytes;
    SyncWord();
}

void Kelto_BitPacker::SetByte(u32 uByte, u8 ucValue)
{
    KELTO_ASSERT(uByte < m_uBytesSkipped, "out of range - did you call SkipBytes?");
    if (uByte < m_uBytesSkipped)
    {
        m_pBuffer[uByte] = ucValue;
        SyncWord();
    }
}

bool Kelto_BitPacker::HasOverflowed() const
{
    const u32 uLenInBytes = GetPackedLength();
    KELTO_ASSERT(m_bOwnBuffer, "Using Kelto_BitPacker::HasOverflowed with an externally allocated buffer - this is not "
                               "safe as any overflow will be beyond the allocated buffer size.");
    KELTO_ASSERT(m_bOwnBuffer && (uLenInBytes <= (m_uBufferSize + uBITPACKER_SAFETY_BYTES)),
                 "Bit packer overflowed beyond safety margin, this will have corrupted surrounding memory.");
    return uLenInBytes > m_uBufferSize;
}

void Kelto_BitUnpacker::RefillBytes()
{
    // Bytes go in below the window's bits; those already loaded get the same bits again.
    while (m_uWindowBits <= 56 && m_uNextByte < m_uLength)
    {
        // The window is filled from the top down: with 12 bits held, the next byte is shifted by
        // 44 and lands right below them.
        m_uWindow |= static_cast<u64>(m_pData[m_uNextByte]) << (56 - m_uWindowBits);
        m_uWindowBits += 8;
        ++m_uNextByte;
    }
}

u32 Kelto_BitUnpacker::UnpackChecked(u32 uNumBitsToUnpack)
{
    KELTO_ASSERT(uNumBitsToUnpack <= 32, "invalid unpack amount requested");
    if (uNumBitsToUnpack > 32)
        return 0;
    KELTO_ASSERT(uNumBitsToUnpack <= GetNumBitsRemaining(), "invalid unpack amount requested");
    if (uNumBitsToUnpack > GetNumBitsRemaining())
    {
        // A read that is too long uses up the stream, so later reads do not carry on from a
        // misplaced position.
        m_uWindow = 0;
        m_uWindowBits = 0;
        m_uNextByte = m_uLength;
        return 0;
    }
    // Must return before the extraction below, where a width of 0 would shift by 64, which is
    // undefined.
    if (uNumBitsToUnpack == 0)
        return 0;
    RefillBytes();
    // At least 57 bits, or all that remain, are in the window now.
    const u32 uValue = static_cast<u32>(m_uWindow >> (64u - uNumBitsToUnpack));
    TakeBits(uNumBitsToUnpack);
    return uValue;
}

bool Kelto_BitUnpacker::PeekWindowNearEnd(u32 uNumBits, u64& ruWindow) const
{
    // Read from the read position's byte, leaving the window as it is: SkipBits takes
    // bits past it by moving the read position.
    const u64 uNextBit = GetNextBit();
    // Eight bytes must remain for the load. Up to 7 leading bits are then shifted out, which
    // leaves at least 57 valid ones.
    if (uNumBits > 57 || m_uLength - uNextBit / 8 < 8)
        return false;
    u64 uWord;
    std::memcpy(&uWord, m_pData + uNextBit / 8, sizeof(uWord));
    ruWindow = __builtin_bswap64(uWord) << (uNextBit & 7u);
    return true;
}

void Kelto_BitUnpacker::SkipBitsPastWindow(u32 uNumBits)
{
    // A skip past what the window holds moves the read position on by the stream's bytes.
    const u64 uRemaining = GetNumBitsRemaining();
    // Clamped to the end of the data, so a target inside a byte always has that byte to read. For
    // target bit 29, byte 3 loses its first 5 bits, 3 stay in the window and reading goes on at
    // byte 4.
    const u64 uTarget = GetNextBit() + (uNumBits < uRemaining ? uNumBits : uRemaining);
    m_uNextByte = uTarget / 8;
    m_uWindow = 0;
    m_uWindowBits = 0;
    const u32 uInByte = static_cast<u32>(uTarget & 7u);
    if (uInByte)
    {
        m_uWindow = static_cast<u64>(static_cast<u8>(m_pData[m_uNextByte] << uInByte)) << 56;
        m_uWindowBits = 8 - uInByte;
        ++m_uNextByte;
    }
    if (m_uNextByte < m_uWordEnd)
        m_uWindow |= LoadWord(m_uNextByte) >> m_uWindowBits;
}

float Kelto_BitUnpacker::UnpackFloat(float fMin, float fMax, u32 uNumBits)
{
    KELTO_ASSERT(uNumBits < 33, "Cant unpack with floats with more than 32 bits.");
    if (uNumBits >= 32)
    {
        const u32 uRaw = Unpack(32);
        float fValue;
        std::memcpy(&fValue, &uRaw, sizeof(fValue));
        return fValue;
    }
    const float fQ = static_cast<float>(Unpack(uNumBits));
    const float fSteps = static_cast<float>((1u << uNumBits) - 1u);
    // Zero bits make zero steps, and the division below would give NaN.
    if (fSteps == 0.0f)
        return fMin;
    return (fMax - fMin) * fQ / fSteps + fMin;
}

Kelto_Vector_3 Kelto_BitUnpacker::UnpackVector(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, u32 uBitsX,
                                               u32 uBitsY, u32 uBitsZ)
{
    // Separate locals fix the read order x, y, z; the order in which constructor arguments are
    // evaluated is unspecified.
    const float fX = UnpackFloat(xMin.x, xMax.x, uBitsX);
    const float fY = UnpackFloat(xMin.y, xMax.y, uBitsY);
    const float fZ = UnpackFloat(xMin.z, xMax.z, uBitsZ);
    return Kelto_Vector_3(fX, fY, fZ);
}

Kelto_Vector_3 Kelto_BitUnpacker::UnpackUnitVector(u32 uTotalBits)
{
    const u32 uBits = (uTotalBits - 1) / 2;
    const float fX = UnpackFloat(-1.0f, 1.0f, uBits);
    const float fZ = UnpackFloat(-1.0f, 1.0f, uBits);
    const float fYSquared = 1.0f - fX * fX - fZ * fZ;
    // Quantising can push x and z slightly past unit length, so a negative remainder becomes 0
    // instead of a NaN root.
    float fY = fYSquared > 0.0f ? std::sqrt(fYSquared) : 0.0f;
    if (UnpackBool())
        fY = -fY;
    return Kelto_Vector_3(fX, fY, fZ);
}

u32 Kelto_BitUnpacker::PeekBits(u32 uNumBits)
{
    // Reads from a copy, so even a peek that is too long leaves this reader's position alone.
    Kelto_BitUnpacker xAhead = *this;
    return xAhead.Unpack(uNumBits);
}
