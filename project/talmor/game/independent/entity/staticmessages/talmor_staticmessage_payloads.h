#ifndef TALMOR_STATICMESSAGE_PAYLOADS_H
#define TALMOR_STATICMESSAGE_PAYLOADS_H

// The payload records of the game's static messages. A record is copied byte
// for byte into its message's data and forwarded unchanged to other machines,
// so offsets, widths and padding are part of the wire format (checked below).
// Every stored record starts with its own version word; a version a reader
// does not know reads as described per record (mostly nothing) and the
// loader's byte count reports the difference.

#include <cstddef>

#include "kelto/independent/entity/staticmessages/kelto_staticmessage_payloads.h"

class Kelto_Blueprint;

#define TALMOR_SM_PAYLOAD(Name)                                                                                      \
    explicit Name(Kelto_StaticMessage* = nullptr) {}                                                                 \
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)

// The ids that carry nothing. The byte is never read.
struct Talmor_Message_NoData : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_NoData);
    u8 m_ucUnused = 0;
};

struct Talmor_Message_EndLevel : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_EndLevel);
    bool m_bSuccess = true;
    u32 m_uReservedWord = 0;
    u32 m_uEndReason = 0;
    bool m_bReservedFlag = false;
};

struct Talmor_Message_SquadMember : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_SquadMember);
    bool m_bAdd = true;
    u32 m_uActorGuid = 999;
};

struct Talmor_Message_RemoveKnowledge : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_RemoveKnowledge);
    s32 m_iSenseType = 0;
    s32 m_iKnowledgeValue = 1;
    u32 m_uTargetGuid = 999;
};

struct Talmor_Message_AddKnowledge : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_AddKnowledge);
    s32 m_iSenseType = 0;
    s32 m_iKnowledgeValue = 1;
    u32 m_uTargetGuid = 999;
    f32 m_fKnowledgeParameter = 0.0f;
};

struct Talmor_Message_SetTargetingPriority : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_SetTargetingPriority);
    s32 m_iMode = 1;
    s32 m_iTargetKind = 3;
    u32 m_uPriority = 0;
    u32 m_uTargetGuid = 999;
};

struct Talmor_Message_SetAlertState : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_SetAlertState);
    s32 m_iAlertState = 0;
    bool m_bTargetPlayers = true;
};

struct Talmor_Message_ForceState : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_ForceState);
    // 4 leaves the weapon, or the stance, unchanged.
    u32 m_uWeaponIndex = 4;
    u32 m_uStance = 4;
    bool m_bScoped = false;
    bool m_bApplyStance = false;
    bool m_bApplyScoped = false;
    bool m_bApplyWeapon = false;
    bool m_bInstant = false;
};

struct Talmor_Message_StopVehicle : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_StopVehicle);
    bool GetWasSentFromCode() const { return m_bWasSentFromCode; }
    bool m_bWasSentFromCode = false;
};

struct Talmor_Message_SetSquadRoleLimit : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_SetSquadRoleLimit);
    s32 m_iRole = 0;
    s32 m_iLimit = 1;
};

struct Talmor_Message_RequestTutorialPrompt : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_RequestTutorialPrompt);
    u32 m_uPromptId = 54;
    bool m_bHasText = false;
    bool m_bTimed = false;
    bool m_bPriority = false;
    u32 m_uTextPage = 0;
    u32 m_uTextString = 0;
};

struct Talmor_Message_RemoveTutorialPrompt : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_RemoveTutorialPrompt);
    u32 m_uPromptId = 54;
};

struct Talmor_Message_ShootAtTarget : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_ShootAtTarget);
    u32 m_uTargetGuid = 999;
    bool m_bFirstWeapon = true;
};

struct Talmor_Message_SetVehicleMaxSpeed : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_SetVehicleMaxSpeed);
    f32 m_fMaxSpeed = 5.0f;
    bool m_bApplyNow = false;
};

// The set of 64 control numbers: control n is bit (n mod 32) of word n / 32.
struct Talmor_Message_Controls : Kelto_StaticMessage_FixedPayload
{
    static const u32 uWORDS = 2;
    TALMOR_SM_PAYLOAD(Talmor_Message_Controls);
    bool IsControlSet(u32 uControl) const
    {
        return uControl < uWORDS * 32 && (m_auWords[uControl / 32] & (1u << (uControl % 32))) != 0;
    }
    u32 m_uWordCount = uWORDS;
    u32 m_auWords[uWORDS] = {0, 0};
};

struct Talmor_Message_LockZoom : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_LockZoom);
    u32 m_uTargetGuid = 999;
    f32 m_fZoom = 0.0f;
    bool m_bLockCamera = false;
};

struct Talmor_Message_GiveWeapon : Kelto_StaticMessage_FixedPayload
{
    TALMOR_SM_PAYLOAD(Talmor_Message_GiveWeapon);
    u32 m_uBlueprintHash = 0;
    s32 m_iAmount = -1;
    bool m_bAddFlag = false;
};

struct Talmor_IncomingWaveEntry
{
    // Null when either hash is 0 or the pair names no blueprint.
    Kelto_Blueprint* GetBlueprint() const;
    u32 m_uBlueprintHash = 0;
    u32 m_uBlueprintTypeHash = 0;
    u32 m_uCount = 1;
};

struct Talmor_Message_IncomingWaveDescription : Kelto_StaticMessage_FixedPayload
{
    static const u32 uMAX_ENTRIES = 15;
    TALMOR_SM_PAYLOAD(Talmor_Message_IncomingWaveDescription);
    u32 m_uEntryCount = 0;
    u32 m_uWaveValue = 0;
    Talmor_IncomingWaveEntry m_axEntries[uMAX_ENTRIES];
};

// A level's physical object told to set, scale or add to its health; applied as damage.
struct Talmor_Message_PhysicalObject_SetHealth : Kelto_StaticMessage_FixedPayload
{
    enum : u32
    {
        SET = 0,
        MULTIPLY_MAX = 1,
        ADD = 2,
    };
    TALMOR_SM_PAYLOAD(Talmor_Message_PhysicalObject_SetHealth);
    f32 m_fValue = 0.0f;
    u32 m_uSetMethod = SET;
    u32 m_uDamageTypeHash = 0;
    u32 m_uAttackerGuid = 999;
};

// One version-0 word; any other version keeps the default.
#define TALMOR_SM_ONE_FIELD(Name, Type, Field, Default)                                                              \
    struct Name : Kelto_StaticMessage_FixedPayload                                                                   \
    {                                                                                                                \
        explicit Name(Kelto_StaticMessage* = nullptr) {}                                                             \
        void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)                                  \
        {                                                                                                            \
            Kelto_StaticMessage_ReadVersion0(xStream, Field);                                                        \
        }                                                                                                            \
        Type Field = Default;                                                                                        \
    }

TALMOR_SM_ONE_FIELD(Talmor_Message_UseTurret, u32, m_uTurretGuid, 999);
TALMOR_SM_ONE_FIELD(Talmor_Message_ConvertPlayerToAI, u32, m_uLinkedGuid, 999);
TALMOR_SM_ONE_FIELD(Talmor_Message_DismountPassengers, s32, m_iSeatMask, 0);
TALMOR_SM_ONE_FIELD(Talmor_Message_AddAnchor, u32, m_uAnchorGuid, 999);
TALMOR_SM_ONE_FIELD(Talmor_Message_StopAtNode, u32, m_uNodeGuid, 999);
TALMOR_SM_ONE_FIELD(Talmor_Message_VehicleForceLinkToTake, u32, m_uLinkGuid, 999);
TALMOR_SM_ONE_FIELD(Talmor_Message_SetBulletCamOverrideBlueprint, u32, m_uBlueprintHash, 0);

// The engine's spawn record widened by the spawned entity's initial alert state and target-players flag.
struct Talmor_Message_Spawn : Kelto_Message_Spawn
{
    explicit Talmor_Message_Spawn(Kelto_StaticMessage* pxMessage = nullptr) : Kelto_Message_Spawn(pxMessage) {}
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage);
    s32 m_iInitialAlertState = 0;
    bool m_bTargetPlayers = true;
};

// A move start authored in level data: the whole start record of the move it names (its 8-byte
// header and whatever the move reads after it), kept byte for byte as the message's data. The
// authored size is the record's, so a move that reads a longer record than the level gives still
// sees the short payload and refuses it.
struct Talmor_Message_MoveStart_Static
{
    static const u32 uHEADER_SIZE = 8;
    explicit Talmor_Message_MoveStart_Static(Kelto_StaticMessage* = nullptr) {}
    static bool IsFixedSize() { return false; }
    static u32 GetSize(const Kelto_StaticMessage& xMessage) { return xMessage.m_usDataSize; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage);
    // The first bytes of the record; the rest follow in the message's buffer. Left as allocated
    // (zeroed) so that constructing the record does not clear what is read into it.
    u8 m_aucHeader[uHEADER_SIZE];
};

#define TALMOR_SM_LAYOUT(Name, Size) static_assert(sizeof(Name) == Size, #Name " is a wire format")
TALMOR_SM_LAYOUT(Talmor_Message_NoData, 1);
TALMOR_SM_LAYOUT(Talmor_Message_MoveStart_Static, 8);
TALMOR_SM_LAYOUT(Talmor_Message_EndLevel, 16);
TALMOR_SM_LAYOUT(Talmor_Message_SquadMember, 8);
TALMOR_SM_LAYOUT(Talmor_Message_AddKnowledge, 16);
TALMOR_SM_LAYOUT(Talmor_Message_RemoveKnowledge, 12);
TALMOR_SM_LAYOUT(Talmor_Message_SetTargetingPriority, 16);
TALMOR_SM_LAYOUT(Talmor_Message_SetAlertState, 8);
TALMOR_SM_LAYOUT(Talmor_Message_ForceState, 16);
TALMOR_SM_LAYOUT(Talmor_Message_Spawn, 28);
TALMOR_SM_LAYOUT(Talmor_Message_UseTurret, 4);
TALMOR_SM_LAYOUT(Talmor_Message_ConvertPlayerToAI, 4);
TALMOR_SM_LAYOUT(Talmor_Message_StopVehicle, 1);
TALMOR_SM_LAYOUT(Talmor_Message_DismountPassengers, 4);
TALMOR_SM_LAYOUT(Talmor_Message_SetSquadRoleLimit, 8);
TALMOR_SM_LAYOUT(Talmor_Message_AddAnchor, 4);
TALMOR_SM_LAYOUT(Talmor_Message_RequestTutorialPrompt, 16);
TALMOR_SM_LAYOUT(Talmor_Message_RemoveTutorialPrompt, 4);
TALMOR_SM_LAYOUT(Talmor_Message_ShootAtTarget, 8);
TALMOR_SM_LAYOUT(Talmor_Message_StopAtNode, 4);
TALMOR_SM_LAYOUT(Talmor_Message_PhysicalObject_SetHealth, 16);
TALMOR_SM_LAYOUT(Talmor_Message_SetVehicleMaxSpeed, 8);
TALMOR_SM_LAYOUT(Talmor_Message_Controls, 12);
TALMOR_SM_LAYOUT(Talmor_Message_LockZoom, 12);
TALMOR_SM_LAYOUT(Talmor_Message_GiveWeapon, 12);
TALMOR_SM_LAYOUT(Talmor_Message_IncomingWaveDescription, 188);
TALMOR_SM_LAYOUT(Talmor_Message_VehicleForceLinkToTake, 4);
TALMOR_SM_LAYOUT(Talmor_Message_SetBulletCamOverrideBlueprint, 4);
static_assert(offsetof(Talmor_Message_EndLevel, m_uEndReason) == 8 && offsetof(Talmor_Message_EndLevel, m_bReservedFlag) == 12,
              "end-level layout");
static_assert(offsetof(Talmor_Message_ForceState, m_bInstant) == 12, "force-state layout");
static_assert(offsetof(Talmor_Message_RequestTutorialPrompt, m_uTextPage) == 8, "tutorial-prompt layout");
static_assert(offsetof(Talmor_Message_IncomingWaveDescription, m_axEntries) == 8, "wave layout");
#undef TALMOR_SM_LAYOUT

#endif
