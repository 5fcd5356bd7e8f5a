#ifndef TALMOR_MOVES_ACTOR_FIXTURE_H
#define TALMOR_MOVES_ACTOR_FIXTURE_H

// A client actor with its animation handler, a weapon of its own and the animation-state data of
// that weapon, whose moves play on the move tests' animation double: the turn, reaction and
// stance moves read all three. Its velocity is set by the test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_factory.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

namespace talmor_moves_fixture
{
const u32 uACTOR_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uACTOR_BP = 0xAB000494;
// The animation set the weapon's state entries name.
const u32 uANIM_SET = 0xAB000495;
// The six turns: 45, 90, 180 degrees, each negative then positive.
const u32 auTURNS[6] = {0xD01, 0xD02, 0xD03, 0xD04, 0xD05, 0xD06};

class Actor : public Talmor_ClientEntity_Actor
{
public:
    Actor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    Talmor_Inventory_Item* GetCurrentWeapon() override { return m_pxWeapon; }
    void GetVelocity(Kelto_Vector_3& rxVelocity) override { rxVelocity = m_xVelocity; }
    bool IsAI() const override { return m_bAI; }
    bool IsPlayer() const override { return !m_bAI; }
    void SetAI(bool bAI) { m_bAI = bAI; }
    void SetPlayer(bool) {}
    bool m_bAI = true;
    Talmor_Inventory_Item* m_pxWeapon = nullptr;
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class Weapon : public Talmor_Inventory_Item
{
public:
    Weapon() : Talmor_Inventory_Item(CLASS_WEAPON, nullptr, 0) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

// A weapon of the weapon class proper, outside any inventory: never holstered, hung at no marker, so never
// in the hand; it counts the draws asked of it.
class Gun : public Talmor_InventoryItem_Weapon
{
public:
    Gun() : Talmor_InventoryItem_Weapon(CLASS_WEAPON, nullptr, 0) {}
    u32 GetAmmoType() const override { return 0; }
    void OnBeginUsage(u32, u32) override {}
    void OnUsageStateChange(u32, u32) override {}
    bool CanBeginIdling(bool, u32) override
    {
        ++m_uDraws;
        return true;
    }
    u32 m_uDraws = 0;
};

class Fixture : public kelto_move_test::MoveFixture
{
protected:
    void SetUp() override
    {
        MoveFixture::SetUp();
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Talmor_Moves_FreeReactionSequences();
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Kelto_TestAnimationSkin("moves_fixture_skin", 4);
        Kelto_HierarchyAnim* pxCycle = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim("moves_fixture_cycle", pxCycle);
        pxCycle->m_fLength = 1.0f;
        pxCycle->m_fSpeed = 1.0f;
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            m_apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_SingleRig>());
            Talmor_Actor_AnimStateData_SingleRig& rxEntry = *m_apxEntries.back();
            rxEntry.m_uFirstValue = uANIM_SET;
            rxEntry.m_uAnimationHash = pxCycle->GetHashID();
            for (u32 k = 0; k < 6; ++k)
                rxEntry.m_auMoreRigAnimationHashes[k] = auTURNS[k];
            m_ppxCells[u] = &rxEntry;
        }
        for (u32 uTurn : auTURNS)
            m_xSkin.m_xAnimation.m_axAnims[uTurn].fLength = 1.0f;
        m_xWeapon = std::make_unique<Weapon>();
        m_xGun = std::make_unique<Gun>();
    }
    void TearDown() override
    {
        for (size_t u = 0; u < m_apxActors.size(); ++u)
        {
            Actor* pxActor = m_apxActors[u];
            pxActor->SetSkin(m_apxOwnSkins[u]);
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        Talmor_Moves_FreeReactionSequences();
        Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        MoveFixture::TearDown();
    }
    // The actor blueprint, with any further parameters of its own, and the animation-set blueprints with the given
    // entries; others may follow.
    void LoadBlueprints(const std::vector<TestType>& axMore, const std::vector<TestParam>& axActorMore = {})
    {
        std::vector<TestParam> axActor = {TestParam::Hash("skin", Kelto_GetHashID("moves_fixture_skin"))};
        axActor.insert(axActor.end(), axActorMore.begin(), axActorMore.end());
        std::vector<TestType> axTypes = {{uACTOR_BP_TYPE, {{uACTOR_BP, uACTOR_BP, 0, axActor}}}};
        axTypes.insert(axTypes.end(), axMore.begin(), axMore.end());
        Kelto_Blueprint_System::Reset();
        LoadTestBody(WriteTestBody(1, false, axTypes), false);
    }
    Actor* MakeActor(u32 uGuid, bool bAI)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Actor* pxActor = new Actor();
        m_apxActors.push_back(pxActor);
        pxActor->SetBlueprintTypeHash(uACTOR_BP_TYPE);
        pxActor->SetBlueprintHash(uACTOR_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetAI(bAI);
        pxActor->SetPlayer(!bAI);
        pxActor->m_pxWeapon = m_xWeapon.get();
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateAnimations();
        Step();
        // The handler's states come from the actor's own skin; its moves play on the double.
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->Update();
        m_apxOwnSkins.push_back(pxActor->GetSkin());
        pxActor->SetSkin(&m_xSkin);
        return pxActor;
    }
    static Talmor_Movement_System& SystemOf(Actor* pxActor) { return *pxActor->GetTalmorMovementSystem(); }
    // Every actor here aims through its body rig, which glides a new aim in one network interval late: a test
    // that needs the actor to look somewhere already sets the rig's aim at once.
    static void AimAtOnce(Actor* pxActor, const Kelto_Vector_3& xDirection)
    {
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
        ASSERT_TRUE(pxHandler && pxHandler->GetBodyRig());
        pxHandler->GetBodyRig()->SetAimDirectionNow(xDirection);
    }
    void RunFrame(Actor* pxActor)
    {
        Step();
        SystemOf(pxActor).Update();
    }
    // A start record of the given size: the common 60 bytes, then the floats.
    static std::vector<u8> Record(u32 uMove, const Talmor_MoveStartData& xCommon, u32 uSize,
                                  const std::vector<f32>& afAfter)
    {
        std::vector<u8> auc(Talmor_MoveStartData::uSIZE + 4 * afAfter.size() + uSize, 0);
        Talmor_MoveStartData x = xCommon;
        x.SetMoveHash(uMove);
        x.Write(auc.data());
        for (size_t u = 0; u < afAfter.size(); ++u)
            std::memcpy(auc.data() + Talmor_MoveStartData::uSIZE + 4 * u, &afAfter[u], 4);
        auc.resize(uSize);
        return auc;
    }
    static Kelto_Message_MoveStart Request(const std::vector<u8>& aucPayload)
    {
        Kelto_Message_MoveStart x;
        x.Read(aucPayload.data(), static_cast<u32>(aucPayload.size()));
        x.m_pucPayload = aucPayload.data();
        x.m_uPayloadSize = static_cast<u32>(aucPayload.size());
        return x;
    }

    kelto_move_test::MoveSkinDouble m_xSkin;
    std::unique_ptr<Weapon> m_xWeapon;
    std::unique_ptr<Gun> m_xGun;
    std::vector<Actor*> m_apxActors;
    std::vector<Kelto_PhysicalObject_Skin*> m_apxOwnSkins;
    bool m_bOwnLists = false;
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_SingleRig>> m_apxEntries;
};
} // namespace talmor_moves_fixture

#endif
