/*
 * Exercises a soldier's reload and change-weapon nodes and the inventory queries about weapon
 * kinds, using scripted weapons whose rounds and readiness the test sets. A reload is started and
 * then stepped frame by frame from RELOAD through RELOADING to RELOADED, or to UNSET when the
 * weapon is lost. A weapon change settles everything in its start: it is either refused or sends
 * one request to the soldier's twin. Results are read from the node's state and from counts of
 * usage requests, spoken lines and messages. The last cases check saved versions and that the
 * brain can build the weapon actions.
 */
#include <gtest/gtest.h>

#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;
typedef Talmor_Behaviour_BTA_ReloadWeapon Reload;
typedef Talmor_Behaviour_BTA_ChangeWeapon Change;

class ReloadAndChangeTest : public WeaponActionsTest
{
protected:
    // One frame: the node, then the soldier's inventory as the entity update would.
    void ReloadFrame(Vesk_Behaviour* pxNode) { pxNode->DoPerFrameUpdate(1.0f / 60.0f); }
};

TEST_F(ReloadAndChangeTest, AFullMagazineFinishesTheReloadAtItsStartAskingForNothing)
{
    GiveCurrentWeapon();
    bool bStarted = false;
    Reload* pxReload = Start<Reload>(Reload::uTYPE, nullptr, &bStarted);
    ASSERT_NE(pxReload, nullptr);
    // A start with nothing to do still counts as a success: the node is finished and has not
    // failed, so its tree can move on.
    EXPECT_TRUE(bStarted);
    EXPECT_TRUE(pxReload->IsFinished());
    EXPECT_FALSE(pxReload->HasFailed());
    EXPECT_TRUE(pxReload->IsDone());
    EXPECT_TRUE(pxReload->CanBeInterrupted());
    EXPECT_EQ(UsageRequests(1), 0u);
    EXPECT_EQ(Lines(LINE_RELOADING), 0u);
}

TEST_F(ReloadAndChangeTest, ABusyWeaponKeepsTheReloadWaitingWithOneReloadLineForTheStay)
{
    ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
    // The empty magazine makes a reload necessary, and the busy weapon keeps it from beginning, so
    // the node has to wait in RELOAD.
    pxWeapon->m_uRounds = 0;
    pxWeapon->BeBusy();
    ASSERT_FALSE(pxWeapon->IsReadyToUse());
    Reload* pxReload = Start<Reload>(Reload::uTYPE, nullptr);
    ASSERT_NE(pxReload, nullptr);
    EXPECT_FALSE(pxReload->IsFinished());
    EXPECT_FALSE(pxReload->CanBeInterrupted()) << "a reload under way is not given up";
    // 120 frames of 1/60 s are two seconds. The spoken line belongs to entering RELOAD, so waiting
    // there must not repeat it.
    for (int i = 0; i < 120; ++i)
        ReloadFrame(pxReload);
    EXPECT_EQ(pxReload->GetReloadState(), Reload::RELOAD);
    EXPECT_EQ(Lines(LINE_RELOADING), 1u) << "two seconds of a busy weapon are one line, not one a frame";
    EXPECT_EQ(UsageRequests(1), 0u);

    // A nearby grenade makes it interruptible.
    m_pxBrain->SetReactingToGrenade(true);
    EXPECT_TRUE(pxReload->CanBeInterrupted());
    m_pxBrain->SetReactingToGrenade(false);

    // Ready: the reload usage is asked for once, then the weapon reloads and is ready again.
    pxWeapon->BeReady();
    ReloadFrame(pxReload);
    EXPECT_EQ(pxReload->GetReloadState(), Reload::RELOADING);
    EXPECT_EQ(UsageRequests(1), 1u);
    // Busy now stands for the reload being carried out. The node stays in RELOADING until the
    // weapon is ready again, and does not ask for the usage a second time.
    pxWeapon->BeBusy(1);
    ReloadFrame(pxReload);
    EXPECT_EQ(pxReload->GetReloadState(), Reload::RELOADING);
    pxWeapon->BeReady();
    ReloadFrame(pxReload);
    EXPECT_EQ(pxReload->GetReloadState(), Reload::RELOADED);
    // Done comes a frame before finished: in RELOADED the reload itself is over, and the next
    // update closes the node.
    EXPECT_TRUE(pxReload->IsDone());
    EXPECT_FALSE(pxReload->IsFinished());
    ReloadFrame(pxReload);
    EXPECT_TRUE(pxReload->IsFinished());
    EXPECT_FALSE(pxReload->HasFailed());
    EXPECT_EQ(UsageRequests(1), 1u);
    EXPECT_EQ(Lines(LINE_RELOADING), 1u);

    // A later start is a new stay in RELOAD: one more line.
    pxReload->Stop();
    // The weapon is made busy before the restart, so the node stays in RELOAD and the ten frames
    // can add no more than the one new line.
    pxWeapon->BeBusy();
    ASSERT_TRUE(pxReload->Start());
    for (int i = 0; i < 10; ++i)
        ReloadFrame(pxReload);
    EXPECT_EQ(Lines(LINE_RELOADING), 2u);
}

TEST_F(ReloadAndChangeTest, LosingTheWeaponLeadsThroughUnsetToFailure)
{
    ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
    // Three rounds are left, so a partly used magazine is reloaded as well. The weapon is ready,
    // and the first frame goes straight on to RELOADING.
    pxWeapon->m_uRounds = 3;
    Reload* pxReload = Start<Reload>(Reload::uTYPE, nullptr);
    ASSERT_NE(pxReload, nullptr);
    ReloadFrame(pxReload);
    ASSERT_EQ(pxReload->GetReloadState(), Reload::RELOADING);
    // The weapon disappears in the middle of the reload. The next frame must notice, drop to UNSET
    // and end as a failure instead of waiting for a weapon that will not become ready.
    m_pxWeapons->RemoveItem(RIFLE);
    ReloadFrame(pxReload);
    EXPECT_EQ(pxReload->GetReloadState(), Reload::UNSET);
    EXPECT_TRUE(pxReload->IsFinished());
    EXPECT_TRUE(pxReload->HasFailed());
    EXPECT_TRUE(pxReload->IsDone());

    // Without a weapon the start is refused.
    pxReload->Stop();
    EXPECT_FALSE(pxReload->Start());
}

TEST_F(ReloadAndChangeTest, ChangeWeaponRefusesWhileTheGroupSwitchesAndAsksForTheKind)
{
    GiveCurrentWeapon(RIFLE, 2, 0);
    GiveWeapon(PISTOL, 3, 1);
    TwinMade();
    Talmor_BehaviourParams_BTA_ChangeWeapon xParams(Change::uTYPE, Change::uTYPE);
    xParams.m_iWeaponKind = Talmor_Inventory_Item::WEAPON_KIND_PISTOL;

    // Settled on a ready rifle: the request for the pistol goes to the twin and the node is done.
    bool bStarted = false;
    Change* pxChange = Start<Change>(Change::uTYPE, &xParams, &bStarted);
    ASSERT_NE(pxChange, nullptr);
    EXPECT_EQ(pxChange->GetWeaponKind(), 1);
    EXPECT_TRUE(bStarted);
    EXPECT_TRUE(pxChange->IsFinished());
    EXPECT_FALSE(pxChange->HasFailed());
    ASSERT_EQ(Heard(TALMOR_MSGID_INVENTORY_REQUEST_ITEM), 1u);
    // The request carries the group and the item found for the kind, so the pistol's own id is
    // sent and not the number of its kind.
    EXPECT_EQ(m_pxClient->m_axSeen.back().auWords, (std::vector<u32>{Talmor_Inventory_System::uGROUP_WEAPON, PISTOL}));

    // The twin switches: while the group walks its states the start is refused, finished and failed.
    TwinSwitches(PISTOL);
    // The group's update takes it out of GROUP_ACTIVE, the state a change needs before it may
    // start.
    m_pxWeapons->Update();
    ASSERT_NE(m_pxWeapons->GetState(), Talmor_Inventory_Group::GROUP_ACTIVE);
    pxChange->Stop();
    EXPECT_FALSE(pxChange->Start());
    EXPECT_TRUE(pxChange->IsFinished());
    EXPECT_TRUE(pxChange->HasFailed());
    // Still the one request from the first start: a refused start sends nothing.
    EXPECT_EQ(Heard(TALMOR_MSGID_INVENTORY_REQUEST_ITEM), 1u);
}

TEST_F(ReloadAndChangeTest, AnUnknownKindIsReportedAndAKindTheGroupLacksIsStillAskedFor)
{
    GiveCurrentWeapon(RIFLE, 2, 0);
    TwinMade();
    Talmor_BehaviourParams_BTA_ChangeWeapon xParams(Change::uTYPE, Change::uTYPE);
    // None of the known kinds, so the start is refused and reported before a request goes out.
    xParams.m_iWeaponKind = 3;
    {
        Kelto_TestAssertCapture xCapture;
        // Begins as true, so the false checked below must have been written by the failed start.
        bool bStarted = true;
        Change* pxChange = Start<Change>(Change::uTYPE, &xParams, &bStarted);
        ASSERT_NE(pxChange, nullptr);
        EXPECT_FALSE(bStarted);
        EXPECT_TRUE(pxChange->HasFailed());
        EXPECT_TRUE(xCapture.Has("Talmor_Behaviour_BTA_ChangeWeapon::DoChangeWeapon() - Tried to change to unknown weapon type"));
        EXPECT_EQ(Heard(TALMOR_MSGID_INVENTORY_REQUEST_ITEM), 0u);
    }
    // No "other" weapon: the group is asked for no item, and its answer (sent to the twin) decides.
    xParams.m_iWeaponKind = Talmor_Inventory_Item::WEAPON_KIND_OTHER;
    bool bStarted = false;
    Change* pxOther = Start<Change>(Change::uTYPE, &xParams, &bStarted);
    ASSERT_NE(pxOther, nullptr);
    EXPECT_TRUE(bStarted);
    EXPECT_FALSE(pxOther->HasFailed());
    ASSERT_EQ(Heard(TALMOR_MSGID_INVENTORY_REQUEST_ITEM), 1u);
    // Item 0 means that no weapon of the kind was found. The request goes out all the same and the
    // node does not fail, unlike with an unknown kind.
    EXPECT_EQ(m_pxClient->m_axSeen.back().auWords, (std::vector<u32>{Talmor_Inventory_System::uGROUP_WEAPON, 0u}));
}

TEST_F(ReloadAndChangeTest, WeaponQueriesOfTheInventory)
{
    ScriptedWeapon* pxRifle = GiveCurrentWeapon(RIFLE, 2, 0);
    ScriptedWeapon* pxPistol = GiveWeapon(PISTOL, 3, 1);
    ScriptedWeapon* pxThing = GiveWeapon(GRENADE, 7, 0, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE);
    EXPECT_EQ(pxRifle->GetWeaponKind(), Talmor_Inventory_Item::WEAPON_KIND_RIFLE);
    EXPECT_EQ(pxPistol->GetWeaponKind(), Talmor_Inventory_Item::WEAPON_KIND_PISTOL);
    // The kind follows the slot: 0 is a rifle, 1 a pistol, and slot 2 makes the same item "other".
    // That is why the search for a pistol further down finds nothing and returns 0.
    pxPistol->SetSlot(2);
    EXPECT_EQ(pxPistol->GetWeaponKind(), Talmor_Inventory_Item::WEAPON_KIND_OTHER);
    EXPECT_EQ(pxThing->GetWeaponKind(), Talmor_Inventory_Item::WEAPON_KIND_OTHER) << "slot 0, but no weapon";
    EXPECT_EQ(m_pxWeapons->FindFirstItemOfWeaponKind(Talmor_Inventory_Item::WEAPON_KIND_RIFLE), RIFLE);
    EXPECT_EQ(m_pxWeapons->FindFirstItemOfWeaponKind(Talmor_Inventory_Item::WEAPON_KIND_PISTOL), 0u);
    EXPECT_TRUE(pxRifle->IsReadyToUse());
    EXPECT_FALSE(pxRifle->IsInUse());
    pxRifle->BeBusy();
    EXPECT_FALSE(pxRifle->IsReadyToUse());
}

TEST_F(ReloadAndChangeTest, BlocksKeepTheirVersions)
{
    struct Case
    {
        const char* szName;
        u32 uType;
        u32 uVersion;
        bool bRead;
    };
    const Case axCases[] = {
        {"reload 2", Reload::uTYPE, 2, true},   {"reload 0", Reload::uTYPE, 0, true},
        {"reload 3", Reload::uTYPE, 3, false},  {"change 0", Change::uTYPE, 0, true},
        {"change 1", Change::uTYPE, 1, false},
    };
    for (const Case& x : axCases)
    {
        // A block is written by a new node and its version byte is then replaced, so the cases
        // differ in nothing but the version. Reload accepts 0 and 2 and refuses 3; change accepts
        // 0 and refuses 1.
        Vesk_Behaviour* pxWritten = m_pxBrain->CreateBehaviour(x.uType);
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        pxWritten->WriteToChunkStream(xOut);
        m_pxBrain->DestroyBehaviour(pxWritten);
        // Copies the bytes up to the write position, leaving out the unused rest of the buffer.
        std::vector<u8> auc(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
        // The version's low byte comes first, and these versions are small enough for it to hold
        // them whole.
        auc[0] = static_cast<u8>(x.uVersion);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        Vesk_Behaviour* pxRead = m_pxBrain->CreateBehaviour(x.uType);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxRead->ReadFromChunkStream(xIn), x.bRead) << x.szName;
        if (!x.bRead)
        {
            EXPECT_TRUE(xCapture.Has("unhandled chunk version (" + std::to_string(x.uVersion) + ")")) << x.szName;
        }
        m_pxBrain->DestroyBehaviour(pxRead);
    }
}
} // namespace

namespace
{
TEST_F(ReloadAndChangeTest, TheCatalogueBuildsEveryWeaponActionInTheActorBrain)
{
    struct Case
    {
        u32 uType;
        const char* szClass;
        const char* szEditorName;
    };
    const Case axCases[] = {
        {1002, "Talmor_Behaviour_BTA_FireWeapon", "Fire Weapon"},
        {1003, "Talmor_Behaviour_BTA_ReloadWeapon", "Reload Weapon"},
        {1006, "Talmor_Behaviour_BTA_ChangeWeapon", "Change Weapon"},
        {1012, "Talmor_Behaviour_BTA_ThrowGrenade", "Throw Grenade"},
        {1016, "Talmor_Behaviour_BTA_MountTurret", "Mount Turret"},
        {1017, "Talmor_Behaviour_BTA_DismountTurret", "Dismount Turret"},
        {1031, "Talmor_Behaviour_BTA_ReactToGrenade", "React To Grenade"},
    };
    // The soldier's own brain, not the test's: the catalogue's rows alone make these.
    Vesk_Project_Brain xBrain(&m_xOwner);
    for (const Case& x : axCases)
    {
        Kelto_String sName;
        EXPECT_STREQ(xBrain.GetBehaviourName(sName, x.uType).GetString(), x.szClass);
        Vesk_Behaviour* pxNode = xBrain.CreateBehaviour(x.uType);
        ASSERT_NE(pxNode, nullptr) << x.szClass;
        // Checks the type of the built node itself, since a row could carry the right name and
        // still create another class.
        EXPECT_TRUE(pxNode->IsBaseOrDerivativeOf(x.uType)) << x.szClass;
        EXPECT_EQ(pxNode->GetBrain(), &xBrain);
        xBrain.DestroyBehaviour(pxNode);
        // The params are made without the brain and belong to the test, which deletes them; the
        // node goes back through DestroyBehaviour.
        Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(x.uType, x.uType);
        ASSERT_NE(pxParams, nullptr) << x.szEditorName;
        EXPECT_STREQ(pxParams->GetName(), x.szEditorName);
        EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(x.uType));
        delete pxParams;
    }
    // Comes after the last node has been destroyed and before the brain, a local, goes out of
    // scope.
    xBrain.Shutdown();
}
} // namespace
