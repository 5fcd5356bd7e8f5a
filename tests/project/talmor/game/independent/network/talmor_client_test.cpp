/*
 * Sends the client packed trail records and checks which particle trails it asks for in return.
 * The fixture gives one shooter a weapon group, Arm puts a rifle with chosen ammunition trails in
 * its hands, and Receive packs a record naming two owners and passes it to the client's message
 * handler. A ClientTrailEffects object stands in for the particle system and notes each request.
 * It has to exist before Receive runs, because it hooks itself into the shared trail pool on
 * construction. The tests then compare the noted templates and point counts with the expected
 * ones.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"

using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon ClientTrailWeapon;
const u32 uTRAIL_SHOOTER = 5700;
// Arm adds its running count to the rifle and ammunition bases, so the first rifle is 0x51A700A1
// with ammunition 0x51A700C1. The bases lie 0x20 apart, which leaves room for 32 rifles before a
// rifle's hash equals one already used for ammunition.
const u32 uTRAIL_RIFLE = 0x51A700A0;
const u32 uTRAIL_AMMO = 0x51A700C0;
const u32 uTRAIL_AMMO_BLUEPRINT_TYPE = 0x2D6282F8;
const u32 uTRAIL_KEY_AMMO_TYPE = 0xA2AC3708;
const u32 uTRAIL_KEY_ITEM_TYPE = 0x51DDE356;
const u32 uTRAIL_KEY_TRAIL_PFX = 0x4C0F397C;
const u32 uTRAIL_KEY_RICOCHET_PFX = 0xEEDDACE5;
const u32 uTRAIL_PFX = 0x7A000001;
const u32 uTRAIL_RICOCHET_PFX = 0x7A000002;

// The particle trails the pool makes, by template.
class ClientTrailEffects : public Talmor_RangedWeapon_TrailEffects
{
public:
    // The pool holds a plain pointer to this object, set here and cleared by the destructor, so
    // the object must outlive each call the pool makes to it. Only one can be installed at a time.
    ClientTrailEffects() { Talmor_RangedWeapon_TrailPool::SetEffects(this); }
    ~ClientTrailEffects() override { Talmor_RangedWeapon_TrailPool::SetEffects(nullptr); }
    u32 CreateWithDirection(u32 uTemplate, const Kelto_Vector_3&, const Kelto_Vector_3&, u32, u32,
                            const Kelto_Spline& xSpline) override
    {
        // The second value is the spline's point count less two: a spline of five points is noted
        // as 3. The value is unsigned, so a spline of fewer than two points would show up as a
        // number near 2^32 and fail the comparison.
        m_axMade.push_back({uTemplate, xSpline.GetNumberOfPoints() - 2});
        // Handles count up from 1, so 0 is not handed out as an effect. A handle stays valid until
        // Release takes it out of the set.
        m_xLive.insert(++m_uNext);
        return m_uNext;
    }
    bool IsValid(u32 uEffect) override { return m_xLive.count(uEffect) != 0; }
    void Release(u32 uEffect) override { m_xLive.erase(uEffect); }
    std::vector<std::pair<u32, u32>> m_axMade;
    std::set<u32> m_xLive;
    u32 m_uNext = 0;
};

class TalmorClientTrailTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        Kelto_Platform_RecordMainThread();
        // The weapon's settings are shared by all its instances, so they are reset here and again
        // in TearDown to keep one test's settings out of the next.
        ClientTrailWeapon::ResetSharedSettings();
        Talmor_RangedWeapon_TrailPool::Create();
        m_pxOwner = new talmor_weapon_test::ClientOwner(uTRAIL_SHOOTER);
        m_pxSystem = new Talmor_Inventory_System(m_pxOwner);
        m_pxOwner->m_pxInventory = m_pxSystem;
        m_pxSystem->SetMaster();
        m_pxGroup = new Talmor_Inventory_Group(m_pxSystem, Talmor_Inventory_System::uGROUP_WEAPON,
                                               Talmor_Inventory_Group::KIND_WEAPONS);
    }
    void TearDown() override
    {
        // The owner's pointer to the inventory is cleared before the inventory is deleted, so the
        // owner holds no dangling pointer while the two are taken down.
        m_pxOwner->m_pxInventory = nullptr;
        delete m_pxSystem;
        delete m_pxOwner;
        Talmor_RangedWeapon_TrailPool::Destroy();
        ClientTrailWeapon::FreeEffects();
        ClientTrailWeapon::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // The shooter holds a rifle whose ammunition draws the given trails (each rifle and ammunition new).
    void Arm(u32 uTrail, u32 uRicochet)
    {
        // The count goes up first, so both blueprints and the rifle of one call share the same
        // number. A failed ASSERT below leaves only this function; the calling test runs on.
        ++m_uArmed;
        // The rifle's blueprint names the ammunition by hash, and the rifle is made only when both
        // blueprints exist. A trail of 0 is still written as a parameter, and the tests use it to
        // mean no trail.
        AddBlueprint(uTRAIL_AMMO_BLUEPRINT_TYPE, uTRAIL_AMMO + m_uArmed,
                     {Param::HashKey(uTRAIL_KEY_TRAIL_PFX, uTrail), Param::HashKey(uTRAIL_KEY_RICOCHET_PFX, uRicochet)});
        AddBlueprint(ClientTrailWeapon::uWEAPON_BLUEPRINT_TYPE, uTRAIL_RIFLE + m_uArmed,
                     {Param{uTRAIL_KEY_ITEM_TYPE, 'i', 0, 1, 0.0f}, Param::HashKey(uTRAIL_KEY_AMMO_TYPE, uTRAIL_AMMO + m_uArmed)});
        ClientTrailWeapon::Create(m_pxGroup, uTRAIL_RIFLE + m_uArmed);
        ASSERT_TRUE(m_pxGroup->SetCurrentItem(uTRAIL_RIFLE + m_uArmed, true, false, false));
    }
    u32 m_uArmed = 0;
    // A trail record of five points, the last two after a ricochet, as another machine sends it.
    static void Receive(u32 uFirstOwner, u32 uSecondOwner)
    {
        Talmor_EntityDamage_Trail xTrail{};
        xTrail.m_uNumPoints = 5;
        // Points 0 to 2, at heights 10, 20 and 30, come before the ricochet, and points 3 and 4,
        // at 40 and 50, after it. This matches the counts 3 and 2 in the expected trails.
        xTrail.m_uSplitIndex = 3;
        xTrail.m_xOrigin = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        for (u32 u = 0; u < 5; ++u)
            xTrail.m_axPoints[u] = Kelto_Vector_3(0.0f, 1.0f, 10.0f * static_cast<f32>(u + 1));
        xTrail.m_uFirstOwnerGuid = uFirstOwner;
        xTrail.m_uSecondOwnerGuid = uSecondOwner;
        Talmor_EntityDamage_Message_Trail xWriter;
        xWriter.WriteRecord(xTrail);
        // The message is built from the writer's own ID, size and bytes. It stays this function's
        // to free once the handler has returned.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        ASSERT_NE(pxMessage, nullptr);
        Talmor_Client::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }

    talmor_weapon_test::ClientOwner* m_pxOwner = nullptr;
    Talmor_Inventory_System* m_pxSystem = nullptr;
    Talmor_Inventory_Group* m_pxGroup = nullptr;
};
} // namespace

// Another machine's shot draws its tracer here with its weapon's ammunition: the path up to the
// ricochet with the trail, the rest with the ricochet trail (the trail again when it has none).
TEST_F(TalmorClientTrailTest, AnotherMachinesTrailIsDrawnWithItsWeaponsAmmunitionTrails)
{
    struct Case
    {
        const char* szName;
        u32 uRicochet;
        u32 uFirstOwner, uSecondOwner;
        std::vector<std::pair<u32, u32>> axMade;
    };
    // The fixture makes no owner 999 or 5799. The first case therefore shows that the second
    // owner's weapon is used when the first is unknown, and the last expects an empty list rather
    // than some default trail.
    const Case axCases[] = {
        {"the weapon's owner named second", uTRAIL_RICOCHET_PFX, 999, uTRAIL_SHOOTER,
         {{uTRAIL_PFX, 3}, {uTRAIL_RICOCHET_PFX, 2}}},
        {"no second owner: the first's weapon", uTRAIL_RICOCHET_PFX, uTRAIL_SHOOTER, 0,
         {{uTRAIL_PFX, 3}, {uTRAIL_RICOCHET_PFX, 2}}},
        {"no ricochet trail", 0, uTRAIL_SHOOTER, 0, {{uTRAIL_PFX, 3}, {uTRAIL_PFX, 2}}},
        {"an owner this machine does not know", uTRAIL_RICOCHET_PFX, 5799, 0, {}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The recorder is made anew for each case after the rifle is in hand, so its list starts
        // empty and holds only what this record draws.
        Arm(uTRAIL_PFX, x.uRicochet);
        ClientTrailEffects xEffects;
        Receive(x.uFirstOwner, x.uSecondOwner);
        EXPECT_EQ(xEffects.m_axMade, x.axMade);
    }
}

// A weapon whose ammunition draws no trail makes none.
TEST_F(TalmorClientTrailTest, AnAmmunitionWithoutATrailDrawsNone)
{
    // Only the main trail is 0 here. The ricochet trail is set, so an empty list shows that the
    // part after the ricochet is not drawn either.
    Arm(0, uTRAIL_RICOCHET_PFX);
    ClientTrailEffects xEffects;
    Receive(uTRAIL_SHOOTER, 0);
    EXPECT_TRUE(xEffects.m_axMade.empty());
}
