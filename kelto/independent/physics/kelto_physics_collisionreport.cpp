/*
 * Provides the shared pools behind the per-body touch lists, one per entry type because the
 * element sizes differ. Each is created by the first call that asks for it.
 */
#include "kelto/independent/physics/kelto_physics_collisionreport.h"

#include <new>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

// Both pools live until the process ends, so a body torn down during static
// destruction still finds them.
Kelto_MemPool& Kelto_Physics_ObjectCollisionReport::Pool()
{
    // Placement new into static storage registers no destructor for exit.
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool =
        new (s_aucStorage) Kelto_MemPool(16, sizeof(Kelto_Physics_ObjectCollisionReport), __FILE__, __LINE__);
    return *s_pxPool;
}

Kelto_MemPool& Kelto_Physics_EnvironmentCollisionReport::Pool()
{
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool =
        new (s_aucStorage) Kelto_MemPool(16, sizeof(Kelto_Physics_EnvironmentCollisionReport), __FILE__, __LINE__);
    return *s_pxPool;
}

u16 Kelto_Physics_EnvironmentCollisionReport::GetSurfaceFlags() const
{
    // The entry stores only the polygon id, so the flags are looked up at each call.
    return Kelto_Physics_Environment::GetFaceFlags(m_uPolygonId);
}
