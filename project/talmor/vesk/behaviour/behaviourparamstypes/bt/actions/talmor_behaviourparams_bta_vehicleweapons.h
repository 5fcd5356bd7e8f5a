/*
 * Declares a common turret base, its two turrets and the tank's machine gun. The derived classes
 * contain no logic: their constructors pass a type number, a name and a class name to the base,
 * whose functions answer from what was stored. What sets the car's turret apart from the tank's is
 * therefore data, not code.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_VEHICLEWEAPONS_H
#define TALMOR_BEHAVIOURPARAMS_BTA_VEHICLEWEAPONS_H

// The parameters of the vehicle gunners: the car's and the tank's turret, which may be told to
// fire only on command, and the tank's machine gun, which has none of its own.

#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"

// What both turrets take; the second flag is kept for the tree data and not used.
class Talmor_BehaviourParams_BTA_VehicleTurret : public Vesk_BehaviourParams_BTA_Base
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;

    // Takes two type numbers: uParamsType goes on to the Vesk base, while uOwnType is kept for the
    // type test. The strings are stored as pointers and not copied, so they must outlive the
    // block, as string literals do.
    Talmor_BehaviourParams_BTA_VehicleTurret(u32 uParamsType, u32 uBehaviourType, u32 uOwnType, const char* szName,
                                             const char* szClass)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_uOwnType(uOwnType), m_szName(szName),
          m_szClass(szClass)
    {
    }
    bool IsBaseOrDerivativeOf(u32 uType) const override
    {
        // For a car turret this is true for 1033 and for what the base accepts, but the tank's
        // 1022 does not match m_uOwnType.
        return uType == m_uOwnType || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
    }
    const char* GetName() const override { return m_szName; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The initialiser matters when loading: version 0 data has no value for this, so a turret from
    // it stays free to fire without a command.
    bool m_bFireOnCommandOnly = false;
    bool m_bSecondFlag = false;

private:
    // Private and set only by the constructor, so a block's type test and names stay fixed while
    // its flags can be changed.
    u32 m_uOwnType;
    const char* m_szName;
    const char* m_szClass;
};

class Talmor_BehaviourParams_BTA_CarTurret : public Talmor_BehaviourParams_BTA_VehicleTurret
{
public:
    // Must equal the constant the class is registered under, or the block would be created for one
    // type and answer to another.
    static constexpr u32 uTYPE = 1033;
    Talmor_BehaviourParams_BTA_CarTurret(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_VehicleTurret(uParamsType, uBehaviourType, uTYPE, "Car Turret",
                                                   "Talmor_BehaviourParams_BTA_CarTurret")
    {
    }
};

class Talmor_BehaviourParams_BTA_TankTurret : public Talmor_BehaviourParams_BTA_VehicleTurret
{
public:
    static constexpr u32 uTYPE = 1022;
    Talmor_BehaviourParams_BTA_TankTurret(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_VehicleTurret(uParamsType, uBehaviourType, uTYPE, "Tank Turret",
                                                   "Talmor_BehaviourParams_BTA_TankTurret")
    {
    }
};

// Shares nothing with the turret base, so it has no fire-on-command flag; code that handles
// turrets through that base does not cover it.
class Talmor_BehaviourParams_BTA_TankMachineGun : public Talmor_BehaviourParams_BTA_Plain
{
public:
    static constexpr u32 uTYPE = 1024;
    Talmor_BehaviourParams_BTA_TankMachineGun(u32 uParamsType, u32 uBehaviourType)
        : Talmor_BehaviourParams_BTA_Plain(uParamsType, uBehaviourType, uTYPE, 0, "Tank Machine Gun",
                                           "Talmor_BehaviourParams_BTA_TankMachineGun")
    {
    }
};

#endif
