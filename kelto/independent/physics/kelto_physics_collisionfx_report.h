#ifndef KELTO_PHYSICS_COLLISIONFX_REPORT_H
#define KELTO_PHYSICS_COLLISIONFX_REPORT_H

// Impacts that may deserve a sound, a particle effect or a decal. The
// physics adds them while it steps; the collision-effect system reads them
// later in the same frame. The list reads newest first and is emptied at the
// start of every physics update, so a report is seen in one frame only.
// Added to and read on the physics thread; the element pool takes its own lock.

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Physics_CollisionFXReport
{
public:
    Kelto_Physics_CollisionFXReport();
    // A report of one's own, outside the list: for effects started without a contact.
    Kelto_Physics_CollisionFXReport(const Kelto_AVector3& xPosition, const Kelto_AVector3& xVelocity,
                                    const Kelto_AVector3& xNormal, u32 uFirstGuid, s32 iFirstHandle, u32 uSecondGuid,
                                    s32 iSecondHandle, u32 uSurfaceValue);

    static void AddTwoBodyReport(const Kelto_AVector3& xPosition, const Kelto_AVector3& xVelocity, u32 uFirstGuid,
                                 s32 iFirstHandle, u32 uSecondGuid, s32 iSecondHandle, const Kelto_AVector3& xNormal);
    static void AddEnvironmentReport(const Kelto_AVector3& xPosition, const Kelto_AVector3& xVelocity,
                                     const Kelto_AVector3& xNormal, u32 uGuid, s32 iHandle, u32 uSurfaceValue);
    // Returns every element to the pool at once.
    static void ClearAll();
    static void DebugRender();

    static Kelto_Physics_CollisionFXReport* GetFirst() { return s_pxFirst; }
    Kelto_Physics_CollisionFXReport* GetNext() const { return m_pxNext; }

    const Kelto_AVector3& GetPosition() const { return m_xPosition; }
    const Kelto_AVector3& GetVelocity() const { return m_xVelocity; }
    const Kelto_AVector3& GetNormal() const { return m_xNormal; }
    u32 GetFirstGuid() const { return m_uFirstGuid; }
    u32 GetSecondGuid() const { return m_uSecondGuid; }
    s32 GetFirstHandle() const { return m_iFirstHandle; }
    s32 GetSecondHandle() const { return m_iSecondHandle; }
    u32 GetSurfaceValue() const { return m_uSurfaceValue; }

    // Blocks the pool holds now; none once the list was cleared.
    static u32 GetNumPoolBlocks();

private:
    static void Push(const Kelto_AVector3& xPosition, const Kelto_AVector3& xVelocity, const Kelto_AVector3& xNormal,
                     u32 uFirstGuid, s32 iFirstHandle, u32 uSecondGuid, s32 iSecondHandle, u32 uSurfaceValue);

    Kelto_AVector3 m_xPosition;
    Kelto_AVector3 m_xVelocity;
    Kelto_AVector3 m_xNormal;
    u32 m_uFirstGuid;
    u32 m_uSecondGuid;
    s32 m_iFirstHandle;
    s32 m_iSecondHandle;
    u32 m_uSurfaceValue;
    Kelto_Physics_CollisionFXReport* m_pxNext;

    static Kelto_Physics_CollisionFXReport* s_pxFirst;
};

#endif
