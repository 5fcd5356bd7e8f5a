// The radial damage's questions about the server traps.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"

namespace
{
Talmor_ServerEntity_Trap* TrapAt(u32 uIndex)
{
    // Walked afresh each time, as the actors are: an explosion may destroy traps between two calls.
    u32 u = 0;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Trap> it(&Talmor_ServerEntity_Trap::GetList(), true); !it.IsFinished();
         it.Next(), ++u)
        if (u == uIndex)
            return it.GetCurrent();
    return nullptr;
}
} // namespace

u32 Talmor_EntityDamage_World::GetNumTraps()
{
    u32 uCount = 0;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Trap> it(&Talmor_ServerEntity_Trap::GetList(), true); !it.IsFinished();
         it.Next())
        ++uCount;
    return uCount;
}

Talmor_ServerEntity_PhysicalObject* Talmor_EntityDamage_World::GetTrap(u32 uIndex) { return TrapAt(uIndex); }

bool Talmor_EntityDamage_World::IsTrapInBox(u32 uIndex, const Kelto_Bounding_Box& xBox)
{
    Talmor_ServerEntity_Trap* pxTrap = TrapAt(uIndex);
    return pxTrap && pxTrap->IsInBox(xBox);
}
