/*
 * Runs the chunk protocol as a state machine on top of the Read, Skip and Write calls that derived
 * classes supply. Reading goes GetNewChunkID, GetNewChunkHeader, the typed operators or
 * ReadString, then EndChunkRead, and repeats until a zero type gives STREAM_FINISHED. A stream cut
 * short or read too far goes to STREAM_ERROR, which no method here leaves again. Writing goes
 * BeginChunk, the data, then EndChunk, which goes back to fill in the size. Both directions share
 * m_eState and m_uByteCount; the count restarts with each chunk and decides alignment and stored
 * sizes.
 */
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

#include <cstdint>
#include <cstring>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutcount.h"

namespace
{
// One counter per thread, so no lock is needed, and a chunk cut on one thread does not show in
// another's count.
thread_local u32 t_uCutChunks = 0;
} // namespace

// The count is not reset here. To learn whether one load cut chunks, compare the values before and
// after it, on the thread that did the loading.
u32 Kelto_Chunk_GetCutChunkCount() { return t_uCutChunks; }

// Expands to four arguments for %c%c%c%c, lowest byte first, the order KELTO_CHUNK_ID packs them
// in. uType is evaluated four times, so pass it without side effects.
#define KELTO_CHUNK_LETTERS(uType)                                                                 \
    (char)((uType) & 0xFF), (char)(((uType) >> 8) & 0xFF), (char)(((uType) >> 16) & 0xFF),         \
        (char)(((uType) >> 24) & 0xFF)

static bool IsWordAligned(const void* p)
{
    return (reinterpret_cast<std::uintptr_t>(p) & 3u) == 0;
}

Kelto_Chunk_Stream::Kelto_Chunk_Stream()
    : m_eState(STREAM_READY), m_uCurrentChunkType(0), m_iChunkEndPosition(-1), m_uChunkStartPosition(0),
      m_uByteCount(0), m_uResourceHeaderSize(0)
{
}

Kelto_Chunk_Stream::~Kelto_Chunk_Stream()
{
    // STREAM_ERROR passes both checks, since a failed read leaves no chunk that could still be
    // finished.
    KELTO_ASSERTF(m_eState != STREAM_READ_ID && m_eState != STREAM_READ_HEADER,
                  "Didn't finish reading current chunk (%c%c%c%c)?", KELTO_CHUNK_LETTERS(m_uCurrentChunkType));
    KELTO_ASSERTF(m_eState != STREAM_WRITING_CHUNK, "Didn't finish writing current chunk (%c%c%c%c)?",
                  KELTO_CHUNK_LETTERS(m_uCurrentChunkType));
}

s32 Kelto_Chunk_Stream::GetFileHandle() const
{
    return KELTO_INVALID_HANDLE;
}

s64 Kelto_Chunk_Stream::GetDataEndPosition() const
{
    return -1;
}

u32 Kelto_Chunk_Stream::GetBytesLeft() const
{
    if (m_eState != STREAM_READ_HEADER)
        return 0xFFFFFFFFu;
    const s64 iLeft = m_iChunkEndPosition - (s64)GetPosition();
    // An end behind the position, after an overrun or a size smaller than the header, gives 0 and
    // not a huge wrapped count.
    if (iLeft <= 0)
        return 0;
    return iLeft > 0xFFFFFFFFll ? 0xFFFFFFFFu : (u32)iLeft;
}

bool Kelto_Chunk_Stream::GetNewChunkID(u32* puHeaderBuffer)
{
    if (m_eState == STREAM_ERROR)
        return false;
    KELTO_ASSERT(m_eState == STREAM_READY, "Unexpected state");
    KELTO_ASSERT(IsWordAligned(puHeaderBuffer), "Start of chunk not 4-byte aligned");

    // Restarted before the type is read, so that alignment is measured from the chunk's first byte
    // and not from its data.
    m_uByteCount = 0;
    u32 uType = 0;
    if (Read(4, &uType) != 4)
    {
        // A stream that ends without its zero marker is damaged: nothing more can be read from it.
        *puHeaderBuffer = 0;
        m_uCurrentChunkType = 0;
        m_eState = STREAM_ERROR;
        return false;
    }
    *puHeaderBuffer = uType;
    m_uCurrentChunkType = uType;
    if (uType != 0)
    {
        m_eState = STREAM_READ_ID;
        return true;
    }
    m_eState = STREAM_FINISHED;
    return false;
}

bool Kelto_Chunk_Stream::GetNewChunkHeader(u32* puHeaderBuffer, u32 uHeaderSize)
{
    if (m_eState == STREAM_ERROR)
        return false;
    KELTO_ASSERT(m_eState == STREAM_READ_ID, "Must call GetNewChunkID before GetNewChunkHeader");
    KELTO_ASSERT(IsWordAligned(puHeaderBuffer), "Start of chunk not 4-byte aligned");
    if (uHeaderSize < KELTO_CHUNK_HEADER_SIZE)
    {
        KELTO_ASSERT(uHeaderSize >= KELTO_CHUNK_HEADER_SIZE, "Declared chunk header smaller than 16 bytes");
        m_eState = STREAM_ERROR;
        return false;
    }

    // The type is already in word 0 from GetNewChunkID, so a 16-byte header has 12 bytes left,
    // which go in from word 1.
    const u32 uToRead = uHeaderSize - 4;
    const u32 uRead = Read(uToRead, puHeaderBuffer + 1);
    if (uRead != uToRead)
    {
        // A header cut short by the end of the data: no size to trust, nothing more to read.
        m_eState = STREAM_ERROR;
        return false;
    }
    const s32 iSize = (s32)puHeaderBuffer[1];
    KELTO_ASSERT(iSize >= (s32)KELTO_CHUNK_HEADER_SIZE, "Chunk smaller than header size");
    // The size counts from the chunk's start, so the header bytes already read come off. With a
    // 16-byte header read up to position 116 and a size of 64, the chunk ends at 64 + 116 - 16 =
    // 164.
    m_iChunkEndPosition = (s64)iSize + (s64)GetPosition() - (s64)uHeaderSize;
    // A size that runs past the data (of the file, or of the parent chunk a child stream was
    // made from) is cut to the data before the reader sees it, so that the reader's own checks
    // of counts against the bytes left hold and nothing reads on past the end.
    const s64 iDataEnd = GetDataEndPosition();
    if (iDataEnd >= 0 && m_iChunkEndPosition > iDataEnd)
    {
        // The cut size still includes the header: if the data ends at 150 in the example above, it
        // is 150 - 116 + 16 = 50. It also goes into the caller's buffer, so that the header and
        // m_iChunkEndPosition agree.
        const s64 iCutSize = iDataEnd - (s64)GetPosition() + (s64)uHeaderSize;
        KELTO_ASSERTF(false, "Chunk %c%c%c%c claims %i bytes but only %i remain; it is cut to them",
                      KELTO_CHUNK_LETTERS(puHeaderBuffer[0]), (int)iSize, (int)iCutSize);
        ++t_uCutChunks;
        m_iChunkEndPosition = iDataEnd;
        puHeaderBuffer[1] = (u32)(s32)iCutSize;
    }
    m_eState = STREAM_READ_HEADER;
    return true;
}

bool Kelto_Chunk_Stream::EndChunkRead(bool bWarnAboutUnreadData)
{
    if (m_eState == STREAM_ERROR)
        return false;
    KELTO_ASSERT(m_eState == STREAM_READ_HEADER, "Must call GetNewChunkHeader before EndChunkRead");

    const s64 iRemaining = m_iChunkEndPosition - (s64)GetPosition();
    if (iRemaining == 0)
    {
        m_eState = STREAM_READY;
        return true;
    }
    // The transport can only move forward, so a reader that went too far cannot be brought back to
    // the next chunk's start.
    if (iRemaining < 0)
    {
        KELTO_ASSERTF(false,
                      "Unexpected end position for chunk %c%c%c%c: went %i bytes past end of chunk.\n"
                      "Subsequent chunks in file unrecoverable",
                      KELTO_CHUNK_LETTERS(m_uCurrentChunkType), (int)-iRemaining);
        m_eState = STREAM_ERROR;
        return false;
    }
    // Skip takes a u32, so a larger remainder is refused before the cast could shorten it. A short
    // skip means that the data ended inside the chunk.
    if (iRemaining > 0xFFFFFFFFll || Skip((u32)iRemaining) != (u32)iRemaining)
    {
        KELTO_ASSERT(false, "Failed to skip data to end");
        m_eState = STREAM_ERROR;
        return false;
    }
    // The flag affects the message alone; by now the unread data has been skipped either way.
    KELTO_ASSERTF(!bWarnAboutUnreadData,
                  "Unexpected end position for chunk %c%c%c%c: didn't read %i bytes of chunk - skipping extra data",
                  KELTO_CHUNK_LETTERS(m_uCurrentChunkType), (int)iRemaining);
    m_eState = STREAM_READY;
    return true;
}

void Kelto_Chunk_Stream::BeginChunk(u32 uType, u32 uVersion, u32 uFlags)
{
    KELTO_ASSERT(m_eState == STREAM_READY, "Unexpected stream state");
    // Must come before the header is written, so that its 16 bytes count towards the size stored
    // by EndChunk.
    m_uByteCount = 0;
    m_uChunkStartPosition = GetPosition();
    m_uCurrentChunkType = uType;
    m_eState = STREAM_WRITING_CHUNK;
    // The size is 0 for now, because it is not known until EndChunk patches it at offset 4.
    const u32 auHeader[4] = {uType, 0, uVersion, uFlags};
    Write(sizeof(auHeader), auHeader);
}

void Kelto_Chunk_Stream::EndChunk()
{
    KELTO_ASSERT(m_eState == STREAM_WRITING_CHUNK, "Unexpected stream state");
    const u32 uSize = m_uByteCount;
    // The patching Write leaves position and count alone, so the next chunk follows directly. A
    // 10-byte body stores 26, header included; no padding is added here.
    Write(4, &uSize, m_uChunkStartPosition + 4);
    m_eState = STREAM_READY;
}

void Kelto_Chunk_Stream::BeginResourceChunk(u32 uResourceType, u32 uResourceSubType, u32 uVersion, u32 uFlags,
                                            const char* szFileName, u32 uLength)
{
    BeginChunk(KELTO_CHUNK_RESOURCE_ID, uVersion, uFlags);
    // Adds 1 for the terminator and 3 to round up: 3 characters fit in one group, 4 need two.
    // Without a name, one group holds the null marker.
    const u32 uGroups = szFileName ? (uLength + 1 + 3) / 4 : 1;
    m_uResourceHeaderSize = KELTO_CHUNK_RESOURCE_HEADER_SIZE + 4 * uGroups;
    // These words lie at offsets 16, 20 and 24. The third holds the header size until
    // EndResourceChunk overwrites it with the data size.
    const u32 auFields[3] = {uResourceType, uResourceSubType, m_uResourceHeaderSize};
    Write(sizeof(auFields), auFields);
    if (!szFileName)
    {
        WriteChunkString(nullptr, 0);
        return;
    }
    // The name is stored lower-cased (A to Z only), one 4-byte group at a time.
    for (u32 uGroup = 0; uGroup < uGroups; ++uGroup)
    {
        char acGroup[4] = {0, 0, 0, 0};
        for (u32 u = 0; u < 4; ++u)
        {
            const u32 uIndex = uGroup * 4 + u;
            // Past the text the group keeps its zeros, which supply both the terminator and the
            // padding.
            if (uIndex >= uLength)
                break;
            char c = szFileName[uIndex];
            if (c >= 'A' && c <= 'Z')
                c = (char)(c - 'A' + 'a');
            acGroup[u] = c;
        }
        Write(4, acGroup);
    }
}

void Kelto_Chunk_Stream::EndResourceChunk()
{
    KELTO_ASSERT(m_eState == STREAM_WRITING_CHUNK, "Unexpected stream state");
    const u32 uSize = m_uByteCount;
    // The data size leaves out the whole resource header, name included. A 5-character name makes
    // that header 28 + 8 = 36 bytes, so 100 bytes of data store a chunk size of 136 and a data
    // size of 100.
    const u32 uDataSize = m_uByteCount - m_uResourceHeaderSize;
    Write(4, &uSize, m_uChunkStartPosition + 4);
    Write(4, &uDataSize, m_uChunkStartPosition + 24);
    m_eState = STREAM_READY;
}

u32 Kelto_Chunk_Stream::SkipBytes(u32 uBytes)
{
    if (uBytes == 0)
        return 0;
    return Skip(uBytes);
}

void Kelto_Chunk_Stream::SkipToAlignment()
{
    // The distance to the next multiple of 4, by unsigned wrap-around: a count of 5 gives 3, a
    // count of 8 gives 0.
    const u32 uPad = (0u - m_uByteCount) & 3u;
    if (uPad)
        Skip(uPad);
}

void Kelto_Chunk_Stream::SkipToAlignment2()
{
    const u32 uPad = m_uByteCount & 1u;
    if (uPad)
        Skip(uPad);
}

void Kelto_Chunk_Stream::WriteAlignmentPadding()
{
    WriteAlignmentPadding(KELTO_CHUNK_PAD_BYTE);
}

void Kelto_Chunk_Stream::WriteAlignmentPadding(u8 ucFill)
{
    // The same formula as in SkipToAlignment, so reader and writer stay in step as long as both
    // have moved the same number of bytes since the chunk began.
    WriteRepeatedByte((0u - m_uByteCount) & 3u, ucFill);
}

void Kelto_Chunk_Stream::WriteAlignmentPadding2()
{
    WriteAlignmentPadding2(KELTO_CHUNK_PAD_BYTE);
}

void Kelto_Chunk_Stream::WriteAlignmentPadding2(u8 ucFill)
{
    WriteRepeatedByte(m_uByteCount & 1u, ucFill);
}

u32 Kelto_Chunk_Stream::WriteRepeatedByte(u32 uCount, u8 ucByte)
{
    for (u32 u = 0; u < uCount; ++u)
        Write(1, &ucByte);
    return uCount;
}

u32 Kelto_Chunk_Stream::WriteChunkString(const char* szText, u32 uLength)
{
    if (!szText)
    {
        const u32 uNull = KELTO_CHUNK_NULL_STRING;
        return Write(4, &uNull);
    }
    static const u8 s_aucZeros[4] = {0, 0, 0, 0};
    const u32 uGroups = (uLength + 1 + 3) / 4;
    u32 uWritten = uLength ? Write(uLength, szText) : 0;
    // Between 1 and 4 zeros are due, so the 4-byte source is enough: a length of 3 takes 1, a
    // length of 4 takes 4.
    uWritten += Write(4 * uGroups - uLength, s_aucZeros);
    return uWritten;
}

// Returns the bytes taken from the stream, not the text length. Whole groups are read straight
// into the buffer, so the capacity is rounded down to a multiple of 4; below 4 nothing is stored,
// yet the string is still consumed. A null string ends at its first byte like an empty one, but
// its full marker is left in the buffer for the caller to tell them apart.
u32 Kelto_Chunk_Stream::ReadString(char* pcBuffer, u32 uCapacity)
{
    uCapacity &= ~3u;
    u32 uConsumed = 0;
    u32 uCharacters = 0;
    bool bFound = false;
    bool bShort = false;
    while (!bFound && uCharacters < uCapacity)
    {
        char* pcGroup = pcBuffer + uConsumed;
        const u32 uRead = Read(4, pcGroup);
        uConsumed += uRead;
        if (uRead != 4)
        {
            bShort = true;
            break;
        }
        for (u32 u = 0; u < 4; ++u)
        {
            if (pcGroup[u] == 0)
            {
                bFound = true;
                break;
            }
            ++uCharacters;
        }
    }
    if (bFound)
        return uConsumed;
    if (bShort)
    {
        // The stream ran out inside the string; keep what arrived, terminated.
        if (uCapacity)
            pcBuffer[uCharacters < uCapacity ? uCharacters : uCapacity - 1] = 0;
        return uConsumed;
    }

    // The buffer filled up without a zero, so its last character gives way to the terminator. With
    // a capacity of 8, an 8-character text keeps 7, and the drain below takes its final group of
    // zeros.
    if (uCapacity)
        pcBuffer[uCapacity - 1] = 0;
    KELTO_ASSERT(false, "String was too long to read into buffer");
    // Drain the rest of the stored string; a stream that runs dry ends the drain too.
    for (;;)
    {
        // Zeroed each time, so that a stream that moves no data (counting) ends the drain too.
        u8 aucScratch[4] = {0, 0, 0, 0};
        const u32 uRead = Read(4, aucScratch);
        uConsumed += uRead;
        if (uRead != 4)
            break;
        // A zero anywhere in the group marks the last one, because the padding never reaches into
        // a further group.
        if (!aucScratch[0] || !aucScratch[1] || !aucScratch[2] || !aucScratch[3])
            break;
    }
    return uConsumed;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::SkipStringObject()
{
    char acBuffer[KELTO_CHUNK_STRING_OBJECT_BUFFER];
    // Strings store no length, so the end has to be found by reading. ReadString also drains a
    // text longer than the buffer, which leaves the stream just after it.
    ReadString(acBuffer, sizeof(acBuffer));
    return *this;
}

// ---- typed operators: one Read or Write per scalar, values as their little-endian image ----

#define KELTO_CHUNK_SCALAR_OPERATORS(Type)                                                         \
    Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Type& x)                                    \
    {                                                                                              \
        Read(sizeof(Type), &x);                                                                    \
        return *this;                                                                              \
    }                                                                                              \
    Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(Type x)                                     \
    {                                                                                              \
        Write(sizeof(Type), &x);                                                                   \
        return *this;                                                                              \
    }

// char, signed char and unsigned char are three distinct types in C++, so each needs its own pair.
// The operators return the stream, so the caller does not see a short count from Read.
KELTO_CHUNK_SCALAR_OPERATORS(char)
KELTO_CHUNK_SCALAR_OPERATORS(signed char)
KELTO_CHUNK_SCALAR_OPERATORS(unsigned char)
KELTO_CHUNK_SCALAR_OPERATORS(short)
KELTO_CHUNK_SCALAR_OPERATORS(unsigned short)
KELTO_CHUNK_SCALAR_OPERATORS(char16_t)
KELTO_CHUNK_SCALAR_OPERATORS(int)
KELTO_CHUNK_SCALAR_OPERATORS(unsigned int)
KELTO_CHUNK_SCALAR_OPERATORS(float)
KELTO_CHUNK_SCALAR_OPERATORS(s64)
KELTO_CHUNK_SCALAR_OPERATORS(u64)

#undef KELTO_CHUNK_SCALAR_OPERATORS

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(float) == 4 && sizeof(char16_t) == 2,
              "stored widths");

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(bool& b)
{
    // A failed read leaves the destination as it was, as for every other type.
    u8 uc = 0;
    // Going through a byte keeps a stored 2, say, from being copied into a bool as it is; it
    // becomes true.
    if (Read(1, &uc) == 1)
        b = uc != 0;
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(bool b)
{
    const u8 uc = b ? 1 : 0;
    Write(1, &uc);
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Chunk_EnumReader xEnum)
{
    // The word goes into the field unchecked, so a value the enumeration does not name reaches the
    // caller.
    Read(4, xEnum.m_pField);
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(Kelto_Chunk_EnumWriter xEnum)
{
    u32 uValue;
    // The field's real type is hidden behind a void pointer; copying its bytes avoids reading it
    // through an unrelated type.
    std::memcpy(&uValue, xEnum.m_pField, 4);
    Kelto_Chunk_EnumWriter::CheckRange(uValue, 32);
    Write(4, &uValue);
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Chunk_ArrayRef xArray)
{
    u8* puc = static_cast<u8*>(xArray.m_pElements);
    // A zero or negative count moves nothing. Reader and writer must get the same count from
    // elsewhere.
    for (s32 i = 0; i < xArray.m_iCount; ++i)
        Read(4, puc + 4 * (size_t)i);
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(Kelto_Chunk_ArrayRef xArray)
{
    const u8* puc = static_cast<const u8*>(xArray.m_pElements);
    for (s32 i = 0; i < xArray.m_iCount; ++i)
        Write(4, puc + 4 * (size_t)i);
    return *this;
}
