#ifndef KELTO_PHYSICS_RAGDOLL_DESCRIPTION_H
#define KELTO_PHYSICS_RAGDOLL_DESCRIPTION_H

// The static recipe of a ragdoll: per skeleton bone whether (and by which
// part) it is driven, per part its placement, shape, mass and damping, and
// the joints between parts with their limits. Descriptions are read from
// "RAGD" chunks, registered by the hash of their name and live until the
// ragdoll system shuts down; ragdolls only point at them.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Chunk_Stream;

class Kelto_Physics_Ragdoll_Description
{
public:
    static const u32 uINVALID_INDEX = 0x7FFFFFFF;
    static const u32 uPARENT_RELATIVE_INDEX = 0x7FFFFFFE;
    static const u32 uLATEST_VERSION = 19;

    struct Bone
    {
        Bone();
        Kelto_AMatrix3x3 m_xRotation;
        Kelto_AVector3 m_xOffset;
        u32 m_uCollisionObjectIndex;
        u32 m_uSecondIndex;
    };

    struct CollisionObject
    {
        CollisionObject();
        Kelto_AMatrix3x3 m_xRotation;
        Kelto_AVector3 m_xOffset;
        Kelto_AVector3 m_xHalfExtents;
        Kelto_AVector3 m_xInverseInertia;
        u32 m_uBoneIndex;
        s32 m_iShapeKind;
        float m_fInverseMass;
        float m_fDamping;

        // Half extents raised to at least 0.01 before use.
        void ComputeInverseInertia();
    };

    struct Joint
    {
        Joint();
        bool IsValid() const { return m_uIndexA != uINVALID_INDEX && m_uIndexB != uINVALID_INDEX; }
        Kelto_AMatrix3x3 m_xReferenceA;
        Kelto_AMatrix3x3 m_xReferenceB;
        Kelto_AMatrix3x3 m_xLimitFrameA;
        Kelto_AMatrix3x3 m_xLimitFrameB;
        Kelto_AVector3 m_xAnchorA;
        Kelto_AVector3 m_xAnchorB;
        u32 m_uIndexA;
        u32 m_uIndexB;
        u32 m_uThirdIndex;
        float m_fTwistLimit;
        float m_fSwingLimit1;
        float m_fSwingLimit2;
        bool m_bFlag;
    };

    Kelto_Physics_Ragdoll_Description();
    ~Kelto_Physics_Ragdoll_Description();
    Kelto_Physics_Ragdoll_Description(const Kelto_Physics_Ragdoll_Description&) = delete;
    Kelto_Physics_Ragdoll_Description& operator=(const Kelto_Physics_Ragdoll_Description&) = delete;

    // A new empty description under the name, or null when one of that name's hash exists.
    static Kelto_Physics_Ragdoll_Description* Create(const Kelto_String& xName);
    static Kelto_Physics_Ragdoll_Description* FindByHashID(u32 uHash);
    // Deletes every registered description.
    static void DestroyAll();
    static u32 GetNumRegistered();

    // The body of a "RAGD" chunk after its name. A body whose counts pass the bytes left or whose indices
    // point outside their arrays is refused with a report; the description then stays empty. False when refused.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion);

    u32 GetNumBones() const { return m_uNumBones; }
    u32 GetNumCollisionObjects() const { return m_uNumCollisionObjects; }
    u32 GetNumJoints() const { return m_uNumJoints; }
    const Bone& GetBone(u32 i) const { return m_pxBones[i]; }
    const CollisionObject& GetCollisionObject(u32 i) const { return m_pxCollisionObjects[i]; }
    const Joint& GetJoint(u32 i) const { return m_pxJoints[i]; }
    const Kelto_String& GetName() const { return m_xName; }

private:
    void Empty();
    bool ReadBody(Kelto_Chunk_Stream& xStream, u32 uVersion);

    u32 m_uNumBones;
    Bone* m_pxBones;
    u32 m_uNumCollisionObjects;
    CollisionObject* m_pxCollisionObjects;
    u32 m_uNumJoints;
    Joint* m_pxJoints;
    Kelto_String m_xName;
};

#endif
