#ifndef KELTO_ANIMATION_IK_SOLVER_H
#define KELTO_ANIMATION_IK_SOLVER_H

// Runs the IK chains of one animated skeleton once per animation update, after the controller
// tree has built the pose: gathers every chain, shifts the root bone so that the chains can
// reach, then solves the active chains and blends them into the pose. Chains are also kept by
// a key (from the template that made them) so that the game can reach and tune one.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_Animation_IK_Chain;
class Kelto_Hierarchy_Tween;

class Kelto_Animation_IK_Solver
{
public:
    enum RootBoneLerpState
    {
        ROOT_BONE_OUT = 0,
        ROOT_BONE_LERP_IN = 1,
        ROOT_BONE_IN = 2,
        ROOT_BONE_LERP_OUT = 3,
    };
    static constexpr f32 NO_OVERRIDE = 1.0e30f;

    Kelto_Animation_IK_Solver();
    virtual ~Kelto_Animation_IK_Solver();
    Kelto_Animation_IK_Solver(const Kelto_Animation_IK_Solver&) = delete;
    Kelto_Animation_IK_Solver& operator=(const Kelto_Animation_IK_Solver&) = delete;

    static void RegisterConsoleItems();
    // Null when no template has that hash.
    static Kelto_Animation_IK_Solver* CreateFromTemplate(u32 uTemplateHash, Kelto_Animation* pxAnimation);

    // Once per animation update, on the finished pose.
    virtual void Update(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose);
    // True when the next update may move a bone of the pose: a solver with no chain, no root shift asked
    // for and none left over leaves the pose as the controllers made it, so a part of it may be posed alone.
    virtual bool MayChangePose() const;

    void AddChain(Kelto_Animation_IK_Chain* pxChain, s32 iKey);
    void RemoveChain(Kelto_Animation_IK_Chain* pxChain);
    void RemoveChainByKey(s32 iKey);
    Kelto_Animation_IK_Chain* GetChain(s32 iKey) const;
    bool SetChainEnabled(s32 iKey, bool bEnabled);
    bool IsChainActive(s32 iKey) const;
    void RemoveAllChains();
    void Reset();
    Kelto_Animation_IK_Chain* GetFirstChain() const { return m_pxFirstChain; }
    u32 GetChainCount() const;
    s32 GetIndexedChainCount() const { return m_xChainIndex.GetNumberOfNodes(); }

    void StartRootBoneLerpIn(f32 fDuration);
    void StartRootBoneLerpOut(f32 fDuration);
    void SetMaxRootBoneShift(f32 fMetres) { m_fMaxRootBoneShift = fMetres; }
    RootBoneLerpState GetRootBoneLerpState() const { return m_eRootBoneLerpState; }
    f32 GetRootBoneLerpValue() const { return m_fRootBoneLerpValue; }

    // What the animation's bounds follow: the offset added to the root bone, and the weight it was made with.
    const Kelto_Vector_3& GetRootBoneOffset() const { return m_xRootBoneOffset; }
    f32 GetRootBoneOffsetWeight() const { return m_fWeight; }
    void SetRootBoneOffset(const Kelto_Vector_3& xOffset) { m_xRootBoneOffset = xOffset; }

    // Owner's settings: 0 or less switches the solver off; the override replaces the shift the chains ask for.
    void SetWeight(f32 fWeight) { m_fWeight = fWeight; }
    f32 GetWeight() const { return m_fWeight; }
    // Fades the whole solver in or out over a time (0 or less: at once), on top of the weight.
    void EnableWithBlend(f32 fTime) { StartBlend(1.0f, fTime); }
    void DisableWithBlend(f32 fTime) { StartBlend(0.0f, fTime); }
    f32 GetBlend() const { return m_fBlend; }
    f32 GetBlendTarget() const { return m_fBlendTarget; }
    f32 GetRootBoneShiftOverride() const { return m_fRootBoneShiftOverride; }
    void SetRootBoneShiftOverride(f32 fShift) { m_fRootBoneShiftOverride = fShift; }

private:
    void UpdateRootBoneLerp();
    void StartBlend(f32 fTarget, f32 fTime);
    void UpdateBlend();

    Kelto_TemplateTree<s32, Kelto_Animation_IK_Chain*> m_xChainIndex;
    Kelto_Animation_IK_Chain* m_pxFirstChain;
    RootBoneLerpState m_eRootBoneLerpState;
    Kelto_Vector_3 m_xRootBoneOffset;
    f32 m_fWeight;
    f32 m_fRootBoneShiftOverride;
    f32 m_fRootBoneLerpValue;
    f32 m_fRootBoneLerpDuration;
    f32 m_fMaxRootBoneShift;
    f32 m_fBlend;
    f32 m_fBlendTarget;
    f32 m_fBlendRate;
};

#endif
