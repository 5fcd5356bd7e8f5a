/*
 * Drives the input handler through scripted controls, a scripted actor and recording services,
 * then checks what it asked of them. A test writes into the fixture's control array; the next
 * frame makes the current control map read it, and the handler's update calls the actor and
 * services doubles, whose public fields the test inspects. Time comes from a field of the
 * services, so delays are counted in frames of 0.1 s by default, or 0.125 s where sums must be
 * exact in binary. A message returned by an update belongs to the caller, while one sent through
 * the services stays in their list until it is freed there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_controls.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
using IH = Talmor_Actor_InputHandler;

// The player and the actor have different ids: the handler and its control map stack go by the
// player's, while the actor is looked up in the services by its own. Mixing the two up makes the
// lookup fail.
const u32 uINPUT_PLAYER_GUID = 8750;
const u32 uINPUT_ACTOR_GUID = 8751;
const u32 uINPUT_PARTNER_GUID = 8752;
// No actor carries this id. It resolves through the services' table of object positions, and the
// save tests only check that the number itself survives.
const u32 uINPUT_LOCK_TARGET_GUID = 8753;

// The client actor as the handler sees it: scripted state, recorded requests.
class InputTestActor : public Talmor_Actor_InputHandler_Actor
{
public:
    u32 GetGuid() override { return m_uGuid; }
    bool IsAlive() override { return m_bAlive; }
    bool IsIncapacitated() override { return m_bIncapacitated; }
    // Crouching 0, prone 1, standing 2.
    bool IsStanding() override { return m_uStance == 2; }
    bool IsCrouching() override { return m_uStance == 0; }
    bool IsProne() override { return m_uStance == 1; }
    void SetStance(u32 uStance) override { m_uStance = uStance; }
    bool IsInCover() override { return m_bInCover; }
    bool IsEmergingOverCover() override { return m_bOverCover; }
    void SetAimingLowInCoverFlag(bool bAiming) override { m_bAimingLow = bAiming; }
    void SetAimingThrowFlag(bool bAiming) override { m_bAimingThrow = bAiming; }
    // Recorded without touching m_uStance, so a test can tell a request for a cover stance from a
    // direct change of stance.
    void RequestCoverStance(u32 uStance) override { m_auCoverStances.push_back(uStance); }
    s32 GetMoveSpeed() override { return m_iMoveSpeed; }
    void SetMoveSpeed(s32 iSpeed) override { m_iMoveSpeed = iSpeed; }
    void SetMoveDirection(const Kelto_Vector_3& xDirection) override { m_xMoveDirection = xDirection; }
    // Returns what SetViewDirection last stored, so the view feeds back from one frame to the
    // next: look input adds up over frames, and a test that wants a known start must write m_xView
    // again.
    Kelto_Vector_3 GetViewDirection() override { return m_xView; }
    f32 GetPhysicsHeadingChange() override { return m_fPhysicsHeadingChange; }
    bool IsEmergingFromCover() override { return m_bEmerging; }
    bool IsCoverThrowPending() override { return m_bCoverThrow; }
    bool IsExternallyControlled() override { return m_bExternallyControlled; }
    bool GetMoveSteering(Kelto_Vector_3& rxDirection, s32& riSpeedLevel) override
    {
        // On false both outputs keep the caller's values, the same contract that the real client
        // actor is tested for when it plays no move.
        if (!m_bMoveSteers)
            return false;
        rxDirection = m_xMoveSteering;
        riSpeedLevel = m_iMoveSteeringLevel;
        return true;
    }
    bool HasFallenPastThreshold() override { return m_bFallenPastThreshold; }
    bool IsItemInUse() override { return m_bItemInUse; }
    // Each call is kept, so the length of the list shows whether the weapon was handed its
    // controls at all, and not just what they were.
    void HandleWeaponInput(const WeaponControls& xControls) override { m_axWeaponControls.push_back(xControls); }
    void SetViewDirection(const Kelto_Vector_3& xDirection) override { m_xView = xDirection; }
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }
    f32 GetHealth() override { return m_fHealth; }
    bool HasCamera() override { return m_bCamera; }
    u32 GetCameraMode() override { return m_uCameraMode; }
    void SetCameraMode(u32 uMode, bool) override
    {
        // The previous mode is taken on each call, even when the mode does not change. A test that
        // depends on the mode the camera came from therefore writes m_uPreviousCameraMode itself.
        m_uPreviousCameraMode = m_uCameraMode;
        m_uCameraMode = uMode;
    }
    u32 GetCameraPreviousMode() override { return m_uPreviousCameraMode; }
    bool IsCameraInTransition() override { return m_bTransition; }
    void SetCameraZoom(f32 fZoom, bool) override { m_fCameraZoom = fZoom; }
    bool HasBreathState() override { return true; }
    bool IsBreathHeld() override { return m_bBreathHeld; }
    void SetBreathHeld(bool bHeld) override { m_bBreathHeld = bHeld; }
    bool HasInventory() override { return true; }
    bool HasWeaponsGroup() override { return true; }
    bool IsWeaponsGroupBusy() override { return m_bGroupBusy; }
    // Hashes 1 to 3 name the group's weapons, in order.
    u32 GetCurrentWeapon() override { return m_uCurrent; }
    // A slot past the end answers 0, the same as the empty fourth slot: 0 stands for no weapon.
    u32 GetWeaponInSlot(u32 uSlot) override { return uSlot < m_auSlots.size() ? m_auSlots[uSlot] : 0; }
    u32 GetNextWeapon(u32 uFrom, bool bForward, bool) override
    {
        // Weapon n sits at index n - 1. Going back adds count - 1 instead of subtracting 1, which
        // keeps the unsigned sum from dropping below zero: with three weapons, back from 1 is (0 +
        // 2) % 3 + 1 = 3, and forward from 3 is (2 + 1) % 3 + 1 = 1. Starting from 0 counts as
        // starting from weapon 1. The type list must hold at least one weapon.
        const u32 uCount = static_cast<u32>(m_auItemTypes.size());
        const u32 uIndex = uFrom == 0 ? 0 : uFrom - 1;
        return (uIndex + (bForward ? 1 : uCount - 1)) % uCount + 1;
    }
    // The request is noted but not carried out: m_uCurrent stays until the test changes it, so the
    // weapon in hand never moves behind a test's back.
    void RequestWeapon(u32 uWeapon) override { m_auRequested.push_back(uWeapon); }
    u32 GetWeaponItemType(u32 uWeapon) override
    {
        // Hash 0 and hashes past the list have type 0, so having no weapon needs no separate case.
        return uWeapon >= 1 && uWeapon <= m_auItemTypes.size() ? m_auItemTypes[uWeapon - 1] : 0;
    }
    u32 GetReplacedWeapon() override { return m_uReplaced; }
    f32 GetWeaponZoom() override { return m_fZoom; }
    void SetWeaponZoom(f32 fZoom) override { m_fZoom = fZoom; }
    // Items 101, 102, ... in order.
    struct Item
    {
        u32 uType;
        bool bEmpty;
    };
    u32 GetCurrentItem() override { return m_uCurrentItem; }
    u32 GetNextItem(u32 uFrom, bool bForward) override
    {
        // Walks the ring of items without looking at bEmpty; passing over empty items is left to
        // the handler. With four items, back from 101 gives 101 + (0 + 3) % 4 = 104 and forward
        // from 104 gives 101. From 0, nothing held, it starts at the first or the last item.
        const u32 uCount = static_cast<u32>(m_axItems.size());
        if (uCount == 0)
            return 0;
        if (uFrom == 0)
            return bForward ? 101 : 100 + uCount;
        const u32 uIndex = uFrom - 101;
        return 101 + (uIndex + (bForward ? 1 : uCount - 1)) % uCount;
    }
    void RequestItem(u32 uItem) override { m_auRequestedItems.push_back(uItem); }
    u32 GetItemType(u32 uItem) override { return uItem >= 101 && uItem < 101 + m_axItems.size() ? m_axItems[uItem - 101].uType : 0; }
    bool IsItemEmpty(u32 uItem) override
    {
        // An unknown hash, 0 included, counts as empty. The two range checks come first so that
        // the index is not used outside the list.
        return uItem < 101 || uItem >= 101 + m_axItems.size() || m_axItems[uItem - 101].bEmpty;
    }
    bool IsItemIdle(u32) override { return true; }
    bool GetWeaponUsage(u32& ruUsageType) override
    {
        // Usage 0 means idle: the output is still written, but the result is false.
        ruUsageType = m_uWeaponUsage;
        return m_uWeaponUsage != 0;
    }
    bool IsWeaponClipEmpty() override { return m_bClipEmpty; }
    u32 FindResuscitationTarget(bool) override { return m_uPartner; }
    bool IsResuscitating() override { return m_bResuscitating; }
    void SetResuscitating(bool bOn) override { m_bResuscitating = bOn; }
    f32 GetHeading() override { return m_fHeading; }
    Kelto_Vector_3 GetVelocity() override { return m_xVelocity; }
    // The move tests' run-at-wall answer is scripted: the level (-1 keeps the one asked) and the deflection.
    bool TestMovement(const Kelto_Vector_3& xDirection, s32 iLevel, s32& riLevel, Kelto_Vector_3& rxDeflected) override
    {
        // Off by default, so tests that are not about walls move freely and leave no entries in
        // m_axWallTests.
        if (!m_bMoveTests)
            return false;
        // The arguments are stored before the scripted answer is given, so a test can check what
        // was asked apart from what came back.
        m_axWallTests.push_back({xDirection, iLevel});
        riLevel = m_iWallLevel < 0 ? iLevel : m_iWallLevel;
        rxDeflected = m_xWallDeflected;
        return true;
    }
    void FillPlayerCommands(Talmor_Message_PlayerCommands& rxCommands) override
    {
        // The position and speed are filled in; the position is what the message tests read back
        // after the trip through a plain or a packed message.
        rxCommands.m_xPosition = m_xPosition;
        rxCommands.m_uMoveSpeed = static_cast<u32>(m_iMoveSpeed);
    }

    u32 m_uGuid = uINPUT_ACTOR_GUID;
    bool m_bAlive = true;
    bool m_bIncapacitated = false;
    u32 m_uStance = 2;
    bool m_bInCover = false;
    bool m_bOverCover = false, m_bAimingLow = false, m_bAimingThrow = false;
    std::vector<u32> m_auCoverStances;
    s32 m_iMoveSpeed = 0;
    Kelto_Vector_3 m_xMoveDirection{0.0f, 0.0f, 0.0f};
    // The view and the heading of 0 both point along +z, so a stick pushed forward moves the actor
    // along +z unless a test turns one of them.
    Kelto_Vector_3 m_xView{0.0f, 0.0f, 1.0f};
    f32 m_fPhysicsHeadingChange = 0.0f;
    bool m_bEmerging = false;
    bool m_bCoverThrow = false;
    bool m_bExternallyControlled = false;
    bool m_bMoveSteers = false;
    Kelto_Vector_3 m_xMoveSteering{0.0f, 0.0f, 0.0f};
    s32 m_iMoveSteeringLevel = 0;
    bool m_bFallenPastThreshold = false;
    bool m_bItemInUse = false;
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    f32 m_fHealth = 100.0f;
    bool m_bCamera = true;
    u32 m_uCameraMode = 0;
    u32 m_uPreviousCameraMode = 0;
    bool m_bTransition = false;
    // Starts at -1, which is no zoom the tests expect, so a value of 0 or more shows that the
    // handler did set the camera's zoom.
    f32 m_fCameraZoom = -1.0f;
    bool m_bBreathHeld = false;
    bool m_bGroupBusy = false;
    // Rifle (scoped), pistol, other; no binoculars.
    std::vector<u32> m_auItemTypes{1, 2, 3};
    u32 m_uReplaced = 0;
    std::vector<u32> m_auSlots{1, 2, 3, 0};
    u32 m_uCurrent = 1;
    std::vector<u32> m_auRequested;
    std::vector<WeaponControls> m_axWeaponControls;
    f32 m_fZoom = 0.0f;
    // NO_GUID means there is nobody to resuscitate, so holding interact starts nothing until a
    // test names a partner.
    u32 m_uPartner = IH::NO_GUID;
    std::vector<Item> m_axItems;
    u32 m_uWeaponUsage = 0;
    bool m_bClipEmpty = false;
    u32 m_uCurrentItem = 0;
    std::vector<u32> m_auRequestedItems;
    bool m_bResuscitating = false;
    f32 m_fHeading = 0.0f;
    Kelto_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    // One question put to the run-at-wall test: the direction of the move and the speed level
    // asked for.
    struct WallTest
    {
        Kelto_Vector_3 xDirection;
        s32 iLevel;
    };
    bool m_bMoveTests = false;
    std::vector<WallTest> m_axWallTests;
    // A level of 0 or more replaces the level asked for. A zero vector in the deflection field
    // means that the move is not turned.
    s32 m_iWallLevel = -1;
    Kelto_Vector_3 m_xWallDeflected{0.0f, 0.0f, 0.0f};
};

// The game around the handler: lookups answer from tables the tests fill, conditions are plain
// switches, and whatever the handler triggers, opens or sends is written down in order.
class InputTestServices : public Talmor_Actor_InputHandler_Services
{
public:
    // In the fixture this finds an empty list, because TearDown has already freed the messages
    // before the members are destroyed. It matters for services used on their own.
    ~InputTestServices() override { ClearSent(); }
    Talmor_Actor_InputHandler_Actor* FindActor(u32 uGuid) override
    {
        // An id that is not in the table gives null. Clearing the table is how a test plays a
        // frame in which the actor does not exist.
        auto it = m_xActors.find(uGuid);
        return it == m_xActors.end() ? nullptr : it->second;
    }
    // Game time and real time share one value, so these tests do not tell which of the two clocks
    // a given delay runs on.
    f32 GetGameFrameTime() override { return m_fDt; }
    f32 GetRealFrameTime() override { return m_fDt; }
    // Frames do not advance this value; it stays at whatever the field holds.
    f32 GetSyncedTime() override { return m_fSyncedTime; }
    // A constant makes whatever the handler randomises come out the same on each run.
    f32 Random() override { return 0.5f; }
    // A switch rather than a timer: while it is set, each frame counts as a send tick.
    bool IsSendTickDue() override { return m_bSendTick; }
    bool IsMultiplayerClient() override { return m_bMultiplayerClient; }
    void FireActionTrigger(u32 uHash) override { m_auTriggers.push_back(uHash); }
    // Takes the message over. It stays in the list, still readable by the test, until ClearSent
    // gives it back to the network.
    void SendMessage(Kelto_Message* pxMessage) override { m_apxSent.push_back(pxMessage); }
    bool UpdateInteractionTriggers(bool, bool) override { return false; }
    u32 GetAirlocks(Talmor_Actor_InputHandler_Airlock* axAirlocks, u32 uMax) override
    {
        // Copies no more than the caller's array can hold and returns the number written, which
        // may be smaller than the number of airlocks.
        u32 u = 0;
        for (; u < m_axAirlocks.size() && u < uMax; ++u)
            axAirlocks[u] = m_axAirlocks[u];
        return u;
    }
    bool GetObjectPosition(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        auto it = m_xObjects.find(uGuid);
        if (it == m_xObjects.end())
            return false;
        // The position is written on success alone; for an unknown object the caller's vector
        // stays as it was.
        rxPosition = it->second;
        return true;
    }
    bool IsBulletCameraRunning() override { return m_bBulletCamera; }
    bool IsCameraCutscenePlaying() override { return m_bCutscene; }
    void OpenPauseMenu() override { ++m_iPauses; }
    void OpenChat(bool bTeam) override { m_abChats.push_back(bTeam); }
    void ClearSent()
    {
        // The list is emptied after the messages are freed, so a second call, such as the
        // destructor's after TearDown, does not free them again.
        for (Kelto_Message* pxMessage : m_apxSent)
            Kelto_Network::FreeMessage(pxMessage);
        m_apxSent.clear();
    }

    std::map<u32, Talmor_Actor_InputHandler_Actor*> m_xActors;
    std::map<u32, Kelto_Vector_3> m_xObjects;
    std::vector<Talmor_Actor_InputHandler_Airlock> m_axAirlocks;
    f32 m_fDt = 0.1f;
    f32 m_fSyncedTime = 100.0f;
    bool m_bSendTick = false;
    bool m_bMultiplayerClient = false;
    bool m_bBulletCamera = false;
    bool m_bCutscene = false;
    std::vector<u32> m_auTriggers;
    std::vector<Kelto_Message*> m_apxSent;
    int m_iPauses = 0;
    std::vector<bool> m_abChats;
};

// Builds one handler for each test over the two doubles. The doubles are members, so they outlive
// the handler, which TearDown deletes; tests reach both sides directly through their fields.
class InputHandlerTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // If this fails, the handler is still null. GoogleTest then skips the test body but runs
        // TearDown, where deleting a null pointer does nothing.
        ASSERT_TRUE(StartServer(true, 1));
        // The array has no initialiser of its own. It must be zero before the first frame, or
        // leftover memory would read as controls being held.
        std::memset(m_afControls, 0, sizeof(m_afControls));
        m_xServices.m_xActors[uINPUT_ACTOR_GUID] = &m_xActor;
        m_pxHandler = new IH(uINPUT_PLAYER_GUID, &m_xServices);
        // All four maps get a control for each slot, and all the controls of one slot point at the
        // same float. A scripted value therefore reaches the handler whichever map is current, and
        // a test can press a control in the death or cutscene map just as in the first-person one.
        for (Kelto_ControlMap* pxMap : {&m_pxHandler->GetFirstPersonMap(), &m_pxHandler->GetCutsceneMap(),
                                        &m_pxHandler->GetDeathMap(), &m_pxHandler->GetBulletCameraMap()})
            for (u32 u = 0; u < IH::NUM_CONTROLS; ++u)
                pxMap->AddMapping(u, new Kelto_TestHeldControl(&m_afControls[u]));
        m_pxHandler->SetActorGuid(uINPUT_ACTOR_GUID);
        // The console values are shared by all handlers. Without this reset, a changed cycle
        // delay, a wall test left switched off or a running airlock count would carry over into
        // the next test.
        IH::GetConsoleValues() = IH::ConsoleValues();
        // Past the half second that any aiming change waits for.
        Frames(6);
    }
    void TearDown() override
    {
        // The handler goes first, while its services and the network still exist. The recorded
        // messages follow, ahead of the base fixture's teardown, because they are returned to the
        // network.
        delete m_pxHandler;
        m_xServices.ClearSent();
        NetworkFixture::TearDown();
    }
    void Set(u32 uControl, f32 fValue)
    {
        // The current map is refreshed at once, so GetControlValue sees the new value without a
        // frame having to pass.
        m_afControls[uControl] = fValue;
        Refresh();
    }
    void Refresh()
    {
        // Just the map on top is refreshed, and there may be none. After a change of map, the new
        // one picks up the scripted values at the next refresh.
        if (Kelto_ControlMap* pxMap = m_pxHandler->GetCurrentControlMap())
            pxMap->Update();
    }
    // One frame: the maps read the scripted values, then the handler's update.
    Kelto_Message* Frame()
    {
        Refresh();
        // The result is the player commands message on a send tick and null otherwise. The caller
        // owns it, so a test that does not look at it passes it to FreeIf.
        return m_pxHandler->Update(uINPUT_ACTOR_GUID);
    }
    // A control held for one frame, then released.
    void Tap(u32 uControl)
    {
        // A tap costs one frame of time, which the tests of delays have to count. The release is
        // read by the map straight away but reaches the handler's update with the next frame.
        Set(uControl, 1.0f);
        FreeIf(Frame());
        Set(uControl, 0.0f);
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            FreeIf(Frame());
    }
    static void FreeIf(Kelto_Message* pxMessage)
    {
        if (pxMessage)
            Kelto_Network::FreeMessage(pxMessage);
    }

    // The mapped controls hold pointers into this array, indexed by control slot, so it has to
    // stay in place for as long as the handler's maps exist.
    f32 m_afControls[IH::NUM_CONTROLS];
    InputTestActor m_xActor;
    InputTestServices m_xServices;
    // A raw pointer, so that a test can destroy the handler halfway through; it must then be set
    // to null, because TearDown deletes it again.
    IH* m_pxHandler = nullptr;
};

// ---------------------------------------------------------------------------
// Controls and maps

TEST_F(InputHandlerTest, ControlTableNamesAndHashesMatch)
{
    // Data knows slots 34, 36 and 58 by hash only; their names are ours.
    for (u32 u = 0; u < IH::NUM_CONTROLS; ++u)
    {
        if (u != 34 && u != 36 && u != 58)
        {
            EXPECT_EQ(Kelto_GetHashID(IH::GetControlName(u)), IH::GetControlHash(u))
                << "slot " << u << " " << IH::GetControlName(u);
        }
    }
    // 64 is one past the last slot and answers 0 instead of reading beyond the table.
    EXPECT_EQ(IH::GetControlHash(64), 0u);
}

// The profile keeps a pointer to a map that lives inside the handler. The handler must take it
// back when it is destroyed, or the profile would be left pointing at freed memory.
TEST_F(InputHandlerTest, TheProfileShowsTheFirstPersonMapWhileTheHandlerLives)
{
    EXPECT_EQ(g_xPlayerProfile.GetControlMap(), &m_pxHandler->GetFirstPersonMap());
    delete m_pxHandler;
    m_pxHandler = nullptr;
    EXPECT_EQ(g_xPlayerProfile.GetControlMap(), nullptr);
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(uINPUT_PLAYER_GUID), nullptr) << "the player's stack is gone";
}

// Disabling hides a control's value when it is read and does not erase it: 0.75 is back after
// enabling, though no map was refreshed in between. A slot outside the table is reported and
// changes nothing.
TEST_F(InputHandlerTest, DisabledControlReadsZeroUntilReenabled)
{
    Set(IH::FIRE, 0.75f);
    EXPECT_FLOAT_EQ(m_pxHandler->GetControlValue(IH::FIRE), 0.75f);
    m_pxHandler->SetControlDisabled(IH::FIRE, true);
    EXPECT_TRUE(m_pxHandler->GetIsControlDisabled(IH::FIRE));
    EXPECT_EQ(m_pxHandler->GetControlValue(IH::FIRE), 0.0f);
    m_pxHandler->SetControlDisabled(IH::FIRE, false);
    EXPECT_FLOAT_EQ(m_pxHandler->GetControlValue(IH::FIRE), 0.75f);

    Kelto_TestAssertCapture xAsserts;
    m_pxHandler->SetControlDisabled(64, true);
    EXPECT_FALSE(m_pxHandler->GetIsControlDisabled(64));
    EXPECT_TRUE(xAsserts.Has("Mapping 64 is greater than the max number of mappings"));
}

TEST_F(InputHandlerTest, SecondLevelPushIsReportedAndStillPushes)
{
    m_xServices.m_bBulletCamera = true;
    m_pxHandler->SelectControlMap();
    ASSERT_EQ(m_pxHandler->GetCurrentControlMap(), &m_pxHandler->GetBulletCameraMap());
    // The capture starts after the first push, so the report it holds can only come from the
    // second one. The bullet camera is still running at that point, which shows that the cutscene
    // goes on top of it.
    Kelto_TestAssertCapture xAsserts;
    m_xServices.m_bCutscene = true;
    m_pxHandler->SelectControlMap();
    EXPECT_TRUE(xAsserts.Has("Didn't expect more than one level of controls to be pushed"));
    EXPECT_EQ(m_pxHandler->GetCurrentControlMap(), &m_pxHandler->GetCutsceneMap());
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(uINPUT_PLAYER_GUID), &m_pxHandler->GetCutsceneMap());
}

// Pushing a map zeroes the actor's speed and direction; otherwise it would go on walking with the
// last stick reading while another map has the controls. SelectControlMap is called directly,
// without a frame, so the zeros come from the push and not from a stick at rest.
TEST_F(InputHandlerTest, PushResetsMovementAndPopReturnsToFirstPerson)
{
    m_xActor.m_iMoveSpeed = 2;
    m_xActor.m_xMoveDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    m_pxHandler->SetActorDead(true);
    m_pxHandler->SelectControlMap();
    EXPECT_EQ(m_pxHandler->GetCurrentControlMap(), &m_pxHandler->GetDeathMap());
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 0);
    EXPECT_EQ(m_xActor.m_xMoveDirection.z, 0.0f);
    m_pxHandler->SetActorDead(false);
    m_pxHandler->SelectControlMap();
    EXPECT_EQ(m_pxHandler->GetCurrentControlMap(), &m_pxHandler->GetFirstPersonMap());
}

TEST_F(InputHandlerTest, DeadOrMissingActorAndMenus)
{
    // Sights up first, so that the dead actor has something to turn off.
    m_pxHandler->SetAimingType(IH::AIM_SIGHTS);
    ASSERT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    // The aim must drop with the death of the actor, while pause and chat belong to the player and
    // must still work.
    m_xActor.m_bAlive = false;
    Set(IH::PAUSE, 1.0f);
    Set(IH::MP_TEAM_CHAT, 1.0f);
    FreeIf(Frame());
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_NONE));
    EXPECT_EQ(m_xServices.m_iPauses, 1);
    EXPECT_EQ(m_xServices.m_abChats, std::vector<bool>{true});

    // With no actor there is no camera to apply a type to: it stays, and no message is built.
    m_xActor.m_bAlive = true;
    Set(IH::PAUSE, 0.0f);
    m_pxHandler->SetAimingType(IH::AIM_SIGHTS);
    m_xServices.m_xActors.clear();
    // With a send tick due, a null result can only come from the missing actor.
    m_xServices.m_bSendTick = true;
    Set(IH::PAUSE, 1.0f);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    EXPECT_EQ(m_xServices.m_iPauses, 2);
    // The chat control is held through both frames and opens chat in each of them, which makes
    // two.
    EXPECT_EQ(m_xServices.m_abChats.size(), 2u);
}

// ---------------------------------------------------------------------------
// Save

TEST_F(InputHandlerTest, SaveRoundTripKeepsLocksAndFlags)
{
    // The camera lock and the zoom lock share one target and one cone, so the second call repeats
    // the values of the first.
    m_pxHandler->LockCamera(uINPUT_LOCK_TARGET_GUID, 0.25f);
    m_pxHandler->LockZoom(uINPUT_LOCK_TARGET_GUID, 0.25f);
    // Slots 0, 3, 6 and so on up to 63. A pattern of every third flag would show flags that are
    // shifted, inverted or cut short, which equal flags would not.
    for (u32 u = 0; u < IH::NUM_CONTROLS; u += 3)
        m_pxHandler->SetControlDisabled(u, true);
    Kelto_Chunk_Memory_Stream xOut(16, true);
    m_pxHandler->WriteToChunkStream(xOut);
    // Version 4 bytes, two lock flags of 1 byte, target 4, cone 4, flag count 4, then 64 flags of
    // 1 byte: 82 bytes. Changing any field changes the layout of existing saves.
    ASSERT_EQ(xOut.GetPosition(), 4u + 1 + 1 + 4 + 4 + 4 + 64);

    // A second handler lives beside the fixture's here, so it takes another player id to have a
    // control map stack of its own. Its locks and flags start clear, so whatever is found set came
    // from the stream.
    IH xLoaded(uINPUT_PLAYER_GUID + 1, &m_xServices);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_TRUE(xLoaded.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xLoaded.IsCameraLocked());
    EXPECT_TRUE(xLoaded.IsZoomLocked());
    EXPECT_EQ(xLoaded.GetLockTarget(), uINPUT_LOCK_TARGET_GUID);
    EXPECT_FLOAT_EQ(xLoaded.GetLockCone(), 0.25f);
    for (u32 u = 0; u < IH::NUM_CONTROLS; ++u)
        EXPECT_EQ(xLoaded.GetIsControlDisabled(u), u % 3 == 0) << u;
}

// The body as a file would hold it: version, both locks, target, cone, count, flags.
std::vector<u8> InputTestBody(u32 uVersion, u32 uCount, u32 uFlagBytes)
{
    std::vector<u8> au;
    auto Word = [&au](u32 u) {
        // Lowest byte first, the order in which the stream reads a word: version 1 becomes 1, 0,
        // 0, 0.
        for (int i = 0; i < 4; ++i)
            au.push_back(static_cast<u8>(u >> (8 * i)));
    };
    Word(uVersion);
    // The camera is locked and the zoom is not, so the two bytes cannot be swapped unnoticed.
    au.push_back(1);
    au.push_back(0);
    Word(uINPUT_LOCK_TARGET_GUID);
    f32 fCone = 0.5f;
    u32 uCone;
    // Copies the bits of the float into an integer of the same size, so that Word can write them
    // like any other field.
    std::memcpy(&uCone, &fCone, 4);
    Word(uCone);
    // The count is given separately from the number of flag bytes that follow, so a body can claim
    // more flags than it holds.
    Word(uCount);
    for (u32 u = 0; u < uFlagBytes; ++u)
        au.push_back(1);
    return au;
}

TEST_F(InputHandlerTest, SaveBodiesOfOtherVersionsAndCounts)
{
    {
        // Version 1 changes nothing.
        Kelto_TestAssertCapture xAsserts;
        // The body is otherwise complete and well formed, so the version number alone must cause
        // the refusal. It has to be checked before any field is stored.
        const std::vector<u8> au = InputTestBody(1, 64, 64);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_FALSE(m_pxHandler->ReadFromChunkStream(xIn));
        EXPECT_TRUE(xAsserts.Has("Old version of Talmor_Actor_InputHandler chunk, ignoring"));
        EXPECT_FALSE(m_pxHandler->IsCameraLocked());
        EXPECT_EQ(m_pxHandler->GetLockTarget(), IH::NO_GUID);
        EXPECT_FALSE(m_pxHandler->GetIsControlDisabled(0));
    }
    {
        // Seventy flags: the first 64 count, the rest are read and dropped.
        const std::vector<u8> au = InputTestBody(0, 70, 70);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(m_pxHandler->ReadFromChunkStream(xIn));
        // All 88 bytes are consumed, 18 of header and 70 flags. If the six surplus flags were left
        // unread, whatever follows in the stream would be read from the wrong place.
        EXPECT_EQ(xIn.GetPosition(), au.size());
        EXPECT_TRUE(m_pxHandler->IsCameraLocked());
        EXPECT_TRUE(m_pxHandler->GetIsControlDisabled(63));
    }
    {
        // A count the bytes cannot hold is reported, and nothing past them is read.
        IH xFresh(uINPUT_PLAYER_GUID + 2, &m_xServices);
        Kelto_TestAssertCapture xAsserts;
        // A count of over two thousand million with ten flag bytes behind it: the reader has to
        // compare the count with the bytes left before it trusts it.
        const std::vector<u8> au = InputTestBody(0, 0x7FFFFFFF, 10);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_FALSE(xFresh.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xAsserts.Has("control flags with 10 bytes left"));
        EXPECT_EQ(xIn.GetPosition(), au.size());
        // The ten flags present are applied even though the read reports failure, and slot 10
        // keeps its cleared state. This needs a new handler, because the block before has disabled
        // all 64 controls in the fixture's.
        EXPECT_TRUE(xFresh.GetIsControlDisabled(9));
        EXPECT_FALSE(xFresh.GetIsControlDisabled(10));
    }
}

// ---------------------------------------------------------------------------
// Message

TEST_F(InputHandlerTest, PlayerCommandsOnlyOnSendTickInTheFormOfTheGame)
{
    m_xActor.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Frame(), nullptr) << "not a send-tick frame";
    m_xServices.m_bSendTick = true;

    // Taken straight from the update, so this test owns the message and frees it once it has been
    // read back.
    Kelto_Message* pxPlain = Frame();
    ASSERT_NE(pxPlain, nullptr);
    EXPECT_EQ(pxPlain->GetID(), TALMOR_MSGID_PLAYERCOMMANDS);
    EXPECT_EQ(pxPlain->GetDataSize(), Talmor_Message_PlayerCommands::uPLAIN_SIZE);
    Talmor_Message_PlayerCommands xPlain;
    EXPECT_TRUE(xPlain.ReadFromMessage(*pxPlain));
    EXPECT_FLOAT_EQ(xPlain.m_xPosition.z, 3.0f);
    Kelto_Network::FreeMessage(pxPlain);

    // The same frame on a multiplayer client produces the packed form under its own message id, so
    // the receiver knows which layout to read.
    m_xServices.m_bMultiplayerClient = true;
    Kelto_Message* pxPacked = Frame();
    ASSERT_NE(pxPacked, nullptr);
    EXPECT_EQ(pxPacked->GetID(), TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED);
    // The packed form gets an upper bound where the plain form has a fixed size, and its position
    // comes back within 0.01 rather than exactly.
    EXPECT_LE(pxPacked->GetDataSize(), Talmor_Message_PlayerCommands::uMAX_PACKED_SIZE);
    Talmor_Message_PlayerCommands xPacked;
    EXPECT_TRUE(xPacked.ReadFromMessage(*pxPacked));
    EXPECT_NEAR(xPacked.m_xPosition.z, 3.0f, 0.01f);
    Kelto_Network::FreeMessage(pxPacked);
}

// ---------------------------------------------------------------------------
// Aiming

TEST_F(InputHandlerTest, ScopeHeldAndScopeAdsToggleSwitchesEachTap)
{
    // This control stays held for the whole test. It raises the scope because the weapon in hand
    // is the rifle; each tap of the toggle then switches between scope and sights while the aim
    // stays up.
    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(1);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SCOPE));
    EXPECT_EQ(m_xActor.m_uCameraMode, 1u);
    // Each tap comes after the half second between changes has passed.
    Frames(6);
    Tap(IH::SCOPE_ADS_TOGGLE);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    Frames(6);
    Tap(IH::SCOPE_ADS_TOGGLE);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SCOPE));
}

// Aiming low in cover is aiming (sights or scope) while up over the top of the cover; aiming an item is
// aiming a throw.
TEST_F(InputHandlerTest, TheActorsAimingFlagsFollowTheAimAndTheCover)
{
    const struct
    {
        const char* szCase;
        bool bOverCover;
        u32 uControl;
        bool bLow;
    } axCases[] = {
        {"sights over the cover", true, IH::ADS_ONLY, true},
        {"scope over the cover", true, IH::ADS_OR_SCOPE, true},
        {"over the cover, not aiming", true, 0, false},
        {"sights in the open", false, IH::ADS_ONLY, false},
    };
    for (const auto& c : axCases)
    {
        Set(IH::ADS_ONLY, 0.0f);
        Set(IH::ADS_OR_SCOPE, 0.0f);
        // Past the half second between aiming changes, twice: to no aim, then free to change again.
        Frames(12);
        m_xActor.m_bOverCover = c.bOverCover;
        // In this table 0 means that no control is pressed, so slot 0 itself cannot be used as a
        // case.
        if (c.uControl)
            Set(c.uControl, 1.0f);
        Frames(1);
        EXPECT_EQ(m_xActor.m_bAimingLow, c.bLow) << c.szCase;
    }
    m_xActor.m_bOverCover = false;
    Frames(1);
    EXPECT_FALSE(m_xActor.m_bAimingLow) << "the flag falls when the actor goes back down";

    // A type set directly is applied at once: the throw flag and camera mode 3 are there without a
    // frame having run.
    m_pxHandler->SetAimingType(IH::AIM_ITEM);
    EXPECT_TRUE(m_xActor.m_bAimingThrow);
    EXPECT_EQ(m_xActor.m_uCameraMode, 3u);
    m_pxHandler->SetAimingType(IH::AIM_NONE);
    EXPECT_FALSE(m_xActor.m_bAimingThrow);
}

// A fall past the threshold, cover, an item in use or incapacitation stops the aim; emerging from
// cover keeps it with an item in use (only a throw from cover or a move that forbids the weapon stops
// it then).
TEST_F(InputHandlerTest, FallingCoverAndItemsStopTheAimButEmergingKeepsIt)
{
    const struct
    {
        const char* szCase;
        bool bFallen;
        bool bInCover;
        bool bEmerging;
        bool bItemInUse;
        bool bCoverThrow;
        u32 uExpected;
    } axCases[] = {
        {"standing", false, false, false, false, false, IH::AIM_SIGHTS},
        {"fallen past the threshold", true, false, false, false, false, IH::AIM_NONE},
        {"in cover", false, true, false, false, false, IH::AIM_NONE},
        {"an item in use", false, false, false, true, false, IH::AIM_NONE},
        {"emerging with an item in use", false, false, true, true, false, IH::AIM_SIGHTS},
        {"emerging to throw from cover", false, false, true, false, true, IH::AIM_NONE},
        {"a cover throw while not emerging", false, false, false, false, true, IH::AIM_SIGHTS},
    };
    for (const auto& c : axCases)
    {
        Set(IH::ADS_ONLY, 0.0f);
        // The reasons to stop aiming are cleared while the control is up, so each case starts from
        // no aim. m_bCoverThrow is not among them: it has no effect while the actor is not
        // emerging, as the last case shows.
        m_xActor.m_bFallenPastThreshold = false;
        m_xActor.m_bInCover = false;
        m_xActor.m_bEmerging = false;
        m_xActor.m_bItemInUse = false;
        Frames(12);
        m_xActor.m_bFallenPastThreshold = c.bFallen;
        m_xActor.m_bInCover = c.bInCover;
        m_xActor.m_bEmerging = c.bEmerging;
        m_xActor.m_bItemInUse = c.bItemInUse;
        m_xActor.m_bCoverThrow = c.bCoverThrow;
        Set(IH::ADS_ONLY, 1.0f);
        // 1.2 s with the control held, more than twice the wait between changes, so an aim of none
        // is a refusal and not a change still waiting for its turn.
        Frames(12);
        EXPECT_EQ(m_pxHandler->GetAimingType(), c.uExpected) << c.szCase;
    }
    m_xActor.m_bItemInUse = false;
    m_xActor.m_bEmerging = false;
    m_xActor.m_bCoverThrow = false;
}

TEST_F(InputHandlerTest, ScopeToggleWithPistolActsAsSightsToggle)
{
    // Weapon 2 is the pistol, which has no scope to raise, so the scope toggle falls back to the
    // sights.
    m_xActor.m_uCurrent = 2;
    Tap(IH::SCOPE_TOGGLE);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    // These frames serve twice: they show that the aim outlasts the release of the control, and
    // they let the half second pass so that the second tap is acted on.
    Frames(6);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS)) << "the toggle stays latched";
    Tap(IH::SCOPE_TOGGLE);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_NONE));
}

// With the binoculars up, the scope toggle asks for the scope only when the weapon they replaced is the scoped rifle.
TEST_F(InputHandlerTest, TheBinocularsTakeTheScopeToggleOfTheRifleTheyReplaced)
{
    // Weapon 3 becomes the binoculars, type 11, and is the one in hand. The replaced weapon is
    // named by its hash: 1 is the rifle, 2 the pistol and 0 none.
    m_xActor.m_auItemTypes = {1, 2, 11};
    m_xActor.m_uCurrent = 3;
    const struct
    {
        const char* szCase;
        u32 uReplaced;
        u32 uExpected;
    } axCases[] = {{"they replaced the rifle", 1, IH::AIM_SCOPE}, {"they replaced the pistol", 2, IH::AIM_SIGHTS},
                   {"they replaced nothing", 0, IH::AIM_SIGHTS}};
    for (const auto& c : axCases)
    {
        m_xActor.m_uReplaced = c.uReplaced;
        Tap(IH::SCOPE_TOGGLE);
        // The requested type is checked instead of the applied one, so the result does not hang on
        // the half-second wait between changes.
        EXPECT_EQ(m_pxHandler->GetRequestedAimingType(), c.uExpected) << c.szCase;
        // Drops the latched toggle. Without it, the tap of the next case would switch the latch
        // off instead of making a new request.
        m_pxHandler->Reset();
        Frames(1);
    }
}

TEST_F(InputHandlerTest, ChangesWithinHalfASecondWaitExceptSightsToScopeInTransition)
{
    Set(IH::ADS_ONLY, 1.0f);
    Frames(1);
    ASSERT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    Set(IH::ADS_ONLY, 0.0f);
    // Two frames after the release are 0.2 s, so the sights stay up; the four that follow bring it
    // to 0.6 s, and the change goes through with no further input.
    Frames(2);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS)) << "0.2 s: too soon";
    Frames(4);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_NONE));

    Frames(6);
    Set(IH::ADS_ONLY, 1.0f);
    Frames(1);
    ASSERT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SIGHTS));
    // The exception applies when the camera is still on its way from mode 0 to the sights. Both
    // conditions are set by hand, and the scope then comes up one frame after the sights, far
    // inside the half second.
    m_xActor.m_uPreviousCameraMode = 0;
    m_xActor.m_bTransition = true;
    Set(IH::ADS_ONLY, 0.0f);
    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(1);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_SCOPE));
}

TEST_F(InputHandlerTest, EnteringAndLeavingTheScopeFiresTriggers)
{
    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(1);
    Set(IH::ADS_OR_SCOPE, 0.0f);
    // Leaving the scope has to wait out the half second as well, so a single frame would be too
    // few here.
    Frames(6);
    EXPECT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_NONE));
    // The whole list is compared: one trigger on entering and one on leaving, in that order, with
    // none repeated while the scope is up.
    EXPECT_EQ(m_xServices.m_auTriggers, (std::vector<u32>{0xE2F3A466, 0xF49473AD}));
}

TEST_F(InputHandlerTest, LockConeSnapsOrHoldsTheViewOnItsEdge)
{
    // The actor stands at the origin, so the direction to the target is +x, a quarter turn away
    // from the view's start along +z.
    m_xServices.m_xObjects[uINPUT_LOCK_TARGET_GUID] = Kelto_Vector_3(10.0f, 0.0f, 0.0f);

    // A cone of 0 leaves no room to look around: the view is set to the target in each frame,
    // whatever the look input says.
    m_pxHandler->LockCamera(uINPUT_LOCK_TARGET_GUID, 0.0f);
    Frames(1);
    EXPECT_NEAR(m_xActor.m_xView.x, 1.0f, 1e-5f);
    m_xActor.m_xView = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Set(IH::LOOK_RL, 1.0f);
    Frames(1);
    EXPECT_NEAR(m_xActor.m_xView.x, 1.0f, 1e-5f) << "snapped again in spite of the input";

    const f32 fCone = 10.0f * 3.14159265f / 180.0f;
    m_pxHandler->LockCamera(uINPUT_LOCK_TARGET_GUID, fCone);
    Set(IH::LOOK_RL, 0.0f);
    m_xActor.m_xView = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Frames(1);
    // The view starts 90 degrees off and is brought to the near edge of the cone, not to its
    // centre: 10 degrees from +x, where x is cos 10, about 0.985.
    EXPECT_NEAR(m_xActor.m_xView.x, std::cos(fCone), 1e-4f) << "held on the cone's edge";
    // 0.05 radians is just under 3 degrees, well inside the cone of 10, so the lock must leave
    // this view alone.
    const Kelto_Vector_3 xInside(std::cos(0.05f), 0.0f, std::sin(0.05f));
    m_xActor.m_xView = xInside;
    Frames(1);
    EXPECT_NEAR(m_xActor.m_xView.x, xInside.x, 1e-4f) << "free inside the cone";
    EXPECT_NEAR(m_xActor.m_xView.z, xInside.z, 1e-4f);
}

// A body whose physics object turned away from its handler's stored orientation takes the view
// round with it, about the vertical axis, with no look input.
TEST_F(InputHandlerTest, TheViewTurnsWithThePhysicsObjectsHeading)
{
    const f32 fQuarter = 3.14159265f * 0.5f;
    for (f32 fTurn : {0.0f, fQuarter, 3.0f * fQuarter})
    {
        // The double keeps reporting the same heading change and stores the turned view, so a
        // second frame would turn it further. Hence the fresh view and the single frame for each
        // angle.
        m_xActor.m_xView = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        m_xActor.m_fPhysicsHeadingChange = fTurn;
        Frames(1);
        // Turning +z by t about the vertical axis gives (sin t, 0, cos t). The quarter turn ends
        // at x = 1 and the three-quarter turn at x = -1, so a turn the wrong way round would show.
        EXPECT_NEAR(m_xActor.m_xView.x, std::sin(fTurn), 1e-4f) << fTurn;
        EXPECT_NEAR(m_xActor.m_xView.y, 0.0f, 1e-4f) << fTurn;
        EXPECT_NEAR(m_xActor.m_xView.z, std::cos(fTurn), 1e-4f) << fTurn;
    }
}

TEST_F(InputHandlerTest, PitchStopsAt85DownAnd75Up)
{
    const f32 fDegrees = 180.0f / 3.14159265f;
    struct Case
    {
        f32 fInput;
        f32 fPitchDegrees;
    };
    // Pitch is asin(-y) of the view: 85 degrees on the down side, 75 on the up side.
    for (const Case& c : {Case{1.0f, 85.0f}, Case{-1.0f, -75.0f}})
    {
        // Starts level again, so that each limit is reached from the middle and not from the other
        // limit.
        m_xActor.m_xView = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        Set(IH::LOOK_UD, c.fInput);
        Frames(20);
        EXPECT_NEAR(std::asin(-m_xActor.m_xView.y) * fDegrees, c.fPitchDegrees, 0.01f) << c.fInput;
        // A sum of 1 for y and z leaves nothing for x: the view is still of unit length and has
        // not drifted sideways at the limit.
        EXPECT_NEAR(m_xActor.m_xView.z * m_xActor.m_xView.z + m_xActor.m_xView.y * m_xActor.m_xView.y, 1.0f, 1e-5f);
    }
}

TEST_F(InputHandlerTest, ShotInScopeDropsSwayWeightWhichReturnsOverASecond)
{
    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(2);
    ASSERT_TRUE(m_pxHandler->IsScoped());
    EXPECT_FLOAT_EQ(m_pxHandler->GetSwayWeight(), 1.0f);
    m_pxHandler->AddRecoil(1.0f);
    Frames(1);
    // The weight grows by 1 a second, 0.1 for each frame: 0.1 after this frame, 0.5 after four
    // more, and full after another five.
    EXPECT_NEAR(m_pxHandler->GetSwayWeight(), 0.1f, 1e-5f) << "dropped to 0, then one frame of growth";
    Frames(4);
    EXPECT_NEAR(m_pxHandler->GetSwayWeight(), 0.5f, 1e-5f);
    Frames(5);
    EXPECT_FLOAT_EQ(m_pxHandler->GetSwayWeight(), 1.0f);
    m_pxHandler->AddRecoil(0.0f);
}

TEST_F(InputHandlerTest, ThreeStepZoomGoesMiddleFullMiddle)
{
    // With three steps the zoom runs 0, 0.5, 1 and back the same way. With one step the answer is
    // 1 even when zooming out from 0.
    EXPECT_FLOAT_EQ(IH::StepZoom(0.0f, 0.5f, 3, true), 0.5f);
    EXPECT_FLOAT_EQ(IH::StepZoom(0.5f, 0.5f, 3, true), 1.0f);
    EXPECT_FLOAT_EQ(IH::StepZoom(1.0f, 0.5f, 3, false), 0.5f);
    EXPECT_FLOAT_EQ(IH::StepZoom(0.5f, 0.5f, 3, false), 0.0f);
    EXPECT_FLOAT_EQ(IH::StepZoom(0.0f, 0.5f, 1, false), 1.0f);

    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(1);
    ASSERT_TRUE(m_pxHandler->IsScoped());
    Tap(IH::ZOOM_IN_TAP);
    EXPECT_FLOAT_EQ(m_xActor.m_fZoom, 0.5f);
    Tap(IH::ZOOM_IN_TAP);
    EXPECT_FLOAT_EQ(m_xActor.m_fZoom, 1.0f);
    Tap(IH::ZOOM_OUT_TAP);
    EXPECT_FLOAT_EQ(m_xActor.m_fZoom, 0.5f);
    // The weapon and the camera are both given the zoom and have to agree, since the weapon keeps
    // the value the next step starts from.
    EXPECT_FLOAT_EQ(m_xActor.m_fCameraZoom, 0.5f);
}

// Closeness is 1 up to the near distance, 0 from the range on, and falls in a straight line
// between: at 16 with near 2 and range 30 it is (30 - 16) / (30 - 2) = 0.5. When the range is no
// greater than the near distance there is no slope to divide by; the near distance then decides
// alone, so 4 against a near of 5 gives 1 even with a range of 3.
TEST_F(InputHandlerTest, AimAssistClosenessNeverDividesByZero)
{
    struct Case
    {
        f32 fRange, fNear, fDistance, fExpected;
    };
    for (const Case& c : {Case{30.0f, 2.0f, 2.0f, 1.0f}, Case{30.0f, 2.0f, 16.0f, 0.5f}, Case{30.0f, 2.0f, 40.0f, 0.0f},
                          Case{5.0f, 5.0f, 4.0f, 1.0f}, Case{5.0f, 5.0f, 6.0f, 0.0f}, Case{3.0f, 5.0f, 4.0f, 1.0f}})
    {
        const f32 f = IH::GetAimAssistCloseness(c.fRange, c.fNear, c.fDistance);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_FLOAT_EQ(f, c.fExpected) << c.fRange << " " << c.fNear << " " << c.fDistance;
    }
}

// ---------------------------------------------------------------------------
// Movement

TEST_F(InputHandlerTest, FiveSecondsOfSprintExhaustThreeSecondsOfRest)
{
    // An eighth of a second is exact in binary, so 40 frames add up to 5 s with no rounding and
    // the limit can be tested on the very frame.
    m_xServices.m_fDt = 0.125f;
    Set(IH::MOVE_FB, 1.0f);
    Set(IH::FAST, 1.0f);
    Frames(1);
    ASSERT_EQ(m_xActor.m_iMoveSpeed, 3);
    Frames(39);
    EXPECT_FALSE(m_pxHandler->IsExhausted()) << "5 s exactly is not past the limit";
    // The 41st frame brings the sprint to 5.125 s, past the limit.
    Frames(1);
    EXPECT_TRUE(m_pxHandler->IsExhausted());
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 2) << "refused while resting";
    // With the frame before, this makes 23 frames of rest, 2.875 s; the next one reaches 3 s and
    // ends the exhaustion. The rest ends on reaching its limit, while the sprint has to exceed its
    // own.
    Frames(22);
    EXPECT_TRUE(m_pxHandler->IsExhausted());
    Frames(1);
    EXPECT_FALSE(m_pxHandler->IsExhausted()) << "3 s of rest";
    EXPECT_EQ(m_pxHandler->GetSprintTime(), 0.0f) << "the time restarts";
    // Sprint is still held all this time, yet it takes effect again one frame after the rest has
    // ended.
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 3);
    EXPECT_EQ(m_pxHandler->GetSprintTime(), 0.125f);
}

// An incapacitated or externally controlled actor does not follow the stick: it stands still, unless it is
// externally controlled by a move that steers it, which then gives the direction and the speed.
TEST_F(InputHandlerTest, OnlyASteeringMoveMovesAnActorThePlayerDoesNotControl)
{
    // A unit vector that differs from the stick's +z, so the direction shows which of the two
    // moved the actor.
    const Kelto_Vector_3 xSteering(0.6f, 0.0f, 0.8f);
    const struct
    {
        const char* szCase;
        bool bIncapacitated;
        bool bExternallyControlled;
        bool bMoveSteers;
        s32 iSpeed;
        Kelto_Vector_3 xDirection;
    } axCases[] = {
        {"incapacitated", true, false, false, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
        {"incapacitated, a steering move", true, false, true, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
        {"externally controlled", false, true, false, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
        {"externally controlled, a steering move", false, true, true, 2, xSteering},
        {"incapacitated and externally controlled, a steering move", true, true, true, 2, xSteering},
    };
    Set(IH::MOVE_FB, 1.0f);
    m_xActor.m_xMoveSteering = xSteering;
    m_xActor.m_iMoveSteeringLevel = 2;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        m_xActor.m_bIncapacitated = c.bIncapacitated;
        m_xActor.m_bExternallyControlled = c.bExternallyControlled;
        m_xActor.m_bMoveSteers = c.bMoveSteers;
        // The actor is already walking when each case begins, so standing still has to be brought
        // about by the handler and cannot be left over from the start.
        m_xActor.m_iMoveSpeed = 1;
        m_xActor.m_xMoveDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        Frames(1);
        EXPECT_EQ(m_xActor.m_iMoveSpeed, c.iSpeed);
        EXPECT_EQ(m_xActor.m_xMoveDirection, c.xDirection);
    }
    m_xActor.m_bIncapacitated = false;
    m_xActor.m_bExternallyControlled = false;
    m_xActor.m_bMoveSteers = false;
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 2) << "the stick again";
}

TEST_F(InputHandlerTest, StickLengthChoosesTheSpeed)
{
    struct Case
    {
        f32 fForward, fSide, fSprint;
        s32 iLevel;
    };
    // The length of the stick decides, not the forward part alone: (0.05, 0.05) is about 0.07 long
    // and does not move, while (0.5, 0.8) is about 0.94 long and runs. Sprint is held in that case
    // too but has no effect with the stick pushed mostly sideways; straight forward it gives level
    // 3.
    for (const Case& c : {Case{0.7f, 0.0f, 0.0f, 1}, Case{0.9f, 0.0f, 0.0f, 2}, Case{0.05f, 0.05f, 0.0f, 0},
                          Case{0.5f, 0.8f, 1.0f, 2}, Case{1.0f, 0.0f, 1.0f, 3}})
    {
        m_xActor.m_iMoveSpeed = 0;
        Set(IH::MOVE_FB, c.fForward);
        Set(IH::MOVE_RL, c.fSide);
        Set(IH::FAST, c.fSprint);
        Frames(1);
        EXPECT_EQ(m_xActor.m_iMoveSpeed, c.iLevel) << c.fForward << " " << c.fSide << " " << c.fSprint;
    }
}

TEST_F(InputHandlerTest, SightsHeldForbidSprintLatchedSightsAllowIt)
{
    Set(IH::MOVE_FB, 1.0f);
    Set(IH::ADS_ONLY, 1.0f);
    Frames(1);
    ASSERT_TRUE(m_pxHandler->IsAimingDownSights());
    Set(IH::FAST, 1.0f);
    Frames(1);
    // The stick is fully forward and sprint is held, so the walk comes from the held sights alone.
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 1) << "held sights walk";
    Set(IH::ADS_ONLY, 0.0f);
    Set(IH::FAST, 0.0f);
    // Sights down after the half second, then another half second before the toggle.
    Frames(12);
    ASSERT_EQ(m_pxHandler->GetAimingType(), u32(IH::AIM_NONE));
    Tap(IH::ADS_TOGGLE);
    ASSERT_TRUE(m_pxHandler->IsAimingDownSights());
    Set(IH::FAST, 1.0f);
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 3) << "latched sights allow sprint";
}

TEST_F(InputHandlerTest, ProneActorStopsWhileItsWeaponWorks)
{
    struct Case
    {
        u32 uUsage;
        bool bClipEmpty;
        f32 fFire;
        s32 iLevel;
    };
    m_xActor.m_uStance = 1;
    // Half a stick is a walk, level 1, when nothing interferes, so a 0 below comes from the
    // weapon.
    Set(IH::MOVE_FB, 0.5f);
    // Idle, firing, reloading (another usage), dry-firing, an empty clip without fire.
    for (const Case& c : {Case{0, false, 0.0f, 1}, Case{1, false, 1.0f, 0}, Case{3, false, 0.0f, 0},
                          Case{0, true, 1.0f, 0}, Case{0, true, 0.0f, 1}})
    {
        // Pulling the trigger on an empty clip stops the actor although the weapon reports no
        // usage, so the handler has to look at the clip and the fire control as well.
        m_xActor.m_uWeaponUsage = c.uUsage;
        m_xActor.m_bClipEmpty = c.bClipEmpty;
        Set(IH::FIRE, c.fFire);
        Frames(1);
        EXPECT_EQ(m_xActor.m_iMoveSpeed, c.iLevel) << c.uUsage << " " << c.bClipEmpty << " " << c.fFire;
    }
}

TEST_F(InputHandlerTest, CrouchInCoverOnlyRequestsStandingCoverStance)
{
    m_xActor.m_bInCover = true;
    Tap(IH::CROUCH);
    // In cover the stance belongs to the cover: the handler asks for stance 2 there and neither
    // changes the actor's own stance nor fires a trigger. Out of cover the same tap sets the
    // crouch directly.
    EXPECT_EQ(m_xActor.m_auCoverStances, std::vector<u32>{2});
    EXPECT_EQ(m_xActor.m_uStance, 2u);
    EXPECT_TRUE(m_xServices.m_auTriggers.empty());

    m_xActor.m_bInCover = false;
    Tap(IH::CROUCH);
    EXPECT_EQ(m_xActor.m_uStance, 0u);
    Set(IH::PRONE, 1.0f);
    Frames(3);
    EXPECT_EQ(m_xActor.m_uStance, 1u) << "the prone latch acts once per press";
}

// The run-at-wall test runs for a stick outside the dead zone while the actor is neither prone nor in cover:
// along the stick turned with the body once it moves, with the view from a standstill, at walking or running.
TEST_F(InputHandlerTest, TheRunAtWallTestIsAskedAlongTheStickWithTheBodyOrFromAStandstillWithTheView)
{
    m_xActor.m_bMoveTests = true;
    // The body faces +x, the view +z.
    m_xActor.m_fHeading = 1.5707963f;
    struct Case
    {
        const char* szCase;
        f32 fForward, fSlow;
        u32 uStance;
        bool bTestsOn;
        Kelto_Vector_3 xVelocity;
        bool bTested;
        Kelto_Vector_3 xDirection;
        s32 iAsked;
    };
    // xStill also fills the direction column of the cases where no test is asked; it is not
    // compared there.
    const Kelto_Vector_3 xMoving(1.0f, 0.0f, 0.0f), xStill(0.0f, 0.0f, 0.0f);
    const Case axCases[] = {
        {"running, on the move", 1.0f, 0.0f, 2, true, xMoving, true, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 2},
        {"walking from a standstill", 0.5f, 0.0f, 2, true, xStill, true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 1},
        {"slow held", 1.0f, 1.0f, 2, true, xMoving, true, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 1},
        {"prone", 1.0f, 0.0f, 1, true, xMoving, false, xStill, 0},
        {"tests switched off", 1.0f, 0.0f, 2, false, xMoving, false, xStill, 0},
        {"in the dead zone", 0.05f, 0.0f, 2, true, xMoving, false, xStill, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        m_xActor.m_axWallTests.clear();
        m_xActor.m_uStance = c.uStance;
        // The velocity decides what the stick is turned with: a forward stick becomes +x with the
        // body when the actor moves, and +z with the view when it stands still.
        m_xActor.m_xVelocity = c.xVelocity;
        IH::GetConsoleValues().bUseRunAtWallTests = c.bTestsOn;
        Set(IH::MOVE_FB, c.fForward);
        Set(IH::SLOW, c.fSlow);
        Frames(1);
        // One frame asks at most one question, so a second call for the same move would fail here.
        ASSERT_EQ(m_xActor.m_axWallTests.size(), c.bTested ? 1u : 0u);
        if (!c.bTested)
            continue;
        const Kelto_Vector_3& u = m_xActor.m_axWallTests[0].xDirection;
        EXPECT_NEAR(u.x, c.xDirection.x, 1e-5f);
        EXPECT_NEAR(u.y, 0.0f, 1e-5f);
        EXPECT_NEAR(u.z, c.xDirection.z, 1e-5f);
        EXPECT_EQ(m_xActor.m_axWallTests[0].iLevel, c.iAsked);
    }
}

// The answer limits the move: a lower level caps the speed (0 stops it), a deflection turns the move along it,
// flat; either marks the move deflected, keeping the level asked for the move tests.
TEST_F(InputHandlerTest, TheRunAtWallAnswerStopsSlowsOrTurnsTheMoveAndMarksItDeflected)
{
    m_xActor.m_bMoveTests = true;
    struct Case
    {
        const char* szCase;
        s32 iWallLevel;
        Kelto_Vector_3 xDeflected;
        s32 iSpeed;
        Kelto_Vector_3 xDirection;
        bool bDeflected;
    };
    // xNone as a deflection means that the wall does not turn the move. In the climbing case (0.8,
    // -0.6, 0) loses its height and is brought back to length 1, giving (1, 0, 0); the level stays
    // at the 2 asked for, so the deflection alone marks the move.
    const Kelto_Vector_3 xNone(0.0f, 0.0f, 0.0f), xAhead(0.0f, 0.0f, 1.0f);
    const Case axCases[] = {
        {"open ground", -1, xNone, 2, xAhead, false},
        {"head-on into a wall", 0, xNone, 0, xNone, true},
        {"glancing off a wall", 1, xNone, 1, xAhead, true},
        {"along a wall, climbing", 2, Kelto_Vector_3(0.8f, -0.6f, 0.0f), 2, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true},
    };
    Set(IH::MOVE_FB, 1.0f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        m_xActor.m_iWallLevel = c.iWallLevel;
        m_xActor.m_xWallDeflected = c.xDeflected;
        Frames(1);
        EXPECT_EQ(m_xActor.m_iMoveSpeed, c.iSpeed);
        EXPECT_NEAR(m_xActor.m_xMoveDirection.x, c.xDirection.x, 1e-5f);
        EXPECT_NEAR(m_xActor.m_xMoveDirection.y, 0.0f, 1e-5f);
        EXPECT_NEAR(m_xActor.m_xMoveDirection.z, c.xDirection.z, 1e-5f);
        EXPECT_EQ(m_pxHandler->IsMovementDeflected(), c.bDeflected);
        // The status bit has to tell the same story as IsMovementDeflected.
        EXPECT_EQ((m_pxHandler->GetStatusBits() & IH::STATUS_RUN_AT_WALL_LIMITED) != 0, c.bDeflected);
        if (c.bDeflected)
        {
            EXPECT_EQ(m_pxHandler->GetDeflectedSpeedLevel(), 2u);
        }
    }
    EXPECT_NEAR(m_pxHandler->GetMovementInput().z, 1.0f, 1e-6f) << "the stick itself is kept as read";
}

// An airlock 10 long along +z from the origin, 10 wide and high.
class InputHandlerAirlockTest : public InputHandlerTest
{
protected:
    void SetUp() override
    {
        InputHandlerTest::SetUp();
        m_xVolumes.AddVolume(
            new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 10.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)));
        Talmor_Actor_InputHandler_Airlock xAirlock;
        // The services hand out copies of the airlock, but each copy points at this one group. It
        // is a member of the fixture, so it is still there when TearDown deletes the handler.
        xAirlock.pxVolumes = &m_xVolumes;
        xAirlock.xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        m_xServices.m_axAirlocks.push_back(xAirlock);
    }
    Kelto_VolumeGroup m_xVolumes;
};

TEST_F(InputHandlerAirlockTest, LockedAirlockCountsTimeAndTurnsTheMoveBackFromItsExit)
{
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 5.0f);
    Set(IH::MOVE_FB, 1.0f);
    Set(IH::FAST, 1.0f);
    // Three frames of 0.1 s inside the box, and the count of time in a locked airlock stands at
    // 0.3.
    Frames(3);
    EXPECT_NEAR(IH::GetConsoleValues().fTimeInLockedAirlock, 0.3f, 1e-5f);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 2) << "no sprint inside an airlock";
    EXPECT_NEAR(m_xActor.m_xMoveDirection.z, 1.0f, 1e-5f);

    // Within 0.5 of the exit side the move turns back along the airlock's direction.
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 9.7f);
    // At z = 9.7 the exit side at z = 10 is 0.3 away, inside the margin of 0.5, so the move is
    // reversed and held to a walk although sprint is still held.
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 1);
    EXPECT_NEAR(m_xActor.m_xMoveDirection.z, -1.0f, 1e-5f);

    // A used airlock lets the player through, and the count stops.
    m_xServices.m_axAirlocks[0].bReversed = true;
    // Reversing flips the direction along with the flag, so the player walking along +z now heads
    // for the side that was the exit and is let through.
    m_xServices.m_axAirlocks[0].xDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 5.0f);
    Frames(1);
    EXPECT_EQ(IH::GetConsoleValues().fTimeInLockedAirlock, 0.0f);
    EXPECT_NEAR(m_xActor.m_xMoveDirection.z, 1.0f, 1e-5f);

    // Just the flag goes back; clearing it is enough to start the count again.
    m_xServices.m_axAirlocks[0].bReversed = false;
    Frames(1);
    EXPECT_GT(IH::GetConsoleValues().fTimeInLockedAirlock, 0.0f);
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
    Frames(1);
    EXPECT_EQ(IH::GetConsoleValues().fTimeInLockedAirlock, 0.0f) << "stepping out resets the count";
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 3);
}

TEST_F(InputHandlerAirlockTest, WallVolumeSlowsTheApproachAndSlidesAlongIt)
{
    // The same box now acts as a solid wall, with its near face at z = 0.
    m_xServices.m_axAirlocks[0].bWall = true;
    // Walking at the wall's face from 2 m: slowed to a walk, still towards it.
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -2.0f);
    Set(IH::MOVE_FB, 1.0f);
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 1);
    EXPECT_NEAR(m_xActor.m_xMoveDirection.z, 1.0f, 1e-5f);
    // At 0.3 m, straight at it: nothing of the move is left along the wall's normal.
    m_xActor.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -0.3f);
    // The stick now points forward and sideways. The forward part runs into the face and is
    // removed; what is left is stretched back to length 1, so the actor slides along the wall
    // instead of slowing down. The side it slides to is not checked, hence the absolute value.
    Set(IH::MOVE_RL, 0.5f);
    Frames(1);
    EXPECT_NEAR(m_xActor.m_xMoveDirection.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m_xActor.m_xMoveDirection.x), 1.0f, 1e-5f);
    // Inside it, pushed out from its centre.
    m_xActor.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 5.0f);
    // The box has its centre at (0, 0, 5), so from (4, 0, 5) the way out is +x. With the stick at
    // +z, that direction can only come from the push.
    Set(IH::MOVE_RL, 0.0f);
    Frames(1);
    EXPECT_EQ(m_xActor.m_iMoveSpeed, 1);
    EXPECT_NEAR(m_xActor.m_xMoveDirection.x, 1.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Weapons and interaction

TEST_F(InputHandlerTest, WeaponNextThreeTimesRequestsOnlyTheThird)
{
    m_xServices.m_fDt = 0.125f;
    // The delay is two frames of 0.125 s, both values exact in binary. The taps come one frame
    // apart, and each starts the delay again, so nothing is requested until two quiet frames have
    // followed the third.
    IH::GetConsoleValues().fWeaponCycleDelay = 0.25f;
    Tap(IH::WEAPON_NEXT);
    Tap(IH::WEAPON_NEXT);
    Tap(IH::WEAPON_NEXT);
    EXPECT_TRUE(m_xActor.m_auRequested.empty());
    // The next weapon is counted from the pending one, not from the one in hand, which stays
    // weapon 1: the presses lead to 2, 3 and back to 1.
    EXPECT_EQ(m_pxHandler->GetPendingWeapon(), 1u) << "rifle, pistol, other and round to the rifle";
    Frames(1);
    EXPECT_TRUE(m_xActor.m_auRequested.empty());
    Frames(1);
    EXPECT_EQ(m_xActor.m_auRequested, std::vector<u32>{1}) << "the delay after the third press";
    EXPECT_EQ(m_pxHandler->GetPendingWeapon(), 0u);
}

TEST_F(InputHandlerTest, WeaponPistolRequestsOnceTheGroupIsIdle)
{
    m_xActor.m_bGroupBusy = true;
    Tap(IH::WEAPON_PISTOL);
    EXPECT_TRUE(m_xActor.m_auRequested.empty());
    // The control has long been released, so the choice must have been kept while the group was
    // busy. It is then requested once, with one trigger.
    m_xActor.m_bGroupBusy = false;
    Frames(1);
    EXPECT_EQ(m_xActor.m_auRequested, std::vector<u32>{2});
    EXPECT_EQ(m_xServices.m_auTriggers, std::vector<u32>{0x9D4D7CC4});
}

TEST_F(InputHandlerTest, ScopeUpIgnoresCyclingAndRequestsPendingAtOnce)
{
    Tap(IH::WEAPON_NEXT);
    Set(IH::ADS_OR_SCOPE, 1.0f);
    Frames(1);
    ASSERT_TRUE(m_pxHandler->IsScoped());
    // The scope came up in the frame before; this one finds it up and sends the waiting request
    // without letting the cycle delay run out.
    Frames(1);
    EXPECT_EQ(m_xActor.m_auRequested, std::vector<u32>{2}) << "pending pistol requested at once";
    Tap(IH::WEAPON_NEXT);
    Frames(5);
    EXPECT_EQ(m_xActor.m_auRequested.size(), 1u) << "cycling ignored in the scope";
}

TEST_F(InputHandlerTest, GrenadeSelectionAndItemCycling)
{
    // A grenade, a trip mine, an empty mine, another grenade.
    m_xActor.m_axItems = {{7, false}, {9, false}, {8, true}, {7, false}};
    // Item 101 is of type 7, a grenade, so selecting a grenade has nothing to do. The double does
    // not act on requests, so the test sets the held item itself before each step.
    m_xActor.m_uCurrentItem = 101;
    Tap(IH::SELECT_GRENADE);
    EXPECT_TRUE(m_xActor.m_auRequestedItems.empty()) << "a grenade is held already";

    m_xActor.m_uCurrentItem = 102;
    Tap(IH::SELECT_GRENADE);
    EXPECT_EQ(m_xActor.m_auRequestedItems, std::vector<u32>{101});
    EXPECT_EQ(m_xServices.m_auTriggers, std::vector<u32>{0x76A4C3AF}) << "trip mine put away";

    // The held grenade type runs out: the next one is taken without a control.
    m_xActor.m_auRequestedItems.clear();
    m_xActor.m_uCurrentItem = 101;
    // The next item, 102, is not empty but is a trip mine. The handler passes over it and takes
    // 104, the other grenade.
    m_xActor.m_axItems[0].bEmpty = true;
    Frames(1);
    EXPECT_EQ(m_xActor.m_auRequestedItems, std::vector<u32>{104});

    // Cycling skips the empty items and wraps.
    m_xActor.m_auRequestedItems.clear();
    m_xServices.m_auTriggers.clear();
    m_xActor.m_axItems[0].bEmpty = false;
    // Forward from 102, item 103 is empty, so 104 is next. Back from 101 wraps round to 104 as
    // well, and forward from 101 finds the trip mine at 102.
    m_xActor.m_uCurrentItem = 102;
    Tap(IH::ITEM_NEXT);
    EXPECT_EQ(m_xActor.m_auRequestedItems, std::vector<u32>{104});
    m_xActor.m_uCurrentItem = 101;
    Tap(IH::ITEM_LAST);
    EXPECT_EQ(m_xActor.m_auRequestedItems, (std::vector<u32>{104, 104}));
    Tap(IH::ITEM_NEXT);
    EXPECT_EQ(m_xActor.m_auRequestedItems.back(), 102u);
    // Leaving the trip mine and choosing it fire one trigger each; going from grenade to grenade
    // in between fires none.
    EXPECT_EQ(m_xServices.m_auTriggers, (std::vector<u32>{0x76A4C3AF, 0xEE59BA56})) << "trip mine put away, then chosen";
}

TEST_F(InputHandlerTest, HoldingInteractByIncapacitatedPartnerSendsOneStartOneAbort)
{
    m_xActor.m_uPartner = uINPUT_PARTNER_GUID;
    Set(IH::INTERACT, 1.0f);
    Frames(3);
    // Three frames with the control held must give one message, and the same goes for the three
    // after the release: the handler acts on the change, not on the state.
    ASSERT_EQ(m_xServices.m_apxSent.size(), 1u);
    Kelto_Message* pxStart = m_xServices.m_apxSent[0];
    EXPECT_EQ(pxStart->GetID(), TALMOR_MSGID_RESUSCITATION_START);
    u32 uTarget = 0;
    EXPECT_TRUE(pxStart->ReadU32(0, uTarget));
    // The partner is named in the message body. The message itself goes from the actor to the
    // actor, which is why both ids below are the same.
    EXPECT_EQ(uTarget, uINPUT_PARTNER_GUID);
    EXPECT_EQ(pxStart->GetFromGuid(), uINPUT_ACTOR_GUID);
    EXPECT_EQ(pxStart->GetToGuid(), uINPUT_ACTOR_GUID);
    // The start is sent a single time, so if it were lost nothing would send it again; delivery
    // has to be guaranteed.
    EXPECT_TRUE(pxStart->IsUsingGuaranteedDelivery());
    Set(IH::INTERACT, 0.0f);
    Frames(3);
    ASSERT_EQ(m_xServices.m_apxSent.size(), 2u);
    EXPECT_EQ(m_xServices.m_apxSent[1]->GetID(), TALMOR_MSGID_RESUSCITATION_ABORT);
    // The partner is still within reach after the abort, so interaction stays on offer.
    EXPECT_TRUE(m_pxHandler->GetStatusBits() & IH::STATUS_INTERACTION_AVAILABLE);
}
} // namespace

namespace
{
// What the client actor asks of its frame services reaches the local player's handler.
TEST_F(InputHandlerTest, FrameServicesAnswerThroughTheHandler)
{
    Talmor_ClientActor_FrameServices xServices;
    // Without a handler the services must still answer; aiming mode 0 is the reply for no aim.
    EXPECT_FALSE(xServices.HasInputHandler());
    EXPECT_EQ(xServices.GetAimingMode(), 0u);
    xServices.SetInputHandler(m_pxHandler);
    EXPECT_TRUE(xServices.HasInputHandler());

    Set(IH::INTERACT, 1.0f);
    EXPECT_EQ(xServices.GetControl(IH::INTERACT), 1.0f);
    // Enabled here is the opposite of the handler's disabled: false hides the control, true shows
    // it again.
    xServices.SetControlEnabled(IH::INTERACT, false);
    EXPECT_TRUE(m_pxHandler->GetIsControlDisabled(IH::INTERACT));
    EXPECT_EQ(xServices.GetControl(IH::INTERACT), 0.0f);
    xServices.SetControlEnabled(IH::INTERACT, true);

    m_xActor.m_uPartner = uINPUT_PARTNER_GUID;
    Frames(1);
    // The bit is written out as a number on purpose of the check: the actor and the handler must
    // agree on its position, so moving the handler's constant has to fail here.
    EXPECT_TRUE(xServices.GetInputStateFlags() & (1u << 6)) << "the actor reads bit 6 as interaction available";
    m_xActor.m_uPartner = IH::NO_GUID;

    Set(IH::ADS_ONLY, 1.0f);
    Frames(1);
    EXPECT_EQ(xServices.GetAimingMode(), 2u);
    xServices.LockZoom(uINPUT_LOCK_TARGET_GUID, 0.1f);
    EXPECT_TRUE(m_pxHandler->IsZoomLocked());
    xServices.ClearLocks();
    EXPECT_FALSE(m_pxHandler->IsZoomLocked());
    m_pxHandler->SetControlDisabled(IH::FIRE, true);
    // Resetting the input also gives back controls that had been disabled, not just the state of
    // the aim.
    xServices.ResetInput();
    EXPECT_FALSE(m_pxHandler->GetIsControlDisabled(IH::FIRE));
}
} // namespace

// The current weapon reads its own controls each frame: reload (32), fire held (33) and fire
// pressed (34), and whether the handler blocks firing; not while an item is in use or with no weapon.
TEST_F(InputHandlerTest, TheCurrentWeaponIsHandedItsFireAndReloadControlsEachFrame)
{
    struct Case
    {
        const char* szName;
        u32 uControl;
        bool bItemInUse;
        u32 uWeapon;
        bool bHanded;
        bool bReload;
        bool bFireHeld;
        bool bFirePressed;
    } axCases[] = {
        {"reload", IH::RELOAD, false, 1, true, true, false, false},
        {"fire held", IH::FIRE, false, 1, true, false, true, false},
        {"fire pressed", IH::ITEM_ACTION, false, 1, true, false, false, true},
        {"nothing pressed", IH::NUM_CONTROLS, false, 1, true, false, false, false},
        {"an item in use", IH::FIRE, true, 1, false, false, false, false},
        {"no weapon", IH::FIRE, false, 0, false, false, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xActor.m_bItemInUse = x.bItemInUse;
        m_xActor.m_uCurrent = x.uWeapon;
        // The list is emptied for each case, so its size tells whether this frame handed the
        // controls over.
        m_xActor.m_axWeaponControls.clear();
        // NUM_CONTROLS stands for pressing nothing. It is one past the last slot, so it must not
        // be used as an index into the control array.
        if (x.uControl < IH::NUM_CONTROLS)
            Set(x.uControl, 1.0f);
        Frames(1);
        // Released again right after the frame, so that the next case starts with no control held.
        if (x.uControl < IH::NUM_CONTROLS)
            Set(x.uControl, 0.0f);
        ASSERT_EQ(m_xActor.m_axWeaponControls.size(), x.bHanded ? 1u : 0u);
        // When nothing was handed over the list is empty, and its first element must not be read.
        if (!x.bHanded)
            continue;
        const Talmor_Actor_InputHandler_Actor::WeaponControls& xSeen = m_xActor.m_axWeaponControls[0];
        EXPECT_EQ(xSeen.bReload, x.bReload);
        EXPECT_EQ(xSeen.bFireHeld, x.bFireHeld);
        EXPECT_EQ(xSeen.bFirePressed, x.bFirePressed);
        EXPECT_FALSE(xSeen.bFiringBlocked) << "nothing blocks firing here";
    }
}
