#ifndef KELTO_PHYSICS_COLLISIONREPORT_H
#define KELTO_PHYSICS_COLLISIONREPORT_H

// What a body touched this frame: one entry per other body and one per
// environment polygon id. Entries come from two shared pools that are emptied
// wholesale at the start of every physics update, so nobody may keep one
// across frames.

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_MemPool;

class Kelto_Physics_ObjectCollisionReport
{
public:
    int m_iHandle;
    u32 m_uOwnerGuid;
    Kelto_Physics_ObjectCollisionReport* m_pxNextReport;

    static Kelto_MemPool& Pool();
};

class Kelto_Physics_EnvironmentCollisionReport
{
public:
    Kelto_AVector3 m_xNormal;
    u32 m_uPolygonId;
    Kelto_Physics_EnvironmentCollisionReport* m_pxNextReport;

    // The effective flags of the polygon the entry names.
    u16 GetSurfaceFlags() const;

    static Kelto_MemPool& Pool();
};

#endif
