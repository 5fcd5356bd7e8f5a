#ifndef KELTO_TELEPORT_SYSTEM_H
#define KELTO_TELEPORT_SYSTEM_H

// Moves a machine's local players behind a screen fade: a teleporter broadcasts the
// begin-teleport record, and every machine fades out, moves its players (slot i to
// destination i) and fades back in. It also moves single server entities to a teleport
// destination at once. One global state, run by the frame sequences on the main thread.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;

#define KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS 2

enum Kelto_Teleport_State : s32
{
    KELTO_TELEPORT_STATE_IDLE = 0,
    KELTO_TELEPORT_STATE_FADE_OUT = 1,
    KELTO_TELEPORT_STATE_TELEPORT = 2,
    KELTO_TELEPORT_STATE_FADE_IN = 3,
    KELTO_TELEPORT_STATE_NONE = 4,
};

// The data of the begin-player-teleport message, little-endian on the wire.
struct Kelto_Teleport_BeginMessageData
{
    static const u32 SIZE = 72;

    u32 m_uDestinationMask = 0;
    Kelto_Vector_3 m_axPosition[KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS];
    Kelto_Quat m_axOrientation[KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS];
    f32 m_fFadeTime = 0.0f;
    f32 m_fSecondTime = 0.0f;
    u32 m_uColour = 0;

    Kelto_Teleport_BeginMessageData();
    // Both need SIZE bytes of message data; false (nothing read or written) otherwise.
    bool Read(const Kelto_Message& rxMessage);
    bool Write(Kelto_Message& rxMessage) const;
};

class Kelto_Teleport_System
{
public:
    static const u32 NO_ENTITY = 999;

    // Offered every server-entity teleport first; true means the game has done it.
    typedef bool (*TeleportHook)(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation);

    struct Slot
    {
        u32 m_uEntityGuid = NO_ENTITY;
        Kelto_Vector_3 m_xPosition;
        Kelto_Quat m_xOrientation;
        bool m_bDestinationValid = false;
    };

    static void Initialise();
    static void Shutdown();
    static void Reset();

    // True for the begin-player-teleport message (handled), false for any other.
    static bool HandleMessage(Kelto_Message* pxMessage);
    static void SetDestinationEntity(u32 uIndex, u32 uGuid);
    static void TeleportServerEntity(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation);
    static void TeleportToDestination(u32 uEntityGuid, u32 uDestinationGuid);
    static void SetTeleportHook(TeleportHook pfnHook);
    // The first slot holding that entity, or -1.
    static s32 FindSlot(u32 uEntityGuid);

    static void Update();
    static void Render();

    static s32 GetState();
    static s32 GetRequestedState();
    static f32 GetTimeInState();
    static u32 GetColour();
    static f32 GetFadeTime();
    static f32 GetSecondTime();
    // The colour with the current fade alpha, as the last update left it.
    static u32 GetFadeColour();
    static const Slot& GetSlot(u32 uIndex);

private:
    static bool RequestState(s32 iState);
    static void DoTeleport();
};

#endif
