/*
 * Stands in for the actor side of the thrown, placed and health items. The view double installs
 * itself as the current actor view, answers the items from public fields a test sets, and appends
 * what they ask to public logs. The fixture starts a server, registers a recording entity under
 * the owner's GUID and holds the view. Its nested owner builds a client and a server inventory
 * with the same two groups and makes active items in either. A test then ticks an item frame by
 * frame and reads the view's logs or the messages delivered to the entity.
 */
#ifndef TALMOR_ITEMUSE_TEST_SUPPORT_H
#define TALMOR_ITEMUSE_TEST_SUPPORT_H

// The thrown, placed and health item tests: an actor view that answers what a
// test sets and logs what the items ask of the actor, a fixture with the
// owner's client object (client copy, found by GUID) and server copy, and a
// recording server entity for the owner that keeps every message sent to it.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_endian.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"

namespace talmor_itemuse_test
{
using namespace kelto_network_test;
using namespace talmor_inventory_test;
using talmor_weapon_test::ClientOwner;

// No method looks at which actor it is asked about, so one set of fields answers for all owners in
// a test and their calls land in the same logs.
class ActorViewDouble : public Talmor_ItemUse_ActorView
{
public:
    // Registers a plain pointer to this object, and the destructor sets null rather than the view
    // that was there before. Keep one double alive at a time: if a second one dies first, the
    // items are left with no view.
    ActorViewDouble() { Talmor_ItemUse_ActorView::Set(this); }
    ~ActorViewDouble() override { Talmor_ItemUse_ActorView::Set(nullptr); }

    bool HasActor(u32) override { return m_bActor; }
    bool IsLocalPlayerActor(u32) override { return m_bLocal; }
    u32 GetMovementState(u32) override { return m_uMovementState; }
    bool IsEmergingFromCover(u32) override { return false; }
    bool IsPlayingCoverEmergeMove(u32) override { return false; }
    bool IsInCover(u32) override { return false; }
    bool IsInCoverSide1(u32) override { return false; }
    bool IsCrouching(u32) override { return false; }
    bool IsProne(u32) override { return m_bProne; }
    bool IsIncapacitated(u32) override { return m_bIncapacitated; }
    bool IsDead(u32) override { return m_bDead; }
    s32 GetMoveSpeedLevel(u32) override { return 0; }
    Kelto_Vector_3 GetAimDirection(u32) override { return m_xAim; }
    Kelto_Vector_3 GetViewDirection(u32) override { return m_xAim; }
    void GetTransform(u32, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) override
    {
        rxPosition = m_xPosition;
        rxOrientation.SetIdentity();
    }
    bool GetHealth(u32, f32& rfHealth, f32& rfMax) override
    {
        rfHealth = m_fHealth;
        rfMax = m_fMaxHealth;
        return true;
    }
    void StowWeapon(u32) override { ++m_uStows; }
    void DrawWeapon(u32, bool) override { ++m_uDraws; }
    void SetAimDirectionRequest(u32, u32, s32 iMode) override { m_aiAimModes.push_back(iMode); }
    void SetAimLock(u32, bool bLocked) override { m_bAimLocked = bLocked; }
    bool HasAnimationHandler(u32) override { return m_bHandler; }
    void SetBodyRenderFlag(u32, bool bOn) override { m_abBodyRenderFlags.push_back(bOn); }
    u32 ResolveAnimation(u32, const Kelto_Blueprint*, u32 uKey, u32& ruAdditive) override
    {
        // The key comes back as the animation itself, so a test can compare the log of played
        // animations directly with blueprint keys.
        ruAdditive = 0;
        m_auResolved.push_back(uKey);
        return uKey;
    }
    bool PlayThrowAnimation(u32, u32 uAnimation, u32, u32, f32, f32, u32& ruPrimary, u32& ruSecondary) override
    {
        m_auPlayed.push_back(uAnimation);
        // IDs are counted up before use, so the first controller is 1 and 0 stays free to mean
        // none, as in the secondary controller. The ID remains in the playing set until
        // FinishController or Stop removes it.
        ruPrimary = ++m_uNextController;
        ruSecondary = 0;
        m_xPlaying.insert(ruPrimary);
        return true;
    }
    u32 CreateLayingAnimation(u32, u32 uAnimation, u32, u32, f32, f32) override
    {
        m_auPlayed.push_back(uAnimation);
        m_xPlaying.insert(++m_uNextController);
        return m_uNextController;
    }
    // This and IsControllerPlaying read the same set, so a controller that still exists but no
    // longer plays cannot be set up here.
    bool HasController(u32, u32 uController) override { return m_xPlaying.count(uController) != 0; }
    bool IsControllerPlaying(u32, u32 uController) override { return m_xPlaying.count(uController) != 0; }
    bool GetEventFlagsCrossed(u32, u32 uController, u32& ruFlags) override
    {
        // Reading does not clear the flags: the same value is given on each call until the test
        // changes it. It is written even for a controller that has ended; the return value tells
        // the two apart.
        ruFlags = m_uEvents;
        return m_xPlaying.count(uController) != 0;
    }
    void FinishController(u32, u32 uController) override
    {
        m_xPlaying.erase(uController);
        // Counts calls, including one for a controller already gone. Stop erases without counting,
        // which lets a test tell an animation that ran out from one the item ended.
        ++m_uFinished;
    }
    void HoldController(u32, u32, f32, f32) override { ++m_uHeld; }
    bool ControllerHasEvent(u32, u32, u32) override { return m_bLayingHasShowEvent; }
    bool GetTimeSinceEvent(u32, u32, f32& rfSeconds) override
    {
        rfSeconds = m_fSinceRelease;
        return m_bReleaseEvent;
    }
    bool GetNodeTransform(u32, u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) override
    {
        m_auNodeAsked.push_back(uMarker);
        // One position serves all markers, and it is written even when the marker is not in
        // m_xMarkers; membership decides the return value alone.
        rxPosition = m_xMarker;
        rxOrientation.SetIdentity();
        return m_xMarkers.count(uMarker) != 0;
    }
    bool TestTrapPlacement(u32, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation, s32, f32, f32) override
    {
        // Counted before the ground is checked, so refused placements count too. On refusal the
        // caller's position and orientation are left as they were.
        ++m_uPlacementTests;
        if (!m_bGround)
            return false;
        rxPosition = m_xGround;
        rxOrientation.SetIdentity();
        return true;
    }
    bool IsLineClear(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, f32) override { return m_bLineClear; }
    bool ProbeGroundMaterial(u32, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
                             Kelto_Vector_3& rxHit, u32& ruMaterial) override
    {
        // Logs the start and the whole probe vector, then reports a hit halfway along it: from
        // height 1 straight down over a length of 2, the hit is at height 0. With material 0 the
        // point is still written but the probe returns false.
        m_axGroundProbes.push_back({xStart, xDirection * fLength});
        rxHit = xStart + xDirection * (0.5f * fLength);
        ruMaterial = m_uGroundMaterial;
        return m_uGroundMaterial != 0;
    }
    void StartGroundEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3&, u32 uMaterial,
                           u32) override
    {
        m_axGroundEffects.push_back({uEffect, uMaterial, xPosition});
    }
    bool Sweep(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xMovement, const Kelto_Vector_3&, s32,
               Kelto_Vector_3& rxAchieved) override
    {
        // The sweep is logged before the comparison, so m_uHitOnSweep counts from 1: a value of 3
        // lets two sweeps pass and stops the third at half its movement, (0, 0, 4) becoming (0, 0,
        // 2). Zero means no hit. Clearing the log restarts the count.
        m_axSweeps.push_back({xStart, xMovement});
        const bool bHit = m_uHitOnSweep != 0 && m_axSweeps.size() == m_uHitOnSweep;
        rxAchieved = bHit ? xMovement * 0.5f : xMovement;
        return bHit;
    }

    // Ends an animation from the test's side, as if it had run out.
    void Stop(u32 uController) { m_xPlaying.erase(uController); }

    bool m_bActor = true;
    bool m_bLocal = false;
    u32 m_uMovementState = 0;
    bool m_bProne = false;
    bool m_bIncapacitated = false;
    bool m_bDead = false;
    Kelto_Vector_3 m_xAim = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fHealth = 50.0f;
    f32 m_fMaxHealth = 100.0f;
    u32 m_uStows = 0;
    u32 m_uDraws = 0;
    std::vector<s32> m_aiAimModes;
    bool m_bAimLocked = false;
    bool m_bHandler = true;
    std::vector<bool> m_abBodyRenderFlags;
    std::vector<u32> m_auResolved;
    std::vector<u32> m_auPlayed;
    u32 m_uNextController = 0;
    std::set<u32> m_xPlaying;
    u32 m_uEvents = 0;
    u32 m_uFinished = 0;
    u32 m_uHeld = 0;
    bool m_bLayingHasShowEvent = true;
    bool m_bReleaseEvent = false;
    f32 m_fSinceRelease = 0.0f;
    Kelto_Vector_3 m_xMarker = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::set<u32> m_xMarkers;
    std::vector<u32> m_auNodeAsked;
    bool m_bGround = true;
    Kelto_Vector_3 m_xGround = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    u32 m_uPlacementTests = 0;
    bool m_bLineClear = true;
    // The ground under a laid mine: its material (0: no hit), the probes made and the effects started.
    struct GroundEffect
    {
        u32 uEffect;
        u32 uMaterial;
        Kelto_Vector_3 xPosition;
    };
    u32 m_uGroundMaterial = 0;
    std::vector<std::pair<Kelto_Vector_3, Kelto_Vector_3>> m_axGroundProbes;
    std::vector<GroundEffect> m_axGroundEffects;
    u32 m_uHitOnSweep = 0;
    std::vector<std::pair<Kelto_Vector_3, Kelto_Vector_3>> m_axSweeps;
};

// Float words of a payload.
inline f32 F(u32 uWord)
{
    f32 f = 0.0f;
    // Copies the bits instead of converting the value: the word 0x3F800000 becomes 1.0, where a
    // cast would give 1065353216.
    std::memcpy(&f, &uWord, 4);
    return f;
}
inline u32 W(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

class ItemUseFixture : public NetworkFixture
{
protected:
    static const u32 OWNER = 4700;

    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        // Empties the shared log first, so messages of an earlier test cannot be counted in this
        // one.
        Delivered().clear();
        TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_TimeTrigger, OWNER);
        // The handler captures nothing, so it can reach no fixture member and writes to the log
        // behind Delivered().
        pxServer->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) { Delivered().push_back(See(pxMessage)); };
    }
    void TearDown() override
    {
        Delivered().clear();
        NetworkFixture::TearDown();
        // Physics objects go before the physics system they belong to is shut down.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }

    // The owner's client object with the client copy (the master unless told otherwise) and the server copy.
    struct Owner
    {
        explicit Owner(bool bMaster = true, u32 uGuid = OWNER)
            : pxObject(new ClientOwner(uGuid)), xClient(pxObject), xServerOwner(uGuid, nullptr, ServerSide()),
              xServer(&xServerOwner)
        {
            pxObject->m_pxInventory = &xClient;
            if (bMaster)
                xClient.SetMaster();
            // Both copies need the same groups, since Make looks up the item group in whichever
            // copy it is given. The new groups are not stored here; they are reached through the
            // system and removed by DeleteAllGroups.
            for (Talmor_Inventory_System* pxSystem : {&xClient, &xServer})
            {
                new Talmor_Inventory_Group(pxSystem, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
                new Talmor_Inventory_Group(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
            }
        }
        // Owners of one GUID follow each other in a test: the client object goes with its owner.
        ~Owner()
        {
            // Items take their attachments off the object as they go.
            xClient.DeleteAllGroups();
            xServer.DeleteAllGroups();
            // Cut before the delete, so the object answers null for its inventory while it is
            // destroyed.
            pxObject->m_pxInventory = nullptr;
            delete pxObject;
        }
        template <class T> T* Make(bool bClient, u32 uHash)
        {
            Talmor_Inventory_System& rxSystem = bClient ? xClient : xServer;
            // A hash that makes an item of another class gives null here. The expectation then
            // fails without stopping the test, and the caller receives null.
            T* pxItem = dynamic_cast<T*>(Talmor_Inventory_Item::CreateItem(uHash, rxSystem.GetGroup(Talmor_Inventory_System::uGROUP_ITEM)));
            EXPECT_NE(pxItem, nullptr);
            if (pxItem)
            {
                EXPECT_TRUE(pxItem->Activate(true, 0));
                // One update runs before the item is handed over, so a test starts from an item
                // that has already seen its first frame.
                pxItem->Update();
            }
            return pxItem;
        }
        ClientOwner* pxObject;
        Talmor_Inventory_System xClient;
        TestOwner xServerOwner;
        Talmor_Inventory_System xServer;
    };

    void Tick(Talmor_Inventory_Item* pxItem, f64 dSeconds = 1.0 / 60.0)
    {
        // Time moves first, so the item's update sees the new frame's clock.
        Frame(dSeconds);
        pxItem->Update();
    }
    // The messages the owner's server entity received, after a frame that delivers them.
    std::vector<SeenMessage> Sent(u16 usID)
    {
        // A frame of zero seconds delivers the messages without moving the clock on for the items.
        Frame(0.0);
        return DeliveredWithID(usID);
    }

    // Being a member, the view is installed before SetUp and stays until after TearDown.
    ActorViewDouble m_xView;
};
} // namespace talmor_itemuse_test

#endif
