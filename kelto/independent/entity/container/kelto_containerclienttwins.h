#ifndef KELTO_CONTAINERCLIENTTWINS_H
#define KELTO_CONTAINERCLIENTTWINS_H

// What the server side of a container asks of its client side on the same machine: the client
// container entity with the same GUID (the dedicated server runs the client side too) answers
// for its tree of client instances, its physics blocks, its constraint and waypoint-blocker parts
// and the impulses on its meshes. Every answer is "none" while that entity, its tree or the part
// does not exist. Main thread only.

#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

class Kelto_ContainerClientTwins : public Kelto_ServerContainerInstance_ClientTwins,
                                   public Kelto_ServerEntity_Container_ClientSide
{
public:
    // The answers both lookups fall back to when nothing else was set.
    static Kelto_ContainerClientTwins& Instance();

    // Kelto_ServerContainerInstance_ClientTwins
    bool GetMeshBoundingBox(u32 uGuid, Kelto_Container_UniqueID uID, Kelto_Bounding_Box& rxBox) override;
    bool GetSharedMeshCachedData(u32 uGuid, Kelto_Container_UniqueID uID, Kelto_Container_SharedMeshCachedData& rxData) override;
    f32 GetConstraintStrength(const Kelto_ClientContainerInstance& xTwin) override;
    bool GetConstraintBodyFrames(const Kelto_ClientContainerInstance& xTwin, Kelto_Vector_3 axPosition[2],
                                 Kelto_Quat axOrientation[2]) override;

    // Kelto_ServerEntity_Container_ClientSide
    bool GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& raxEntries) override;
    bool GetBlockingParts(u32 uGuid, Kelto_Container_UniqueID uID, std::vector<BlockingPart>& raxParts) override;
    bool GetMeshAnimationTime(u32 uGuid, Kelto_Container_UniqueID uID, f32& rfTime) override;
    const Kelto_ClientContainerInstance* FindClientInstance(u32 uGuid, Kelto_Container_UniqueID uID) override;
    bool GetPartBoundingSphere(u32 uGuid, Kelto_Container_UniqueID uID, f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    bool GetForceParts(u32 uGuid, std::vector<ForcePart>& raxParts) override;
    bool ApplyRadialImpulse(u32 uGuid, const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xFirst, const Kelto_Vector_3& xSecond,
                            const Kelto_ApplyForceData& xForce, s32 iPhysicsHandle) override;
    bool WakeDynamicPhysics(u32 uGuid, Kelto_Container_UniqueID uID) override;
    s32 GetPartPhysicsHandle(u32 uGuid, u32 uAttachmentKey, bool bSecond) override;
};

#endif
