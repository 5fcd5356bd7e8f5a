/*
 * Runs a real bullet camera and its phases against in-memory doubles, so a test controls what the
 * camera sees and can read back what it asked for. PhaseStage installs four doubles (services,
 * actors, world, victims) through static setters before each test and removes them afterwards. A
 * test adds phase blueprints with AddPhase, ties them together with AddSequence and then calls
 * StartShot, which looks the top blueprint up at that moment, so the blueprints must exist by
 * then. From there the camera queries the doubles, which answer from public maps and flags and
 * append requests to public lists for the test to check.
 */
#ifndef TALMOR_BULLETCAM_PHASE_TESTSUPPORT_H
#define TALMOR_BULLETCAM_PHASE_TESTSUPPORT_H

// A bullet camera on a shot from firer 77 through victim 500, with the firer's and victim's nodes,
// open ground the tests can wall, and a record of the sounds played: the stage the phase kinds'
// tests run on.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_victims.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace bulletcam_phase_test
{
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

constexpr u32 uFIRER = 77;
constexpr u32 uVICTIM = 500;
// Blueprint hashes: uBULLETCAM is the one StartShot looks up, and it lists uSEQUENCE, which in
// turn lists the phases. Tests also use uSTART and uTRAVEL plus a small number as hashes for
// further phases.
constexpr u32 uBULLETCAM = 0xB0C10001u;
constexpr u32 uSEQUENCE = 0xB0C10002u;
constexpr u32 uSTART = 0xB0C10010u, uTRAVEL = 0xB0C10011u, uHIT = 0xB0C10012u;

inline u32 H(const char* sz) { return Kelto_GetHashID(sz); }

inline ::testing::AssertionResult VectorNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 fTolerance)
{
    if (Kelto_Maths::Abs(a.x - b.x) <= fTolerance && Kelto_Maths::Abs(a.y - b.y) <= fTolerance &&
        Kelto_Maths::Abs(a.z - b.z) <= fTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Builds the key of a numbered list parameter by carrying the prefix's hash on over the two-digit
// number, so entry 1 continues with "01" and entry 12 with "12". The zero padding is part of the
// key: hashing "1" would name a different parameter.
inline u32 ListEntry(u32 uPrefix, u32 uID)
{
    char ac[8];
    std::snprintf(ac, sizeof(ac), "%02u", uID);
    return Kelto_GetHashID_FromSeed(uPrefix, ac);
}

// What ActorsDouble knows of one entity. The defaults give a standing actor at the origin facing
// +z with no nodes, so a node query fails until a test adds that node.
struct ActorRecord
{
    bool bActor = true;
    bool bProne = false;
    Kelto_Vector_3 xFacing{0.0f, 0.0f, 1.0f};
    // Keyed by the hash of the node's name, as H("Head") gives it.
    std::map<u32, Kelto_Vector_3> axNodes;
    // The sum of the times passed to AdvanceAnimation, while uAnimationSteps counts the calls:
    // steps of 0.4 and 0.6 leave 1.0 and 2.
    f32 fAnimated = 0.0f;
    u32 uAnimationSteps = 0;
    u32 uReleased = 0;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
};

// Holds its state by value, so a test can copy a prepared double, change the copy for one case and
// install that with Set, leaving the fixture's own untouched. An entity exists as long as it has
// an entry in axEntities; erasing the entry makes the lookups for it fail.
class ActorsDouble final : public Talmor_BulletCam_Actors
{
public:
    std::map<u32, ActorRecord> axEntities;
    // Looks up without inserting, which operator[] would do; otherwise asking about an unknown
    // GUID would bring that entity into being. Null means there is no such entity.
    ActorRecord* Find(u32 uGuid)
    {
        auto it = axEntities.find(uGuid);
        return it == axEntities.end() ? nullptr : &it->second;
    }
    bool IsActor(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bActor; }
    // An entry with bActor false still counts here, which lets a test set up an entity that is a
    // physical object but not an actor.
    bool IsPhysicalObject(u32 uGuid) override { return Find(uGuid) != nullptr; }
    // Nodes have a position of their own but no rotation: the orientation is the identity for each
    // of them. When the entity or node is unknown the outputs are left as they were.
    bool GetNodeTransform(u32 uGuid, u32 uNode, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        ActorRecord* px = Find(uGuid);
        if (!px || !px->axNodes.count(uNode))
            return false;
        rxPosition = px->axNodes[uNode];
        rxOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    bool IsProne(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bProne; }
    bool GetFacingDirection(u32 uGuid, Kelto_Vector_3& rxDirection) override
    {
        if (!Find(uGuid))
            return false;
        rxDirection = Find(uGuid)->xFacing;
        return true;
    }
    void AdvanceAnimation(u32 uGuid, f32 fTime) override
    {
        if (ActorRecord* px = Find(uGuid))
        {
            px->fAnimated += fTime;
            ++px->uAnimationSteps;
        }
    }
    void ReleaseFromBulletCamera(u32 uGuid) override
    {
        if (ActorRecord* px = Find(uGuid))
            ++px->uReleased;
    }
    // Every hold and release the camera asks for, in order.
    struct HoldCall
    {
        u32 uGuid;
        // bEnter tells a hold from a release. bAtGiven records whether the caller passed a
        // position, which xAt alone can't show, since it then holds the entity's own position.
        bool bEnter, bFlag, bFirer, bAtGiven;
        Kelto_Vector_3 xAt;
    };
    std::vector<HoldCall> axHolds;
    // A hold on an unknown entity fails and leaves no record, so axHolds lists successful holds
    // only. The position recorded is the one handed back: the caller's if given, else the
    // entity's.
    bool EnterBulletCam(u32 uGuid, const Kelto_Vector_3* pxPosition, bool bFlag, bool bFirer,
                        Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        ActorRecord* px = Find(uGuid);
        if (!px)
            return false;
        rxPosition = pxPosition ? *pxPosition : px->xPosition;
        rxOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        axHolds.push_back(HoldCall{uGuid, true, bFlag, bFirer, pxPosition != nullptr, rxPosition});
        return true;
    }
    void ExitBulletCam(u32 uGuid) override
    {
        // A release carries no flags or position, so those fields are filled with false and zero
        // and mean nothing when bEnter is false.
        if (Find(uGuid))
            axHolds.push_back(HoldCall{uGuid, false, false, false, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f)});
    }
    struct HitCall
    {
        u32 uGuid;
        Talmor_ClientPhysicalObject_Hit xHit;
        bool bHold;
    };
    std::vector<HitCall> axHits;
    std::vector<u32> auHeldPlayed;
    // Records the hit even for a GUID without an entry in axEntities, unlike the holds above.
    void ApplyBulletCamHit(u32 uGuid, const Talmor_ClientPhysicalObject_Hit& xHit, bool bHoldForLater) override
    {
        axHits.push_back(HitCall{uGuid, xHit, bHoldForLater});
    }
    void PlayHeldHitReaction(u32 uGuid) override { auHeldPlayed.push_back(uGuid); }
    // The victims a test makes client containers, with the away direction each gives.
    std::map<u32, Kelto_Vector_3> axContainers;
    bool GetContainerAwayDirection(u32 uGuid, const Kelto_Vector_3&, Kelto_Vector_3& rxAway) override
    {
        if (!axContainers.count(uGuid))
            return false;
        rxAway = axContainers[uGuid];
        return true;
    }
    // The actors with an animation handler, each by the move state its pose shows; the poses applied.
    std::map<u32, s32> aiPoseMoveStates;
    std::vector<std::pair<u32, s32>> axPosesApplied;
    bool CaptureVictimPose(u32 uGuid, Talmor_Vertebrate_AnimationState& rxPose) override
    {
        if (!aiPoseMoveStates.count(uGuid))
            return false;
        // Fills in the move state alone and leaves the rest of the pose as the caller passed it.
        // ApplyVictimPose records the same field, so a test can follow one number from capture to
        // application.
        rxPose.m_iMoveState = aiPoseMoveStates[uGuid];
        return true;
    }
    void ApplyVictimPose(u32 uGuid, const Talmor_Vertebrate_AnimationState& xPose) override
    {
        axPosesApplied.emplace_back(uGuid, xPose.m_iMoveState);
    }
    // The weapon effects played, as (GUID, effect).
    std::vector<std::pair<u32, u32>> axWeaponEffects;
    void PlayWeaponEffect(u32 uGuid, u32 uEffect) override { axWeaponEffects.emplace_back(uGuid, uEffect); }
};

// Open ground; a test makes some of it solid.
class OpenWorld final : public Talmor_BulletCam_World
{
public:
    // Decides whether a point is solid; the queries below all go through it. A test may replace it
    // at any time, even in mid-shot, and the next query sees the new ground.
    std::function<bool(const Kelto_Vector_3&)> fnSolid = [](const Kelto_Vector_3&) { return false; };
    // Tests the starting point only, not the line to the target. To block a view, the solid region
    // has to contain xFrom; a wall standing between the two points does not count.
    bool IsSightClear(const Kelto_Vector_3& xFrom, const Kelto_Vector_3&, f32, u32) override { return !fnSolid(xFrom); }
    s32 GetIgnoreHandle(u32) override { return -1; }
    // Walks the move in steps of 0.01 and returns the last distance before the first solid sample.
    // With a wall from just past 2.5 on a move of 4 from 0, the sample near 2.51 is solid and the
    // result is about 2.5. A start inside the wall gives 0, as Max stops it going to -0.01. A move
    // of zero length skips the loop, so the division by fLength is never reached. The probe's size
    // is ignored, and a wall thinner than a step can fall between samples.
    f32 SweepDistance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32, s32, bool) override
    {
        const f32 fLength = xMovement.Magnitude();
        for (f32 f = 0.0f; f < fLength; f += 0.01f)
            if (fnSolid(xFrom + xMovement * (f / fLength)))
                return Kelto_Maths::Max(0.0f, f - 0.01f);
        return fLength;
    }
    bool CanPlaceProbe(const Kelto_Vector_3& x, f32, s32) override { return !fnSolid(x); }
};

struct PlayedSound
{
    u32 uEvent;
    bool bPositioned;
};

class PhaseServicesDouble final : public Talmor_Bullet_Camera_Services
{
public:
    // The time each camera update is told has passed; tests change it between updates to reach a
    // chosen point in a phase.
    f32 fFrame = 0.1f;
    std::vector<u32> auReleasedUpTo;
    std::vector<PlayedSound> axPlayed;
    bool bSoundsRun = false;
    f32 GetRealFrameTime() override { return fFrame; }
    f32 fGameTimeScale = 1.0f;
    f32 GetGameTimeScale() override { return fGameTimeScale; }
    f32 GetSkipControl() override { return 0.0f; }
    bool bMultiplayer = false;
    bool IsMultiplayer() override { return bMultiplayer; }
    bool bServer = false;
    bool IsServer() override { return bServer; }
    // Finds a player for any firer, so no test needs to set one up for the shot to start.
    bool FindFirer(u32, u32& ruPlayer) override
    {
        ruPlayer = 1001;
        return true;
    }
    void ReleaseShotUpTo(u32, u32 uNode) override { auReleasedUpTo.push_back(uNode); }
    void ReleaseShot(u32) override {}
    void HoldShotUnshared(u32) override {}
    void MarkSequenceEnd(bool) override {}
    void SetHUDShown(bool) override {}
    struct SentMessage
    {
        u16 usID;
        u32 uTo, uFrom, uSize;
        std::vector<u8> auc;
    };
    std::vector<SentMessage> axSent;
    void Send(u16 usID, u32 uTo, u32 uFrom, const void* pData, u32 uSize) override
    {
        const u8* p = static_cast<const u8*>(pData);
        // Copies the message bytes, because the caller's buffer need not outlive the call while
        // the record is read later.
        axSent.push_back(SentMessage{usID, uTo, uFrom, uSize, std::vector<u8>(p, p + uSize)});
    }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3* pxPosition) override
    {
        axPlayed.push_back(PlayedSound{uEvent, pxPosition != nullptr});
        // The handle is the sound's one-based place in axPlayed: the first sound gets 1, and
        // handle n is axPlayed[n - 1]. Clearing the list in mid-test starts the handles at 1
        // again.
        return static_cast<s32>(axPlayed.size());
    }
    // Sounds end at once unless a test keeps them running.
    bool IsSoundPlaying(s32 iHandle) override { return bSoundsRun && iHandle > 0; }
    void StopSound(s32& riHandle) override
    {
        // Counts only handles that stand for a sound. As the handle is then set to -1, stopping
        // the same one twice adds one to uStopped, not two.
        if (riHandle > 0)
            ++uStopped;
        riHandle = -1;
    }
    // The moves of playing sounds, as (handle, position).
    std::vector<std::pair<s32, Kelto_Vector_3>> axMoved;
    void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition) override { axMoved.emplace_back(iHandle, xPosition); }
    void QueueMixerPreset(u32 uPreset) override { auQueued.push_back(uPreset); }
    void UnqueueMixerPreset(u32 uPreset) override { auUnqueued.push_back(uPreset); }
    u32 uStopped = 0;
    std::vector<u32> auQueued, auUnqueued;
};

struct AttachedEffect
{
    u32 uGuid, uPart;
    bool bExit;
    u32 uContainer;
};
struct StartedEffect
{
    u32 uEffect, uFirer, uVictim, uLink;
    s32 iValue;
    Kelto_Vector_3 xPosition;
};
struct SkinElementCall
{
    u32 uGuid, uElement;
    bool bOn;
};
struct AttachedContainer
{
    u32 uGuid, uBone, uContainer, uID;
};

// The victims' looks: every request recorded; bones, skins and containers as a test sets them.
class VictimsDouble final : public Talmor_BulletCam_Victims
{
public:
    // The flag maps here are read with operator[], so a GUID that was not set reads as false and
    // gains an entry by being asked about. Check the value for a GUID, not the size of the map.
    std::map<u32, bool> abMarks;
    std::map<u32, bool> abAnimated;
    std::map<u32, bool> abVehicles;
    std::map<u32, Kelto_Vector_3> axForward;
    std::vector<AttachedEffect> axAttached;
    std::vector<StartedEffect> axStarted;
    std::map<u32, std::map<u32, Kelto_Vector_3>> axBones;
    std::map<u32, bool> abSlotInUse;
    // Counts of calls per GUID, so a test can tell a skin set once from one set again on each
    // frame.
    std::map<u32, u32> auInternalsSet, auSlotCleared;
    std::map<u32, bool> abShowsInternals;
    std::map<u32, bool> abXRay;
    std::vector<SkinElementCall> axSkinElements;
    std::vector<AttachedContainer> axContainers;
    std::vector<std::pair<u32, u32>> axInputs;
    std::vector<u32> auDeleted;
    std::map<u32, bool> abOrphaned;
    std::map<s32, u32> auVehicleParts;
    // AttachContainer increments this before returning it, so the first handle is 101.
    // FindAttachment depends on that start.
    u32 uNextHandle = 100;
    bool bAttachFails = false;

    void SetVictimMark(u32 uGuid, bool bVictim) override { abMarks[uGuid] = bVictim; }
    bool HasAnimation(u32 uGuid) override { return abAnimated[uGuid]; }
    bool IsVehicle(u32 uGuid) override { return abVehicles[uGuid]; }
    bool GetForwardDirection(u32 uGuid, Kelto_Vector_3& rxForward) override
    {
        if (!axForward.count(uGuid))
            return false;
        rxForward = axForward[uGuid];
        return true;
    }
    bool AttachVictimEffect(u32 uGuid, u32 uPart, bool bExit, u32 uContainer, const Kelto_Vector_3&,
                            const Kelto_Vector_3&) override
    {
        axAttached.push_back(AttachedEffect{uGuid, uPart, bExit, uContainer});
        return true;
    }
    void StartCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3&, const Kelto_Vector_3&, u32 uEffect,
                              u32 uFirer, u32 uVictim, u32 uLink, s32 iValue) override
    {
        axStarted.push_back(StartedEffect{uEffect, uFirer, uVictim, uLink, iValue, xPosition});
    }
    bool GetBoneTransform(u32 uGuid, u32 uBone, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        if (!axBones.count(uGuid) || !axBones[uGuid].count(uBone))
            return false;
        rxPosition = axBones[uGuid][uBone];
        rxOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    // Follows the two calls below: setting the internals skin takes the slot and clearing frees
    // it. A test can also set abSlotInUse beforehand to act as another user of the slot.
    bool IsTemporarySkinSlotInUse(u32 uGuid) override { return abSlotInUse[uGuid]; }
    void SetInternalsSkin(u32 uGuid) override
    {
        ++auInternalsSet[uGuid];
        abSlotInUse[uGuid] = true;
    }
    void ClearTemporarySkinSlot(u32 uGuid) override
    {
        ++auSlotCleared[uGuid];
        abSlotInUse[uGuid] = false;
    }
    bool CanShowInternals(u32 uGuid) override { return abShowsInternals[uGuid]; }
    // Keeps the latest state for each GUID, not the history; an on followed by an off reads as
    // off.
    void SetXRay(u32 uGuid, bool bOn, const Kelto_Vector_3&, bool, bool) override { abXRay[uGuid] = bOn; }
    // The draw states fed, as (GUID, secondary, value).
    std::vector<std::tuple<u32, bool, f32>> axDrawStates;
    void SetXRayDrawState(u32 uGuid, bool bSecondary, const Kelto_Vector_3*, const Kelto_Matrix_3x3&,
                          f32 fValue) override
    {
        axDrawStates.emplace_back(uGuid, bSecondary, fValue);
    }
    void SetSkinElement(u32 uGuid, u32 uElement, bool bOn) override
    {
        axSkinElements.push_back(SkinElementCall{uGuid, uElement, bOn});
    }
    // The request is recorded even when bAttachFails is set, so a test can see the attempt. The
    // caller then gets 0, the value for no attachment, and no handle is used up.
    u32 AttachContainer(u32 uGuid, u32 uBone, u32 uContainer, u32 uID) override
    {
        axContainers.push_back(AttachedContainer{uGuid, uBone, uContainer, uID});
        return bAttachFails ? 0 : ++uNextHandle;
    }
    void SendContainerInput(u32 uAttachment, u32 uInput) override { axInputs.push_back({uAttachment, uInput}); }
    // The attachments made, by the handle AttachContainer gave; a container event recorded by handle.
    u32 FindAttachment(u32 uGuid, u32 uID) override
    {
        // Rebuilds the handle from the place in the list: index 0 is 101, index 2 is 103. This
        // matches AttachContainer as long as every recorded request succeeded, since a failed one
        // takes a place but no handle. Deleting an attachment does not remove it from the list,
        // and of two with the same GUID and ID the earlier is found.
        for (size_t u = 0; u < axContainers.size(); ++u)
            if (axContainers[u].uGuid == uGuid && axContainers[u].uID == uID && !bAttachFails)
                return 101 + static_cast<u32>(u);
        return 0;
    }
    std::vector<std::pair<u32, u32>> axEvents;
    void SendContainerEvent(u32 uAttachment, u32 uEvent) override { axEvents.push_back({uAttachment, uEvent}); }
    std::map<u32, std::map<s32, u32>> auSkinNodes;
    u32 GetSkinNodeAtBone(u32 uGuid, s32 iBone) override
    {
        // Both counts come before the indexing so that a query adds no entries; an unknown GUID or
        // bone gives 0.
        return auSkinNodes.count(uGuid) && auSkinNodes[uGuid].count(iBone) ? auSkinNodes[uGuid][iBone] : 0;
    }
    // An attachment has its parent's animation unless a test marks its handle in abOrphaned.
    bool HasParentAnimation(u32 uAttachment) override { return !abOrphaned[uAttachment]; }
    void DeleteAttachment(u32 uAttachment) override { auDeleted.push_back(uAttachment); }
    // Looked up by part number alone, so the same table answers for every vehicle.
    u32 GetVehiclePartBlueprint(u32, s32 iPart) override { return auVehicleParts.count(iPart) ? auVehicleParts[iPart] : 0; }
};

// Fixture the phase tests derive from. It leaves the blueprints to each test, and no shot runs
// until StartShot is called.
class PhaseStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Blueprint_System::Reset();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Talmor_Bullet_Camera::RegisterConsoleItems();
        Talmor_Bullet_Camera::SetServices(&m_xServices);
        Talmor_BulletCam_Actors::Set(&m_xActors);
        Talmor_BulletCam_World::Set(&m_xWorld);
        Talmor_BulletCam_Victims::Set(&m_xVictims);
        // A fixed seed makes the random draws the same from run to run, so a result does not
        // depend on which tests ran before.
        Kelto_Random::Seed(7);
        // The firer stands at the muzzle facing the shot; the victim 10 ahead.
        ActorRecord& rxFirer = m_xActors.axEntities[uFIRER];
        // Heights run along negative y: the head at -1.7 is above the pivot at -1.5. The bullet's
        // path itself lies on y 0.
        rxFirer.axNodes[H("Head")] = Kelto_Vector_3(0.0f, -1.7f, 0.0f);
        rxFirer.axNodes[H("Pivot")] = Kelto_Vector_3(0.0f, -1.5f, 0.0f);
        ActorRecord& rxVictim = m_xActors.axEntities[uVICTIM];
        // The victim's nodes are at z 10.2, between the bullet's entry at 10.0 and its exit at
        // 10.5.
        rxVictim.axNodes[H("Chest")] = Kelto_Vector_3(0.0f, -1.3f, 10.2f);
        rxVictim.axNodes[H("Pivot")] = Kelto_Vector_3(0.0f, -1.5f, 10.2f);
        // The path is start, victim hit at z 10, exit at 10.5 and world hit at 20. Tests pass 0
        // and 3 as its first and last index, so a change in the number of nodes has to be carried
        // into those calls.
        m_axNodes.assign(4, Talmor_BulletPathNode());
        m_axNodes[0].SetKind(TALMOR_BULLETPATH_START);
        m_axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 3);
        m_axNodes[1].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
        m_axNodes[1].m_uEntityGuid = uVICTIM;
        // Added with |= because the kind and the flags share this field; a plain assignment would
        // lose the kind set above. A chase phase refuses a path whose hit lacks this flag.
        m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_VICTIM;
        m_axNodes[2].SetKind(TALMOR_BULLETPATH_ENTITY_EXIT);
        m_axNodes[2].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.5f);
        m_axNodes[2].m_uEntityGuid = uVICTIM;
        m_axNodes[3].SetKind(TALMOR_BULLETPATH_WORLD_HIT);
        m_axNodes[3].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
    }
    void TearDown() override
    {
        // The camera stops first, while the doubles are still installed to take the calls that
        // stopping makes. The pointers are then cleared because the doubles are members of this
        // fixture and die with it.
        m_xCamera.Stop(false);
        Talmor_BulletCam_Victims::Set(nullptr);
        Talmor_BulletCam_World::Set(nullptr);
        Talmor_BulletCam_Actors::Set(nullptr);
        Talmor_Bullet_Camera::SetServices(nullptr);
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    // Takes the parameters by value, so the type can be appended without touching the caller's
    // list. It goes last, and since a blueprint keeps the first value of a hash, a "Type" given by
    // the caller would win.
    static const Kelto_Blueprint* AddPhase(u32 uHash, u32 uType, std::vector<Param> axParams)
    {
        axParams.push_back(Param::HashKey(H("Type"), uType));
        return AddBlueprint(Talmor_BulletCam_Phase::uBLUEPRINT_TYPE, uHash, axParams);
    }
    // The bullet-cam blueprint with one sequence of the given phases (0: none of that kind).
    static void AddSequence(u32 uStart, u32 uTravel, u32 uHit)
    {
        // Each kind gets at most one phase, as entry 1 of its list. AddSequence(uSTART, uTRAVEL,
        // 0) gives a shot of two phases, the start phase at index 0 and the travel phase at index
        // 1.
        std::vector<Param> ax;
        if (uStart)
            ax.push_back(Param::HashKey(ListEntry(Talmor_Bullet_Camera::uSTART_PHASE_LIST, 1), uStart));
        if (uTravel)
            ax.push_back(Param::HashKey(ListEntry(Talmor_Bullet_Camera::uTRAVEL_PHASE_LIST, 1), uTravel));
        if (uHit)
            ax.push_back(Param::HashKey(ListEntry(Talmor_Bullet_Camera::uHIT_PHASE_LIST, 1), uHit));
        AddBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uSEQUENCE, ax);
        // The sequence and the bullet cam share one blueprint type and differ only in their
        // hashes.
        AddBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uBULLETCAM,
                     {Param::HashKey(ListEntry(Talmor_Bullet_Camera::uSEQUENCE_LIST, 1), uSEQUENCE)});
    }
    void StartShot()
    {
        m_xCamera.Start(m_axNodes.data(), static_cast<u32>(m_axNodes.size()), uFIRER, 5,
                        Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uBULLETCAM), 10.0f,
                        false, nullptr);
    }
    const Kelto_Blueprint* Blueprint(u32 uHash) const
    {
        // Finds phase blueprints only; the sequence and the bullet cam are stored under another
        // type.
        return Kelto_Blueprint_System::GetBlueprint(Talmor_BulletCam_Phase::uBLUEPRINT_TYPE, uHash);
    }
    PhaseServicesDouble m_xServices;
    ActorsDouble m_xActors;
    OpenWorld m_xWorld;
    VictimsDouble m_xVictims;
    // Declared after the doubles so that it is destroyed before them, members being destroyed in
    // reverse order.
    Talmor_Bullet_Camera m_xCamera{30};
    // Filled by SetUp; a test that wants another path edits the nodes before it calls StartShot.
    std::vector<Talmor_BulletPathNode> m_axNodes;
};
} // namespace bulletcam_phase_test

#endif
