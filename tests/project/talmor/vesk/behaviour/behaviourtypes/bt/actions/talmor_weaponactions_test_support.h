/*
 * Brings up the systems the weapon behaviours run on, takes them down again after each test, and
 * puts scripted classes wherever a test has to decide an outcome. The brain is the hub: for a
 * behaviour type it reports a size and then constructs the object in memory it is handed, using
 * recording or scripted subclasses for some types. A test arms the soldier, starts a behaviour
 * through the fixture, changes public fields on the doubles and then reads their counters or the
 * messages the client heard. Much of the state is static, so the order of setup and teardown
 * matters.
 */
#ifndef TALMOR_WEAPONACTIONS_TEST_SUPPORT_H
#define TALMOR_WEAPONACTIONS_TEST_SUPPORT_H

// A world for the soldier's weapon actions: a real server actor (with the actor world double)
// driven by an actor brain that builds the weapon actions, a scriptable knowledge system and
// path-search pool, weapons whose states each test sets, and a client that hears what the
// actor sends.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_fireweapon.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_grenade.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_turret.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace weaponactions_test
{
const u32 SOLDIER = 7001;
const u32 FRIEND = 7002;
const u32 TARGET = 7003;
const u32 RIFLE = 0x7A110001;
const u32 PISTOL = 0x7A110002;
const u32 GRENADE = 0x7A110003;
const u32 DIALOGUE = 0x7A110004;
const u32 LINE_RELOADING = 0x7A110005;
const u32 LINE_GRENADE = 0x7A110006;
const u32 ALLEGIANCE = 0x6E6;
const u32 uKEY_ITEM_TYPE = 0x51DDE356;

// A weapon whose magazine each test fills, whose item type its blueprint names.
class ScriptedWeapon : public Talmor_Inventory_Item
{
public:
    ScriptedWeapon(Talmor_Inventory_Group* pxGroup, u32 uHash, s32 iClass)
        : Talmor_Inventory_Item(iClass, pxGroup, uHash)
    {
        // Relies on the state enumerators being contiguous from ACTIVATING to DEACTIVATING; each
        // one in that range is made valid.
        for (u32 uState = ACTIVATING; uState <= DEACTIVATING; ++uState)
            AddValidState(uState);
    }
    // Both updates are empty, so no item logic of their own competes with the states a test sets.
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    u32 GetRoundsInMagazine() const override { return m_uRounds; }
    // A count above the capacity also reads as full. The defaults, 10 of 10, are full, so a test
    // that needs room in the magazine lowers m_uRounds first.
    bool IsMagazineFull() const override { return m_uRounds >= m_uCapacity; }
    bool HasAlternativeUsage() const override { return m_bAlternative; }

    // The states a master's messages would bring this server copy to.
    void BeReady()
    {
        // Each pass takes one step towards idling and lets Update act on it. Six passes is the
        // limit, so a weapon that cannot get there does not hang the test; nothing reports that
        // case.
        for (int i = 0; i < 6 && !IsReadyToUse(); ++i)
        {
            const u32 uFrom = GetCurrentState();
            // The second attempt is made only when the first is refused in USING, and gives
            // END_USING as the state it comes from. ProgressIdling runs only if neither attempt
            // was accepted.
            if (!BeginIdling(uFrom, true, 0) && !(uFrom == USING && BeginIdling(END_USING, true, 0)))
                ProgressIdling();
            Update();
        }
    }
    void BeBusy(u32 uUsage = 3)
    {
        // Names IDLING as the state being left, whatever the weapon is doing, so it fits a weapon
        // that BeReady has already settled.
        BeginUsing(IDLING, uUsage, 0);
        Update();
    }

    u32 m_uRounds = 10;
    u32 m_uCapacity = 10;
    bool m_bAlternative = false;
};

// Answers the most recent heard sound a test sets.
class ScriptedKnowledge : public Vesk_Project_BrainKnowledge
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override {}
    bool HandleMessage(const Kelto_Message*) override { return false; }
    void Deactivate() override {}
    bool GetMostRecentSoundOfType(u32 uType, Kelto_Vector_3& rxPosition, u32& ruOrigin) override
    {
        // On a miss both outputs keep the caller's values; a sound has to be switched on and be of
        // the type asked for.
        if (!m_bHeard || uType != m_uType)
            return false;
        rxPosition = m_xPosition;
        ruOrigin = m_uOrigin;
        return true;
    }
    bool m_bHeard = false;
    u32 m_uType = 0x10005;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uOrigin = 999;
};

// A flee search that answers as a test scripts it.
class ScriptedReaction : public Talmor_Behaviour_BTA_ReactToGrenade
{
public:
    explicit ScriptedReaction(Vesk_Project_Brain* pxBrain) : Talmor_Behaviour_BTA_ReactToGrenade(pxBrain) {}
    // The functors are ignored and no search runs; only the number of starts is kept.
    void StartFleeSearch(Kelto_Navigation::NavigationFunctor*, Kelto_Navigation::NavigationFunctor*) override
    {
        ++m_uStarts;
    }
    s32 PollFleeSearch(Kelto_Vector_3& rxProbe) override
    {
        // The probe is written on every poll, even while the status is still FLEE_WORKING, which
        // is what polls return until a test changes m_iStatus.
        rxProbe = m_xProbe;
        return m_iStatus;
    }
    u32 m_uStarts = 0;
    s32 m_iStatus = FLEE_WORKING;
    Kelto_Vector_3 m_xProbe = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// The turret actions' move requests, recorded.
template <class Base> class RecordedTurretAction : public Base
{
public:
    explicit RecordedTurretAction(Vesk_Project_Brain* pxBrain) : Base(pxBrain) {}
    // Does not pass the call on to Base, so a request goes no further than this list, which keeps
    // the pairs in the order they were made.
    void RequestTurretMove(u32 uKind, u32 uGuid) override { m_axRequests.push_back({uKind, uGuid}); }
    std::vector<std::pair<u32, u32>> m_axRequests;
};

// The flee functors the brain lends, counted.
class LentFunctor : public Kelto_Navigation::NavigationFunctor
{
};

class WeaponActionsBrain : public Vesk_Project_Brain
{
public:
    explicit WeaponActionsBrain(Vesk_BrainOwner* pxOwner) : Vesk_Project_Brain(pxOwner) {}
    ~WeaponActionsBrain() override
    {
        // Done here and not left to the base destructor, because virtual calls made during a base
        // destructor no longer reach this class, and a functor from this class has to come back
        // through its own ReleasePathSearch.
        RemoveAllBehaviours();
        Shutdown();
    }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override { return new ScriptedKnowledge; }
    // Must agree with CreateBehaviourHere: the object is constructed in memory of this size, so a
    // type added or swapped there needs its size changed here as well.
    u32 GetBehaviourSize(u32 uType) override
    {
        switch (uType)
        {
        case 1002: return sizeof(Talmor_Behaviour_BTA_FireWeapon);
        case 1003: return sizeof(Talmor_Behaviour_BTA_ReloadWeapon);
        case 1006: return sizeof(Talmor_Behaviour_BTA_ChangeWeapon);
        case 1012: return sizeof(Talmor_Behaviour_BTA_ThrowGrenade);
        case 1016: return sizeof(RecordedTurretAction<Talmor_Behaviour_BTA_MountTurret>);
        case 1017: return sizeof(RecordedTurretAction<Talmor_Behaviour_BTA_DismountTurret>);
        // Covers both variants of this type, since ScriptedReaction derives from the real reaction
        // and so is at least as large.
        case 1031: return sizeof(ScriptedReaction);
        default: return Vesk_Project_Brain::GetBehaviourSize(uType);
        }
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        switch (uType)
        {
        case 1002: return ::new (pMemory) Talmor_Behaviour_BTA_FireWeapon(this);
        case 1003:
            // Stands in for a brain that cannot supply a reload behaviour, so the caller gets a
            // null pointer.
            if (m_bRefuseReload)
                return nullptr;
            return ::new (pMemory) Talmor_Behaviour_BTA_ReloadWeapon(this);
        case 1006: return ::new (pMemory) Talmor_Behaviour_BTA_ChangeWeapon(this);
        case 1012: return ::new (pMemory) Talmor_Behaviour_BTA_ThrowGrenade(this);
        case 1016: return ::new (pMemory) RecordedTurretAction<Talmor_Behaviour_BTA_MountTurret>(this);
        case 1017: return ::new (pMemory) RecordedTurretAction<Talmor_Behaviour_BTA_DismountTurret>(this);
        case 1031:
            if (m_bRealReaction)
                return ::new (pMemory) Talmor_Behaviour_BTA_ReactToGrenade(this);
            return ::new (pMemory) ScriptedReaction(this);
        default: return Vesk_Project_Brain::CreateBehaviourHere(uType, pMemory);
        }
    }
    Kelto_Navigation::NavigationFunctor* AcquirePathSearch(u32 uType) override
    {
        // A refused request is not logged, so m_auLent lists only the types of requests that were
        // let through.
        if (!m_bLend)
            return nullptr;
        m_auLent.push_back(uType);
        if (m_bNavigationFunctors)
            return Vesk_Project_Brain::AcquirePathSearch(uType);
        return new LentFunctor;
    }
    void ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor) override
    {
        if (!pxFunctor)
            return;
        // Null returns are not counted, so with every functor given back this equals the size of
        // m_auLent, provided each logged request produced one.
        ++m_uReturned;
        // Has to mirror AcquirePathSearch: plain functors are deleted, the others go back to the
        // base class. The flag must therefore not change while a functor is out.
        if (m_bNavigationFunctors)
            Vesk_Project_Brain::ReleasePathSearch(pxFunctor);
        else
            delete pxFunctor;
    }
    // The unchecked cast holds because CreateKnowledgeSystem builds exactly this type; it can be
    // used only once the knowledge system exists.
    ScriptedKnowledge& Knowledge() { return *static_cast<ScriptedKnowledge*>(GetKnowledgeSystem()); }

    bool m_bRefuseReload = false;
    bool m_bLend = true;
    // The shipped reaction node and the navigation system's own functors, for a real search.
    bool m_bRealReaction = false;
    bool m_bNavigationFunctors = false;
    std::vector<u32> m_auLent;
    u32 m_uReturned = 0;
};

// Its GUID is the soldier's; it stands where the soldier stands.
class WeaponActionsOwner : public vesk_test::DoubleOwner
{
public:
    // Returns a field of its own and not the soldier's position, so a test that moves one has to
    // move the other. The second argument is ignored.
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xPosition; }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation = m_xOrientation; }
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
};

class WeaponActionsTest : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        // Read before the base setup, so that TearDown shuts the lists down only if they were not
        // already running before this test.
        m_bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The hook, like the console's IO factory below, is set ahead of the Initialise call it is
        // meant for.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        Kelto_Physics_System::Initialise();
        // In place before the first actor is made, and removed in TearDown only after all entities
        // are gone.
        Talmor_ServerActor_World::Set(&m_xWorld);
        // A fixed seed makes random choices repeat from run to run.
        Kelto_Random::SetSeed(1234);
        m_xOwner.m_uGuid = SOLDIER;
        // Registered before the soldier is pointed at it. Two dialogue keys map to two distinct
        // lines, so Lines can tell which of them was spoken.
        serveractor_test::AddBlueprint(Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_DIALOGUE, DIALOGUE,
                                       {{Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[36], serveractor_test::Hash(LINE_RELOADING)},
                                        {Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[26], serveractor_test::Hash(LINE_GRENADE)}});
        m_pxSoldier = MakeActor(SOLDIER);
        m_pxSoldier->SetDialogueBlueprintHash(DIALOGUE);
        m_pxClient = new serveractor_test::ListeningClient(SOLDIER);
        m_pxWeapons = new Talmor_Inventory_Group(m_pxSoldier->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON,
                                                 Talmor_Inventory_Group::KIND_WEAPONS);
        m_pxBrain = new WeaponActionsBrain(&m_xOwner);
        m_pxBrain->Initialise();
    }
    void TearDown() override
    {
        // Behaviours are destroyed through the brain, so they go before it, and the brain goes
        // before the entities its behaviours act on.
        DestroyNodes();
        delete m_pxBrain;
        m_pxBrain = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        Talmor_ServerActor_World::Set(nullptr);
        Kelto_Physics_System::Shutdown();
        Kelto_Blackboard_System::Shutdown();
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_ServerEntity_Actor::ShutdownActorStatics();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        // This list outlives the fixture, so it is emptied to keep one test's blueprints out of
        // the next.
        serveractor_test::TestBlueprintTypes().clear();
        if (!m_bListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    static Talmor_ServerEntity_Actor* MakeActor(u32 uGuid)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        // Create does not hand the actor back, so it is looked up by GUID; a failed lookup gives
        // null. Each actor made here gets the same allegiance, so one meant for another side has
        // to be changed afterwards.
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (pxActor)
        {
            pxActor->SetActive(true);
            pxActor->SetAllegiance(ALLEGIANCE);
        }
        return pxActor;
    }
    // A weapon of the weapons group, current and ready.
    ScriptedWeapon* GiveWeapon(u32 uHash, s32 iItemType, u32 uSlot, s32 iClass = Talmor_Inventory_Item::CLASS_WEAPON)
    {
        // A weapon given again in a test keeps its blueprint, with the item type of this time.
        if (const Kelto_Blueprint* pxKnown = Kelto_Blueprint_System::GetBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uHash))
            const_cast<Kelto_Blueprint_Parameter*>(const_cast<Kelto_Blueprint*>(pxKnown)->GetParameterTable().Find(uKEY_ITEM_TYPE))
                ->m_xValue.SetInt(iItemType);
        else
            serveractor_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uHash,
                                           {{uKEY_ITEM_TYPE, serveractor_test::Int(iItemType)}});
        // The blueprint must exist by now, as the weapon reads it next. The weapon is only built
        // and slotted here; GiveCurrentWeapon is what requests it and makes it ready.
        ScriptedWeapon* pxWeapon = new ScriptedWeapon(m_pxWeapons, uHash, iClass);
        pxWeapon->InitialiseFromBlueprint();
        pxWeapon->SetSlot(uSlot);
        return pxWeapon;
    }
    ScriptedWeapon* GiveCurrentWeapon(u32 uHash = RIFLE, s32 iItemType = 2, u32 uSlot = 0,
                                      s32 iClass = Talmor_Inventory_Item::CLASS_WEAPON)
    {
        ScriptedWeapon* pxWeapon = GiveWeapon(uHash, iItemType, uSlot, iClass);
        // The group is asked for the item and updated before the weapon's own states are driven to
        // ready.
        m_pxWeapons->RequestItem(uHash, true);
        m_pxWeapons->Update();
        pxWeapon->BeReady();
        return pxWeapon;
    }
    // A node of the type built by the brain with the params, started.
    template <class T> T* Start(u32 uType, const Vesk_BehaviourParams* pxParams, bool* pbStarted = nullptr)
    {
        // T has to match what the brain builds for uType, because the cast at the end is
        // unchecked: 1031 is a ScriptedReaction only while m_bRealReaction is false.
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(uType);
        EXPECT_NE(pxNode, nullptr);
        if (!pxNode)
            return nullptr;
        if (pxParams)
            pxNode->HandleParams(pxParams);
        // Listed before it starts, so it is stopped and destroyed later even if Start returns
        // false.
        m_apxNodes.push_back(pxNode);
        const bool bStarted = pxNode->Start();
        if (pbStarted)
            *pbStarted = bStarted;
        return static_cast<T*>(pxNode);
    }
    // From now on the group's requests go to the soldier's client twin, as once the twin exists.
    void TwinMade()
    {
        // Written only for its effect on the group; the bytes are dropped with the stream.
        Kelto_Chunk_Memory_Stream xOut(4096, true);
        m_pxWeapons->WriteToClientCreateStream(xOut);
    }
    // The client twin's word that the weapons group switches to the item.
    void TwinSwitches(u32 uItem)
    {
        // Eight bytes: the group at offset 0 and the item at offset 4. The inventory handles it
        // directly, with no network in between, and the message is freed here afterwards.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_INVENTORY_CHANGE_ITEM, 8, 0);
        pxMessage->WriteU32(0, Talmor_Inventory_System::uGROUP_WEAPON);
        pxMessage->WriteU32(4, uItem);
        m_pxSoldier->GetInventory()->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    void DestroyNodes()
    {
        for (Vesk_Behaviour* pxNode : m_apxNodes)
        {
            pxNode->Stop();
            m_pxBrain->DestroyBehaviour(pxNode);
        }
        // Emptying the list lets a test call this midway without TearDown destroying the same
        // nodes twice. Pointers returned by Start are dangling from then on.
        m_apxNodes.clear();
    }
    u32 Heard(u16 usID) const { return m_pxClient->Count(usID); }
    u32 UsageRequests(u32 uUsage) const
    {
        u32 uCount = 0;
        // The usage sits in bits 8 to 15 of the third word, so 0x0305 counts as usage 3. The
        // length is checked first, so a shorter message is skipped and not read past its end.
        for (const kelto_network_test::SeenMessage& x : m_pxClient->m_axSeen)
            if (x.usID == TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE && x.auWords.size() >= 3 &&
                ((x.auWords[2] >> 8) & 0xFFu) == uUsage)
                ++uCount;
        return uCount;
    }
    u32 Lines(u32 uLine) const
    {
        u32 uCount = 0;
        // The conditional binds more loosely than the && chain, so the whole chain decides between
        // 1 and 0, and the first word is read only when there is one.
        for (const kelto_network_test::SeenMessage& x : m_pxClient->m_axSeen)
            uCount += x.usID == KELTO_MSG_PLAY_DIALOGUE_EVENT && !x.auWords.empty() && x.auWords[0] == uLine ? 1u : 0u;
        return uCount;
    }

    bool m_bListsWereUp = false;
    serveractor_test::WorldDouble m_xWorld;
    // Held by value in the fixture, so it outlives the brain that is given its address.
    WeaponActionsOwner m_xOwner;
    Talmor_ServerEntity_Actor* m_pxSoldier = nullptr;
    serveractor_test::ListeningClient* m_pxClient = nullptr;
    Talmor_Inventory_Group* m_pxWeapons = nullptr;
    WeaponActionsBrain* m_pxBrain = nullptr;
    std::vector<Vesk_Behaviour*> m_apxNodes;
};
} // namespace weaponactions_test

#endif
