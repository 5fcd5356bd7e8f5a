#ifndef TALMOR_BULLETCAM_WORLD_H
#define TALMOR_BULLETCAM_WORLD_H

// What the bullet camera's path analysis asks of the world: sight lines and a small probe moved or
// placed through it. The game's answers are the engine's queries; tests give their own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_BulletCam_World
{
public:
    virtual ~Talmor_BulletCam_World() = default;
    // Whether a line of sight against the world and the entities, ignoring one entity, hits nothing.
    virtual bool IsSightClear(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength,
                              u32 uIgnoreGuid) = 0;
    // The physics body of the entity (client or server object, or container), -1 for none.
    virtual s32 GetIgnoreHandle(u32 uGuid) = 0;
    // How far a cube of the half extent may move along the movement before it meets something,
    // ignoring the body. bAllBodies adds the actors to the world and the dynamic bodies.
    virtual f32 SweepDistance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                              s32 iIgnoreHandle, bool bAllBodies) = 0;
    // The same sweep against everything, ignoring two bodies. Worlds that do not tell bodies apart
    // may keep this default, which ignores the first only.
    virtual f32 SweepDistanceIgnoringTwo(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                                         s32 iIgnoreHandle, s32 iSecondIgnoreHandle)
    {
        (void)iSecondIgnoreHandle;
        return SweepDistance(xFrom, xMovement, fHalfExtent, iIgnoreHandle, true);
    }
    // Whether the cube fits at the point, ignoring the body.
    virtual bool CanPlaceProbe(const Kelto_Vector_3& xPosition, f32 fHalfExtent, s32 iIgnoreHandle) = 0;

    // The game's world unless a test set its own.
    static Talmor_BulletCam_World& Get();
    static void Set(Talmor_BulletCam_World* pxWorld);
};

#endif
