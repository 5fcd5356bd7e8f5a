#ifndef KELTO_ANIMATION_TEST_SUPPORT_H
#define KELTO_ANIMATION_TEST_SUPPORT_H

// A controller on the base of the controller tree that lays fixed values into its group's
// pose and records what it is told, and skins made in the animation system's skin set.

#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"

class Kelto_TestAnimController : public Kelto_AnimationController
{
public:
    Kelto_TestAnimController(u32 uHashID, u32 uFlags, u32 uPriority) : Kelto_AnimationController(uHashID, uFlags, uPriority)
    {
        m_xBone.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        m_xBone.m_xRotation = Kelto_Maths::IdentityQuat;
    }
    ~Kelto_TestAnimController() override
    {
        if (GetOwner())
            GetOwner()->GetControllerData().RemoveControllerAnimation(GetHashID(), this);
        ++Destroyed();
    }
    static int& Destroyed()
    {
        static int s_iDestroyed = 0;
        return s_iDestroyed;
    }

    u32 GetEventFlags() const override { return m_uEventFlags; }
    u32 ApplyBones(const Kelto_Hierarchy&, u32 uFirstBone, u32 uLastBone, u32, f32 fWeight, bool,
                   Kelto_AnimationController_Group* pxParentGroup) override
    {
        ++m_iApplyBones;
        Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
        if (!pxPose)
            return 0;
        for (u32 u = uFirstBone; u <= uLastBone && u < pxPose->GetNumberOfBones(); ++u)
            pxPose->BlendBone(u, m_xBone, m_bDelta, fWeight);
        m_uLastBoneAsked = uLastBone;
        return 1;
    }
    u32 EncloseBounds(Kelto_Bounding_Box&) override { return 0; }
    u32 ApplyDeltas(const Kelto_Hierarchy&, f32 fWeight, bool, bool bSpherical,
                    Kelto_AnimationController_Group* pxParentGroup) override
    {
        ++m_iApplyDeltas;
        Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
        if (!pxPose)
            return 0;
        if (!m_bGivesRootDeltas)
            return 1;
        pxPose->BlendDeltaPosition(m_xDelta, m_bDelta, fWeight, bSpherical);
        return 1;
    }
    bool MayGiveRootDeltas() const override { return m_bGivesRootDeltas; }
    bool HandleMessage(u32 uMessage, void* pParameter) override
    {
        m_auMessages.push_back(uMessage);
        m_apParameters.push_back(pParameter);
        if (uMessage == KAC_MESSAGE_FINISH_WHEN_FLAGGED || uMessage == KAC_MESSAGE_OVERRIDDEN)
        {
            bool bFinish = false;
            const bool bTaken = TakeOverrideMessage(uMessage, bFinish);
            if (bFinish)
                m_bFinished = true;
            return bTaken;
        }
        if (uMessage == KAC_MESSAGE_FINISH)
            m_bFinished = true;
        return true;
    }
    void Update(f32, bool) override { ++m_iUpdates; }
    bool IsDelta() const override { return m_bDelta; }
    bool KeepsOverriddenSiblings() const override { return (GetFlags() & KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS) != 0; }
    bool IsFinished() const override { return m_bFinished; }
    bool IsReadyForDestruction() const override
    {
        return m_bFinished && (GetFlags() & KAC_FLAG_DESTROY_WHEN_FINISHED) != 0;
    }
    f32 GetRemainingTime() const override { return m_fRemaining; }
    Kelto_AnimationController* CloneInto(Kelto_Animation& rxAnimation) const override
    {
        Kelto_TestAnimController* pxClone = new Kelto_TestAnimController(GetHashID(), GetFlags(), GetPriority());
        pxClone->m_xBone = m_xBone;
        Kelto_AnimationController_Group* pxParent = rxAnimation.GetControllerGroup(GetParentHashID());
        rxAnimation.GetControllerData().AddControllerAnimation(pxClone, GetTween() ? GetTween()->Clone() : nullptr,
                                                               pxParent, rxAnimation);
        return pxClone;
    }

    // Builds one and hangs it in the animation's tree (null parent: the root group).
    static Kelto_TestAnimController* Add(Kelto_Animation& rxAnimation, u32 uHashID, u32 uPriority,
                                         Kelto_AnimationBlend* pxBlend,
                                         Kelto_AnimationController_Group* pxParent = nullptr, u32 uFlags = KAC_FLAG_ENABLED)
    {
        Kelto_Animation_ControllerData& xData = rxAnimation.GetControllerData();
        const u32 uChosen = xData.ChooseControllerAnimationHashID(uHashID, uFlags);
        if (!uChosen)
        {
            delete pxBlend;
            return nullptr;
        }
        Kelto_TestAnimController* pxController = new Kelto_TestAnimController(uChosen, uFlags, uPriority);
        if (!xData.AddControllerAnimation(pxController, pxBlend, pxParent, rxAnimation))
            return nullptr;
        return pxController;
    }

    Kelto_Hierarchy_Tween_Bone m_xBone;
    Kelto_Vector_3 m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bDelta = false;
    // False: writes no root delta (and says so).
    bool m_bGivesRootDeltas = true;
    bool m_bFinished = false;
    f32 m_fRemaining = 1.0e30f;
    u32 m_uEventFlags = 0;
    int m_iUpdates = 0;
    int m_iApplyBones = 0;
    int m_iApplyDeltas = 0;
    u32 m_uLastBoneAsked = 0;
    std::vector<u32> m_auMessages;
    std::vector<void*> m_apParameters;
};

// A skin of the skin set with a chain of bones, each half a unit along x from its parent.
inline Kelto_Hierarchy* Kelto_TestAnimationSkin(const char* szName, s32 iBones)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    pxSkin->Initialise(0, iBones);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (s32 i = 0; i < iBones; ++i)
    {
        xSkeleton.m_aiParentBones[static_cast<std::size_t>(i)] = i - 1;
        xSkeleton.m_axRestPose[static_cast<std::size_t>(i)] = Kelto_Hierarchy_RestPose{{0.5f, 0.0f, 0.0f}, {0, 0, 0, 1}};
    }
    return pxSkin;
}

// Gives the skin a marker of the name, on no bone, half a unit above the model's origin and turned as
// the model is.
inline void Kelto_TestAnimationSkinMarker(Kelto_Hierarchy* pxSkin, u32 uNameHash)
{
    Kelto_Hierarchy_MarkerPoint xMarker;
    xMarker.m_afPosition[1] = 0.5f;
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        xMarker.m_afOrientation[k] = afIdentity[k];
    xMarker.m_iBoneIndex = -1;
    xMarker.m_uNameHash = uNameHash;
    pxSkin->GetSkeleton().m_axMarkerPoints.push_back(xMarker);
    pxSkin->GetSkeleton().m_bHasMarkerPoints = true;
}

// A resource bank of a fixture's own, current while it lives: the skins and animations made meanwhile
// leave with it (a later test's level would take a kept animation of the same name instead of its own),
// and the bank and texture group current before are current again.
class Kelto_TestAnimationBank
{
public:
    Kelto_TestAnimationBank(u32 uBankHash, const char* szName) : m_uBankHash(uBankHash)
    {
        const int iPrevious = Kelto_Resource_System::PeekCurrentResourceBank();
        m_uPreviousBank = iPrevious >= 0 ? Kelto_Resource_System::GetBankHash(iPrevious) : 0;
        m_iPreviousTextureGroup = Kelto_Texture_Management::GetCurrentGroup();
        m_bMade = Kelto_Resource_System::CreateResourceBank(uBankHash, szName, iTEXTURE_GROUP);
    }
    ~Kelto_TestAnimationBank()
    {
        if (m_bMade)
            Kelto_Resource_System::DestroyResourceBank(m_uBankHash);
        if (m_uPreviousBank != 0 && Kelto_Resource_System::FindResourceBankIndex(m_uPreviousBank) >= 0)
            Kelto_Resource_System::SetCurrentResourceBank(m_uPreviousBank);
        Kelto_Texture_Management::SetCurrentGroup(m_iPreviousTextureGroup);
    }
    Kelto_TestAnimationBank(const Kelto_TestAnimationBank&) = delete;
    Kelto_TestAnimationBank& operator=(const Kelto_TestAnimationBank&) = delete;
    bool IsMade() const { return m_bMade; }

private:
    // A test level's group: the skins and animations made here load no texture.
    static constexpr int iTEXTURE_GROUP = 3;
    u32 m_uBankHash = 0;
    u32 m_uPreviousBank = 0;
    s32 m_iPreviousTextureGroup = 0;
    bool m_bMade = false;
};

#endif
