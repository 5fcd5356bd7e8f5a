#ifndef KELTO_MSGBUFF_H
#define KELTO_MSGBUFF_H

// Outgoing messages for one machine are collected over the frame, packed, in
// two buffers (guaranteed and unguaranteed), and each buffer leaves as one
// message on the send tick: a lone message with its raw header, two or more as
// one KELTO_MSG_PACKEDMESSAGES. Main thread only; messages sent from other
// threads go out at once.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

static const u32 KELTO_NETWORK_MESSAGE_BUFFER_SIZE = 1168;

class Kelto_MsgBuff
{
public:
    Kelto_MsgBuff() = default;
    Kelto_MsgBuff(const Kelto_MsgBuff&) = delete;
    Kelto_MsgBuff& operator=(const Kelto_MsgBuff&) = delete;

    void Initialise(s32 iMachine, bool bGuaranteed);
    // The message stays with the caller.
    void AddMessage(Kelto_Message* pxMessage);
    // False when the contents could not leave and are kept for the next flush.
    bool Flush();
    void SendMessage(Kelto_Message* pxMessage);

    u32 GetPosition() const { return m_uPosition; }
    u32 GetMsgCount() const { return m_uMsgCount; }
    const u8* GetData() const { return m_aucData; }

private:
    bool PassesPlayerFilter(const Kelto_Message* pxMessage) const;

    u8 m_aucData[KELTO_NETWORK_MESSAGE_BUFFER_SIZE] = {};
    u32 m_uPosition = 0;
    u32 m_uMsgCount = 0;
    s32 m_iMachine = 0;
    bool m_bGuaranteed = false;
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
