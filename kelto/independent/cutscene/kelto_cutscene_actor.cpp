/*
 * Moves a cutscene actor along a list of tracks it owns, and hides the level entity it stands in
 * for. SetFromRecord fills the track slots, Reset rewinds the actor and hides the entity, Update
 * advances it frame by frame, and Stop shows the entity again and drops the collision object.
 * SetTime keeps CurrentTrack in step with Time, and the position is then sampled from the current
 * track. Slots may be empty, so the current and next track are found through NextFilledTrack.
 */
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"

#include <algorithm>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

Kelto_Cutscene_Actor::Kelto_Cutscene_Actor(s32 iType, Kelto_Cutscene* pxCutscene) : Type(iType), Cutscene(pxCutscene) {}

Kelto_Cutscene_Actor::~Kelto_Cutscene_Actor()
{
    for (Kelto_Cutscene_Track* pxTrack : Tracks)
        delete pxTrack;
    Tracks.clear();
    if (m_pxDynamicObject)
        Kelto_Physics_Object::Destroy(m_pxDynamicObject);
    m_pxDynamicObject = nullptr;
}

Kelto_Cutscene_Actor* Kelto_Cutscene_Actor::Create(s32 iType, bool bServer, Kelto_Cutscene* pxCutscene)
{
    // The project hook is asked first, so it can replace an engine kind; null from it falls
    // through to the switch below.
    if (Kelto_Cutscene_Actor* pxGame = Project_CreateCutsceneActorHierarchy(iType, bServer, pxCutscene))
        return pxGame;
    switch (iType)
    {
    case TYPE_CAMERA:
        if (!bServer)
            return KELTO_NEW Kelto_ClientCutscene_Actor_Camera(pxCutscene);
        KELTO_ASSERT(false, "server cutscenes not supported");
        return nullptr;
    case TYPE_SHAPE:
        return KELTO_NEW Kelto_Cutscene_Actor_Shape(pxCutscene);
    case TYPE_HIERARCHY:
        if (!bServer)
            return KELTO_NEW Kelto_ClientCutscene_Actor_Hierarchy(pxCutscene);
        KELTO_ASSERT(false, "server cutscenes not supported");
        return nullptr;
    default:
        KELTO_ASSERT(false, "Unknown actor type");
        return nullptr;
    }
}

const char* Kelto_Cutscene_Actor::GetActorName() const { return Name.GetString() ? Name.GetString() : ""; }

// Drains the record: release() hands each track to this actor, so the same record cannot fill a
// second one.
void Kelto_Cutscene_Actor::SetFromRecord(Kelto_CutsceneActor_Record& rxRecord)
{
    Name = rxRecord.m_xName;
    ActorID = rxRecord.m_uActorID;
    EntityGuid = rxRecord.m_uEntityGuid;
    Flags = rxRecord.m_uActorFlags;
    SetNumberOfTracks((s32)rxRecord.m_apxTracks.size());
    for (size_t u = 0; u < rxRecord.m_apxTracks.size(); ++u)
        if (rxRecord.m_apxTracks[u] && rxRecord.m_apxTracks[u]->m_pxTrack)
            SetTrack((s32)u, rxRecord.m_apxTracks[u]->m_pxTrack.release());
}

void Kelto_Cutscene_Actor::SetNumberOfTracks(s32 iNumber)
{
    // The vector holds raw pointers, so tracks beyond the new size must be deleted before resize
    // drops them. Going from 5 slots to 3 deletes slots 3 and 4; a negative count acts as 0.
    for (size_t u = (size_t)std::max(iNumber, 0); u < Tracks.size(); ++u)
        delete Tracks[u];
    Tracks.resize((size_t)std::max(iNumber, 0), nullptr);
    CurrentTrack = 0;
}

// Owns pxTrack on every path, deleting it when the index is negative. It must not be the track
// already in that slot, since the old one is deleted before the new one is stored.
void Kelto_Cutscene_Actor::SetTrack(s32 i, Kelto_Cutscene_Track* pxTrack)
{
    if (i < 0)
    {
        delete pxTrack;
        return;
    }
    if ((size_t)i >= Tracks.size())
        Tracks.resize((size_t)i + 1, nullptr);
    delete Tracks[(size_t)i];
    Tracks[(size_t)i] = pxTrack;
}

Kelto_Cutscene_Track* Kelto_Cutscene_Actor::GetTrack(s32 i) const
{
    return i >= 0 && (size_t)i < Tracks.size() ? Tracks[(size_t)i] : nullptr;
}

// With slots empty, A, empty, B, a search from 0 gives 1, from 2 gives 3 and from 4 gives -1,
// which GetTrack turns into null.
s32 Kelto_Cutscene_Actor::NextFilledTrack(s32 i) const
{
    for (i = std::max(i, 0); (size_t)i < Tracks.size(); ++i)
        if (Tracks[(size_t)i])
            return i;
    return -1;
}

// A refused track chunk leaves its slot empty: the current and next tracks are the filled ones.
Kelto_Cutscene_Track* Kelto_Cutscene_Actor::GetCurrentTrack() const
{
    return GetTrack(NextFilledTrack(CurrentTrack));
}

Kelto_Cutscene_Track* Kelto_Cutscene_Actor::GetNextTrack() const
{
    // Starts from the filled slot, not from CurrentTrack itself: with slot 0 empty and
    // CurrentTrack 0, searching from 1 would return the current track again as the next one.
    const s32 iCurrent = NextFilledTrack(CurrentTrack);
    return iCurrent < 0 ? nullptr : GetTrack(NextFilledTrack(iCurrent + 1));
}

f32 Kelto_Cutscene_Actor::GetEndTime() const
{
    // Relies on the tracks being in time order: the last filled slot decides, and no maximum is
    // taken.
    for (size_t u = Tracks.size(); u-- > 0;)
        if (Tracks[u])
            return Tracks[u]->GetEndTime();
    return 0.0f;
}

void Kelto_Cutscene_Actor::SetTrackTimeFrozen(bool bSet)
{
    Flags = bSet ? (Flags | FLAG_TIME_FROZEN) : (Flags & ~FLAG_TIME_FROZEN);
}

void Kelto_Cutscene_Actor::SetCollisionsEnabled(bool bSet)
{
    KELTO_ASSERT(!bSet || IsCollisionsSupported(), "Trying to enable collisions on an actor type that does not support them!");
    Flags = bSet ? (Flags | FLAG_COLLISIONS) : (Flags & ~FLAG_COLLISIONS);
}

// Position holds the unset marker until a track is sampled. Flags are left alone, so frozen time
// and collisions outlast a reset.
void Kelto_Cutscene_Actor::Reset()
{
    CurrentTrack = 0;
    Time = 0.0f;
    Orientation.SetIdentity();
    Position = Kelto_Vector_3(UNSET_COORDINATE, UNSET_COORDINATE, UNSET_COORDINATE);
    DrivenByAttachment = false;
    HideEntityForCutscene(true);
}

void Kelto_Cutscene_Actor::Stop()
{
    // Also cancels a pending hide, which a later Update would otherwise carry out.
    HideEntityForCutscene(false);
    if (m_pxDynamicObject)
        Kelto_Physics_Object::Destroy(m_pxDynamicObject);
    m_pxDynamicObject = nullptr;
}

void Kelto_Cutscene_Actor::SetTime(f32 fTime)
{
    if (fTime < Time)
        CurrentTrack = 0;
    Time = fTime;
    CurrentTrack = std::max(NextFilledTrack(CurrentTrack), 0);
    for (;;)
    {
        const s32 iNext = NextFilledTrack(CurrentTrack + 1);
        // A track holds until the next filled one starts, even past its own end. With starts at 0,
        // 2 and 5, time 3 selects the second track and time 5 exactly the third; one long step can
        // pass several.
        if (iNext < 0 || Time < Tracks[(size_t)iNext]->GetStartTime())
            break;
        CurrentTrack = iNext;
    }
}

void Kelto_Cutscene_Actor::Update(f32 fFrameTime)
{
    // The entity was not found earlier. This runs before the track test so that an actor without
    // tracks still gets its entity hidden.
    if (HidePending)
        HideEntityForCutscene(true);
    Kelto_Cutscene_Track* pxTrack = GetCurrentTrack();
    if (!pxTrack)
        return;
    if (!(Flags & FLAG_TIME_FROZEN))
        SetTime(Time + fFrameTime);
    // Fetched again because SetTime may have moved on to another track. It cannot be null now, as
    // SetTime empties no slot.
    pxTrack = GetCurrentTrack();
    if (!DrivenByAttachment)
        pxTrack->GetPositionAtTime(Time, Position, GetNextTrack());
    if (!IsCollisionsEnabled())
        return;
    if (!m_pxDynamicObject)
    {
        m_pxDynamicObject = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
        // Without a proxy the new object is destroyed at once, and a fresh one is tried in the
        // next frame.
        if (m_pxDynamicObject && !SetUpCollisionProxy())
        {
            if (!m_bCollisionFailureReported)
                KELTO_ASSERT(false, "Could not set collision object for cutscene actor");
            m_bCollisionFailureReported = true;
            Kelto_Physics_Object::Destroy(m_pxDynamicObject);
            m_pxDynamicObject = nullptr;
        }
    }
    if (m_pxDynamicObject)
    {
        m_pxDynamicObject->TeleportPosition(Position);
        m_pxDynamicObject->SetOrientation(Orientation, false);
    }
}

void Kelto_Cutscene_Actor::GetPosition(Kelto_Vector_3& rxOut) { rxOut = Position; }
void Kelto_Cutscene_Actor::GetMouthPosition(Kelto_Vector_3& rxOut) { rxOut = Position; }
void Kelto_Cutscene_Actor::GetViewPosition(Kelto_Vector_3& rxOut) { rxOut = Position; }
void Kelto_Cutscene_Actor::GetOrientation(Kelto_Matrix_3x3& rxOut) { rxOut = Orientation; }

void Kelto_Cutscene_Actor::UpdateOrientationFromTrack()
{
    Kelto_Cutscene_Track* pxTrack = GetCurrentTrack();
    KELTO_ASSERT(pxTrack, "NumberOfTracks");
    if (pxTrack)
        pxTrack->GetOrientationAtTime(Time, Orientation, GetNextTrack());
}

bool Kelto_Cutscene_Actor::LoadAnimation(const char* szName, Kelto_String& rxFileName)
{
    if (!szName || !szName[0])
        return false;
    if (Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szName)))
        return true;
    if (rxFileName.IsEmpty())
        return false;
    return Kelto_Chunk_LoadFile(rxFileName.GetString());
}

bool Kelto_Cutscene_Actor::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    rxBox.SetToPoint(Position);
    return true;
}

void Kelto_Cutscene_Actor::HideEntityForCutscene(bool bHide)
{
    HidePending = false;
    if (EntityGuid == NO_ID)
        return;
    // Every cutscene is a client one (the factory makes no server kinds), so only the client
    // entities are looked up.
    Kelto_Entity_Renderable* pxEntity = Kelto_Entity_Renderable::FindByGUID(EntityGuid);
    // The GUID may name a controller instead of a renderable; then its puppet is the one to hide.
    if (!pxEntity)
        if (Kelto_ClientEntity_ActorController* pxController = Kelto_ClientEntity_ActorController::Find(EntityGuid))
            pxEntity = Kelto_Entity_Renderable::FindByGUID(pxController->GetPuppetGUID());
    if (pxEntity)
        pxEntity->SetHiddenForCutscene(bHide);
    else if (bHide)
        HidePending = true;
}

// False makes Update discard the collision object, so a type that supports collisions has to
// override this.
bool Kelto_Cutscene_Actor::SetUpCollisionProxy()
{
    if (!m_bCollisionFailureReported)
        KELTO_ASSERT(false, "Not overridden for this class!");
    return false;
}
