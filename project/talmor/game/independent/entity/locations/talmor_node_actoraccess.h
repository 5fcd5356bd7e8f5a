#ifndef TALMOR_NODE_ACTORACCESS_H
#define TALMOR_NODE_ACTORACCESS_H

// What the game's location nodes ask of the server actors: whether an actor
// exists, its anchor point and the point others aim at. The nodes reach the
// actors only through this, so that they build and test without them; the
// server actor class installs its own answers when it starts.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_NodeActorAccess
{
public:
    virtual ~Talmor_NodeActorAccess() {}
    // Talmor_ServerEntity_Actor::FindByGUID found it.
    virtual bool ActorExists(u32 uActorGuid) = 0;
    virtual void SetAnchorPointGuid(u32 uActorGuid, u32 uAnchorGuid) = 0;
    // Clears the actor's anchor only when it is still uAnchorGuid.
    virtual void ClearAnchorPointGuidIf(u32 uActorGuid, u32 uAnchorGuid) = 0;
    // False when the actor does not exist.
    virtual bool GetTargetPoint(u32 uActorGuid, Kelto_Vector_3& rxPoint) = 0;

    // Null until the actors install theirs: then no actor exists for the nodes.
    static Talmor_NodeActorAccess* Get() { return s_pxAccess; }
    static void Set(Talmor_NodeActorAccess* pxAccess) { s_pxAccess = pxAccess; }

    static bool Exists(u32 uActorGuid) { return s_pxAccess && s_pxAccess->ActorExists(uActorGuid); }

private:
    static inline Talmor_NodeActorAccess* s_pxAccess = nullptr;
};

#endif
