#ifndef KELTO_FACIALANIMATION_TEST_SUPPORT_H
#define KELTO_FACIALANIMATION_TEST_SUPPORT_H

// Records written by the facial-animation writers or byte by byte, read back through memory
// streams, and a small animation with a six-bone skin and named hierarchy animations for the
// muscle groups to play.

#include <functional>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/support/kelto_test_bytes.h"

template <class T> std::vector<u8> Kelto_FacialTest_Write(const T& rxObject)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    rxObject.WriteToChunkStream(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

template <class T> void Kelto_FacialTest_Read(T& rxObject, const std::vector<u8>& auBytes)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auBytes.size()), static_cast<const void*>(auBytes.data()));
    rxObject.ReadFromChunkStream(xStream);
}

inline const char* const KELTO_FACIALTEST_SKIN = "facial_test_skin";

// A one-bone hierarchy animation of one second under the name.
inline u32 Kelto_FacialTest_Anim(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) && pxAnim->BoneAnims.empty())
    {
        pxAnim->Initialise(1, 1.0f, false);
        pxAnim->GetBoneAnim(0)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, 0);
        pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, 0);
        pxAnim->MakeCompressedKeyFrames();
    }
    return Kelto_GetHashID(szName);
}

// Six bones in a chain, bone i parented to i - 1.
inline std::unique_ptr<Kelto_Animation> Kelto_FacialTest_MakeAnimation()
{
    Kelto_TestAnimationSkin(KELTO_FACIALTEST_SKIN, 6);
    return std::make_unique<Kelto_Animation>(Kelto_GetHashID(KELTO_FACIALTEST_SKIN));
}

// A handler on a given animation, clocked by the step it is given, that notes its updates.
class Kelto_FacialTestHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    Kelto_FacialTestHandler(u32 uFaceHash, Kelto_Animation* pxAnimation)
        : Kelto_FacialAnimation_AnimationHandler(uFaceHash, "FacialAnimation", 128, 0), m_pxAnimation(pxAnimation)
    {
    }
    ~Kelto_FacialTestHandler() override { DestroyAnimationGroup(m_pxAnimation); }
    void Update(f32 fTimeStep) override
    {
        m_afSteps.push_back(fTimeStep);
        if (m_pxOrder)
            m_pxOrder->push_back(this);
        if (m_fnDuring)
            m_fnDuring();
        if (m_pxAnimation)
            UpdateAnimation(fTimeStep, m_pxAnimation);
    }

    Kelto_Animation* m_pxAnimation;
    std::vector<f32> m_afSteps;
    std::vector<const Kelto_FacialTestHandler*>* m_pxOrder = nullptr;
    std::function<void()> m_fnDuring;
};

#endif
