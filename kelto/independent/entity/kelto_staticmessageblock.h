#ifndef KELTO_STATICMESSAGEBLOCK_H
#define KELTO_STATICMESSAGEBLOCK_H

// The unit in which level data fires static messages, and the 16-bit reference
// by which entity event tables and other level objects name a block of the
// level's table.

#include "kelto/independent/entity/kelto_staticmessage.h"

static const s32 iKELTO_STATICMESSAGEBLOCK_VERSION = 1;

class Kelto_StaticMessageBlock
{
public:
    Kelto_StaticMessageBlock() = default;
    ~Kelto_StaticMessageBlock();
    Kelto_StaticMessageBlock(const Kelto_StaticMessageBlock&) = delete;
    Kelto_StaticMessageBlock& operator=(const Kelto_StaticMessageBlock&) = delete;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void Send(u32 uSenderGuid, f32 fExtraDelay, Kelto_StaticMessage_Handler* pxHandler);
    void Send(u32 uSenderGuid, f32 fExtraDelay);

    // Null past the count (reported).
    Kelto_StaticMessage* GetMessage(u32 uIndex);
    const Kelto_StaticMessage* GetMessage(u32 uIndex) const;
    u32 GetNumMessages() const { return m_uNumMessages; }

    void AllocateMessages(u32 uCount);
    // Takes over the message's payload buffer.
    void AddMessage(const Kelto_StaticMessage& xMessage);
    void RemoveMessage(u32 uIndex);
    void FreeMessages();

    u32 m_uNumMessages = 0;

private:
    Kelto_StaticMessage* m_pxMessages = nullptr;
};

// 0xFFFF names no block. Kept to its 2 bytes: it is part of stored layouts.
struct Kelto_StaticMessageBlockRef
{
    static const u16 NONE = 0xFFFF;
    u16 m_usIndex = NONE;

    Kelto_StaticMessageBlockRef() = default;
    explicit Kelto_StaticMessageBlockRef(u16 usIndex) : m_usIndex(usIndex) {}

    bool IsSet() const { return m_usIndex != NONE; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bObsoleteFormat);
    static void SkipChunkData(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    Kelto_StaticMessageBlock* GetBlock() const;
    void Send(u32 uSenderGuid, f32 fExtraDelay) const;
    u32 GetNumMessages() const;
    Kelto_StaticMessage* GetMessage(u32 uIndex) const;
};
static_assert(sizeof(Kelto_StaticMessageBlockRef) == 2, "a block reference is stored as 2 bytes");

#endif
