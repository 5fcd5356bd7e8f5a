// Faces and face animations through the facial animation system's chunk readers, then played.
// The input is: a byte whose low bits give the handler's time step, a little-endian u16 giving
// how many of the following bytes form the body of a "FACE" chunk (the face's hash, then its
// record), and the rest the body of a "FAAN" chunk (the face animation's hash and record). The
// face then builds its controller group on a fixture animation, a handler plays the face
// animation there for a few frames, and the eye-bone modifier turns the posed eye bones; the
// handler's values must cover every muscle group and the eye bones must stay finite for finite
// data. After each input the bank goes and no face or face animation may be left.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
const u32 FUZZ_FACE_BANK = 0x51A79EAFu;
const char* const FUZZ_FACE_SKIN = "fuzz_facial_skin";

class FuzzHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    FuzzHandler(u32 uFace, Kelto_Animation* pxAnimation)
        : Kelto_FacialAnimation_AnimationHandler(uFace, "FacialAnimation", 128, 0), m_pxAnimation(pxAnimation)
    {
    }
    ~FuzzHandler() override { DestroyAnimationGroup(m_pxAnimation); }
    void Update(f32 fStep) override { UpdateAnimation(fStep, m_pxAnimation); }
    Kelto_Animation* m_pxAnimation;
};

// The body of one chunk, read the way the chunk reader hands it on: the hash, then the record.
template <class READ> void ReadBody(const u8* pucData, size_t uSize, READ&& fnRead)
{
    if (uSize < 4)
        return;
    Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
    u32 uHash = 0;
    xStream >> uHash;
    fnRead(uHash, xStream);
}

void WriteFacialSeeds()
{
    Kelto_Resource_System::CreateResourceBank(FUZZ_FACE_BANK, "FuzzFacial", 3);
    Kelto_FacialAnimation_Face xFace;
    xFace.SetNumMuscleGroups(2);
    xFace.GetMuscleGroup(0)->Set(2, 1, Kelto_GetHashID("fuzz_facial_pose"), 0);
    xFace.GetMuscleGroup(1)->Set(3, 2, Kelto_GetHashID("fuzz_facial_pose"), 0x51A79E9Fu);
    const Kelto_FacialAnimation_EyeBone axBones[2] = {{3, 0.0f, 0.0f, -0.5f, 0.5f, 3}, {4, 0.6f, 0.3f, -0.8f, 0.4f, 0}};
    xFace.SetEyeBones(axBones, 2);
    Kelto_FacialAnimation_FaceAnimation xAnimation;
    xAnimation.SetDuration(2.0f);
    xAnimation.SetNumMuscleGroupAnimations(3);
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, -1.0f, -1.0f}, {1.0f, 0.8f, 0.5f}};
    for (u32 u = 0; u < 3; ++u)
        xAnimation.GetMuscleGroupAnimation(u)->SetKeys(axKeys, 2);
    xAnimation.SetHasEyeParamAnimations(true);
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        const Kelto_FacialAnimation_EyeParamKey xKey = {0.0f, 0.2f * static_cast<f32>(j)};
        xAnimation.GetEyeParamAnimation(j)->SetKeys(&xKey, 1);
    }
    std::vector<u8> auFace = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 0x51A79E90u;
        xFace.WriteToChunkStream(s);
    });
    std::vector<u8> auAnimation = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 0x51A79E91u;
        xAnimation.WriteToChunkStream(s);
    });
    std::vector<u8> au = {0x02, (u8)(auFace.size() & 0xFF), (u8)(auFace.size() >> 8)};
    au.insert(au.end(), auFace.begin(), auFace.end());
    au.insert(au.end(), auAnimation.begin(), auAnimation.end());
    kelto_fuzz::WriteSeed("face_and_animation", au);
    Kelto_Resource_System::DestroyResourceBank(FUZZ_FACE_BANK);
}

bool Moderate(f32 f)
{
    return std::fabs(f) < 1.0e6f;
}

bool Finite(const Kelto_Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Resource_System::Initialise();
    kelto_fuzz::StartTarget(&WriteFacialSeeds);
    Kelto_FacialAnimation_System::Initialise();
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(FUZZ_FACE_SKIN, pxSkin))
    {
        pxSkin->Initialise(0, 7);
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        const s32 aiParents[7] = {-1, 0, 1, 2, 2, 2, 2};
        for (std::size_t i = 0; i < 7; ++i)
        {
            xSkeleton.m_aiParentBones[i] = aiParents[i];
            xSkeleton.m_axRestPose[i] = Kelto_Hierarchy_RestPose{{0.0f, 0.1f, 0.0f}, {0, 0, 0, 1}};
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 3 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const f32 fStep = 0.125f * static_cast<f32>(pucData[0] & 0x0F);
    const size_t uFaceBytes = std::min<size_t>(pucData[1] | (pucData[2] << 8), uSize - 3);
    const u8* pucFace = pucData + 3;
    const u8* pucAnimation = pucFace + uFaceBytes;
    const size_t uAnimationBytes = uSize - 3 - uFaceBytes;

    Kelto_Resource_System::CreateResourceBank(FUZZ_FACE_BANK, "FuzzFacial", 3);
    u32 uFace = 0, uAnimation = 0;
    ReadBody(pucFace, uFaceBytes, [&](u32 uHash, Kelto_Chunk_Stream& s) {
        uFace = uHash;
        Kelto_FacialAnimation_System::ReadFace(uHash, s);
    });
    ReadBody(pucAnimation, uAnimationBytes, [&](u32 uHash, Kelto_Chunk_Stream& s) {
        uAnimation = uHash;
        Kelto_FacialAnimation_System::ReadFaceAnimation(uHash, s);
    });
    // A second read of the same face must leave a readable face (in place or unchanged).
    if (pucData[0] & 0x80)
        ReadBody(pucFace, uFaceBytes, [](u32 uHash, Kelto_Chunk_Stream& s) { Kelto_FacialAnimation_System::ReadFace(uHash, s); });

    {
        Kelto_Animation xAnimation(Kelto_GetHashID(FUZZ_FACE_SKIN));
        xAnimation.Update(0.0f, true);
        FuzzHandler xHandler(uFace, &xAnimation);
        xHandler.SetEnabled(true);
        xHandler.SetDefaultEyeParams(0.1f, -0.2f, 0.0f, 0.3f, 0.5f, 0.0f);
        xHandler.PlayFaceAnimation(uAnimation, (pucData[0] & 0x40) != 0);
        for (int i = 0; i < 4; ++i)
        {
            xHandler.Update(fStep);
            const Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(uFace);
            if (pxFace && xHandler.GetAnimationGroupHash() && xHandler.GetNumValues() < pxFace->GetNumMuscleGroups())
                __builtin_trap();
            xAnimation.Update(0.0f, true);
            if (Kelto_FacialAnimation_BoneDataModifier* pxModifier = xHandler.GetBoneDataModifier())
                pxModifier->ModifyBoneData(0, 6);
        }
        // Moderate limits, eye bones and eye parameters (no overflow is possible in between) give
        // finite eye-bone rotations.
        const Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(uFace);
        Kelto_FacialAnimation_BoneDataModifier* pxModifier = xHandler.GetBoneDataModifier();
        if (pxFace && pxModifier && xAnimation.GetPose())
        {
            bool bFinite = true;
            for (u32 u = 0; u < Kelto_FacialAnimation_Face::NUM_EYE_LIMITS; ++u)
                bFinite = bFinite && Moderate(pxFace->GetEyeLimit(u));
            for (u32 u = 0; u < pxFace->GetNumEyeBones(); ++u)
            {
                const Kelto_FacialAnimation_EyeBone& rxBone = pxFace->GetEyeBone(u);
                bFinite = bFinite && Moderate(rxBone.m_fClosureAngleBlend0) && Moderate(rxBone.m_fClosureAngleBlend1) &&
                          Moderate(rxBone.m_fLidMinimum) && Moderate(rxBone.m_fLidMaximum);
            }
            for (u32 u = 0; u < 6; ++u)
                bFinite = bFinite && Moderate(pxModifier->GetEyeParam(u));
            if (bFinite)
            {
                pxModifier->ModifyBoneData(0, 6);
                for (u32 u = 3; u < 7; ++u)
                    if (!Finite(xAnimation.GetPose()->GetBone(u).m_xRotation))
                        __builtin_trap();
            }
        }
    }
    Kelto_Resource_System::DestroyResourceBank(FUZZ_FACE_BANK);
    if (Kelto_FacialAnimation_System::GetNumFaces() != 0 || Kelto_FacialAnimation_System::GetNumFaceAnimations() != 0)
        __builtin_trap();
    return 0;
}
