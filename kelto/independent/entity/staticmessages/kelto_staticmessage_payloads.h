#ifndef KELTO_STATICMESSAGE_PAYLOADS_H
#define KELTO_STATICMESSAGE_PAYLOADS_H

// The payload records of the engine's static messages. Each lives in its
// message's zero-filled data buffer at fixed offsets that the receivers read
// directly, so the layouts and sizes are fixed (checked below). Every stored
// payload starts with its own version word.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/kelto_staticmessage.h"

struct Kelto_StaticMessage_FixedPayload
{
    static bool IsFixedSize() { return true; }
    static u32 GetSize(const Kelto_StaticMessage& xMessage) { return xMessage.m_usDataSize; }
};

// The common reader: version 0 reads the fields in order, any other version
// reads nothing more and keeps the defaults.
template <class... T>
inline void Kelto_StaticMessage_ReadVersion0(Kelto_Chunk_Stream& xStream, T&... rxFields)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion == 0)
        (xStream >> ... >> rxFields);
}

#define KELTO_SM_PAYLOAD_READER void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)

// One-word payloads read by the common reader.
#define KELTO_SM_ONE_FIELD(Name, Type, Field, Default)                                                               \
    struct Name : Kelto_StaticMessage_FixedPayload                                                                   \
    {                                                                                                                \
        explicit Name(Kelto_StaticMessage* = nullptr) {}                                                             \
        KELTO_SM_PAYLOAD_READER                                                                                      \
        {                                                                                                            \
            (void)rxMessage;                                                                                         \
            Kelto_StaticMessage_ReadVersion0(xStream, Field);                                                        \
        }                                                                                                            \
        Type Field = Default;                                                                                        \
    }

KELTO_SM_ONE_FIELD(Kelto_Message_LiftCall, u32, m_uValue, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Template_Trigger, u32, m_uInputOrOutput, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_ActivateCutsceneWithTime, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_SetInput, u32, m_uInput, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Cutscene_Event, s32, m_iEvent, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TimelineTrigger_Message, u32, m_uMessage, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_SetTimer, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_TimeTrigger_SetTriggerTime, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_CountedTrigger_Message, u32, m_uMessage, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Proxy_Target, u32, m_uTargetGuid, 999);
KELTO_SM_ONE_FIELD(Kelto_Message_Lift_SetFlags, u32, m_uFlags, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_LiftNode_SetFlags, u32, m_uFlags, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Dialogue_FromInstance, u32, m_uValue, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TeleportEntity, u32, m_uGuid, 999);
KELTO_SM_ONE_FIELD(Kelto_Message_Cutscene_SetCamera, u32, m_uCamera, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TimeTrigger_AddTime, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Vesk_Msg_GS2_AnimChange, u32, m_uValue, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Container_ChangeState, u32, m_uState, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TimeTrigger_AddToTriggerTime, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_Splitter_Output, u32, m_uOutput, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_Dialogue_TriggerLine, u32, m_uLine, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TriggerEvent, u32, m_uEvent, 0);
KELTO_SM_ONE_FIELD(Kelto_Message_TimelineTrigger_AddTime, f32, m_fTime, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_Objective_AdjustTimer, f32, m_fValue, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_Objective_SetTimerSpeed, f32, m_fValue, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_Objective_AdjustTimeLimit, f32, m_fValue, 0.0f);
KELTO_SM_ONE_FIELD(Kelto_Message_Objective_AttachMarkerToEntity, u32, m_uEntityGuid, 999);

// Two-word payloads read by the common reader.
#define KELTO_SM_TWO_FIELDS(Name, Type1, Field1, Default1, Type2, Field2, Default2)                                 \
    struct Name : Kelto_StaticMessage_FixedPayload                                                                   \
    {                                                                                                                \
        explicit Name(Kelto_StaticMessage* = nullptr) {}                                                             \
        KELTO_SM_PAYLOAD_READER                                                                                      \
        {                                                                                                            \
            (void)rxMessage;                                                                                         \
            Kelto_StaticMessage_ReadVersion0(xStream, Field1, Field2);                                               \
        }                                                                                                            \
        Type1 Field1 = Default1;                                                                                     \
        Type2 Field2 = Default2;                                                                                     \
    }

KELTO_SM_TWO_FIELDS(Kelto_Message_Sound_MixerPreset, u32, m_uPreset, 0, f32, m_fValue, -1.0f);
KELTO_SM_TWO_FIELDS(Vesk_Msg_GS2_DontStopAtNode, s32, m_iValue, 0, u32, m_uNodeGuid, 999);
KELTO_SM_TWO_FIELDS(Kelto_Message_Dialogue_PlayLine, u32, m_uFirst, 0, u32, m_uSecond, 0);
KELTO_SM_TWO_FIELDS(Kelto_Message_ChangeConsoleVar, s32, m_iVariable, 0, f32, m_fValue, 0.0f);
KELTO_SM_TWO_FIELDS(Kelto_Message_Container_ChangeStateExtended, u32, m_uFirst, 0, u32, m_uSecond, 0);
KELTO_SM_TWO_FIELDS(Kelto_Message_ApplyForce_Radial, u32, m_uGuid, 999, u32, m_uValue, 0);
KELTO_SM_TWO_FIELDS(Kelto_Message_ShakeEvent, u32, m_uShake, 0, u32, m_uEntityGuid, 999);
KELTO_SM_TWO_FIELDS(Vesk_Msg_SetBehaviourTree, s32, m_iValue, 0, u32, m_uTree, 0);

#undef KELTO_SM_ONE_FIELD
#undef KELTO_SM_TWO_FIELDS

struct Kelto_Message_TextureAnimation : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_TextureAnimation(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_uEnumValue, m_uValue, m_fValue);
    }
    u32 m_uEnumValue = 0;
    u32 m_uValue = 0;
    f32 m_fValue = 0.0f;
};

struct Kelto_Message_SetFSFXNew : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_SetFSFXNew(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_uValue, m_fSecond, m_fThird);
    }
    u32 m_uValue = 0;
    f32 m_fSecond = 0.0f;
    f32 m_fThird = 0.0f;
};

// Authored only in old data: loading turns the message into a set-FSFX-new one.
struct Kelto_Message_SetFSFX : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_SetFSFX(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
};

struct Kelto_Message_SetDestructible : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_SetDestructible(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    bool m_bDestructible = false;
};

struct Kelto_Message_PhysicalObject_ChangeAnimation : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_PhysicalObject_ChangeAnimation(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uAnimationHash = 0;
    u32 m_uSecondWord = 0;
    s32 m_iPlayFlags = 9;
    f32 m_fBlendTime = 0.2f;
    u32 m_uFirstOptionFlag = 0;
    f32 m_fFirstOptionValue = 0.0f;
    u32 m_uSecondOptionFlag = 0;
    f32 m_fSecondOptionValue = 1.0f;
};

// Set-trigger-time and add-to-trigger-time: the message, then a time in any version.
struct Kelto_Message_TimelineTrigger_TimedMessage : Kelto_Message_TimelineTrigger_Message
{
    KELTO_SM_PAYLOAD_READER;
    f32 m_fTime = 0.0f;
};

struct Kelto_Message_TimelineTrigger_SetTriggerTime : Kelto_Message_TimelineTrigger_TimedMessage
{
    explicit Kelto_Message_TimelineTrigger_SetTriggerTime(Kelto_StaticMessage* = nullptr) {}
};

struct Kelto_Message_TimelineTrigger_AddToTriggerTime : Kelto_Message_TimelineTrigger_TimedMessage
{
    explicit Kelto_Message_TimelineTrigger_AddToTriggerTime(Kelto_StaticMessage* = nullptr) {}
};

struct Kelto_Message_CountedTrigger_SetTriggerCount : Kelto_Message_CountedTrigger_Message
{
    explicit Kelto_Message_CountedTrigger_SetTriggerCount(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    s32 m_iTriggerCount = 1;
};

// Shared by set-counter and add-counter.
struct Kelto_Message_CountedTrigger_CounterBase : Kelto_StaticMessage_FixedPayload
{
    KELTO_SM_PAYLOAD_READER;
    s32 m_iCounter = 0;
    bool m_bFirst = true;
    bool m_bSecond = true;
};

struct Kelto_Message_CountedTrigger_SetCounter : Kelto_Message_CountedTrigger_CounterBase
{
    explicit Kelto_Message_CountedTrigger_SetCounter(Kelto_StaticMessage* = nullptr) {}
};

struct Kelto_Message_CountedTrigger_AddCounter : Kelto_Message_CountedTrigger_CounterBase
{
    explicit Kelto_Message_CountedTrigger_AddCounter(Kelto_StaticMessage* = nullptr) {}
};

struct Vesk_Msg_GS2_PathfindToNode : Kelto_StaticMessage_FixedPayload
{
    explicit Vesk_Msg_GS2_PathfindToNode(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_uNodeGuid);
    }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const
    {
        xStream << 0u << m_uNodeGuid;
    }
    u32 m_uNodeGuid = 999;
};

struct Vesk_Msg_GS2_TakeLink : Kelto_StaticMessage_FixedPayload
{
    explicit Vesk_Msg_GS2_TakeLink(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_uGuid);
    }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const { xStream << 0u << m_uGuid; }
    u32 m_uGuid = 999;
};

struct Vesk_Msg_GS2_SetNodeParams : Kelto_StaticMessage_FixedPayload
{
    explicit Vesk_Msg_GS2_SetNodeParams(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    s32 m_iFirst = 0;
    bool m_bFlag = false;
    u32 m_uSecond = 0;
    s32 m_iThird = 0;
    f32 m_fFirst = 0.0f;
    f32 m_fSecond = 0.0f;
};

struct Kelto_Message_Lift_GotoNode : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_Lift_GotoNode(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uFlags = 0;
    u32 m_uNodeGuid = 999;
};

struct Kelto_Message_DynamicLight_Fade : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_DynamicLight_Fade(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_afValues[0], m_afValues[1], m_afValues[2], m_afValues[3],
                                         m_afValues[4], m_afValues[5], m_uValue);
    }
    f32 m_afValues[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    u32 m_uValue = 0;
};

struct Kelto_Message_PlayPFXOnEntity : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_PlayPFXOnEntity(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_auWords[3] = {0, 0, 0};
    s8 m_acBytes[16] = {};
};

struct Vesk_Msg_GS2_ExitGameScene : Kelto_StaticMessage_FixedPayload
{
    explicit Vesk_Msg_GS2_ExitGameScene(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const
    {
        xStream << 1001u << m_bExit;
    }
    bool m_bExit = false;
};

// A count, then the entries (u32 link, bool, three zero bytes, float) as far as
// the message's data size has room.
struct Vesk_Msg_GS2_SetLinkWeight
{
    static const u32 ENTRY_BYTES = 12;
    struct Entry
    {
        u32 m_uLink;
        bool m_bFlag;
        f32 m_fWeight;
    };
    static_assert(sizeof(Entry) == ENTRY_BYTES, "a link-weight entry is 12 bytes");

    explicit Vesk_Msg_GS2_SetLinkWeight(Kelto_StaticMessage* = nullptr) {}
    static bool IsFixedSize() { return false; }
    static u32 GetSize(const Kelto_StaticMessage& xMessage) { return xMessage.m_usDataSize; }
    static u32 GetCapacity(const Kelto_StaticMessage& xMessage)
    {
        return xMessage.m_usDataSize >= 4 ? (xMessage.m_usDataSize - 4u) / ENTRY_BYTES : 0;
    }
    Entry GetEntry(u32 uIndex) const;
    KELTO_SM_PAYLOAD_READER;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage& xMessage) const;
    u32 m_uCount = 0;
};

struct Vesk_Msg_GS2_UseNode : Kelto_StaticMessage_FixedPayload
{
    explicit Vesk_Msg_GS2_UseNode(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const
    {
        xStream << 3u << m_uNodeGuid << m_bFirst << m_bSecond;
    }
    u32 m_uNodeGuid = 999;
    bool m_bFirst = false;
    bool m_bSecond = false;
};

struct Kelto_Message_Dialogue_ToggleLine : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_Dialogue_ToggleLine(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uLine = 0;
    bool m_bOn = true;
};

struct Kelto_Message_Dialogue_Interrupt : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_Dialogue_Interrupt(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    bool m_bInterrupt = false;
};

struct Kelto_Message_ApplyForce_Linear : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_ApplyForce_Linear(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    f32 m_afForce[3] = {0.0f, 0.0f, 0.0f};
    u32 m_uTargetGuid = 999;
    u32 m_uValue = 0;
    f32 m_fFirst = 0.0f;
    f32 m_fSecond = 0.0f;
};

struct Kelto_Message_Container_ChangeStateMultipleInputs : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_Container_ChangeStateMultipleInputs(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        Kelto_StaticMessage_ReadVersion0(xStream, m_auInputs[0], m_auInputs[1], m_auInputs[2], m_auInputs[3],
                                         m_auInputs[4], m_auInputs[5], m_auInputs[6], m_auInputs[7]);
    }
    u32 m_auInputs[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct Kelto_Message_Spawn : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_Spawn(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage& xMessage) const;
    u32 m_auWords[3] = {0, 0, 0};
    u32 m_uGuid = 999;
    bool m_bFirst = false;
    bool m_bSecond = false;
};

// The attachment family: the base reads its version and the blueprint hash;
// false when reading must stop.
struct Kelto_Msg_Attachment : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Msg_Attachment(Kelto_StaticMessage* = nullptr) {}
    bool ReadBase(Kelto_Chunk_Stream& xStream);
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        ReadBase(xStream);
    }
    u32 m_uAttachmentBlueprintHash = 0;
};

struct Kelto_Msg_Attachment_Create : Kelto_Msg_Attachment
{
    explicit Kelto_Msg_Attachment_Create(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uValue = 0;
    u32 m_uSecondBlueprintHash = 0;
};

struct Kelto_Msg_Attachment_Container_ChangeState : Kelto_Msg_Attachment
{
    explicit Kelto_Msg_Attachment_Container_ChangeState(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uContainerStateHash = 0;
};

// Set-max-in-play and set-max-to-spawn.
struct Kelto_Message_Spawner_SetMaxBase : Kelto_StaticMessage_FixedPayload
{
    KELTO_SM_PAYLOAD_READER;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const
    {
        xStream << 1u << m_iValue << m_iMaximum;
    }
    s32 m_iValue = 0;
    s32 m_iMaximum = 0;
};

struct Kelto_Message_Spawner_SetMaxInPlay : Kelto_Message_Spawner_SetMaxBase
{
    explicit Kelto_Message_Spawner_SetMaxInPlay(Kelto_StaticMessage* = nullptr) { m_iMaximum = 1; }
};

struct Kelto_Message_Spawner_SetMaxToSpawn : Kelto_Message_Spawner_SetMaxBase
{
    explicit Kelto_Message_Spawner_SetMaxToSpawn(Kelto_StaticMessage* = nullptr) {}
};

struct Kelto_Message_TriggerRewardEvent : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_TriggerRewardEvent(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER;
    u32 m_uEvent = 0;
    s32 m_iValue = 0;
};

struct Kelto_Message_TemplateProxy_Target : Kelto_StaticMessage_FixedPayload
{
    explicit Kelto_Message_TemplateProxy_Target(Kelto_StaticMessage* = nullptr) {}
    KELTO_SM_PAYLOAD_READER
    {
        (void)rxMessage;
        u32 uVersion = 0;
        xStream >> uVersion >> m_uFirstGuid >> m_uSecondGuid;
    }
    u32 m_uFirstGuid = 999;
    u32 m_uSecondGuid = 999;
};

// A serialised expression of the message's data size; below 2 bytes there is none.
struct Kelto_Message_Expression
{
    explicit Kelto_Message_Expression(Kelto_StaticMessage* = nullptr) {}
    static bool IsFixedSize() { return false; }
    static u32 GetSize(const Kelto_StaticMessage& xMessage) { return xMessage.m_usDataSize; }
    KELTO_SM_PAYLOAD_READER;
    // Version 1, then the expression parsed from the buffer and written again.
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage& xMessage) const;
    u8 m_ucFirstByte = 0;
};

#undef KELTO_SM_PAYLOAD_READER

#endif
