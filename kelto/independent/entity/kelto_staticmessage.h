#ifndef KELTO_STATICMESSAGE_H
#define KELTO_STATICMESSAGE_H

// Level-authored messages: the store of the level's message blocks, the firing
// decision, the immediate send and the queue of delayed messages that the entity
// update drains at the start of every frame.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_StaticMessageBlock;

static const s32 KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES = 100;

class Kelto_StaticMessage
{
public:
    Kelto_StaticMessage() = default;
    ~Kelto_StaticMessage() = default; // the owner frees the payload (FreeData)
    // Copies take their own payload bytes.
    Kelto_StaticMessage(const Kelto_StaticMessage& xOther) { *this = xOther; }
    Kelto_StaticMessage& operator=(const Kelto_StaticMessage& xOther);

    void AllocateData(u16 usSize, bool bZeroFill);
    void FreeData();

    u16 GetID() const { return m_usID; }
    u16 GetDataSize() const { return m_usDataSize; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    u8* GetData() { return m_pData; }
    const u8* GetData() const { return m_pData; }

    u16 m_usID = 0;
    u16 m_usDataSize = 0;
    u32 m_uTargetGuid = 0;
    u8* m_pData = nullptr;
    f32 m_fDelay = 0.0f;
    f32 m_fProbability = 1.0f;
    u32 m_uAuxiliary = 0;
};

// One slot of the delay queue.
struct Kelto_StaticMessage_DelayedMessage
{
    Kelto_StaticMessage* m_pxStaticMessage = nullptr;
    u32 m_uIndex = 0;
    f32 m_fTimeLeft = 0.0f;
    u32 m_uSenderGuid = 0;

    void SetMessage(const Kelto_StaticMessage& xMessage);
    void Release();
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
};

class Kelto_StaticMessage_Handler
{
public:
    Kelto_StaticMessage_Handler();
    ~Kelto_StaticMessage_Handler();
    Kelto_StaticMessage_Handler(const Kelto_StaticMessage_Handler&) = delete;
    Kelto_StaticMessage_Handler& operator=(const Kelto_StaticMessage_Handler&) = delete;

    void AllocateMessageBlockStorage(u32 uCount);
    Kelto_StaticMessageBlock* GetMessageBlock(u16 usIndex);
    u32 GetNumberOfMessageBlocks() const { return m_uNumberOfMessageBlocks; }

    void AddDelayedMessage(const Kelto_StaticMessage& xMessage, u32 uSenderGuid, u32 uIndex, f32 fExtraDelay);
    void ProcessDelayedMessages();
    void ClearDelayedMessages();
    void FreeStorage();
    void Reset();
    // Forgets the table and the queue without releasing them (start-up only).
    void ClearWithoutReleasing();

    // The saved form of the queue: the count, then the entries (queued slots in
    // slot order, then parked slots from the top down). Reading wants an empty
    // queue; false when nothing could be taken from the stream.
    void WriteQueueToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadQueueFromChunkStream(Kelto_Chunk_Stream& xStream);

    s32 GetNumDelayedMessages() const { return m_iNumDelayedMessages; }
    s32 GetNumParkedMessages() const { return m_iNumParkedMessages; }
    const Kelto_StaticMessage_DelayedMessage& GetSlot(s32 iSlot) const { return m_axSlots[iSlot]; }

    u32 m_uNumberOfMessageBlocks;
    Kelto_StaticMessageBlock* m_pxMessageBlocks;
    s32 m_iNumDelayedMessages;

private:
    void CheckLimit() const;

    s32 m_iNumParkedMessages;
    Kelto_StaticMessage_DelayedMessage m_axSlots[KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES];
};

class Kelto_StaticMessage_System
{
public:
    typedef bool (*FilterCallback)(const Kelto_StaticMessage& xMessage);

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    static void ClearDelayedMessages();
    static Kelto_StaticMessage_Handler& GetCurrentHandler();
    static void SetFilterCallback(FilterCallback pfnFilter);
    static bool ShouldSend(const Kelto_StaticMessage& xMessage);
    static void SendMessageNow(const Kelto_StaticMessage& xMessage, u32 uSenderGuid);
    // Fires one message of a block: the firing decision, then queued or sent.
    static void Dispatch(const Kelto_StaticMessage& xMessage, u32 uIndex, u32 uSenderGuid, f32 fExtraDelay,
                         Kelto_StaticMessage_Handler& rxHandler);
};

#endif
