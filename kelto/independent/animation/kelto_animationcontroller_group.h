#ifndef KELTO_ANIMATIONCONTROLLER_GROUP_H
#define KELTO_ANIMATIONCONTROLLER_GROUP_H

// An inner node of the controller tree: up to 100 children in descending priority, updated
// once per frame and composed into the group's pose, which is passed up into the parent's.

#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"

static const u32 KACG_FLAG_STOP_OVERRIDE_MESSAGES = 0x10000;
static const u32 KACG_FLAG_KEEP_POSE_WHEN_DISABLED = 0x20000;
static const u32 KACG_FLAG_INHERIT_PARENT_TWEEN_STORE = 0x40000;
static const u32 VUZE_FLAG_INHERIT_PARENT_TWEEN_STORE = KACG_FLAG_INHERIT_PARENT_TWEEN_STORE;

class Kelto_AnimationController_Group : public Kelto_AnimationController
{
public:
    static const u32 MAX_CHILDREN = 100;

    Kelto_AnimationController_Group(u32 uHashID, u32 uFlags, u32 uPriority,
                                     Kelto_AnimationController_Group* pxParentGroup);
    ~Kelto_AnimationController_Group() override;

    // The blend becomes the child's tween; the group owns both from now on.
    bool AddChild(Kelto_AnimationController* pxChild, Kelto_AnimationBlend* pxBlend);
    // Unlinks the child and deletes it with its tween (the later siblings stay).
    bool RemoveChild(Kelto_AnimationController* pxChild);
    typedef bool (*ChildPredicate)(Kelto_AnimationController* pxChild, void* pUser);
    void RemoveChildrenIf(ChildPredicate pfnPredicate, void* pUser);
    bool DestroyAllChildren();
    // The game's "tween store" of a group is its chain of children.
    bool ClearTweenStore() { return DestroyAllChildren(); }
    bool SetBlendWeights(const f32* pfWeights, u32 uCount);
    bool SetChildWeights(const f32* pfWeights, u32 uCount);

    u32 GetChildCount() const { return m_uStoreWord & 0xFFFFu; }
    Kelto_AnimationController* GetFirstChild() const { return m_pxFirstChild; }
    Kelto_AnimationController* GetLastChild() const { return m_pxLastChild; }
    // Null for a group that inherits its parent's pose but has no parent.
    Kelto_Hierarchy_Tween* GetPose() const { return m_pxPose; }
    Kelto_Hierarchy_Tween* GetTweenStore() const { return m_pxPose; }
    bool OwnsPose() const { return (m_uStoreWord & STORE_OWNS_POSE) != 0; }
    bool IsAdditiveStore() const { return (m_uStoreWord & STORE_ADDITIVE) != 0; }
    void SetAdditiveStore(bool b) { SetStoreBit(STORE_ADDITIVE, b); }
    u32 GetLastUpdateFrame() const { return m_uLastUpdateFrame; }

    bool GetRootVelocity(Kelto_Vector_3* pxPosition) const;
    bool GetRootAngularVelocity(Kelto_Vector_3* pxAxis, f32* pfAngle) const;
    bool GetRootTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation) const;

    void Disable() override;
    u32 GetEventFlags() const override;
    u32 ApplyBones(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone, u32 uFillLastBone, f32 fWeight,
                   bool bAdditive, Kelto_AnimationController_Group* pxParentGroup) override;
    u32 EncloseBounds(Kelto_Bounding_Box& rxBox) override;
    u32 ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bAdditive, bool bSpherical,
                    Kelto_AnimationController_Group* pxParentGroup) override;
    // Whether a controller below may give a root delta, as the group's last update found it (true
    // before its first). The walk trusts it only while the stores are those of that update and no
    // root flag has changed since (Kelto_Animation_ControllerData::UpdateRootMotion).
    bool MayGiveRootDeltas() const override { return (m_uStoreWord & STORE_ROOT_DELTAS) != 0; }
    // The tree's root-motion walk may pass by subtrees that give no root delta (their last
    // update's finding still holds): set on the root group, passed down by the walk.
    void SetSkipsSubtreesWithoutRootDeltas(bool b) { SetStoreBit(STORE_SKIP_NO_ROOT_DELTAS, b); }
    bool HandleMessage(u32 uMessage, void* pParameter) override;
    void Update(f32 fTimeStep, bool bForce) override;
    bool IsDelta() const override;
    bool KeepsOverriddenSiblings() const override { return (m_uStoreWord & STORE_KEEPS_SIBLINGS) != 0; }
    bool IsFinished() const override { return GetChildCount() == 0; }
    bool IsReadyForDestruction() const override
    {
        return (GetFlags() & KAC_FLAG_DESTROY_WHEN_FINISHED) != 0 && GetChildCount() == 0;
    }
    f32 GetRemainingTime() const override { return 1.0e30f; }
    Kelto_AnimationController* CloneInto(Kelto_Animation& rxAnimation) const override;
    void DebugPrint(u32& ruLine, u32& ruIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                    const char* szLogFile) const override;

private:
    static const u32 STORE_KEEPS_SIBLINGS = 1u << 16;
    static const u32 STORE_ADDITIVE = 1u << 17;
    static const u32 STORE_OWNS_POSE = 1u << 18;
    // Deltas were gathered into the pose since its marks were last reset.
    static const u32 STORE_DELTAS_GATHERED = 1u << 19;
    // Some controller below may give a root delta (found by the last update).
    static const u32 STORE_ROOT_DELTAS = 1u << 20;
    // This walk of the root deltas passes by subtrees without STORE_ROOT_DELTAS.
    static const u32 STORE_SKIP_NO_ROOT_DELTAS = 1u << 21;

    void SetStoreBit(u32 uBit, bool b) { m_uStoreWord = b ? (m_uStoreWord | uBit) : (m_uStoreWord & ~uBit); }
    void SetChildCount(u32 uCount) { m_uStoreWord = (m_uStoreWord & ~0xFFFFu) | (uCount & 0xFFFFu); }
    // Through the controller data by hash ID, so that the stores forget it.
    void DestroyChild(Kelto_AnimationController* pxChild);
    // Asks the cache for the children and blends the last update walked, all at once: every walk
    // of the chain otherwise waits on each child, then on its blend, one after the other. Only a
    // hint (an address since freed is never read), the walk itself follows the chain.
    // Inlined where it is used: as a call of its own the compiler would find it changes nothing and drop it.
    [[gnu::always_inline]] inline void PrefetchChildren() const;

    // The children that may give a root delta, in their order, as the last update found them; a
    // count above the slots: more than they hold (the walk then follows the whole chain).
    static const u32 ROOT_CHILD_SLOTS = 4;
    Kelto_AnimationController* m_apxRootChildren[ROOT_CHILD_SLOTS];
    // The first children and their blends, in chain order, as the last update walked them.
    static const u32 PREFETCH_SLOTS = 8;
    const void* m_apWalked[2 * PREFETCH_SLOTS];
    u32 m_uWalkedCount;
    u32 m_uRootChildCount;
    u32 m_uStoreWord;
    Kelto_Hierarchy_Tween* m_pxPose;
    Kelto_AnimationController* m_pxFirstChild;
    Kelto_AnimationController* m_pxLastChild;
    u32 m_uLastUpdateFrame;
    // The pose of a group that does not share its parent's, held in the group itself: every walk
    // of the tree reads it right after the group's own words, so it should not be a pointer away.
    Kelto_Hierarchy_Tween m_xOwnPose;
};

#endif
