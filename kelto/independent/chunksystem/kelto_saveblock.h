#ifndef KELTO_SAVEBLOCK_H
#define KELTO_SAVEBLOCK_H

// Save blocks: in-memory byte stores that game state is written into as a chunk stream and
// read back from. A block written from its start begins with the plain data-file magic
// "Kelto   ", so its content reads like a plain data file, and Finish closes it with the
// 16-byte end marker.
//
// Every kind remembers a failed write (append, patch, reservation or Finish) until the next
// Reset, so a writer that went through several streams can still tell that the block it
// produced is incomplete.

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_SAVEBLOCK_MAGIC_SIZE = 8;
static const u32 KELTO_SAVEBLOCK_END_MARKER_SIZE = 16;
static const u32 uKELTO_SAVEBLOCK_DEFAULT_MIN_ALLOCATION = 0x20000;

// Where WriteContentTo hands a block's content.
class Kelto_SaveBlockOutput
{
public:
    virtual ~Kelto_SaveBlockOutput() {}
    // Takes the bytes; returns how many it took.
    virtual u32 WriteBytes(const void* pData, u32 uSize) = 0;
};

class Kelto_SaveBlockBase
{
public:
    Kelto_SaveBlockBase() : m_bWriteFailed(false) {}
    virtual ~Kelto_SaveBlockBase() {}
    Kelto_SaveBlockBase(const Kelto_SaveBlockBase&) = delete;
    Kelto_SaveBlockBase& operator=(const Kelto_SaveBlockBase&) = delete;

    virtual bool Write(const void* pData, u32 uSize) = 0;
    // Overwrites 4 bytes already written (chunk sizes are patched through it).
    virtual bool WriteAt(const void* pData, u32 uNumberOfBytes, u32 uPos) = 0;
    virtual u32 Read(void* pDestination, u32 uSize) = 0;
    virtual u32 Skip(u32 uSize) = 0;
    virtual u32 GetBytesRead() const = 0;
    virtual u32 GetBytesWritten() const = 0;
    virtual void ResetRead() = 0;
    // Starts writing afresh; with bWriteHeader the magic comes first and its write is the
    // result, otherwise false.
    virtual bool Reset(bool bWriteHeader) = 0;
    virtual u32 GetSpaceUsed() const { return GetBytesWritten(); }
    virtual u32 GetFreeSpace() const = 0;
    virtual const u8* GetBuffer() const = 0;
    virtual u8* GetBuffer() = 0;
    virtual u8* Reserve(s32 iNumBytesRequired) = 0;
    // Appends the end-of-chunks marker.
    virtual bool Finish();

    // A write, patch, reservation or Finish failed since the last Reset.
    bool HasWriteFailed() const { return m_bWriteFailed; }

protected:
    bool NoteWrite(bool bSucceeded)
    {
        if (!bSucceeded)
            m_bWriteFailed = true;
        return bSucceeded;
    }
    void ClearWriteFailure() { m_bWriteFailed = false; }

private:
    bool m_bWriteFailed;
};

// The kinds that keep the bytes as written, in one contiguous buffer.
class Kelto_UncompressedSaveBlock : public Kelto_SaveBlockBase
{
public:
    ~Kelto_UncompressedSaveBlock() override {}

    bool Write(const void* pData, u32 uSize) override;
    bool WriteAt(const void* pData, u32 uNumberOfBytes, u32 uPos) override;
    u32 Read(void* pDestination, u32 uSize) override;
    u32 Skip(u32 uSize) override;
    u32 GetBytesRead() const override { return m_uBytesRead; }
    u32 GetBytesWritten() const override { return (u32)(m_pcWritePos - m_pcStart); }
    void ResetRead() override;
    bool Reset(bool bWriteHeader) override;
    u32 GetSpaceUsed() const override { return m_uSize; }
    u32 GetFreeSpace() const override { return m_uFreeSpace; }
    const u8* GetBuffer() const override { return m_pcStart; }
    u8* GetBuffer() override { return m_pcStart; }

    u8* GetCurrentPosition() const { return m_pcWritePos; }
    u32 GetCapacity() const { return m_uCapacity; }
    void Truncate(u32 uNewSize);
    // Hands the content after the magic to xOutput; false unless it took every byte.
    bool WriteContentTo(Kelto_SaveBlockOutput& xOutput) const;

protected:
    Kelto_UncompressedSaveBlock();
    // Moves the write position on by uSize bytes that fit; returns where they go.
    u8* Advance(u32 uSize);
    u32 ReadOrSkip(void* pDestination, u32 uSize);

    u8* m_pcStart;
    u8* m_pcWritePos;
    const u8* m_pcCurrentReadPos;
    u32 m_uCapacity;
    u32 m_uFreeSpace;
    u32 m_uSize;
    u32 m_uBytesRead;
    u32 m_uBytesLeftToRead;
};

// Owns a buffer that grows by powers of two, at least to the minimum allocation.
class Kelto_SaveBlock : public Kelto_UncompressedSaveBlock
{
public:
    explicit Kelto_SaveBlock(u32 uMinimumAllocation = uKELTO_SAVEBLOCK_DEFAULT_MIN_ALLOCATION);
    ~Kelto_SaveBlock() override;

    u8* Reserve(s32 iNumBytesRequired) override;

private:
    u32 m_uMinimumAllocation;
};

// Owns a 16-byte aligned buffer of the capacity given at construction; never grows.
class Kelto_FixedSaveBlock : public Kelto_UncompressedSaveBlock
{
public:
    explicit Kelto_FixedSaveBlock(u32 uCapacity);
    ~Kelto_FixedSaveBlock() override;

    bool Write(const void* pData, u32 uSize) override;
    u8* Reserve(s32 iNumBytesRequired) override;

protected:
    // For kinds that bring their own buffer.
    Kelto_FixedSaveBlock();

    bool m_bOwnsBuffer;
};

// A fixed block over the caller's buffer, which it never frees. A buffer that already holds
// iSpaceUsed bytes can be read (ResetRead) or extended.
class Kelto_ExternalSaveBlock : public Kelto_FixedSaveBlock
{
public:
    Kelto_ExternalSaveBlock(void* pBuffer, s32 iBufferSize, s32 iSpaceUsed);
    ~Kelto_ExternalSaveBlock() override {}

    void SetBuffer(void* pBuffer, s32 iBufferSize, s32 iSpaceUsed);
};

#endif
