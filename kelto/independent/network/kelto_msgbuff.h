#ifndef KELTO_MSGBUFF_H
#define KELTO_MSGBUFF_H

// Outgoing messages for one machine are collected over the frame, packed, in
// two buffers (guaranteed and unguaranteed), and each buffer leaves as one
// message on the send tick: a lone message with its raw header, two or more as
// one KELTO_MSG_PACKEDMESSAGES. Main thread only; messages sent from other
// threads go out at once.
//
// While a machine's connection holds half its store of unacknowledged datagrams (a player
// whose machine has stalled), its guaranteed messages wait here instead of filling the store,
// and go, in order, once the store has room again. A message that carries state a later one
// replaces (the game names them, Kelto_Network::Project_GetReplacedStateKey) waits only as its
// latest value. What waits is bounded (KELTO_NETWORK_MAX_WAITING_BYTES); a machine that would
// need more is disconnected, as its store's overflow would have done.

#include <deque>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

static const u32 KELTO_NETWORK_MESSAGE_BUFFER_SIZE = 1168;
// What a stalled machine's guaranteed messages may hold while they wait: four times its
// connection's store, more than a 20 s stall in a 32-soldier fight makes.
static const u32 KELTO_NETWORK_MAX_WAITING_BYTES = 65536;

class Kelto_MsgBuff
{
public:
    Kelto_MsgBuff() = default;
    Kelto_MsgBuff(const Kelto_MsgBuff&) = delete;
    Kelto_MsgBuff& operator=(const Kelto_MsgBuff&) = delete;

    void Initialise(s32 iMachine, bool bGuaranteed);
    // A buffer whose contents leave ahead of this one's at every flush of this one.
    void SetFlushedFirst(Kelto_MsgBuff* pxBuffer) { m_pxFlushedFirst = pxBuffer; }
    // The message stays with the caller.
    void AddMessage(Kelto_Message* pxMessage);
    // False when the contents could not leave and are kept for the next flush.
    bool Flush();
    void SendMessage(Kelto_Message* pxMessage);

    u32 GetPosition() const { return m_uPosition; }
    u32 GetMsgCount() const { return m_uMsgCount; }
    const u8* GetData() const { return m_aucData; }
    // The guaranteed messages that wait for the machine's store to have room, and their bytes.
    u32 GetNumWaiting() const { return (u32)m_axWaiting.size(); }
    u32 GetWaitingBytes() const { return m_uWaitingBytes; }

private:
    struct Waiting
    {
        u16 m_usID;
        u16 m_usClassification;
        u32 m_uFromGuid;
        u32 m_uToGuid;
        f32 m_fTime;
        bool m_bKeyed;
        u64 m_uKey;
        std::vector<u8> m_aucData;
    };
    bool PassesPlayerFilter(const Kelto_Message* pxMessage) const;
    void Pack(Kelto_Message* pxMessage);
    // Whether the machine's connection holds half its store unacknowledged.
    bool IsMachineBackedUp() const;
    void Hold(const Kelto_Message* pxMessage);
    // Packs what waits, in order, while the store has room.
    void ReleaseWaiting();

    u8 m_aucData[KELTO_NETWORK_MESSAGE_BUFFER_SIZE] = {};
    u32 m_uPosition = 0;
    u32 m_uMsgCount = 0;
    s32 m_iMachine = 0;
    bool m_bGuaranteed = false;
    std::deque<Waiting> m_axWaiting;
    u32 m_uWaitingBytes = 0;
    bool m_bReleasing = false;
    Kelto_MsgBuff* m_pxFlushedFirst = nullptr;
};

class Kelto_MsgBuffManager
{
public:
    explicit Kelto_MsgBuffManager(s32 iNumMachines);
    ~Kelto_MsgBuffManager();
    Kelto_MsgBuffManager(const Kelto_MsgBuffManager&) = delete;
    Kelto_MsgBuffManager& operator=(const Kelto_MsgBuffManager&) = delete;

    void AddMessage(Kelto_Message* pxMessage, s32 iMachine);
    void FlushAll();

    s32 GetNumMachines() const { return m_iNumMachines; }
    Kelto_MsgBuff* GetBuffer(s32 iMachine, bool bGuaranteed);

private:
    s32 m_iNumMachines;
    Kelto_MsgBuff* m_pxUnguaranteed;
    Kelto_MsgBuff* m_pxGuaranteed;
};

#endif
