// A ragdoll description's chunk body fed arbitrary bytes, then a ragdoll built from what loaded.
// The first byte chooses the chunk version (0 to 19); the rest is the body. When the description
// loaded with at most 64 bones, a ragdoll is made from a skeleton of that many bones (each the child
// of the one before, with one skin parent out of order when the second byte says so), stepped a few
// times, its pose written back, and destroyed. Every description and ragdoll is gone after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
class Skeleton : public Kelto_Physics_RagdollAnimation
{
public:
    Skeleton(u32 uBones, u32 uBadParent) : m_axRotations(uBones), m_axPositions(uBones), m_aiParents(uBones)
    {
        for (u32 i = 0; i < uBones; ++i)
        {
            m_axRotations[i] = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            m_axPositions[i] = Kelto_Vector_3(0.0f, i ? 0.25f : 0.0f, 0.0f);
            m_aiParents[i] = i == uBadParent ? static_cast<s32>(i) : static_cast<s32>(i) - 1;
        }
    }
    bool HasSkin() const override { return true; }
    u32 GetSkinBoneCount() const override { return static_cast<u32>(m_aiParents.size()); }
    s32 GetParentIndex(u32 uBone) const override { return m_aiParents[uBone]; }
    bool HasPose() const override { return true; }
    u32 GetPoseEntryCount() const override { return static_cast<u32>(m_aiParents.size()); }
    u32 GetPoseFlags() const override { return 0; }
    void GetPoseEntry(u32 i, Kelto_Quat& q, Kelto_Vector_3& p) const override
    {
        q = m_axRotations[i];
        p = m_axPositions[i];
    }
    void SetPoseEntry(u32 i, const Kelto_Quat& q, const Kelto_Vector_3& p) override
    {
        m_axRotations[i] = q;
        m_axPositions[i] = p;
    }
    bool GetRootMotion(Kelto_Vector_3& xMotion) const override
    {
        xMotion = Kelto_Vector_3(9.0f, 0.0f, 0.0f);
        return true;
    }
    u32 GetOwnerGuid() const override { return 999; }
    void SetWorldTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    void UpdateTimersForced() override {}
    void Advance(float) override {}
    void UpdateHierarchy() override {}
    void OnPoseWritten() override {}
    void SetLocalBounds(const Kelto_Bounding_Box&) override {}
    void SetAlpha(float) override {}

private:
    std::vector<Kelto_Quat> m_axRotations;
    std::vector<Kelto_Vector_3> m_axPositions;
    std::vector<s32> m_aiParents;
};

void WriteSeeds()
{
    // Version 19: two bones, two capsules, one joint between them.
    std::vector<u8> auSeed = {19};
    auto U32 = [&](u32 u) {
        for (int i = 0; i < 4; ++i)
            auSeed.push_back(static_cast<u8>(u >> (8 * i)));
    };
    auto F32 = [&](float f) {
        u32 u;
        static_assert(sizeof(u) == sizeof(f), "float is 32 bits");
        __builtin_memcpy(&u, &f, 4);
        U32(u);
    };
    auto Matrix = [&]() {
        for (int i = 0; i < 9; ++i)
            F32(i % 4 == 0 ? 1.0f : 0.0f);
    };
    auto String = [&]() { U32(0); };
    U32(2);
    for (u32 i = 0; i < 2; ++i)
    {
        Matrix();
        F32(0.0f), F32(0.0f), F32(0.0f);
        U32(i), U32(0), String();
    }
    U32(2);
    for (u32 i = 0; i < 2; ++i)
    {
        Matrix();
        F32(0.0f), F32(0.0f), F32(0.1f);
        F32(0.08f), F32(0.08f), F32(0.15f);
        U32(i), U32(1), F32(1.0f), F32(0.008f), String();
    }
    U32(1);
    Matrix(), Matrix();
    F32(0.0f), F32(0.0f), F32(0.15f), F32(0.0f), F32(0.0f), F32(-0.15f);
    U32(0), U32(1), U32(0);
    Matrix(), Matrix();
    auSeed.push_back(1);
    F32(0.3f), F32(0.5f), F32(0.3f);
    String(), String(), String();
    kelto_fuzz::WriteSeed("two_capsules_v19", auSeed);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    Kelto_Physics_System::Initialise();
    // The system's own pools go before the leak report at exit.
    std::atexit([] { Kelto_Physics_System::Shutdown(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_Physics_Ragdoll_Description* pxDescription = Kelto_Physics_Ragdoll_Description::Create("fuzz");
    if (!pxDescription)
        __builtin_trap();
    const u32 uVersion = pucData[0] % 20;
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1,
                            [&](Kelto_Chunk_Stream& s) { pxDescription->ReadFromChunkStream(s, uVersion); });
    const u32 uBones = pxDescription->GetNumBones();
    if (uBones && uBones <= 64)
    {
        Skeleton xSkeleton(uBones, uSize > 1 ? pucData[1] % (uBones + 1) : uBones);
        const Kelto_Matrix_3x3 xIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        const s32 iHandle = Kelto_Physics_Ragdoll::Create(pxDescription, &xSkeleton, Kelto_Vector_3(0.0f, 2.0f, 0.0f),
                                                          xIdentity, 0.1f);
        if (iHandle != -1)
        {
            Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::GetFromHandle(iHandle);
            pxRagdoll->ApplyImpulseToNearest(Kelto_AVector3(0.0f, 2.0f, 0.0f), Kelto_AVector3(1.0f, 0.0f, 0.0f));
            for (int i = 0; i < 4; ++i)
                pxRagdoll->Update();
            pxRagdoll->UpdateAnimation();
            Kelto_Physics_Ragdoll::Destroy(iHandle);
        }
    }
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    return 0;
}
