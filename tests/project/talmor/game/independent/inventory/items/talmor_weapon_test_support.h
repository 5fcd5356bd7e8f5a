/*
 * Supplies the owners and doubles that weapon tests build on. The animation view double registers
 * itself with the weapon class, answers from public fields and logs what is played. The client
 * owner is at once a client entity and an inventory owner, and hands out its attachment manager
 * and whichever inventory a test links to it. The concrete weapon fills in the abstract methods
 * with empty bodies and records its state changes.
 */
#ifndef TALMOR_WEAPON_TEST_SUPPORT_H
#define TALMOR_WEAPON_TEST_SUPPORT_H

// The weapon tests' owners: an animation view that answers what a test sets,
// a game client object that carries an inventory and an attachment manager
// (the client copy on this machine, found by GUID), and a concrete weapon.

#include <utility>
#include <vector>

#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

namespace talmor_weapon_test
{
using talmor_inventory_test::TestOwner;

class AnimationViewDouble : public Talmor_Weapon_AnimationView
{
public:
    AnimationViewDouble() { Talmor_InventoryItem_Weapon::SetAnimationView(this); }
    ~AnimationViewDouble() override { Talmor_InventoryItem_Weapon::SetAnimationView(nullptr); }
    bool HasBody(u32) override { return m_bBody; }
    u32 GetCombinedControllerFlags(u32) override { return m_uFlags; }
    bool IsDrawAnimationPlaying(u32) override { return m_bDrawPlaying; }
    bool IsPutAwayAnimationActive(u32) override { return m_bPutAwayActive; }
    bool StartDraw(u32) override
    {
        // Counts the request even when m_bAcceptDraw makes the answer false, so refused draws show
        // up as well.
        ++m_uDraws;
        return m_bAcceptDraw;
    }
    bool PlayPutAway(u32, u32 uAnimation, u32) override
    {
        m_auPutAways.push_back(uAnimation);
        return m_bAcceptPutAway;
    }
    u32 ResolveAnimation(u32, const Kelto_Blueprint*, u32 uKey) override
    {
        // The first pair with the key wins, so a later duplicate has no effect. A key not listed
        // resolves to 0.
        for (const auto& x : m_axAnimations)
            if (x.first == uKey)
                return x.second;
        return 0;
    }
    bool HasAnimationHandler(u32) override { return m_bHandler; }
    void PlayWeaponAnimation(u32, const WeaponAnimation& xAnimation, u32& ruPrimary, u32& ruAdditive) override
    {
        m_axPlayed.push_back(xAnimation);
        ruPrimary = ++m_uNextController;
        // The additive controller gets an ID only when an additive animation is given: a first
        // call with one yields 1 and 2, without one 1 and 0.
        ruAdditive = xAnimation.uAdditiveAnimation != 0 ? ++m_uNextController : 0;
    }
    // Controller 0 stands for none and so is not playing, whatever the flag says.
    bool IsControllerPlaying(u32, u32 uController) override { return uController != 0 && m_bControllersPlay; }

    bool m_bBody = false;
    u32 m_uFlags = 0;
    bool m_bDrawPlaying = false;
    bool m_bPutAwayActive = false;
    bool m_bAcceptDraw = true;
    bool m_bAcceptPutAway = true;
    bool m_bHandler = false;
    bool m_bControllersPlay = true;
    u32 m_uDraws = 0;
    u32 m_uNextController = 0;
    std::vector<u32> m_auPutAways;
    std::vector<std::pair<u32, u32>> m_axAnimations;
    std::vector<WeaponAnimation> m_axPlayed;
};

// The client object of an owner on this machine, with its inventory and markers.
class ClientOwner : public Talmor_ClientEntity_PhysicalObject, public TestOwner
{
public:
    static const u16 CLASS = 0x7012;
    // The two Kelto bases named here are virtual, so this class, as the most derived one, must
    // construct them itself; the GUID given to Kelto_Entity is the one the object is found by.
    explicit ClientOwner(u32 uGuid)
        : Kelto_Entity(CLASS, uGuid), Kelto_ClientEntity_PhysicalObject(CLASS),
          Talmor_ClientEntity_PhysicalObject(CLASS, false), TestOwner(uGuid, this, nullptr)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xAnimation);
        SetHealth(10.0f, 0.0f);
    }
    ~ClientOwner() override
    {
        // Attachments come off in this body, while m_xAnimation and the base classes still exist.
        // The lookup may give null, in which case there is nothing to remove.
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() override { return GetAttachmentManager(); }
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventory; }

    kelto_attachment_test::AnimationDouble m_xAnimation;
    // Null until a test links an inventory; the test must also clear it before that inventory
    // goes.
    Talmor_Inventory_System* m_pxInventory = nullptr;
};

class TestWeapon : public Talmor_InventoryItem_Weapon
{
public:
    TestWeapon(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_InventoryItem_Weapon(CLASS_WEAPON, pxGroup, uHash) {}
    u32 GetAmmoType() const override { return 0; }
    void OnBeginUsage(u32, u32) override {}
    void OnUsageStateChange(u32, u32) override {}
    void OnStateChange(u32 uFrom, u32 uTo) override
    {
        // Logged before the base class reacts, so a further change made during that reaction is
        // recorded after this one.
        m_auStates.push_back(uTo);
        Talmor_InventoryItem_Weapon::OnStateChange(uFrom, uTo);
    }
    std::vector<u32> m_auStates;
};
} // namespace talmor_weapon_test

#endif
