/*
 * Runs a teleport as a small state machine: fade out, move the entities, fade in, idle.
 * HandleMessage takes the begin record, fills the destination slots and requests the first state;
 * Update makes a requested state current and works out the overlay colour that Render draws. A
 * slot is filled from two sides, its entity by SetDestinationEntity and its destination by the
 * record, and DoTeleport skips it unless it has both. All functions share one state object.
 * TeleportServerEntity and TeleportToDestination can also be called directly and then move an
 * entity at once, without a fade.
 */
#include "kelto/independent/teleport/kelto_teleport_system.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
// Only Update and Initialise write iState; everything else goes through iRequestedState, where
// NONE means that nothing is pending.
struct TeleportState
{
    s32 iState = KELTO_TELEPORT_STATE_IDLE;
    s32 iRequestedState = KELTO_TELEPORT_STATE_NONE;
    f32 fTimeInState = 0.0f;
    u32 uColour = 0;
    f32 fFadeTime = 0.0f;
    f32 fSecondTime = 0.0f;
    u32 uFadeColour = 0xFF000000u;
    Kelto_Teleport_System::TeleportHook pfnHook = nullptr;
    Kelto_Teleport_System::Slot axSlots[KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS];
};

// Built on first use, so a call made while other statics are still being constructed finds it
// ready.
TeleportState& S()
{
    static TeleportState s_x;
    return s_x;
}

// Every machine receives the begin record from the server; a stale or repeated one must
// not flood the log.
Kelto_ReportLimiter& BusyReports()
{
    static Kelto_ReportLimiter s_x;
    return s_x;
}

// Offsets of the begin record's fields.
const u32 OFFSET_MASK = 0;
// The offsets leave room for exactly two destinations: 28 - 4 = 24 bytes hold two positions of 12,
// and 60 - 28 = 32 bytes hold two orientations of 16. With a higher destination limit the loops in
// Read and Write would run into the fields that follow, so the offsets have to move with it.
const u32 OFFSET_POSITIONS = 4;
const u32 OFFSET_ORIENTATIONS = 28;
const u32 OFFSET_FADE_TIME = 60;
const u32 OFFSET_SECOND_TIME = 64;
const u32 OFFSET_COLOUR = 68;
} // namespace

Kelto_Teleport_BeginMessageData::Kelto_Teleport_BeginMessageData()
{
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
    {
        m_axPosition[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_axOrientation[i].SetIdentity();
    }
}

// The size is checked before anything is read, so a refused message leaves the record as it was.
bool Kelto_Teleport_BeginMessageData::Read(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() < SIZE || !rxMessage.GetConstData())
        return false;
    rxMessage.ReadU32(OFFSET_MASK, m_uDestinationMask);
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
    {
        const u32 uPosition = OFFSET_POSITIONS + i * 12;
        rxMessage.ReadF32(uPosition, m_axPosition[i].x);
        rxMessage.ReadF32(uPosition + 4, m_axPosition[i].y);
        rxMessage.ReadF32(uPosition + 8, m_axPosition[i].z);
        const u32 uOrientation = OFFSET_ORIENTATIONS + i * 16;
        rxMessage.ReadF32(uOrientation, m_axOrientation[i].x);
        rxMessage.ReadF32(uOrientation + 4, m_axOrientation[i].y);
        rxMessage.ReadF32(uOrientation + 8, m_axOrientation[i].z);
        rxMessage.ReadF32(uOrientation + 12, m_axOrientation[i].w);
    }
    rxMessage.ReadF32(OFFSET_FADE_TIME, m_fFadeTime);
    rxMessage.ReadF32(OFFSET_SECOND_TIME, m_fSecondTime);
    rxMessage.ReadU32(OFFSET_COLOUR, m_uColour);
    return true;
}

// The message must already have room for the whole record, as nothing is enlarged here. Each field
// must go to the offset from which Read takes it.
bool Kelto_Teleport_BeginMessageData::Write(Kelto_Message& rxMessage) const
{
    if (rxMessage.GetDataSize() < SIZE || !rxMessage.GetData())
        return false;
    rxMessage.WriteU32(OFFSET_MASK, m_uDestinationMask);
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
    {
        const u32 uPosition = OFFSET_POSITIONS + i * 12;
        rxMessage.WriteF32(uPosition, m_axPosition[i].x);
        rxMessage.WriteF32(uPosition + 4, m_axPosition[i].y);
        rxMessage.WriteF32(uPosition + 8, m_axPosition[i].z);
        const u32 uOrientation = OFFSET_ORIENTATIONS + i * 16;
        rxMessage.WriteF32(uOrientation, m_axOrientation[i].x);
        rxMessage.WriteF32(uOrientation + 4, m_axOrientation[i].y);
        rxMessage.WriteF32(uOrientation + 8, m_axOrientation[i].z);
        rxMessage.WriteF32(uOrientation + 12, m_axOrientation[i].w);
    }
    rxMessage.WriteF32(OFFSET_FADE_TIME, m_fFadeTime);
    rxMessage.WriteF32(OFFSET_SECOND_TIME, m_fSecondTime);
    rxMessage.WriteU32(OFFSET_COLOUR, m_uColour);
    return true;
}

// The hook, the colour and the times are not touched, so a hook stays installed across Reset.
// Entities are unbound and must be set again before a teleport can move them.
void Kelto_Teleport_System::Initialise()
{
    TeleportState& s = S();
    s.iState = KELTO_TELEPORT_STATE_IDLE;
    s.iRequestedState = KELTO_TELEPORT_STATE_NONE;
    s.uFadeColour = 0xFF000000u;
    s.fTimeInState = 0.0f;
    for (Slot& rxSlot : s.axSlots)
    {
        rxSlot.m_uEntityGuid = NO_ENTITY;
        rxSlot.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxSlot.m_xOrientation.SetIdentity();
        rxSlot.m_bDestinationValid = false;
    }
}

void Kelto_Teleport_System::Shutdown() {}

void Kelto_Teleport_System::Reset()
{
    Shutdown();
    Initialise();
}

// Nothing changes until the next Update, and a later request replaces one still pending. Asking
// for the current state returns false and leaves a pending request in place.
bool Kelto_Teleport_System::RequestState(s32 iState)
{
    TeleportState& s = S();
    if (iState == s.iState)
        return false;
    s.iRequestedState = iState;
    return true;
}

// True means the message was a begin record and has been dealt with, even if it was refused; false
// means it was null or of another kind.
bool Kelto_Teleport_System::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSGID_BEGIN_PLAYER_TELEPORT)
        return false;
    TeleportState& s = S();
    // Only the current state is tested, not a pending request. A second record that arrives before
    // the next Update is therefore accepted and replaces the destinations of the first.
    if (s.iState != KELTO_TELEPORT_STATE_IDLE)
    {
        KELTO_LIMITED_ASSERTF(BusyReports(), "Unexpected state (%i) to teleport from (msg sent by teleporter %u).",
                              s.iState, pxMessage->GetFromGuid());
        return true;
    }
    // The record comes over the network: a short one is refused whole.
    if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_Teleport_BeginMessageData::SIZE))
        return true;
    Kelto_Teleport_BeginMessageData xData;
    if (!xData.Read(*pxMessage))
        return true;
    s.uColour = xData.m_uColour;
    // A colour of 0 means no fade, so the times in the record are dropped and the move comes
    // without one. The whole value is tested, alpha included: a fade to black needs a nonzero
    // alpha byte to count as a colour.
    if (s.uColour != 0)
    {
        s.fFadeTime = xData.m_fFadeTime;
        s.fSecondTime = xData.m_fSecondTime;
    }
    else
    {
        s.fFadeTime = 0.0f;
        s.fSecondTime = 0.0f;
    }
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
    {
        Slot& rxSlot = s.axSlots[i];
        // Bit i of the mask belongs to slot i: a mask of 2 enables slot 1 and disables slot 0. A
        // disabled slot keeps its old position, which DoTeleport does not read.
        rxSlot.m_bDestinationValid = (xData.m_uDestinationMask & (1u << i)) != 0;
        if (rxSlot.m_bDestinationValid)
        {
            rxSlot.m_xPosition = xData.m_axPosition[i];
            rxSlot.m_xOrientation = xData.m_axOrientation[i];
        }
    }
    RequestState(s.fFadeTime != 0.0f ? KELTO_TELEPORT_STATE_FADE_OUT : KELTO_TELEPORT_STATE_TELEPORT);
    return true;
}

void Kelto_Teleport_System::SetDestinationEntity(u32 uIndex, u32 uGuid)
{
    if (uIndex >= KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS)
    {
        KELTO_ASSERT(uIndex < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS,
                     "Index out of range, increase KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS?");
        return;
    }
    S().axSlots[uIndex].m_uEntityGuid = uGuid;
}

// The hook goes first, and when it returns true the entity is not even looked up here. Otherwise
// the entity must exist on this machine; a missing one is asserted and nothing moves.
void Kelto_Teleport_System::TeleportServerEntity(u32 uGuid, const Kelto_Vector_3& xPosition,
                                                 const Kelto_Quat& xOrientation)
{
    TeleportState& s = S();
    if (s.pfnHook && s.pfnHook(uGuid, xPosition, xOrientation))
        return;
    Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
    if (!pxObject)
    {
        KELTO_ASSERTF(false, "Cannot find server-entity %d to teleport.", uGuid);
        return;
    }
    Kelto_Matrix_3x3 xMatrix;
    xOrientation.ToMatrix(xMatrix);
    pxObject->Teleport(xPosition, xMatrix, true);
}

// Takes the destination's position and orientation as they are at the time of the call. The slots
// and the state machine are not involved.
void Kelto_Teleport_System::TeleportToDestination(u32 uEntityGuid, u32 uDestinationGuid)
{
    Kelto_ServerEntity_TeleportDestination* pxDestination =
        Kelto_ServerEntity_TeleportDestination::FindByGUID(uDestinationGuid);
    if (!pxDestination)
    {
        KELTO_ASSERT(false, "Cannot find destination to teleport to.");
        return;
    }
    TeleportServerEntity(uEntityGuid, pxDestination->GetPosition(), pxDestination->GetOrientation());
}

void Kelto_Teleport_System::SetTeleportHook(TeleportHook pfnHook) { S().pfnHook = pfnHook; }

// Gives the lowest matching index, or -1. Passing NO_ENTITY finds the first unbound slot.
s32 Kelto_Teleport_System::FindSlot(u32 uEntityGuid)
{
    for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
        if (S().axSlots[i].m_uEntityGuid == uEntityGuid)
            return static_cast<s32>(i);
    return -1;
}

void Kelto_Teleport_System::DoTeleport()
{
    TeleportState& s = S();
    const bool bServer = Kelto_Network::IsServer();
    for (const Slot& rxSlot : s.axSlots)
    {
        if (!rxSlot.m_bDestinationValid || rxSlot.m_uEntityGuid == NO_ENTITY)
            continue;
        // A server moves its server entity and goes on to the next slot; other machines place
        // their own client object instead. A client object that is not found is skipped silently,
        // whereas the server path asserts.
        if (bServer)
        {
            TeleportServerEntity(rxSlot.m_uEntityGuid, rxSlot.m_xPosition, rxSlot.m_xOrientation);
            continue;
        }
        Kelto_ClientEntity_PhysicalObject* pxObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(rxSlot.m_uEntityGuid);
        if (!pxObject)
            continue;
        Kelto_Matrix_3x3 xMatrix;
        rxSlot.m_xOrientation.ToMatrix(xMatrix);
        // Placing the client object moves what is attached to it as well.
        pxObject->SetTransform(rxSlot.m_xPosition, xMatrix);
    }
    RequestState(s.fFadeTime > 0.0f ? KELTO_TELEPORT_STATE_FADE_IN : KELTO_TELEPORT_STATE_IDLE);
}

void Kelto_Teleport_System::Update()
{
    TeleportState& s = S();
    // Entering a state sets its time to zero without adding the frame time, so each state is seen
    // once at time 0. Requests made further down wait for the next Update, which limits the
    // machine to one state change per call.
    if (s.iRequestedState == KELTO_TELEPORT_STATE_NONE)
        s.fTimeInState += Kelto_Timers::GetGameFrameTime();
    else
    {
        s.iState = s.iRequestedState;
        s.iRequestedState = KELTO_TELEPORT_STATE_NONE;
        s.fTimeInState = 0.0f;
    }
    Kelto_RGBA xColour;
    xColour.SetARGB(s.uColour);
    f32 fAlpha = 0.0f;
    switch (s.iState)
    {
    case KELTO_TELEPORT_STATE_IDLE:
        fAlpha = 0.0f;
        break;
    case KELTO_TELEPORT_STATE_FADE_OUT:
        // With a fade time of 1 and frames of 0.25 the alpha runs 0, 0.25, 0.5, 0.75 and then 1,
        // where the teleport is requested. A zero or negative fade time takes the other branch at
        // once, so the division never sees zero.
        if (s.fFadeTime > s.fTimeInState)
            fAlpha = s.fTimeInState / s.fFadeTime;
        else
        {
            RequestState(KELTO_TELEPORT_STATE_TELEPORT);
            fAlpha = 1.0f;
        }
        break;
    case KELTO_TELEPORT_STATE_TELEPORT:
        // Runs once per teleport, since the request that follows makes the next Update leave this
        // state. Alpha is 1 in this step and also at the start of the fade in, so the move happens
        // behind a full overlay.
        DoTeleport();
        // Comes after DoTeleport and replaces the request made there; the two differ only for a
        // negative fade time.
        RequestState(s.fFadeTime != 0.0f ? KELTO_TELEPORT_STATE_FADE_IN : KELTO_TELEPORT_STATE_IDLE);
        fAlpha = 1.0f;
        break;
    case KELTO_TELEPORT_STATE_FADE_IN:
        if (s.fFadeTime > s.fTimeInState)
            fAlpha = 1.0f - s.fTimeInState / s.fFadeTime;
        else
        {
            RequestState(KELTO_TELEPORT_STATE_IDLE);
            fAlpha = 0.0f;
        }
        break;
    default:
        // Returning here skips the colour update, so the overlay keeps the value of the previous
        // call.
        KELTO_ASSERT(false, "Kelto_Teleport_System::Update(): Unexpected state.");
        return;
    }
    // The fade replaces the alpha that came with the record's colour; only red, green and blue are
    // kept from it.
    xColour.a = fAlpha;
    s.uFadeColour = xColour.GetARGB(false);
}

// Draws with the colour left by the last Update and changes no state. The rectangle starts at 0, 0
// and takes only the width and height of the screen.
void Kelto_Teleport_System::Render()
{
    switch (S().iState)
    {
    case KELTO_TELEPORT_STATE_IDLE:
        return;
    case KELTO_TELEPORT_STATE_FADE_OUT:
    case KELTO_TELEPORT_STATE_TELEPORT:
    case KELTO_TELEPORT_STATE_FADE_IN:
    {
        // The GUI menu's screen size, through the platform.
        Kelto_Rect xScreen;
        Platform_GetScreenRectHook(&xScreen);
        Kelto_Primitive_Render_Quad xQuad;
        for (u32& ru : xQuad.m_auColours)
            ru = S().uFadeColour;
        xQuad.SetRectangle(0.0f, 0.0f, xScreen.GetWidth(), xScreen.GetHeight());
        xQuad.Render(true);
        return;
    }
    default:
        KELTO_ASSERT(false, "Kelto_Teleport_System::Render(): Unexpected state.");
        return;
    }
}

s32 Kelto_Teleport_System::GetState() { return S().iState; }
s32 Kelto_Teleport_System::GetRequestedState() { return S().iRequestedState; }
f32 Kelto_Teleport_System::GetTimeInState() { return S().fTimeInState; }
u32 Kelto_Teleport_System::GetColour() { return S().uColour; }
f32 Kelto_Teleport_System::GetFadeTime() { return S().fFadeTime; }
f32 Kelto_Teleport_System::GetSecondTime() { return S().fSecondTime; }
u32 Kelto_Teleport_System::GetFadeColour() { return S().uFadeColour; }

// An index out of range gives slot 0 instead of failing. The reference points into the shared
// state, so its contents change with later records and bindings.
const Kelto_Teleport_System::Slot& Kelto_Teleport_System::GetSlot(u32 uIndex)
{
    return S().axSlots[uIndex < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS ? uIndex : 0];
}
