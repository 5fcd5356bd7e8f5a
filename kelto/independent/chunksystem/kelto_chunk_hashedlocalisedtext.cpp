/*
 * Loads a page of localised strings, looked up by hash, from a chunk read directly from the file.
 * Process() works out the page ID and buffer size, checks that the chunk can fill them, has the
 * text system add a page, then reads each string into the page's buffer and registers a pointer to
 * it. BodyReader counts down the bytes of the body, so a bad length ends in a refusal rather than
 * a read into the next chunk. A failure after the page is added leaves it with the strings
 * registered so far.
 */
#include "kelto/independent/chunksystem/kelto_chunk_hashedlocalisedtext.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

// The chunk's body, read straight from the file and never past the chunk's end.
class BodyReader
{
public:
    BodyReader(s32 iFileHandle, u32 uBytes) : m_iFileHandle(iFileHandle), m_uBytesLeft(uBytes) {}

    u32 GetBytesLeft() const { return m_uBytesLeft; }

    // Gives all of the bytes or fails. A request beyond the body reads nothing and leaves the
    // count alone; a failed file read sets the count to 0, so later reads of one byte or more are
    // refused too.
    bool Read(void* pDestination, u32 uBytes)
    {
        if (uBytes > m_uBytesLeft)
            return false;
        if (uBytes && !Kelto_FileAccess::ReadData(m_iFileHandle, pDestination, (s32)uBytes, false))
        {
            m_uBytesLeft = 0;
            return false;
        }
        m_uBytesLeft -= uBytes;
        return true;
    }
    // Leaves ruValue as it was when the read fails.
    bool ReadU32(u32& ruValue)
    {
        u8 aucWord[4];
        if (!Read(aucWord, 4))
            return false;
        std::memcpy(&ruValue, aucWord, 4);
        return true;
    }
    bool Skip(u32 uBytes)
    {
        if (uBytes > m_uBytesLeft)
            return false;
        if (uBytes && !Kelto_FileAccess::Skip(m_iFileHandle, (s32)uBytes, false))
        {
            m_uBytesLeft = 0;
            return false;
        }
        m_uBytesLeft -= uBytes;
        return true;
    }
    // A chunk string: groups of 4 bytes up to the one holding its zero.
    bool SkipChunkString()
    {
        // Ends even without a zero, because each turn uses up 4 bytes of the body. "abc" takes one
        // group; "abcd" takes two, the second holding its zero.
        for (;;)
        {
            u8 aucGroup[4];
            if (!Read(aucGroup, 4))
                return false;
            if (!aucGroup[0] || !aucGroup[1] || !aucGroup[2] || !aucGroup[3])
                return true;
        }
    }

private:
    s32 m_iFileHandle;
    u32 m_uBytesLeft;
};

bool ReadChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_HashedLocalisedText::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), &ReadChunk);

} // namespace

Kelto_Chunk_HashedLocalisedText Kelto_Chunk_HashedLocalisedText::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_HashedLocalisedText xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_HashedLocalisedText::Process(s32 iFileHandle) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    KELTO_ASSERT(uVersion <= KELTO_CHUNK_HASHEDLOCALISEDTEXT_VERSION, "Unknown chunk version");
    const u32 uNumStrings = m_uNumStrings;
    if (uNumStrings == 0)
        return false;
    // The size is compared as signed, so a negative one is refused here instead of turning into a
    // huge unsigned body size in the subtraction below.
    if (iFileHandle == KELTO_INVALID_HANDLE || m_xHeader.m_iSize < (s32)HEADER_SIZE)
    {
        KELTO_ASSERT(false, "Hashed localised text chunk without a file or a body to read");
        return false;
    }
    BodyReader xBody(iFileHandle, (u32)m_xHeader.m_iSize - HEADER_SIZE);

    u32 uPageID = uKELTO_HASHEDLOCALISEDTEXT_DEFAULT_PAGE_ID;
    u32 uBufferSize = 0;
    if (uVersion >= 1 && (!xBody.ReadU32(uPageID) || !xBody.ReadU32(uBufferSize)))
    {
        KELTO_ASSERT(false, "Hashed localised text chunk ends inside its page ID and buffer size");
        return false;
    }
    // Every string has its 8-byte hash and length and every byte of the buffer comes from the
    // chunk: a page the chunk cannot fill is not made (its size is not allocated on trust).
    const u64 ulStringHeaders = 8ull * uNumStrings;
    // Version 0 stores no buffer size: it is what remains after the string headers. A 100-byte
    // body with 5 strings leaves 100 - 40 = 60 bytes of text. When the headers alone do not fit,
    // the size stays 0 and the next check refuses the chunk.
    if (uVersion == 0 && ulStringHeaders <= xBody.GetBytesLeft())
        uBufferSize = xBody.GetBytesLeft() - (u32)ulStringHeaders;
    if (ulStringHeaders + uBufferSize > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Hashed localised text page 0x%08X: %u strings and a %u-byte buffer do not fit in %u bytes",
                      uPageID, uNumStrings, uBufferSize, xBody.GetBytesLeft());
        return false;
    }

    // Null for a page that is loaded already: the first one stays.
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uPageID, uNumStrings, uBufferSize);
    if (!pxPage)
        return false;

    u8* pucBuffer = pxPage->GetStringBuffer();
    u32 uUsed = 0;
    // The assertion below tests this flag, so only the first unterminated string of a page is
    // reported, while each one is still cut.
    bool bUnterminatedReported = false;
    for (u32 u = 0; u < uNumStrings; ++u)
    {
        u32 uHash = 0;
        u32 uLength = 0;
        if (!xBody.ReadU32(uHash) || !xBody.ReadU32(uLength))
            return false;
        // Lengths count 2-byte characters, including the closing zero. The product is 64-bit
        // because a length of 0x80000000 would wrap to 0.
        const u64 ulBytes = 2ull * uLength;
        // uUsed never exceeds uBufferSize, so the subtraction cannot wrap.
        if (ulBytes > uBufferSize - uUsed)
        {
            // Lookups hand out pointers into the buffer: nothing may be written past it.
            KELTO_ASSERTF(false,
                          "Hashed localised text page 0x%08X: string 0x%08X needs %u bytes but its buffer has %u left; "
                          "the page's remaining strings are refused",
                          uPageID, uHash, (u32)(ulBytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : ulBytes), uBufferSize - uUsed);
            return false;
        }
        // uUsed grows by even amounts only, which keeps each string on a 2-byte boundary relative
        // to the buffer's start.
        Kelto_UnicodeChar* wszString = reinterpret_cast<Kelto_UnicodeChar*>(pucBuffer + uUsed);
        if (!xBody.Read(wszString, (u32)ulBytes))
            return false;
        uUsed += (u32)ulBytes;
        // An empty entry has no last character to test, and its hash is not registered.
        if (uLength == 0)
            continue;
        // Readers of the text stop only at its zero; a stored string without one is cut.
        if (wszString[uLength - 1] != 0)
        {
            KELTO_ASSERTF(bUnterminatedReported,
                          "Hashed localised text page 0x%08X: string 0x%08X has no terminating zero; its last "
                          "character is dropped",
                          uPageID, uHash);
            bUnterminatedReported = true;
            // The zero overwrites the last character, as the buffer has no spare room for one: a
            // stored "OK!" of length 3 becomes "OK".
            wszString[uLength - 1] = 0;
        }
        pxPage->AddString(uHash, wszString);
    }
    KELTO_ASSERT(uUsed == uBufferSize, "alloc error in hashed strings");

    // The name is not kept; it is read only to reach the trailing block behind it. Version 1 has
    // that block but no name.
    if (uVersion >= 2 && !xBody.SkipChunkString())
    {
        KELTO_ASSERT(false, "Hashed localised text chunk ends inside its source file name");
        return false;
    }
    if (uVersion >= 1)
    {
        u32 uTrailing = 0;
        // The block starts with its own byte count and is passed over unread; a count beyond the
        // chunk's end is refused by Skip().
        if (!xBody.ReadU32(uTrailing) || !xBody.Skip(uTrailing))
        {
            KELTO_ASSERT(false, "Hashed localised text chunk ends inside its trailing block");
            return false;
        }
    }
    return true;
}
