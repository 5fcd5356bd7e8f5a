/*
 * Runs a server trigger whose fired state follows whether its region, a volume group, holds an
 * object that the derived class accepts. Each Update moves the region with its parent and then
 * hands over to the base trigger, while ShouldTrigger, ShouldUntrigger and OnUntrigger keep the
 * fired bit, the firing object and the untrigger time in step. m_uFlags mixes settings with that
 * live fired bit, so chunks and client create messages carry both. In client-side mode Update does
 * nothing, and activation, deactivation and destruction are forwarded as messages instead. The
 * chunk reader and writer must keep the same field order.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
const u32 PROPERTY_TRIGGERING_OBJECT = 0xD136BC23;
const u32 PROPERTY_NUMBER_OF_OCCUPIERS = 0x1E6BD8B3;
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
// Stands for no time limit. It is so large that subtracting or adding an ordinary clock value
// leaves it unchanged in an f32, so it survives the save and load of the remaining time.
const f32 fNEVER = 1e30f;
const u32 uCOLOUR_TRIGGERED = 0xFF00FF00;
const u32 uCOLOUR_WAITING = 0xFF0000FF;

// One limiter shared by all volume triggers, since a missing parent would otherwise be reported on
// each update of each trigger that names it.
Kelto_ReportLimiter s_xMissingParent;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_VolumeTrigger>& Kelto_ServerEntity_VolumeTrigger::GetList()
{
    // A function-local static is built on the first call, so the list exists before the first
    // trigger adds itself to it.
    static Kelto_HashedList<Kelto_ServerEntity_VolumeTrigger> s_xList(7);
    return s_xList;
}

// The parent pose starts as the origin with no rotation. Unless a chunk supplies another pose, the
// first FollowParent moves the group by the parent's whole position, which means the volumes are
// taken as placed relative to the parent. The negative duration means no time limit.
Kelto_ServerEntity_VolumeTrigger::Kelto_ServerEntity_VolumeTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Trigger(usClassification, uGuid), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup),
      m_uWatchedObject(KELTO_GUID_UNREGISTERED), m_uFlags(FLAG_DEACTIVATE_ON_UNTRIGGER),
      m_uTriggeringObject(KELTO_GUID_UNREGISTERED), m_fDuration(-1.0f), m_fUntriggerTime(fNEVER),
      m_uParent(KELTO_GUID_UNREGISTERED), m_xParentPosition(0.0f, 0.0f, 0.0f),
      m_xParentOrientation(0.0f, 0.0f, 0.0f, 1.0f)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_VolumeTrigger::~Kelto_ServerEntity_VolumeTrigger()
{
    delete m_pxVolumeGroup;
    GetList().RemoveFromList(this);
}

bool Kelto_ServerEntity_VolumeTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_VolumeTrigger || Kelto_Entity::IsClassification(usClassification);
}

bool Kelto_ServerEntity_VolumeTrigger::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    return m_pxVolumeGroup->ContainsPoint(xPoint);
}

bool Kelto_ServerEntity_VolumeTrigger::IntersectsOBB(const Kelto_OBB& xBox) const
{
    return m_pxVolumeGroup->IntersectsOBB(xBox);
}

// ---------------------------------------------------------------------------
// Per frame

void Kelto_ServerEntity_VolumeTrigger::FollowParent()
{
    Kelto_ServerEntity_PhysicalObject* pxParent = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uParent);
    if (!pxParent)
    {
        // The group and the stored pose stay as they were, so if the parent is found again later,
        // the next call covers the whole distance in one move.
        KELTO_LIMITED_ASSERTF(s_xMissingParent, "%s",
                              "Could not find parent object from guid when updating volume trigger position");
        return;
    }
    const Kelto_Vector_3 xPosition = pxParent->GetPosition();
    if (m_uFlags & FLAG_FOLLOW_PARENT_ROTATION)
    {
        const Kelto_Quat xOrientation(pxParent->GetOrientation());
        if (xOrientation != m_xParentOrientation || xPosition != m_xParentPosition)
        {
            // Turned about the parent's old position, then carried to its new one.
            const Kelto_Quat xOldInverse(-m_xParentOrientation.x, -m_xParentOrientation.y, -m_xParentOrientation.z,
                                         m_xParentOrientation.w);
            const Kelto_Quat xTurn = xOrientation * xOldInverse;
            // Example: the parent stays at (10, 0, 0) and makes a half turn about z. The turned
            // old position is (-10, 0, 0), so the translation is (20, 0, 0), and a volume point at
            // (12, 0, 0) goes to (-12, 0, 0) and then to (8, 0, 0), on the other side of the
            // parent.
            m_pxVolumeGroup->Transform(xTurn, xPosition - xTurn.RotateVector(m_xParentPosition));
            m_xParentPosition = xPosition;
            m_xParentOrientation = xOrientation;
        }
    }
    else if (xPosition != m_xParentPosition)
    {
        // The stored orientation is left alone in this mode, since no turn has been applied to the
        // group.
        m_pxVolumeGroup->Translate(xPosition - m_xParentPosition);
        m_xParentPosition = xPosition;
    }
}

void Kelto_ServerEntity_VolumeTrigger::Update()
{
    // The clients test a client-side region; the server only passes activation on.
    if (IsClientSide())
        return;
    // The region is moved before the base update, so tests made there see it at the parent's
    // current position.
    if (m_uParent != KELTO_GUID_UNREGISTERED)
        FollowParent();
    Kelto_ServerEntity_Trigger::Update();
}

// Not a plain query: returning true also sets the fired bit, the firing object and the untrigger
// time. While the trigger is fired it returns false, so one occupation fires once.
bool Kelto_ServerEntity_VolumeTrigger::ShouldTrigger()
{
    if (m_uFlags & FLAG_TRIGGERED)
        return false;
    const u32 uObject = GetTriggeringObject();
    const bool bInverted = (m_uFlags & FLAG_INVERTED) != 0;
    // Rejects the cases where occupancy does not match the mode. Normal mode with no object gives
    // false == false, and inverted mode with an object gives true == true; both return here. An
    // inverted trigger thus fires with no firing object.
    if ((uObject != KELTO_GUID_UNREGISTERED) == bInverted)
        return false;
    m_uFlags |= FLAG_TRIGGERED;
    m_uTriggeringObject = uObject;
    // With a duration of 5 at synced time 100 the limit is 105. A duration of 0 is a real limit
    // that ends as soon as the clock moves on; a negative one means no limit.
    m_fUntriggerTime = m_fDuration >= 0.0f ? Kelto_Timers::GetSyncedTime() + m_fDuration : fNEVER;
    return true;
}

// Changes no state itself; the fired bit is cleared in OnUntrigger. The answer is yes when the
// condition that fired the trigger no longer holds, or when the time limit has passed even though
// it still does.
bool Kelto_ServerEntity_VolumeTrigger::ShouldUntrigger()
{
    if (!(m_uFlags & FLAG_TRIGGERED))
        return false;
    const u32 uObject = GetTriggeringObject();
    const bool bInverted = (m_uFlags & FLAG_INVERTED) != 0;
    if ((uObject != KELTO_GUID_UNREGISTERED) == bInverted)
        return true;
    // Strictly later: a limit of 105 still holds at exactly 105.
    return Kelto_Timers::GetSyncedTime() > m_fUntriggerTime;
}

void Kelto_ServerEntity_VolumeTrigger::OnUntrigger()
{
    // The base runs first, while IsTriggered and the firing object still describe the firing that
    // is ending.
    Kelto_ServerEntity_Trigger::OnUntrigger();
    m_uFlags &= ~u32(FLAG_TRIGGERED);
    m_uTriggeringObject = KELTO_GUID_UNREGISTERED;
    // The fired state is already cleared by now, so whatever SetActive sets off finds the trigger
    // untriggered. With this flag the trigger works once per activation.
    if (m_uFlags & FLAG_DEACTIVATE_ON_UNTRIGGER)
        SetActive(false);
}

// ---------------------------------------------------------------------------
// Client-side mode

void Kelto_ServerEntity_VolumeTrigger::SendToClientEntities(u16 usMessageID)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ServerEntity_VolumeTrigger::OnActivate()
{
    if (IsClientSide())
        SendToClientEntities(KELTO_MSG_ACTIVATE);
    Kelto_ServerEntity_Trigger::OnActivate();
}

void Kelto_ServerEntity_VolumeTrigger::OnDeactivate()
{
    if (IsClientSide())
        SendToClientEntities(KELTO_MSG_DEACTIVATE);
    Kelto_ServerEntity_Trigger::OnDeactivate();
}

void Kelto_ServerEntity_VolumeTrigger::OnDestruction()
{
    if (IsClientSide())
        SendToClientEntities(KELTO_MSG_DESTRUCT);
    Kelto_ServerEntity_Trigger::OnDestruction();
}

// Does nothing for a trigger tested on the server, since clients need no counterpart of it.
void Kelto_ServerEntity_VolumeTrigger::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    if (!IsClientSide())
        return;
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    // Rewinding makes GetPosition below count the bytes of this payload alone, whatever the
    // scratch stream held before.
    rxStream.SetPosition(0);
    WriteClientCreateData(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

void Kelto_ServerEntity_VolumeTrigger::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteClientCreateData(xStream);
    // The order is fixed by whatever reads the create message. The parent and its pose are not
    // part of it.
    xStream << m_uFlags << m_uWatchedObject << m_fDuration;
    m_pxVolumeGroup->Write(xStream, false);
}

// ---------------------------------------------------------------------------
// Properties, debug drawing, chunks

bool Kelto_ServerEntity_VolumeTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                   const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_TRIGGERING_OBJECT:
        rxOut = Kelto_Any_Type(Kelto_Any_Object(m_uTriggeringObject, KeltoEntityClass_PhysicalObject));
        return true;
    case PROPERTY_NUMBER_OF_OCCUPIERS:
        rxOut = Kelto_Any_Type(GetNumberOfOccupiers());
        return true;
    default:
        return Kelto_ServerEntity_Trigger::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerEntity_VolumeTrigger::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Trigger::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_TRIGGERING_OBJECT,
                       Kelto_Any_Type(Kelto_Any_Object(m_uTriggeringObject, KeltoEntityClass_PhysicalObject)),
                       PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY, "Triggering Object",
                       "The object that triggered this volume (if any).");
    // The zero is not a live count; GetProperty asks the derived class for that.
    rxSink.AddProperty(PROPERTY_NUMBER_OF_OCCUPIERS, Kelto_Any_Type(static_cast<s32>(0)), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Number Of Occupiers", "The number of entities inside the volume.");
}

void Kelto_ServerEntity_VolumeTrigger::RenderDebugInfo()
{
    Kelto_ServerEntity_Trigger::RenderDebugInfo();
    const u32 uColour = IsTriggered() ? uCOLOUR_TRIGGERED : uCOLOUR_WAITING;
    for (u32 u = 0; u < m_pxVolumeGroup->GetNumberOfVolumes(); ++u)
        if (const Kelto_Volume* pxVolume = m_pxVolumeGroup->GetVolume(u))
            pxVolume->RenderDebugPrimitive(uColour);
}

void Kelto_ServerEntity_VolumeTrigger::DoRenderDebugInfo()
{
    Kelto_HashedList_It<Kelto_ServerEntity_VolumeTrigger> xIt(&GetList(), true);
    // Triggers marked for destruction can still be on the list, because they leave it only in the
    // destructor.
    for (; !xIt.IsFinished(); xIt.Next())
        if (!xIt.GetCurrent()->IsMarkedForDestruction())
            xIt.GetCurrent()->RenderDebugInfo();
}

void Kelto_ServerEntity_VolumeTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version comes before the base class's data and steers the fields after it. Version 1
    // added the parent, 2 its pose, 3 the firing object and 5 the two times; a bool was stored up
    // to version 3. A field that the version lacks keeps the value the object already had.
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion <= iKELTO_VOLUME_TRIGGER_CHUNK_VERSION_SERVER, "Unexpected volume trigger chunk version");
    if (iVersion > iKELTO_VOLUME_TRIGGER_CHUNK_VERSION_SERVER)
        iVersion = iKELTO_VOLUME_TRIGGER_CHUNK_VERSION_SERVER;
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    xStream >> m_uFlags >> m_uWatchedObject;
    if (iVersion >= 1)
        xStream >> m_uParent;
    if (iVersion >= 2)
    {
        // The saved pose goes with the saved volumes: the first follow after loading then applies
        // only the parent's movement since the save.
        xStream >> m_xParentPosition.x >> m_xParentPosition.y >> m_xParentPosition.z;
        xStream >> m_xParentOrientation.x >> m_xParentOrientation.y >> m_xParentOrientation.z >> m_xParentOrientation.w;
    }
    if (iVersion >= 3)
        xStream >> m_uTriggeringObject;
    if (iVersion <= 3)
    {
        // Read and dropped, because the volume group's data starts right after it.
        bool bObsolete = false;
        xStream >> bObsolete;
    }
    if (iVersion >= 5)
    {
        f32 fRemaining = 0.0f;
        xStream >> m_fDuration >> fRemaining;
        // The chunk holds the time left, not a clock value, since the clock may differ between
        // save and load. A limit of 105 saved at 102 stores 3; loaded when the clock shows 20, it
        // becomes 23.
        m_fUntriggerTime = Kelto_Timers::GetSyncedTime() + fRemaining;
    }
    // A group that stopped early leaves the stream at an unknown place: nothing after it is read.
    if (!m_pxVolumeGroup->Read(xStream))
        KELTO_ASSERTF(false, "Volume trigger %u: its volume group could not be read whole", GetGuid());
}

void Kelto_ServerEntity_VolumeTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The layout must match what ReadFromChunkStream expects of the current version, so a change
    // here needs a new version number and a branch there.
    xStream << iKELTO_VOLUME_TRIGGER_CHUNK_VERSION_SERVER;
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << m_uFlags << m_uWatchedObject << m_uParent;
    xStream << m_xParentPosition.x << m_xParentPosition.y << m_xParentPosition.z;
    xStream << m_xParentOrientation.x << m_xParentOrientation.y << m_xParentOrientation.z << m_xParentOrientation.w;
    xStream << m_uTriggeringObject << m_fDuration << (m_fUntriggerTime - Kelto_Timers::GetSyncedTime());
    m_pxVolumeGroup->Write(xStream, false);
}
