/*
 * Answers the bullet camera's questions about free space with the engine's line tests, movement
 * sweeps and placement tests. A caller turns an entity's GUID into a physics handle with
 * GetIgnoreHandle and passes it to the sweeps, so that this body does not stop the probe. Sweeps
 * answer with a distance, not a hit flag, so a blocked move shows as a result shorter than the
 * movement asked for. Nothing is remembered between queries.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"

#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

namespace
{
class BulletCamGameWorld final : public Talmor_BulletCam_World
{
public:
    bool IsSightClear(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength,
                      u32 uIgnoreGuid) override
    {
        // A line of no length counts as clear, without a query.
        if (fLength <= 0.0f)
            return true;
        const Kelto_LOS_InputData xInput(xFrom, xDirection, uIgnoreGuid, fLength);
        const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
        // No result at all means nothing was hit. Otherwise both the world and the entity fields
        // must be empty, as either one alone blocks the sight.
        return !pxResult || (!pxResult->m_bHitWorld && pxResult->m_uEntityHit == Kelto_LOS::uNO_ENTITY);
    }
    s32 GetIgnoreHandle(u32 uGuid) override
    {
        if (Talmor_ClientEntity_PhysicalObject* pxClient = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, false))
        {
            const s32 iHandle = pxClient->GetPhysicsHandle();
            // A client object without a body is not the end of the search: the server object of
            // the same GUID may still have one.
            if (iHandle != -1)
                return iHandle;
            const Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
            return pxServer ? pxServer->GetPhysicsObjectHandle() : -1;
        }
        if (const Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
            return pxServer->GetPhysicsObjectHandle();
        return -1;
    }
    f32 SweepDistance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                      s32 iIgnoreHandle, bool bAllBodies) override
    {
        Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xFrom), Kelto_AVector3(xMovement), Kelto_OBB(fHalfExtent), 1,
                                           2, true, true, true, bAllBodies, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
        xQuery.SetIgnoreHandle(iIgnoreHandle);
        const Kelto_Physics_MovementQueryResult xResult(xQuery);
        // The length of the movement the query allowed: a 10 unit move stopped after 4 gives 4, an
        // unhindered one gives 10.
        return Kelto_Vector_3(xResult.m_xMovement).Magnitude();
    }
    f32 SweepDistanceIgnoringTwo(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                                 s32 iIgnoreHandle, s32 iSecondIgnoreHandle) override
    {
        // Matches the query in SweepDistance with bAllBodies true; keep the two in step, or the
        // same route could measure differently with one and two ignored bodies.
        Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xFrom), Kelto_AVector3(xMovement), Kelto_OBB(fHalfExtent), 1,
                                           2, true, true, true, true, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
        xQuery.SetIgnoreHandle(iIgnoreHandle);
        xQuery.SetSecondIgnoreHandle(iSecondIgnoreHandle);
        const Kelto_Physics_MovementQueryResult xResult(xQuery);
        return Kelto_Vector_3(xResult.m_xMovement).Magnitude();
    }
    bool CanPlaceProbe(const Kelto_Vector_3& xPosition, f32 fHalfExtent, s32 iIgnoreHandle) override
    {
        // The box reaches the half extent to both sides of its centre: 0.25 gives a cube with
        // sides of 0.5.
        const Kelto_CollisionObject_Box xBox(-fHalfExtent, fHalfExtent, -fHalfExtent, fHalfExtent, -fHalfExtent,
                                             fHalfExtent);
        // The cache is local to the call, so each placement test starts with a fresh one. It is
        // declared before the features built on it and so outlives them.
        Kelto_Physics_EnvironmentCache xCache;
        Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
        const Kelto_Matrix_3x3 xIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        // The placement test has no body to leave out: the target's own body counts against the probe.
        (void)iIgnoreHandle;
        return Kelto_Physics_Placement::CanPlaceAt(xPosition, xIdentity, xBox, 2, 0xFFFFFFFFu, 0xFFFF, true, true,
                                                   xFeatures);
    }
};

Talmor_BulletCam_World*& BulletCamWorldPointer()
{
    static Talmor_BulletCam_World* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_World& Talmor_BulletCam_World::Get()
{
    static BulletCamGameWorld s_xGame;
    return BulletCamWorldPointer() ? *BulletCamWorldPointer() : s_xGame;
}

// Stores the pointer without taking ownership; null returns Get to the game's world.
void Talmor_BulletCam_World::Set(Talmor_BulletCam_World* pxWorld) { BulletCamWorldPointer() = pxWorld; }
