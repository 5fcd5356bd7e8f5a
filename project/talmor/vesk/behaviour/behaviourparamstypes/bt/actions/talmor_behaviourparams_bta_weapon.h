/*
 * Holds the per-node settings of the weapon actions and tells them apart by a numeric type id. The
 * actions with settings of their own, fire and change weapon, derive straight from the action base
 * and bring their own chunk version and stream methods. The rest derive from a plain class and
 * only hand it an id, a version and two strings, so one read and one write serve them all. In both
 * groups a type question is checked against the class's own id first and then passed to the action
 * base.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_WEAPON_H
#define TALMOR_BEHAVIOURPARAMS_BTA_WEAPON_H

// The parameters of the soldier's weapon actions: fire at a target, reload, change weapon,
// throw a grenade, react to grenades, mount and dismount a turret.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

// Only the action base block behind the class's own version.
class Talmor_BehaviourParams_BTA_Plain : public Vesk_BehaviourParams_BTA_Base
{
public:
    // The strings are kept as pointers and not copied, so they must outlive the object; the
    // derived classes pass literals, which do. uParamsType goes on to the base, while uOwnType is
    // what the type check compares.
    Talmor_BehaviourParams_BTA_Plain(u32 uParamsType, u32 uBehaviourType, u32 uOwnType, u32 uVersion,
                                     const char* szName, const char* szClass)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_uOwnType(uOwnType), m_uVersion(uVersion),
          m_szName(szName), m_szClass(szClass)
    {
    }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        // The plain class has no id of its own to ask for. With m_uOwnType at 1003, a query for
        // 1003 matches here, while one for 1002 is left to the base to answer.
        return uType == m_uOwnType || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
    }
    const char* GetName() const override { return m_szName; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

private:
    u32 m_uOwnType;
    // Comes from the derived class, 1 for those below, in place of a uCHUNK_VERSION constant.
    u32 m_uVersion;
    const char* m_szName;
    const char* m_szClass;
};

class Talmor_BehaviourParams_BTA_FireWeapon : public Vesk_BehaviourParams_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1002;
    static constexpr u32 uCHUNK_VERSION = 4;

    Talmor_BehaviourParams_BTA_FireWeapon(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        // Compares with the constant and not with the uParamsType given to the constructor, so
        // this half of the answer does not depend on what the creator passed.
        return uType == uTYPE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
    }
    const char* GetName() const override { return "Fire Weapon"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // A blackboard variable with no key until the tree data names one.
    Vesk_MetaValue m_xTarget;
    // The initialisers are the values an object has before a stream is read: of the three flags
    // only m_bFinishWhenTargetDead starts true.
    bool m_bFinishInsteadOfReloading = false;
    bool m_bFinishWhenTargetDead = true;
    bool m_bUseSecondUsage = false;
};

// Adds no fields and overrides nothing: the id, version and strings passed up are all that sets it
// apart from the other plain actions. A setting of its own would need its own stream methods, as
// those of the plain class would know nothing of it.
class Talmor_BehaviourParams_BTA_ReloadWeapon : public Talmor_BehaviourParams_BTA_Plain
{
public:
    static constexpr u32 uTYPE = 1003;
    Talmor_BehaviourParams_BTA_ReloadWeapon(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 1, "Reload Weapon",
                                           "Talmor_BehaviourParams_BTA_ReloadWeapon")
    {
    }
};

class Talmor_BehaviourParams_BTA_ChangeWeapon : public Vesk_BehaviourParams_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1006;
    static constexpr u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTA_ChangeWeapon(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        return uType == uTYPE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
    }
    const char* GetName() const override { return "Change Weapon"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Zero until a block is read or a caller sets it; the field is public and no range is enforced
    // here.
    s32 m_iWeaponKind = 0;
};

class Talmor_BehaviourParams_BTA_ThrowGrenade : public Talmor_BehaviourParams_BTA_Plain
{
public:
    static constexpr u32 uTYPE = 1012;
    Talmor_BehaviourParams_BTA_ThrowGrenade(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 1, "Throw Grenade",
                                           "Talmor_BehaviourParams_BTA_ThrowGrenade")
    {
    }
};

class Talmor_BehaviourParams_BTA_ReactToGrenade : public Talmor_BehaviourParams_BTA_Plain
{
public:
    static constexpr u32 uTYPE = 1031;
    Talmor_BehaviourParams_BTA_ReactToGrenade(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 1, "React To Grenade",
                                           "Talmor_BehaviourParams_BTA_ReactToGrenade")
    {
    }
};

class Talmor_BehaviourParams_BTA_MountTurret : public Talmor_BehaviourParams_BTA_Plain
{
public:
    // Ids do not follow the order of declaration: this one is 1016 and the action above it has
    // 1031. What matters is that no two classes share one, or the type check would take one for
    // the other.
    static constexpr u32 uTYPE = 1016;
    Talmor_BehaviourParams_BTA_MountTurret(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 1, "Mount Turret",
                                           "Talmor_BehaviourParams_BTA_MountTurret")
    {
    }
};

class Talmor_BehaviourParams_BTA_DismountTurret : public Talmor_BehaviourParams_BTA_Plain
{
public:
    static constexpr u32 uTYPE = 1017;
    Talmor_BehaviourParams_BTA_DismountTurret(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 1, "Dismount Turret",
                                           "Talmor_BehaviourParams_BTA_DismountTurret")
    {
    }
};

#endif
