/*
 * Appends bytes to one contiguous buffer and reads them back through a separate cursor. A write
 * first secures room, then Advance moves the write position, and the data is copied to the place
 * Advance returned. Reading starts with ResetRead; growing, Reset and SetBuffer drop the cursor,
 * so ResetRead has to come again before the next Read. The growing kind reallocates when it is
 * full, while the fixed and external kinds refuse. A refused write is recorded through NoteWrite
 * and stays recorded until Reset.
 */
#include "kelto/independent/chunksystem/kelto_saveblock.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

static const char s_acSaveBlockMagic[KELTO_SAVEBLOCK_MAGIC_SIZE + 1] = "Kelto   ";

bool Kelto_SaveBlockBase::Finish()
{
    static const u8 s_aucEndMarker[KELTO_SAVEBLOCK_END_MARKER_SIZE] = {};
    return NoteWrite(Write(s_aucEndMarker, sizeof(s_aucEndMarker)));
}

// ---------------------------------------------------------------------------------------------

Kelto_UncompressedSaveBlock::Kelto_UncompressedSaveBlock()
    : m_pcStart(nullptr), m_pcWritePos(nullptr), m_pcCurrentReadPos(nullptr), m_uCapacity(0), m_uFreeSpace(0),
      m_uSize(0), m_uBytesRead(0), m_uBytesLeftToRead(0)
{
}

// Does no check of its own: callers must have proved that uSize fits, or the free space would wrap
// below zero. Size plus free space stays equal to the capacity.
u8* Kelto_UncompressedSaveBlock::Advance(u32 uSize)
{
    u8* pcWhere = m_pcWritePos;
    m_uSize += uSize;
    m_uFreeSpace -= uSize;
    m_pcWritePos += uSize;
    return pcWhere;
}

bool Kelto_UncompressedSaveBlock::Write(const void* pData, u32 uSize)
{
    KELTO_ASSERT(uSize > 0, "Invalid data size.");
    if (uSize == 0)
        return true;
    // Reserve takes a signed count, so a larger size would reach it as a negative number.
    if (uSize > 0x7FFFFFFFu)
        return NoteWrite(false);
    u8* pcDestination = Reserve((s32)uSize);
    if (!pcDestination)
        return NoteWrite(false);
    // Reserve has already counted these bytes as written, so the copy must fill all of them.
    std::memcpy(pcDestination, pData, uSize);
    return true;
}

bool Kelto_UncompressedSaveBlock::WriteAt(const void* pData, u32 uNumberOfBytes, u32 uPos)
{
    KELTO_ASSERT(uNumberOfBytes == 4, "only expecting this to be used for 4-byte values");
    // With 20 bytes written, a patch at 16 ends at 20 and fits, while one at 17 is refused. The
    // patch leaves the size, write position and read cursor alone.
    const u64 uEnd = (u64)uPos + uNumberOfBytes;
    const bool bFits = m_pcStart && uEnd <= (u64)GetBytesWritten();
    // Compared in 64 bits: a position near the top of the range must not wrap past the check.
    KELTO_ASSERT(bFits, "Cannot insert here as it will over-run the buffer");
    if (!bFits)
        return NoteWrite(false);
    std::memcpy(m_pcStart + uPos, pData, uNumberOfBytes);
    return true;
}

u32 Kelto_UncompressedSaveBlock::ReadOrSkip(void* pDestination, u32 uSize)
{
    KELTO_ASSERT(m_pcCurrentReadPos, "didn't set read pos in save block");
    if (!m_pcCurrentReadPos)
        return 0;
    // A request is cut to what is left: asking for 16 with 10 left moves the cursor by 10 and
    // returns 10. A null destination moves the cursor in the same way without copying.
    const u32 uCount = uSize < m_uBytesLeftToRead ? uSize : m_uBytesLeftToRead;
    if (pDestination && uCount)
        std::memcpy(pDestination, m_pcCurrentReadPos, uCount);
    m_pcCurrentReadPos += uCount;
    m_uBytesRead += uCount;
    m_uBytesLeftToRead -= uCount;
    return uCount;
}

u32 Kelto_UncompressedSaveBlock::Read(void* pDestination, u32 uSize)
{
    return ReadOrSkip(pDestination, uSize);
}

u32 Kelto_UncompressedSaveBlock::Skip(u32 uSize)
{
    return ReadOrSkip(nullptr, uSize);
}

void Kelto_UncompressedSaveBlock::ResetRead()
{
    m_pcCurrentReadPos = m_pcStart;
    m_uBytesRead = 0;
    // The readable amount is fixed here, so bytes appended later stay unread until the next
    // ResetRead or a Truncate recomputes it. Reading starts at byte 0, which includes the magic
    // where one was written.
    m_uBytesLeftToRead = m_pcStart ? m_uSize : 0;
}

bool Kelto_UncompressedSaveBlock::Reset(bool bWriteHeader)
{
    // Cleared before the magic is written, so that a failure of that write is recorded anew. The
    // buffer and its capacity are kept for reuse.
    ClearWriteFailure();
    m_pcWritePos = m_pcStart;
    m_uFreeSpace = m_uCapacity;
    m_uSize = 0;
    // Whatever was read before belongs to the old content.
    m_pcCurrentReadPos = nullptr;
    m_uBytesRead = 0;
    m_uBytesLeftToRead = 0;
    if (bWriteHeader)
        return Write(s_acSaveBlockMagic, KELTO_SAVEBLOCK_MAGIC_SIZE);
    return false;
}

void Kelto_UncompressedSaveBlock::Truncate(u32 uNewSize)
{
    if (uNewSize > m_uSize)
    {
        KELTO_ASSERT(0, "Can't truncate to larger size.");
        return;
    }
    // The new size counts from the start of the buffer, magic included. Cutting 100 bytes to 60
    // gives 40 back to the free space; a reader that had consumed 80 is pulled back to 60 with
    // nothing left.
    const u32 uDifference = m_uSize - uNewSize;
    m_uSize = uNewSize;
    m_uFreeSpace += uDifference;
    m_pcWritePos -= uDifference;
    if (m_uBytesRead > m_uSize)
    {
        m_uBytesRead = m_uSize;
        m_pcCurrentReadPos = m_pcStart + m_uSize;
    }
    // Without a cursor the count stays 0 until ResetRead sets both.
    if (m_pcCurrentReadPos)
        m_uBytesLeftToRead = m_uSize - m_uBytesRead;
}

bool Kelto_UncompressedSaveBlock::WriteContentTo(Kelto_SaveBlockOutput& xOutput) const
{
    // The block must have been started with the magic, since the first 8 bytes are skipped unseen.
    // A block of 108 bytes hands over 100; one of 8 or fewer hands over nothing, and that counts
    // as success.
    const u32 uContent = m_uSize > KELTO_SAVEBLOCK_MAGIC_SIZE ? m_uSize - KELTO_SAVEBLOCK_MAGIC_SIZE : 0;
    const u32 uWritten = uContent ? xOutput.WriteBytes(m_pcStart + KELTO_SAVEBLOCK_MAGIC_SIZE, uContent) : 0;
    if (uWritten != uContent)
    {
        KELTO_ASSERT(false, "Wrote incorrect number of bytes.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

Kelto_SaveBlock::Kelto_SaveBlock(u32 uMinimumAllocation) : m_uMinimumAllocation(uMinimumAllocation)
{
    // This first write also makes the first allocation: 8 bytes are needed, and the default
    // minimum raises the capacity to 0x20000.
    Write(s_acSaveBlockMagic, KELTO_SAVEBLOCK_MAGIC_SIZE);
}

Kelto_SaveBlock::~Kelto_SaveBlock()
{
    delete[] m_pcStart;
}

// The pointer returned stays valid until a later reservation grows the buffer, so finish filling
// it before writing more.
u8* Kelto_SaveBlock::Reserve(s32 iNumBytesRequired)
{
    KELTO_ASSERT(iNumBytesRequired > 0, "Invalid data size.");
    if (iNumBytesRequired < 0)
    {
        NoteWrite(false);
        return nullptr;
    }
    const u32 uNeeded = (u32)iNumBytesRequired;
    if (m_uFreeSpace < uNeeded)
    {
        const u64 uTotal = (u64)m_uSize + uNeeded;
        if (uTotal > 0xFFFFFFFFull)
        {
            KELTO_ASSERT(false, "More than 2GB allocated - will need to update Kelto_SaveBlock to use size_t.");
            NoteWrite(false);
            return nullptr;
        }
        // Kept in 64 bits because a 32-bit value would shift from 0x80000000 to 0 and the loop
        // would never end. A total of 131073 bytes gives 262144.
        u64 uCapacity = 1;
        while (uCapacity < uTotal)
            uCapacity <<= 1;
        while (uCapacity < m_uMinimumAllocation)
            uCapacity <<= 1;
        if (uCapacity > 0xFFFFFFFFull)
        {
            KELTO_ASSERT(false, "More than 2GB allocated - will need to update Kelto_SaveBlock to use size_t.");
            // The power of two no longer fits the 32-bit capacity, so the exact total is used:
            // 0x90000000 would have rounded up to 0x100000000.
            uCapacity = uTotal;
        }
        u8* pcNew = KELTO_NEW u8[(std::size_t)uCapacity];
        // Tested before the old buffer is touched, so a failed allocation leaves the content in
        // place.
        if (!pcNew)
        {
            NoteWrite(false);
            return nullptr;
        }
        if (m_uSize)
            std::memcpy(pcNew, m_pcStart, m_uSize);
        delete[] m_pcStart;
        m_pcStart = pcNew;
        m_pcWritePos = m_pcStart + m_uSize;
        // Adds just the gain in capacity. Growing from 131072 to 262144 with 72 bytes free gives
        // 131144, which is the new capacity less the 131000 bytes held.
        m_uFreeSpace += (u32)uCapacity - m_uCapacity;
        m_uCapacity = (u32)uCapacity;
        // The old buffer is gone: reading starts again with ResetRead.
        m_pcCurrentReadPos = nullptr;
        m_uBytesRead = 0;
        m_uBytesLeftToRead = 0;
    }
    return Advance(uNeeded);
}

// ---------------------------------------------------------------------------------------------

Kelto_FixedSaveBlock::Kelto_FixedSaveBlock() : m_bOwnsBuffer(false) {}

Kelto_FixedSaveBlock::Kelto_FixedSaveBlock(u32 uCapacity) : m_bOwnsBuffer(true)
{
    m_pcStart = uCapacity ? static_cast<u8*>(KELTO_MEM_ALLOCATE(uCapacity, 16)) : nullptr;
    m_pcWritePos = m_pcStart;
    // Without a buffer the capacity is 0, so later writes are refused instead of reaching a null
    // pointer.
    m_uCapacity = m_pcStart ? uCapacity : 0;
    m_uFreeSpace = m_uCapacity;
    // A capacity below 8 refuses the magic, and HasWriteFailed is then true from construction.
    Write(s_acSaveBlockMagic, KELTO_SAVEBLOCK_MAGIC_SIZE);
}

Kelto_FixedSaveBlock::~Kelto_FixedSaveBlock()
{
    if (m_bOwnsBuffer && m_pcStart)
        KELTO_MEM_DEALLOCATE(m_pcStart);
}

bool Kelto_FixedSaveBlock::Write(const void* pData, u32 uSize)
{
    KELTO_ASSERT(uSize > 0, "Invalid data size.");
    if (uSize == 0)
        return true;
    // All or nothing: a full block keeps what it holds and takes no part of the data.
    if (m_uFreeSpace < uSize)
    {
        KELTO_ASSERT(false, "No more free space in save block!");
        return NoteWrite(false);
    }
    std::memcpy(Advance(uSize), pData, uSize);
    return true;
}

u8* Kelto_FixedSaveBlock::Reserve(s32 iNumBytesRequired)
{
    KELTO_ASSERT(iNumBytesRequired > 0, "Invalid data size.");
    if (iNumBytesRequired < 0)
    {
        NoteWrite(false);
        return nullptr;
    }
    // The cast is sound because negative counts have already returned; -1 would otherwise compare
    // as 4294967295.
    if (m_uFreeSpace < (u32)iNumBytesRequired)
    {
        KELTO_ASSERT(false, "No more free space in save block!");
        NoteWrite(false);
        return nullptr;
    }
    return Advance((u32)iNumBytesRequired);
}

// ---------------------------------------------------------------------------------------------

Kelto_ExternalSaveBlock::Kelto_ExternalSaveBlock(void* pBuffer, s32 iBufferSize, s32 iSpaceUsed)
{
    SetBuffer(pBuffer, iBufferSize, iSpaceUsed);
    // A buffer that already holds bytes must not get a second magic behind them. One of exactly 8
    // bytes gets none either, as the size has to exceed the magic.
    if (pBuffer && iBufferSize > (s32)KELTO_SAVEBLOCK_MAGIC_SIZE && iSpaceUsed == 0 && m_pcStart)
        Write(s_acSaveBlockMagic, KELTO_SAVEBLOCK_MAGIC_SIZE);
}

void Kelto_ExternalSaveBlock::SetBuffer(void* pBuffer, s32 iBufferSize, s32 iSpaceUsed)
{
    KELTO_ASSERT(pBuffer && (iBufferSize > 0) && (iBufferSize >= iSpaceUsed) && (iSpaceUsed >= 0),
                 "Invalid buffer, size or space used");
    const bool bValid = pBuffer && (iBufferSize > 0) && (iSpaceUsed >= 0) && (iBufferSize >= iSpaceUsed);
    // Bad arguments leave the block on its current buffer.
    if (!bValid)
        return;
    if (m_bOwnsBuffer && m_pcStart)
        KELTO_MEM_DEALLOCATE(m_pcStart);
    // From here the destructor must not free the buffer, which belongs to the caller.
    m_bOwnsBuffer = false;
    m_pcStart = static_cast<u8*>(pBuffer);
    m_uCapacity = (u32)iBufferSize;
    m_uSize = (u32)iSpaceUsed;
    // A 64-byte buffer with 20 used has 44 free, and the next write goes to byte 20.
    m_uFreeSpace = (u32)(iBufferSize - iSpaceUsed);
    m_pcWritePos = m_pcStart + iSpaceUsed;
    m_pcCurrentReadPos = nullptr;
    m_uBytesRead = 0;
    m_uBytesLeftToRead = 0;
}
