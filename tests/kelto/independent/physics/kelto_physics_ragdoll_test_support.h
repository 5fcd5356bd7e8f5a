#ifndef KELTO_PHYSICS_RAGDOLL_TEST_SUPPORT_H
#define KELTO_PHYSICS_RAGDOLL_TEST_SUPPORT_H

// Ragdoll fixtures: an animation double with a fixed pose of bone transforms,
// and descriptions written as "RAGD" chunk bodies: a chain of bones straight up,
// one capsule per bone and a joint between neighbours.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "tests/support/kelto_test_bytes.h"

class Kelto_TestRagdollAnimation : public Kelto_Physics_RagdollAnimation
{
public:
    struct Entry
    {
        Kelto_Quat m_xRotation;
        Kelto_Vector_3 m_xPosition;
    };

    // A chain: bone i sits fSpacing above its parent i - 1.
    explicit Kelto_TestRagdollAnimation(u32 uBones, float fSpacing = 0.3f)
    {
        for (u32 i = 0; i < uBones; ++i)
        {
            m_aiParents.push_back(static_cast<s32>(i) - 1);
            Entry e;
            e.m_xRotation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            e.m_xPosition = Kelto_Vector_3(0.0f, i ? fSpacing : 0.0f, 0.0f);
            m_axPose.push_back(e);
        }
    }

    bool HasSkin() const override { return m_bHasSkin; }
    u32 GetSkinBoneCount() const override { return static_cast<u32>(m_aiParents.size()); }
    s32 GetParentIndex(u32 uBone) const override { return m_aiParents[uBone]; }
    bool HasPose() const override { return m_bHasPose; }
    u32 GetPoseEntryCount() const override { return static_cast<u32>(m_axPose.size()); }
    u32 GetPoseFlags() const override { return m_uPoseFlags; }
    void GetPoseEntry(u32 uEntry, Kelto_Quat& q, Kelto_Vector_3& p) const override
    {
        q = m_axPose[uEntry].m_xRotation;
        p = m_axPose[uEntry].m_xPosition;
    }
    void SetPoseEntry(u32 uEntry, const Kelto_Quat& q, const Kelto_Vector_3& p) override
    {
        m_axPose[uEntry].m_xRotation = q;
        m_axPose[uEntry].m_xPosition = p;
        ++m_uEntriesWritten;
    }
    bool GetRootMotion(Kelto_Vector_3& xMotion) const override
    {
        xMotion = m_xRootMotion;
        return m_bHasRootMotion;
    }
    u32 GetOwnerGuid() const override { return 999; }
    void SetWorldTransform(const Kelto_Vector_3& p, const Kelto_Matrix_3x3& m) override
    {
        m_xWorldPosition = p;
        m_xWorldOrientation = m;
    }
    void UpdateTimersForced() override {}
    void Advance(float) override {}
    void UpdateHierarchy() override {}
    void OnPoseWritten() override { ++m_uPoseWrites; }
    void SetLocalBounds(const Kelto_Bounding_Box& xBounds) override { m_xLocalBounds = xBounds; }
    void SetAlpha(float fAlpha) override { m_fAlpha = fAlpha; }

    std::vector<s32> m_aiParents;
    std::vector<Entry> m_axPose;
    bool m_bHasSkin = true;
    bool m_bHasPose = true;
    bool m_bHasRootMotion = false;
    u32 m_uPoseFlags = 0;
    Kelto_Vector_3 m_xRootMotion{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xWorldPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xWorldOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Kelto_Bounding_Box m_xLocalBounds;
    u32 m_uPoseWrites = 0;
    u32 m_uEntriesWritten = 0;
    float m_fAlpha = 1.0f;
};

struct Kelto_TestRagdollSpec
{
    u32 m_uBones = 3;
    float m_fSpacing = 0.3f;
    float m_fRadius = 0.08f;
    s32 m_iShapeKind = 1;
    float m_fSwing1 = 0.5f;
    float m_fSwing2 = 0.3f;
    float m_fTwist = 0.3f;
    // Bones from this one on keep their animation (no part).
    u32 m_uFirstUndriven = ~0u;
};

// A version-19 body: bone i driven by capsule i along its bone's up axis (the capsule's third axis is the bone's
// second), centred half a spacing above the bone; joints between neighbouring capsules at their meeting point.
inline Kelto_TestBytes Kelto_TestRagdollBody(const Kelto_TestRagdollSpec& s)
{
    auto Matrix = [](Kelto_TestBytes& b, const float (&m)[9]) {
        for (float f : m)
            b.F32(f);
    };
    // Rows: the object's axes in the bone's axes (x = x, y = -z, z = y), and its inverse.
    const float afObjectInBone[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    const float afBoneInObject[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float h = s.m_fSpacing * 0.5f;
    const u32 uObjects = s.m_uFirstUndriven < s.m_uBones ? s.m_uFirstUndriven : s.m_uBones;
    Kelto_TestBytes b;
    b.U32(s.m_uBones);
    for (u32 i = 0; i < s.m_uBones; ++i)
    {
        Matrix(b, afBoneInObject);
        b.F32(0.0f).F32(-h).F32(0.0f);
        b.U32(i < uObjects ? i : Kelto_Physics_Ragdoll_Description::uINVALID_INDEX).U32(0);
        b.String("");
    }
    b.U32(uObjects);
    for (u32 i = 0; i < uObjects; ++i)
    {
        Matrix(b, afObjectInBone);
        b.F32(0.0f).F32(0.0f).F32(h);
        b.F32(s.m_fRadius).F32(s.m_fRadius).F32(h);
        b.U32(i).S32(s.m_iShapeKind).F32(1.0f).F32(0.008f);
        b.String("");
    }
    const u32 uJoints = uObjects ? uObjects - 1 : 0;
    b.U32(uJoints);
    for (u32 i = 0; i < uJoints; ++i)
    {
        Matrix(b, afIdentity);
        Matrix(b, afIdentity);
        b.F32(0.0f).F32(0.0f).F32(h);
        b.F32(0.0f).F32(0.0f).F32(-h);
        b.U32(i).U32(i + 1).U32(0);
        Matrix(b, afIdentity);
        Matrix(b, afIdentity);
        b.U8(1).F32(s.m_fTwist).F32(s.m_fSwing1).F32(s.m_fSwing2);
        b.String("");
    }
    b.String("");
    b.String("");
    return b;
}

inline Kelto_Physics_Ragdoll_Description* Kelto_TestRagdollDescription(const char* szName,
                                                                      const Kelto_TestRagdollSpec& s)
{
    Kelto_Physics_Ragdoll_Description* pxDescription = Kelto_Physics_Ragdoll_Description::Create(szName);
    if (!pxDescription)
        return nullptr;
    const Kelto_TestBytes b = Kelto_TestRagdollBody(s);
    Kelto_Chunk_Memory_Stream xStream(b.Size(), static_cast<const void*>(b.Get().data()));
    pxDescription->ReadFromChunkStream(xStream, 19);
    return pxDescription;
}

#endif
