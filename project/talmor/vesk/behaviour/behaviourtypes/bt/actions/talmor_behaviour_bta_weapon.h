#ifndef TALMOR_BEHAVIOUR_BTA_WEAPON_H
#define TALMOR_BEHAVIOUR_BTA_WEAPON_H

// The soldier's reload and change-weapon actions. Reload asks the current weapon for its
// reload usage and finishes once the weapon is ready again; change weapon asks the weapons
// group for the first weapon of a kind and finishes at once, the group switching over the
// frames after.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Inventory_Item;
class Talmor_ServerEntity_Actor;
class Vesk_Project_Brain;

// What the weapon actions share: the brain's actor and its current weapon.
namespace Talmor_WeaponActions
{
Talmor_ServerEntity_Actor* GetActor(const Vesk_Behaviour& xBehaviour);
// The mounted turret's weapon while the actor is on a turret, else its weapons group's current item.
Talmor_Inventory_Item* GetCurrentWeapon(const Vesk_Behaviour& xBehaviour);
Vesk_Project_Brain* GetProjectBrain(const Vesk_Behaviour& xBehaviour);
} // namespace Talmor_WeaponActions

class Talmor_Behaviour_BTA_ReloadWeapon : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1003;
    static constexpr u32 uCHUNK_VERSION = 2;
    static constexpr s32 iDIALOGUE_RELOADING = 36;
    enum ReloadState : u32
    {
        UNSET = 0,
        RELOAD = 1,
        RELOADING = 2,
        RELOADED = 3,
    };

    explicit Talmor_Behaviour_BTA_ReloadWeapon(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool CanBeInterrupted() override;
    bool GetDebugText(Kelto_String& rsText) override;

    u32 GetReloadState() const { return m_uReloadState; }
    bool IsDone() const { return m_bDone; }
    static const char* GetStateName(u32 uState);

private:
    u32 m_uReloadState;
    bool m_bDone;
    // The reload line is spoken once for each stay in RELOAD: every request reaches every client.
    bool m_bDialogueAsked;
};

class Talmor_Behaviour_BTA_ChangeWeapon : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1006;
    static constexpr u32 uCHUNK_VERSION = 0;
    static constexpr u32 uWEAPONS_GROUP = 0xD0CDC21C;

    explicit Talmor_Behaviour_BTA_ChangeWeapon(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    // Takes only the weapon kind of its own parameters.
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    s32 GetWeaponKind() const { return m_iWeaponKind; }
    static const char* GetKindName(s32 iKind);

private:
    bool DoChangeWeapon();

    s32 m_iWeaponKind;
};

#endif
