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
    // Everything a packer local to a function calls on the word path is inline, so that its
    // address reaches no other function: the compiler then keeps its position and word in
    // registers from field to field, and buffer stores cannot alias them.
    explicit Kelto_BitPacker(u32 uSize)
        : m_uNextBitToWrite(0), m_uBytesSkipped(0), m_uBufferSize(uSize), m_pBuffer(NewBuffer(uSize)),
          m_bOwnBuffer(true), m_bFreesBuffer(true), m_uWord(0), m_uWordEndBit(WordEndBit(uSize)),
          m_uDirtyBytes(uSize)
    {
        Reset();
    }
    Kelto_BitPacker(u8* pBuffer, u32 uSize)
        : m_uNextBitToWrite(0), m_uBytesSkipped(0), m_uBufferSize(uSize), m_pBuffer(pBuffer), m_bOwnBuffer(false),
          m_bFreesBuffer(false), m_uWord(0), m_uWordEndBit(WordEndBit(uSize)), m_uDirtyBytes(uSize)
    {
        Reset();
    }
    ~Kelto_BitPacker()
    {
        if (m_bFreesBuffer)
            DeleteBuffer(m_pBuffer);
    }
    Kelto_BitPacker(const Kelto_BitPacker&) = delete;
    Kelto_BitPacker& operator=(const Kelto_BitPacker&) = delete;

    void Reset()
    {
        ClearWritten();
        m_uNextBitToWrite = 0;
        m_uBytesSkipped = 0;
        m_uWord = 0;
    }
    // Runs fnPack on a stand-in of this packer (the same buffer, position and bytes) and takes
    // its position back: the out-of-line forms then see the stand-in's address, not this one's.
    // Always inlined: called out of line, it would take this packer's address itself, and a
    // caller's packer would live in memory across every field instead of in registers.
    template <class Fn> [[gnu::always_inline]] void PackOnStandIn(Fn&& fnPack)
    {
        Kelto_BitPacker xStandIn(*this, StandIn());
        fnPack(xStandIn);
        TakeStateOf(xStandIn);
    }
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
        PackOnStandIn([uValue, uNumBits](Kelto_BitPacker& x) { x.PackChecked(uValue, uNumBits); });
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
    // check (bits above uNumBits would land on the bits before it): the one-field forms
    // of compound encodings.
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

    void GetPackedData(const u8** ppData, u32* puLenReturn) const
    {
        *puLenReturn = GetPackedLength();
        CheckPackedLength(*puLenReturn, m_uBufferSize, m_bOwnBuffer);
        *ppData = m_pBuffer;
    }
    const u8* GetPackedData(u32& uLenReturn) const
    {
        uLenReturn = GetPackedLength();
        CheckPackedLength(uLenReturn, m_uBufferSize, m_bOwnBuffer);
        return m_pBuffer;
    }
    bool HasOverflowed() const;
    bool RoomForBits(u32 uNumBits) const
    {
        return static_cast<u64>(m_uNextBitToWrite) + uNumBits <= static_cast<u64>(m_uBufferSize) * 8;
    }
    bool RoomForBytes(u32 uNumBytes) const { return static_cast<u64>(GetPackedLength()) + uNumBytes <= m_uBufferSize; }

    u32 GetNumBitsWritten() const { return m_uNextBitToWrite; }
    u32 GetPackedLength() const { return static_cast<u32>((static_cast<u64>(m_uNextBitToWrite) + 7) / 8); }

private:
    struct StandIn
    {
    };
    Kelto_BitPacker(const Kelto_BitPacker& x, StandIn)
        : m_uNextBitToWrite(x.m_uNextBitToWrite), m_uBytesSkipped(x.m_uBytesSkipped), m_uBufferSize(x.m_uBufferSize),
          m_pBuffer(x.m_pBuffer), m_bOwnBuffer(x.m_bOwnBuffer), m_bFreesBuffer(false), m_uWord(x.m_uWord),
          m_uWordEndBit(x.m_uWordEndBit), m_uDirtyBytes(x.m_uDirtyBytes)
    {
    }
    void TakeStateOf(const Kelto_BitPacker& x)
    {
        m_uNextBitToWrite = x.m_uNextBitToWrite;
        m_uBytesSkipped = x.m_uBytesSkipped;
        m_uWord = x.m_uWord;
        m_uDirtyBytes = x.m_uDirtyBytes;
    }
    static u8* NewBuffer(u32 uSize);
    static void DeleteBuffer(u8* pBuffer);
    static u64 WordEndBit(u32 uSize) { return uSize >= 8 ? (static_cast<u64>(uSize) - 7) * 8 : 0; }
    static void CheckPackedLength(u32 uLength, u32 uBufferSize, bool bOwnBuffer);
    // Out of line: a memset of a size known where it is inlined becomes a string store,
    // slower than the library's for the few hundred bytes of a packet.
    static void ClearBytes(u8* pBytes, u32 uNumBytes);
    // Zeroes what may be non-zero in the usable size. Only the packer writes an own buffer,
    // and never past the packed length, which only Reset moves back: the bytes its words store
    // past a field's end are zeros already, the byte path writes the field's bytes and SetByte
    // the skipped ones. Its caller may write an external buffer, which is cleared whole.
    void ClearWritten()
    {
        const u32 uPacked = GetPackedLength();
        u32 uDirty = m_uDirtyBytes > uPacked ? m_uDirtyBytes : uPacked;
        if (uDirty > m_uBufferSize)
            uDirty = m_uBufferSize;
        if (m_pBuffer && uDirty)
            ClearBytes(m_pBuffer, uDirty);
        m_uDirtyBytes = m_bOwnBuffer ? 0 : m_uBufferSize;
    }
    void PackChecked(u32 uValue, u32 uNumBits);
    // The word path takes fields of up to 56 bits: with up to 7 bits already in the
    // write position's byte they end within the word stored from that byte.
    static const u32 uWORD_FIELD_BITS = 56;
    // Expected: a packet ends once, its fields all come before.
    bool WordFits(u32 uPos) const { return __builtin_expect(uPos < m_uWordEndBit, 1); }
    // uNumBits (1 to 56) at uPos. The word stored holds the byte's earlier bits, the
    // field, and zeros after it where the buffer already holds zeros.
    void PutBits(u64 uValue, u32 uNumBits, u32 uPos)
    {
        const u32 uFill = uPos & 7u;
        // One shift: the value has no bits above uNumBits (every caller makes sure), and
        // with at most 56 bits after at most 7 the shift is at least 1.
        const u64 uWord = m_uWord | (uValue << (64u - uNumBits - uFill));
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
    bool m_bFreesBuffer; // false in a stand-in, which shares its packer's buffer
    u64 m_uWord; // the bits already written in the byte holding the next bit, at the top; the rest zero
    u64 m_uWordEndBit; // a word stored from the byte of a bit before this one ends within the usable size
    u32 m_uDirtyBytes; // bytes before this one may be non-zero, besides those before the packed length
};

class Kelto_BitUnpacker
{
public:
    // A length of more bits than a u32 counts is read as the most whole bytes it holds.
    Kelto_BitUnpacker(const u8* pData, u32 uLengthInBytes)
        : m_pData(pData), m_uWindow(0), m_uWindowBits(0), m_uNextByte(0),
          m_uLength(uLengthInBytes > uMAX_LENGTH ? uMAX_LENGTH : uLengthInBytes),
          m_uWordEnd(m_uLength >= 8 ? m_uLength - 7 : 0)
    {
        // The stream's first bits lead the window before any refill (see PeekLongWindow).
        if (m_uWordEnd)
            m_uWindow = LoadWord(0);
    }

    u32 Unpack(u32 uNumBits)
    {
        if (uNumBits - 1u < 32u && RefillWord())
        {
            const u32 uValue = static_cast<u32>(m_uWindow >> (64u - uNumBits));
            TakeBits(uNumBits);
            return uValue;
        }
        return UnpackChecked(uNumBits);
    }
    // The next bits of the stream, most significant first, in a 64-bit word of which at
    // least the top uNumBits are the stream's, when uNumBits (at most 57) of the stream
    // remain and the 8 bytes from the read position's byte lie in the stream; false
    // otherwise, and nothing is read. Lets a caller decode several fields from one window
    // and take them with SkipBits.
    bool PeekWindow(u32 uNumBits, u64& ruWindow)
    {
        // A whole-word refill leaves 64 of the stream's bits in the window, counted or not.
        if (uNumBits <= uLONG_WINDOW_BITS + 1 && RefillWord())
        {
            ruWindow = m_uWindow;
            return true;
        }
        return PeekWindowNearEnd(uNumBits, ruWindow);
    }
    // The window of the next 56 bits or more, away from the stream's end; false near it,
    // where the checked forms read on. Nothing out of line: a caller that copies the
    // reader around its checked forms keeps the reader in registers.
    bool PeekLongWindow(u64& ruWindow)
    {
        if (!RefillWord())
            return false;
        ruWindow = m_uWindow;
        return true;
    }
    // The same, and in ruLeading the window as it was before the refill joined its bytes, of
    // which at least the top 8 bits are the stream's next ones: a field's width found from
    // them does not wait for the refill's load, which then only the field after it waits for.
    bool PeekLongWindow(u64& ruWindow, u64& ruLeading)
    {
        ruLeading = m_uWindow;
        return PeekLongWindow(ruWindow);
    }
    // Takes up to 56 bits that PeekLongWindow has shown.
    void TakeBits(u32 uNumBits)
    {
        m_uWindow <<= uNumBits;
        m_uWindowBits -= uNumBits;
    }
    // Takes bits a PeekWindow of at least as many bits has shown.
    void SkipBits(u32 uNumBits)
    {
        if (uNumBits <= m_uWindowBits && uNumBits <= uLONG_WINDOW_BITS)
            TakeBits(uNumBits);
        else
            SkipBitsPastWindow(uNumBits);
    }
    bool UnpackBool() { return Unpack(1) != 0; }
    float UnpackFloat(float fMin, float fMax, u32 uNumBits);
    Kelto_Vector_3 UnpackVector(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, u32 uBitsX, u32 uBitsY,
                                u32 uBitsZ);
    Kelto_Vector_3 UnpackUnitVector(u32 uTotalBits);
    u32 PeekBits(u32 uNumBits);

    u32 GetNumBitsRemaining() const { return static_cast<u32>(m_uLength * 8 - GetNextBit()); }
    u32 GetNextBit() const { return static_cast<u32>(m_uNextByte * 8 - m_uWindowBits); }

    // A refill from a whole word leaves 56 to 63 bits in the window.
    static constexpr u32 uLONG_WINDOW_BITS = 56;

private:
    static const u32 uMAX_LENGTH = 0xFFFFFFF8u / 8;

    // Tops the window up with the whole bytes that fit from an unaligned 8-byte load, when
    // those 8 bytes lie in the stream. Runs before every field away from the end, so the
    // only branch is on the read position, never on the data. Bits the load brings below
    // the window's count are the stream's own: the next refill ORs the same bits onto
    // them, and taking bits shifts zeros in.
    //
    // A whole-word refill leaves 64 of the stream's bits in the window, and a read of up to
    // 56 bits keeps at least 8 of them: whenever a whole-word refill may follow, the top 8
    // bits of the window are the stream's next ones, counted or not. The constructor and
    // SkipBitsPastWindow load the window so that this holds from the start and after a skip.
    bool RefillWord()
    {
        if (__builtin_expect(m_uNextByte >= m_uWordEnd, 0))
            return false;
        m_uWindow |= LoadWord(m_uNextByte) >> m_uWindowBits;
        m_uNextByte += (63u - m_uWindowBits) >> 3;
        m_uWindowBits |= uLONG_WINDOW_BITS;
        return true;
    }
    // Tops the window up byte by byte from what is left of the stream, to at least 57
    // bits where there are that many. Only once whole-word refills have ended (the read
    // position never goes back), so that a window of 64 bits meets no whole-word refill.
    void RefillBytes();
    // The 8 bytes from uByte, which must lie in the stream, most significant first.
    u64 LoadWord(u64 uByte) const
    {
        u64 uWord;
        std::memcpy(&uWord, m_pData + uByte, sizeof(uWord));
        return __builtin_bswap64(uWord);
    }
    u32 UnpackChecked(u32 uNumBits);
    bool PeekWindowNearEnd(u32 uNumBits, u64& ruWindow) const;
    void SkipBitsPastWindow(u32 uNumBits);

    // Members are 64 bits wide and the data pointer const, so that stores a caller makes
    // through u32 or float pointers cannot alias them: the reader's state can stay in
    // registers across calls when they are inlined.
    const u8* m_pData;
    u64 m_uWindow;     // the next m_uWindowBits bits of the stream at the top; below, zeros or the stream's next bits
    u64 m_uWindowBits; // 0 to 63, or 64 when the rest of the stream lies in the window
    u64 m_uNextByte;   // the first byte not yet wholly in the window
    u64 m_uLength;
    u64 m_uWordEnd; // whole-word refills read from bytes before this one
};

#endif
