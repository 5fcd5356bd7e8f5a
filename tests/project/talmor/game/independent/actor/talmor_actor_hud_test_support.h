/*
 * Stands in for the game behind the HUD code, so a test can set facts, run the real handlers and
 * look at what they asked for. Queries from the code under test arrive through the virtual world
 * interface and are answered from public fields and maps, while requests such as sounds or page
 * changes are appended to lists in call order. The fixture clears the static state, installs the
 * world double and adds the local actor before the test body runs. Blueprint helpers pack typed
 * values into parameters and load them; the heart-rate tests do this before constructing the
 * object that reads them.
 */
#ifndef TALMOR_ACTOR_HUD_TEST_SUPPORT_H
#define TALMOR_ACTOR_HUD_TEST_SUPPORT_H

// The game as the local player's HUD state sees it, scripted by the tests: actors, vehicles,
// objectives and their markers, the clocks, the HUD pages and the strings of the text pages,
// with every sound, shake, page change and printed line recorded. The HUD handler, meter, heart
// rate and objective list under test are the real ones; the fixture installs this world and
// puts the HUD statics, the meter, the heart-rate globals and the blueprints back afterwards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace talmor_hud_test
{
// Player and actor guids differ on purpose of lookup: the actor map is keyed by actor guids, so a
// query made with the player's guid finds no actor.
constexpr u32 LOCAL_PLAYER = 1001;
constexpr u32 LOCAL_ACTOR = 20001;
// Not the partner by default: a test must create this actor and also assign the guid to uPartner,
// which starts as 999.
constexpr u32 PARTNER_ACTOR = 20002;

// The defaults describe a live, active, non-AI actor that stands still at the origin with 100 of
// 100 health, so a test sets just the facts it is about.
struct HudActorFacts
{
    bool bActive = true;
    bool bAI = false;
    bool bDead = false;
    bool bIncapacitated = false;
    bool bBeingRevived = false;
    f32 fReviveTimeLeft = 0.0f;
    f32 fReviveTime = 0.0f;
    f32 fBleedOutTimeLeft = 0.0f;
    bool bStatusFlags = false;
    // The same value GetVisionTimer returns for an unknown guid, so an untouched actor and an
    // absent one read alike.
    f32 fVisionTimer = 1e30f;
    s32 iKind = 0;
    // With the hash below left at 0, a blueprint query reports success and a hash of 0; clear this
    // flag to make the query report failure.
    bool bHasBlueprint = true;
    u32 uAIBlueprint = 0;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 xFacing{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 xAim{0.0f, 0.0f, 1.0f};
    bool bCamera = true;
    f32 fHealth = 100.0f;
    f32 fMaxHealth = 100.0f;
    u32 uStance = 2;
    bool bMovementState = true;
    s32 iMoveSpeed = 0;
    bool bPlayingMove = false;
    u32 uMoveType = 0;
    bool bOnTurret = false;
    bool bBinoculars = false;
    Talmor_HUD_ItemFacts xWeapon;
    Talmor_HUD_ItemFacts xItem;
    bool bInputHandler = false;
    u32 uAimingType = 0;
};

// Vehicles live in their own map but share the guid-based queries for activity, position and
// vision timer. Those look among the actors first, so a guid present in both maps gets the actor's
// answer.
struct HudVehicleFacts
{
    bool bActive = true;
    u32 uClass = 0x8017;
    bool bDestroyed = false;
    f32 fVisionTimer = 1e30f;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
};

struct HudSoundPlayed
{
    u32 uHash;
    s32 iSource;
};

// A HUD element that records its rotation, its draws and what the meter's values were then.
class HudElementDouble : public Talmor_Actor_GUIElement
{
public:
    // The type is chosen per instance because GetTypeID reports it to the code under test; pass
    // another id to have the same recorder appear as a different kind of element.
    explicit HudElementDouble(u32 uType = TYPEID_IMAGE) : m_uType(uType) {}
    u32 GetTypeID() const override { return m_uType; }
    // Copies nothing, so the recorded counts and positions of this element stay its own.
    void CopyFrom(const Talmor_Actor_GUIElement&) override {}
    void GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const override
    {
        rxMin = xRectMin;
        rxMax = xRectMax;
    }
    void SetPosition(const Kelto_Vector_2& x) override { xPosition = x; }
    void SetRotation(f32 f) override { fRotation = f; }
    void SetColourRGBA(f32, f32, f32, f32 fA) override { fAlpha = fA; }
    // Saves the position with every draw, because one element can be moved and drawn repeatedly
    // while xPosition keeps just the last place. Moving to (10, 20), drawing, moving to (30, 20)
    // and drawing again leaves both points in axDrawnAt.
    void Draw(u32 uMode) override
    {
        ++uDraws;
        uLastDrawMode = uMode;
        axDrawnAt.push_back(xPosition);
    }
    void Render() override
    {
        ++uRenders;
        // Taken during the render, since the meter's values are static and may have changed by the
        // time the test checks them.
        xValuesAtRender = Talmor_Actor_AwarenessMeter::GetValues();
    }

    f32 fRotation = 0.0f;
    u32 uRenders = 0;
    Kelto_Vector_2 xRectMin{0.0f, 0.0f};
    Kelto_Vector_2 xRectMax{1.0f, 1.0f};
    Kelto_Vector_2 xPosition{0.0f, 0.0f};
    // Starts outside the 0 to 1 range of an alpha, so a test can tell that no colour was ever set.
    f32 fAlpha = -99.0f;
    u32 uDraws = 0;
    u32 uLastDrawMode = 0;
    std::vector<Kelto_Vector_2> axDrawnAt;
    Talmor_Actor_AwarenessMeter::Values xValuesAtRender;

private:
    u32 m_uType;
};

// Queries about a guid with no facts fall back to a fixed answer, mostly false or 0, instead of
// failing, so a test need not describe the whole world.
class HudWorldDouble : public Talmor_Actor_HUD_World
{
public:
    // Time and the game.
    f32 fGameDt = 0.1f;
    // Separate from the game step so that one clock can stand still: the speed-up test sets the
    // game step to 0 and lets 0.05 real seconds pass per update.
    f32 fRealDt = 0.1f;
    f32 fTimeScale = 1.0f;
    // Nothing here advances this clock; it keeps its value until the test changes it, whatever the
    // frame times are.
    f32 fGameTime = 0.0f;
    bool bSinglePlayer = true;
    bool bMultiplayer = false;
    u32 uGameType = 0;
    bool bGameEnding = false;
    bool bUseWind = false;
    bool bWind = false;
    Kelto_Vector_3 xWind{0.0f, 0.0f, 0.0f};
    f32 fWindMax = 0.0f;
    u32 uLocalPlayer = LOCAL_PLAYER;
    u32 uLocalActor = LOCAL_ACTOR;
    u32 uPartner = 999;
    u32 uKills = 0;
    bool bBulletCamera = false;
    bool bCutscene = false;
    s32 iRemainingTargets = -1;
    std::vector<s32> aiRemainingSet;
    // Holds statistic and amount for each call, without summing, so a test can see how often a
    // statistic was reported as well as its value.
    std::vector<std::pair<u32, f32>> axStats;
    u32 uTagRefreshes = 0;
    u32 uTagRemovals = 0;
    std::vector<std::pair<u32, u32>> axVocals;
    // An exponent of 1 leaves distances unchanged; with 2, a distance of 3 becomes 9.
    f32 fDistanceExponent = 1.0f;

    std::map<u32, HudActorFacts> axActors;
    // Remembers the order of creation, which the map loses by sorting on guid. An actor put
    // straight into axActors answers queries but is not listed by GetClientActors, so add new ones
    // through Actor().
    std::vector<u32> auActorOrder;
    std::map<u32, HudVehicleFacts> axVehicles;
    std::map<u32, Talmor_HUD_ObjectiveFacts> axObjectives;
    std::vector<u32> auObjectiveOrder;
    // Marker guid to its type and whether it is a volume, as GetMarker hands them out. Positions
    // are kept apart in axMarkerPositions.
    std::map<u32, std::pair<u32, bool>> axMarkers;
    std::map<std::pair<u32, u32>, std::u16string> axStrings;
    std::vector<std::u16string> asLines;

    // Sounds, shakes and pages.
    std::set<u32> auMissingSounds;
    std::vector<HudSoundPlayed> axSounds;
    std::vector<std::pair<u32, f32>> axHeartbeats;
    std::vector<u32> auShakes;
    std::vector<u32> auLoopsStarted;
    u32 uLoopsStopped = 0;
    // Counts up from a value clear of -1, which StopLoop takes to mean that no loop is running.
    s32 iNextLoopHandle = 7;
    // Current state, as opposed to the two lists below, which log each request. A test can insert
    // a page here to have it open from the start without logging an opening.
    std::set<u32> auOpenPages;
    std::vector<u32> auPagesOpened;
    std::vector<u32> auPagesClosed;
    std::vector<std::pair<u32, f32>> axEffects;
    std::vector<f32> afLowHealthOverrides;
    u32 uLowHealthCleared = 0;

    // Creates the actor on first use and returns the same facts afterwards. The reference stays
    // valid while other actors are added, because std::map does not move its elements.
    HudActorFacts& Actor(u32 uGuid)
    {
        // Must be tested before the indexing below, which would insert the guid and make it look
        // known.
        if (!axActors.count(uGuid))
            auActorOrder.push_back(uGuid);
        return axActors[uGuid];
    }
    Talmor_HUD_ObjectiveFacts& Objective(u32 uGuid)
    {
        if (!axObjectives.count(uGuid))
            auObjectiveOrder.push_back(uGuid);
        Talmor_HUD_ObjectiveFacts& rx = axObjectives[uGuid];
        // Written on each call so that the facts carry their own key when GetObjective copies them
        // out.
        rx.uGuid = uGuid;
        return rx;
    }
    // The guid stays in auObjectiveOrder; GetObjectives skips it because its facts are gone.
    void RemoveObjectiveFacts(u32 uGuid) { axObjectives.erase(uGuid); }
    // Counts successful PlaySound calls from any source. Loops and heartbeats go to lists of their
    // own and are not included.
    u32 CountSounds(u32 uHash) const
    {
        u32 u = 0;
        for (const HudSoundPlayed& x : axSounds)
            u += x.uHash == uHash ? 1 : 0;
        return u;
    }

    f32 GetGameFrameTime() override { return fGameDt; }
    f32 GetRealFrameTime() override { return fRealDt; }
    f32 GetGameTimeScale() override { return fTimeScale; }
    f32 GetGameTime() override { return fGameTime; }
    bool IsSinglePlayer() override { return bSinglePlayer; }
    bool IsMultiplayer() override { return bMultiplayer; }
    u32 GetGameType() override { return uGameType; }
    bool IsGameEnding() override { return bGameEnding; }
    bool IsUseWind() override { return bUseWind; }
    bool IsShowHeartRate() override { return false; }
    u32 GetLocalPlayerGuid() override { return uLocalPlayer; }
    u32 GetLocalActorGuid() override { return uLocalActor; }
    u32 GetOtherPlayerActorGuid() override { return uPartner; }
    u32 GetLocalPlayerKills() override { return uKills; }
    bool IsBulletCameraActive() override { return bBulletCamera; }
    bool IsCameraCutscenePlaying() override { return bCutscene; }
    s32 GetRemainingTargetCount() override { return iRemainingTargets; }
    // Stores the value so that later reads see it, and logs it so that a test can check each
    // write, including one that repeats the old number.
    void SetRemainingTargetCount(s32 i) override
    {
        iRemainingTargets = i;
        aiRemainingSet.push_back(i);
    }
    void AddFloatStat(u32 uStat, f32 f) override { axStats.push_back({uStat, f}); }
    void RequestTagRefresh() override { ++uTagRefreshes; }
    void RemoveAllTags() override { ++uTagRemovals; }

    // Appends in creation order and does not clear the caller's list; the map check drops actors
    // that the test has erased since.
    void GetClientActors(std::vector<u32>& rau) override
    {
        for (u32 u : auActorOrder)
            if (axActors.count(u))
                rau.push_back(u);
    }
    // Uses find rather than indexing, so asking about an unknown guid never creates an actor. The
    // pointer is good until that actor is erased.
    const HudActorFacts* Find(u32 u) const
    {
        auto it = axActors.find(u);
        return it == axActors.end() ? nullptr : &it->second;
    }
    bool ActorExists(u32 u) override { return Find(u) != nullptr; }
    bool IsActive(u32 u) override
    {
        if (const HudActorFacts* p = Find(u))
            return p->bActive;
        auto it = axVehicles.find(u);
        return it != axVehicles.end() && it->second.bActive;
    }
    bool IsAI(u32 u) override { return Find(u) && Find(u)->bAI; }
    bool IsDead(u32 u) override { return Find(u) && Find(u)->bDead; }
    bool IsIncapacitated(u32 u) override { return Find(u) && Find(u)->bIncapacitated; }
    bool IsBeingRevived(u32 u) override { return Find(u) && Find(u)->bBeingRevived; }
    f32 GetReviveTimeLeft(u32 u) override { return Find(u) ? Find(u)->fReviveTimeLeft : 0.0f; }
    f32 GetReviveTime(u32 u) override { return Find(u) ? Find(u)->fReviveTime : 0.0f; }
    f32 GetBleedOutTimeLeft(u32 u) override { return Find(u) ? Find(u)->fBleedOutTimeLeft : 0.0f; }
    bool HasStatusFlags(u32 u) override { return Find(u) && Find(u)->bStatusFlags; }
    f32 GetVisionTimer(u32 u, u32 uPlayer) override
    {
        // A non-fatal check: a wrong player guid fails the test, yet the function still returns a
        // timer and the update under test runs on.
        EXPECT_EQ(uPlayer, uLocalPlayer) << "vision timers are read toward the local player";
        if (const HudActorFacts* p = Find(u))
            return p->fVisionTimer;
        auto it = axVehicles.find(u);
        return it == axVehicles.end() ? 1e30f : it->second.fVisionTimer;
    }
    // An unknown actor gives -1, which keeps it apart from the default kind of 0.
    s32 GetActorKind(u32 u) override { return Find(u) ? Find(u)->iKind : -1; }
    u32 GetActorBlueprintHash(u32 u, u32 /*uKey*/, bool& rb) override
    {
        const HudActorFacts* p = Find(u);
        // The flag alone tells whether the lookup worked; the hash is returned even when
        // bHasBlueprint is false.
        rb = p && p->bHasBlueprint;
        return p ? p->uAIBlueprint : 0;
    }
    // Leaves the output untouched when neither an actor nor a vehicle has the guid, so callers
    // must look at the result before using the vector.
    bool GetPosition(u32 u, Kelto_Vector_3& rx) override
    {
        if (const HudActorFacts* p = Find(u))
        {
            rx = p->xPosition;
            return true;
        }
        auto it = axVehicles.find(u);
        if (it == axVehicles.end())
            return false;
        rx = it->second.xPosition;
        return true;
    }
    // Has no way to report failure: for an unknown actor, and for a vehicle, the caller's vector
    // keeps what it held.
    void GetFacing(u32 u, Kelto_Vector_3& rx) override
    {
        if (Find(u))
            rx = Find(u)->xFacing;
    }
    void GetAimDirection(u32 u, Kelto_Vector_3& rx) override
    {
        if (Find(u))
            rx = Find(u)->xAim;
    }
    bool HasCamera(u32 u) override { return Find(u) && Find(u)->bCamera; }
    f32 GetHealth(u32 u) override { return Find(u) ? Find(u)->fHealth : 0.0f; }
    f32 GetMaxHealth(u32 u) override { return Find(u) ? Find(u)->fMaxHealth : 0.0f; }
    u32 GetStance(u32 u) override { return Find(u) ? Find(u)->uStance : 2; }
    bool HasMovementState(u32 u) override { return Find(u) && Find(u)->bMovementState; }
    s32 GetMoveSpeed(u32 u) override { return Find(u) ? Find(u)->iMoveSpeed : 0; }
    bool IsPlayingMove(u32 u) override { return Find(u) && Find(u)->bPlayingMove; }
    u32 GetMoveType(u32 u) override { return Find(u) ? Find(u)->uMoveType : 0; }
    bool IsPlayingCoverEmergeMove(u32) override { return false; }
    bool IsOnTurret(u32 u) override { return Find(u) && Find(u)->bOnTurret; }
    bool IsUsingBinoculars(u32 u) override { return Find(u) && Find(u)->bBinoculars; }
    Talmor_HUD_ItemFacts GetCurrentWeapon(u32 u) override { return Find(u) ? Find(u)->xWeapon : Talmor_HUD_ItemFacts(); }
    Talmor_HUD_ItemFacts GetCurrentItem(u32 u) override { return Find(u) ? Find(u)->xItem : Talmor_HUD_ItemFacts(); }
    void PlayVocal(u32 u, u32 uVocal) override { axVocals.push_back({u, uVocal}); }
    bool HasInputHandler(u32 u) override { return Find(u) && Find(u)->bInputHandler; }
    u32 GetAimingType(u32 u) override { return Find(u) ? Find(u)->uAimingType : 0; }
    f32 ApplyDistanceExponent(f32 f) override { return std::pow(f, fDistanceExponent); }

    void GetClientVehicles(std::vector<u32>& rau) override
    {
        // Vehicles come out in ascending guid order, whatever order the test added them in, and
        // inactive or destroyed ones are included.
        for (auto& x : axVehicles)
            rau.push_back(x.first);
    }
    bool VehicleExists(u32 u) override { return axVehicles.count(u) != 0; }
    // The count guards the indexing, which would otherwise add a vehicle to the world as a side
    // effect of the query.
    u32 GetVehicleClass(u32 u) override { return axVehicles.count(u) ? axVehicles[u].uClass : 0; }
    bool IsVehicleDestroyed(u32 u) override { return axVehicles.count(u) && axVehicles[u].bDestroyed; }

    void GetObjectives(std::vector<u32>& rau) override
    {
        for (u32 u : auObjectiveOrder)
            if (axObjectives.count(u))
                rau.push_back(u);
    }
    bool GetObjective(u32 u, Talmor_HUD_ObjectiveFacts& rx) override
    {
        auto it = axObjectives.find(u);
        if (it == axObjectives.end())
            return false;
        rx = it->second;
        return true;
    }
    bool GetMarker(u32 u, u32& ruType, bool& rbVolume) override
    {
        auto it = axMarkers.find(u);
        if (it == axMarkers.end())
            return false;
        ruType = it->second.first;
        rbVolume = it->second.second;
        return true;
    }
    const Kelto_UnicodeChar* GetString(u32 uPage, u32 uHash) override
    {
        auto it = axStrings.find({uPage, uHash});
        // The pointer refers to the text inside the map entry, so it holds only until the test
        // changes or removes that string.
        return it == axStrings.end() ? nullptr : it->second.c_str();
    }
    // A null line is logged as an empty one, because building a string from a null pointer is
    // undefined; the call still shows up in the count of lines.
    void OutputLine(const Kelto_UnicodeChar* wsz) override { asLines.emplace_back(wsz ? wsz : u""); }

    bool PlaySound(u32 uHash, s32 iSource) override
    {
        // A hash listed as missing fails without leaving a record, so the sound lists hold just
        // what would have been heard.
        if (auMissingSounds.count(uHash))
            return false;
        axSounds.push_back({uHash, iSource});
        return true;
    }
    // Returns 7, then 8 and so on, giving each loop a distinct handle. The set of missing sounds
    // is not consulted here.
    s32 StartLoop(u32 uHash) override
    {
        auLoopsStarted.push_back(uHash);
        return iNextLoopHandle++;
    }
    // Writing -1 back to the caller's handle makes a repeated stop harmless to the count: stopping
    // handle 7 adds one, and stopping the same variable again adds none.
    void StopLoop(s32& ri) override
    {
        if (ri != -1)
            ++uLoopsStopped;
        ri = -1;
    }
    bool PlayHeartbeat(u32 uHash, s32, f32 fFactor) override
    {
        // The failure is visible to the caller, which lets the heart-rate test check that a beat
        // without sound brings no shake either.
        if (auMissingSounds.count(uHash))
            return false;
        axHeartbeats.push_back({uHash, fFactor});
        return true;
    }
    void StartShake(u32 uHash, u32) override { auShakes.push_back(uHash); }

    bool IsHUDPageOpen(u32 u) override { return auOpenPages.count(u) != 0; }
    void OpenHUDPage(u32 u) override
    {
        auPagesOpened.push_back(u);
        auOpenPages.insert(u);
    }
    // Logs the request even if the page was not open, in which case the erase changes nothing.
    void CloseHUDPage(u32 u, bool) override
    {
        auPagesClosed.push_back(u);
        auOpenPages.erase(u);
    }
    // Keyed by slot, then page. The pointers are not owned, so an element registered by a test has
    // to outlive the updates that may fetch it; without an entry the code under test gets null.
    std::map<std::pair<u32, u32>, Talmor_Actor_GUIElement*> axElements;
    Talmor_Actor_GUIElement* GetHUDElement(u32 uSlot, u32 uPage) override
    {
        auto it = axElements.find({uSlot, uPage});
        return it == axElements.end() ? nullptr : it->second;
    }
    void SetFullScreenEffect(u32 uHash, f32 f) override { axEffects.push_back({uHash, f}); }
    void SetLowHealthOverride(f32 f) override { afLowHealthOverrides.push_back(f); }
    void ClearLowHealthOverride() override { ++uLowHealthCleared; }
    bool GetWind(Kelto_Vector_3& rx, f32& rf) override
    {
        // The vector and maximum are filled in even when the result is false, and bUseWind plays
        // no part here.
        rx = xWind;
        rf = fWindMax;
        return bWind;
    }

    // The camera and the screen: a world point (x, y, z) projects to the pixel (x, y) with depth z.
    f32 fScreenWidth = 1000.0f;
    f32 fScreenHeight = 1000.0f;
    // The centre of the 1000 by 1000 screen, looking along +z, so a point at (500, 500, 10) lies
    // straight ahead at depth 10 and on the middle pixel. Change the screen size and this has to
    // move too for that to hold.
    Kelto_Vector_3 xCamera{500.0f, 500.0f, 0.0f};
    Kelto_Vector_3 xView{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 xCameraSide{1.0f, 0.0f, 0.0f};
    u32 uCameraMode = 0;
    std::map<u32, f32> axLineOfSightHits;
    std::map<u32, bool> axWeaponFlags;
    std::map<u32, bool> axTacticalFlags;
    bool bCoop = true;
    std::set<u32> auTagged;
    std::vector<Talmor_HUD_PickupFacts> axPickups;
    std::vector<Talmor_HUD_AmmoMarkerFacts> axAmmoMarkers;
    std::vector<Talmor_HUD_ProjectileFacts> axProjectiles;
    std::vector<Talmor_HUD_BuddyFacts> axOtherPlayers;
    std::map<u32, std::vector<u32>> axObjectiveMarkers;
    std::map<u32, Kelto_Vector_3> axMarkerPositions;
    std::vector<std::pair<u32, bool>> axImages;
    u32 uWeaponSlots = 0;
    std::map<u32, u32> axSlotImages;
    // Leaving the vector alone is the whole projection, since x and y already are pixels: (250,
    // 400, 30) stays pixel (250, 400) at depth 30. Moving the camera therefore does not shift
    // projected points.
    void ProjectToScreen(Kelto_Vector_3&) override {}
    void GetScreenSize(f32& rfW, f32& rfH) override
    {
        rfW = fScreenWidth;
        rfH = fScreenHeight;
    }
    void GetCameraView(Kelto_Vector_3& rxPos, Kelto_Vector_3& rxDir, Kelto_Vector_3& rxSide) override
    {
        rxPos = xCamera;
        rxDir = xView;
        rxSide = xCameraSide;
    }
    u32 GetCameraMode(u32) override { return uCameraMode; }
    // The line toward a target actor is blocked at the distance set for it.
    f32 QueryLineOfSight(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, u32 uIgnore) override
    {
        EXPECT_EQ(uIgnore, uLocalActor);
        const Kelto_Vector_3 d = xTo - xFrom;
        const f32 fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Finds the target by its exact x and y, which works because GetTargetPoint hands out the
        // stored position unchanged; z is not compared. From (0, 0, 0) to an actor at (3, 4, 0)
        // the answer is its set distance, say 2.
        for (auto& x : axLineOfSightHits)
            if (Find(x.first) && Find(x.first)->xPosition.x == xTo.x && Find(x.first)->xPosition.y == xTo.y)
                return x.second;
        // With no entry for the target the line is clear and reaches its full length, 5 in the
        // case of (0, 0, 0) to (3, 4, 0).
        return fLength;
    }
    bool GetWeaponDifficultyFlag(u32 uKey, bool bDefault) override
    {
        // Tests for presence, not for truth, so an entry of false overrides a default of true.
        return axWeaponFlags.count(uKey) ? axWeaponFlags[uKey] : bDefault;
    }
    bool GetTacticalDifficultyFlag(u32 uKey, bool bDefault) override
    {
        return axTacticalFlags.count(uKey) ? axTacticalFlags[uKey] : bDefault;
    }
    bool IsCoopGame() override { return bCoop; }
    bool GetTargetPoint(u32 u, Kelto_Vector_3& rx) override { return GetPosition(u, rx); }
    bool IsTagged(u32 u) override { return auTagged.count(u) != 0; }
    void ApplyAimCorrection(u32, u32, Kelto_Vector_3&) override {}
    void GetPickups(std::vector<Talmor_HUD_PickupFacts>& rax) override { rax = axPickups; }
    void GetAmmoMarkers(std::vector<Talmor_HUD_AmmoMarkerFacts>& rax) override { rax = axAmmoMarkers; }
    void GetProjectiles(std::vector<Talmor_HUD_ProjectileFacts>& rax) override { rax = axProjectiles; }
    void GetOtherPlayers(std::vector<Talmor_HUD_BuddyFacts>& rax) override { rax = axOtherPlayers; }
    void GetObjectiveMarkers(u32 uObjective, u32 (&rau)[8]) override
    {
        // Fills all eight slots of the caller's array, padding with 999 and dropping markers past
        // the eighth: a list of 11 and 12 gives 11, 12 and six times 999.
        for (u32 u = 0; u < 8; ++u)
            rau[u] = u < axObjectiveMarkers[uObjective].size() ? axObjectiveMarkers[uObjective][u] : 999;
    }
    bool GetMarkerPosition(u32 u, Kelto_Vector_3& rx) override
    {
        if (!axMarkerPositions.count(u))
            return false;
        rx = axMarkerPositions[u];
        return true;
    }
    void SetElementImage(u32 uHash, bool bTiled) override { axImages.push_back({uHash, bTiled}); }
    u32 GetWeaponSlotCount(u32) override { return uWeaponSlots; }
    u32 GetWeaponSlotImage(u32, u32 uSlot) override { return axSlotImages.count(uSlot) ? axSlotImages[uSlot] : 0; }
    u32 uTagIndicatorRenders = 0;
    void RenderTagIndicators() override { ++uTagIndicatorRenders; }

    // The prompts' profile, frontend and input facts.
    bool bTutorialsEnabled = true;
    std::set<u32> auTutorialsSeen;
    bool bTutorialMission = false;
    std::set<u32> auOverlayPagesOpen;
    std::set<u32> auControlsDisabled;
    u32 uWeaponsAndAmmoShown = 0;
    bool AreTutorialsEnabled() override { return bTutorialsEnabled; }
    bool IsTutorialSeen(u32 u) override { return auTutorialsSeen.count(u) != 0; }
    void SetTutorialSeen(u32 u, bool b) override
    {
        // Handles both directions, so clearing a tutorial makes IsTutorialSeen report it as unseen
        // again.
        if (b)
            auTutorialsSeen.insert(u);
        else
            auTutorialsSeen.erase(u);
    }
    bool IsCurrentMissionTutorial() override { return bTutorialMission; }
    bool IsOverlayPageOpen(u32 u) override { return auOverlayPagesOpen.count(u) != 0; }
    bool IsControlDisabled(u32 u) override { return auControlsDisabled.count(u) != 0; }
    void ShowWeaponsAndAmmo() override
    {
        ++uWeaponsAndAmmoShown;
        // Runs the inherited behaviour after counting. The class qualifier is needed: an
        // unqualified call would dispatch back to this override and recurse without end.
        Talmor_Actor_HUD_World::ShowWeaponsAndAmmo();
    }
};

// Parameters carry their value as a raw 32-bit word, with 1 in the third field for a float, 0 for
// an integer and 3 for a hash. The bits are copied, not converted: 90.0f is stored as 0x42B40000,
// where a cast would store 90.
inline TestParam HudFloat(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
// The cast keeps the bit pattern of negative numbers, so -1 is stored as 0xFFFFFFFF.
inline TestParam HudInt(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
inline TestParam HudHash(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// One blueprint of a type, loaded as the tools store it.
inline void LoadHudBlueprint(u32 uType, u32 uBlueprint, const std::vector<TestParam>& axParams)
{
    // Builds a body with a single type holding a single blueprint, whose hash fills both leading
    // fields of its entry, and hands it to the loader.
    LoadTestBody(WriteTestBody(1, false, {{uType, {{uBlueprint, uBlueprint, 0, axParams}}}}), false);
}

inline void LoadHudBlueprintWith(const std::vector<TestParam>& axParams)
{
    LoadHudBlueprint(Talmor_Actor_HUDHandler::HUD_BLUEPRINT_TYPE, Talmor_Actor_HUDHandler::HUD_BLUEPRINT, axParams);
}

// GoogleTest constructs a new fixture for each test, so the world double starts from its defaults
// each time; only the static state needs the explicit resets.
class HudFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared here as well as in TearDown, so that a test does not depend on what ran earlier
        // in the same process.
        Kelto_Blueprint_System::Reset();
        Talmor_Actor_HUDHandler::ResetStatics();
        Talmor_Actor_HUDPromptHandler::ResetStatics();
        Talmor_Actor_HeartRate::ResetGlobals();
        Talmor_Actor_AwarenessMeter::Destroy();
        Talmor_Actor_HUD_World::Set(&w);
        // The local actor has to exist before the test body runs, since most queries about an
        // unknown guid answer false or 0. Being created first, it also heads the list of client
        // actors.
        w.Actor(LOCAL_ACTOR);
    }
    void TearDown() override
    {
        Talmor_Actor_AwarenessMeter::Destroy();
        Talmor_Actor_HUDPromptHandler::ResetStatics();
        Talmor_Actor_HUDHandler::ResetStatics();
        Talmor_Actor_HeartRate::ResetGlobals();
        // Comes after the HUD resets, which thus still have a world installed, and before the
        // fixture is destroyed, which would leave the global pointer aimed at a dead object.
        Talmor_Actor_HUD_World::Set(nullptr);
        Kelto_Blueprint_System::Reset();
    }

    HudWorldDouble w;
};
} // namespace talmor_hud_test

#endif
