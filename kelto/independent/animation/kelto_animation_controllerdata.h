#ifndef KELTO_ANIMATION_CONTROLLERDATA_H
#define KELTO_ANIMATION_CONTROLLERDATA_H

// The controller tree of one animation: its root group, the controllers found by hash ID
// (groups and animation controllers in stores of their own), and the per-change steps that
// pose the skeleton. A change count and one version per step make every step run at most
// once per change of the tree, however many readers ask.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController;
class Kelto_AnimationController_Group;
class Kelto_Animation_RootTransformSource;
class Kelto_Quat;
class Kelto_Vector_3;

class Kelto_Animation_ControllerData
{
public:
    // The hash ID given to an animation controller added by an animation of hash 0.
    static const u32 AUTO_ID_FOR_NO_ANIMATION = 0xC1FF0752;

    Kelto_Animation_ControllerData();
    ~Kelto_Animation_ControllerData();
    Kelto_Animation_ControllerData(const Kelto_Animation_ControllerData&) = delete;
    Kelto_Animation_ControllerData& operator=(const Kelto_Animation_ControllerData&) = delete;

    // The controller data owns the root from now on.
    void SetRootControllerGroup(Kelto_AnimationController_Group* pxRoot) { m_pxRootControllerGroup = pxRoot; }
    void DestroyRootControllerGroup();

    Kelto_AnimationController_Group* CreateControllerGroup(u32 uHashID, u32 uFlags, u32 uPriority,
                                                           Kelto_AnimationBlend* pxBlend,
                                                           Kelto_AnimationController_Group* pxParentGroup,
                                                           Kelto_Animation& rxAnimation);
    Kelto_AnimationController* CreateControllerAnimation(u32 uHashID, u32 uFlags, u32 uPriority, u32 uAnimHashID,
                                                         Kelto_AnimationBlend* pxBlend,
                                                         Kelto_AnimationController_Group* pxParentGroup,
                                                         Kelto_Animation& rxAnimation);
    Kelto_AnimationController* CreateControllerAnimationAutoID(u32 uFlags, u32 uPriority, u32 uAnimHashID,
                                                               Kelto_AnimationBlend* pxBlend,
                                                               Kelto_AnimationController_Group* pxParentGroup,
                                                               Kelto_Animation& rxAnimation);
    // A controller holding a snapshot of the animation's current pose (null when none is made).
    Kelto_AnimationController* CreateStoredPoseController(u32 uHashID, u32 uFlags, u32 uPriority,
                                                          Kelto_AnimationBlend* pxBlend, Kelto_Animation& rxAnimation,
                                                          Kelto_Vector_3* pxRootPosition, Kelto_Quat* pxRootOrientation,
                                                          Kelto_Animation_RootTransformSource* pxSource,
                                                          Kelto_AnimationController_Group* pxParentGroup);
    static u32 GetAutoIDForAnimation(u32 uAnimHashID)
    {
        return uAnimHashID ? uAnimHashID : AUTO_ID_FOR_NO_ANIMATION;
    }

    // The shared steps of every animation-store creation: the hash ID the new controller
    // gets (0 when refused, reported), then storing a controller built with it and hanging it
    // under its group. A controller that cannot be stored is deleted (false).
    u32 ChooseControllerAnimationHashID(u32 uHashID, u32 uFlags) const;
    bool AddControllerAnimation(Kelto_AnimationController* pxController, Kelto_AnimationBlend* pxBlend,
                                Kelto_AnimationController_Group* pxParentGroup, Kelto_Animation& rxAnimation);
    // Called by the controllers' destructors: they leave their stores themselves.
    void RemoveControllerAnimation(u32 uHashID, const Kelto_AnimationController* pxController);
    void RemoveControllerGroup(u32 uHashID, const Kelto_AnimationController_Group* pxGroup);

    Kelto_AnimationController* FindControllerAnimation(u32 uHashID) const;
    Kelto_AnimationController_Group* FindControllerGroup(u32 uHashID) const;
    bool DestroyController(u32 uHashID);
    bool RenameControllerAnimation(u32 uOldHashID, u32 uNewHashID);

    typedef bool (*ControllerVisitor)(u32 uHashID, Kelto_AnimationController* pxController, void* pUser);
    typedef bool (*GroupVisitor)(u32 uHashID, Kelto_AnimationController_Group* pxGroup, void* pUser);
    void ForEachControllerAnimation(ControllerVisitor pfnVisit, void* pUser) const;
    void ForEachControllerGroup(GroupVisitor pfnVisit, void* pUser) const;
    // Changes whenever a controller or group joins, leaves or is renamed in the stores, or has
    // its blend or tween replaced, and is never the same for two trees: a controller found by
    // hash stays the one found, linked to the same blends, while this stays, so callers that
    // look the same hashes up every frame may keep what they found and the blends it links to.
    u64 GetStoreVersion() const { return m_uStoreVersion; }
    // Called by a controller of the tree whose blend or tween was replaced in place.
    void LinksChanged();
    // Called by a controller of the tree whose root-motion flags changed: the groups' findings of
    // which subtrees give root deltas wait for the next update.
    void RootFlagsChanged() { m_uRootDeltasStoreVersion = 0; }
    u32 GetNumControllerAnimations() const { return m_xControllerAnimationContainer.GetSize(); }
    u32 GetNumControllerGroups() const { return m_xControllerGroupContainer.GetSize(); }

    void Update(Kelto_Animation& rxAnimation, f32 fTimeStep, bool bForce);
    void UpdateRootBoneData(Kelto_Animation& rxAnimation);
    void RefreshBoneData(Kelto_Animation& rxAnimation, u32 uLODMode);
    bool UpdateBoneData(Kelto_Animation& rxAnimation, u32 uFirstBone, u32 uLastBone, u32 uLODMode);
    // For a query that reads one bone and the bones above it (which precede it in the skeleton):
    // this change's pose from the root to that bone, so that the whole body is posed only when
    // something reads all of it. True when the pose holds this change's bones up to iLastBone
    // only; false when the whole pose of this change is built (found so, or built now: with the
    // IK solver on, which works on the whole pose, or for the last bone).
    bool RefreshBoneDataThrough(Kelto_Animation& rxAnimation, s32 iLastBone);
    void UpdateRootMotion(Kelto_Animation& rxAnimation);
    void UpdateCombinedFlags(Kelto_Animation& rxAnimation);

    Kelto_AnimationController_Group* GetRootControllerGroup() const { return m_pxRootControllerGroup; }
    u32 GetChangeCount() const { return m_uChangeCount; }
    // Asks the cache ahead for the change count and the versions kept beside it.
    void PrefetchVersions() const { __builtin_prefetch(&m_uChangeCount); }
    void SetChangeCount(u32 uCount) { m_uChangeCount = uCount; }
    u32 GetRootBoneVersion() const { return m_uRootBoneVersion; }
    u32 GetBoneDataVersion() const { return m_uBoneDataVersion; }
    u32 GetRootMotionVersion() const { return m_uRootMotionVersion; }
    u32 GetCombinedFlagsVersion() const { return m_uCombinedFlagsVersion; }
    u32 GetCombinedFlags() const { return m_uCombinedFlags; }
    void SetCombinedFlags(u32 uFlags) { m_uCombinedFlags = uFlags; }
    void InvalidateVersions();
    // A pose written from outside the tree (a ragdoll): the change is counted and the pose steps read as done
    // for it, so the tree does not pose over it before its next change.
    void MarkPoseWritten()
    {
        ++m_uChangeCount;
        m_uRootBoneVersion = m_uChangeCount;
        m_uBoneDataVersion = m_uChangeCount;
    }
    // The root group exists and is enabled.
    bool IsRootActive() const;
    // Change count, versions and combined flags of another animation's tree.
    void CopyStateFrom(const Kelto_Animation_ControllerData& xOther);

private:
    void StoresChanged();
    void GroupStoreChanged();
    // UpdateBoneData; bWithRoot: the root bone is due too and is posed in the same walk.
    bool PoseBones(Kelto_Animation& rxAnimation, u32 uFirstBone, u32 uLastBone, u32 uLODMode, bool bWithRoot);

    Kelto_AnimationController_Group* m_pxRootControllerGroup;
    Kelto_Collection_HashTable<u32, Kelto_AnimationController_Group*> m_xControllerGroupContainer;
    Kelto_Collection_HashTable<u32, Kelto_AnimationController*> m_xControllerAnimationContainer;
    u32 m_uCombinedFlags;
    u32 m_uChangeCount;
    u32 m_uRootBoneVersion;
    u32 m_uBoneDataVersion;
    u32 m_uRootMotionVersion;
    // The tree (stores and links) the root motion was gathered from: a controller started or dropped since asks again.
    u64 m_uRootMotionStoreVersion;
    u32 m_uCombinedFlagsVersion;
    // The change whose pose RefreshBoneDataThrough built last, and up to which bone.
    u32 m_uPartBoneDataVersion;
    s32 m_iPartLastBone;
    u64 m_uStoreVersion;
    // The stores the groups last found which subtrees give root deltas in (0: none holds).
    u64 m_uRootDeltasStoreVersion;
    // Moves whenever a group joins or leaves the group store (animation controllers do not count).
    u64 m_uGroupStoreVersion;
    // Groups found by hash on the main thread (null for none) while the group store stays as it
    // was: the animation handlers and the groups' tweens ask for the same dozen or so groups every
    // frame, and animation controllers come and go between them. A hash's low bits choose its set;
    // a full set gives its entries up in the order they came.
    static const u32 FOUND_GROUP_SETS = 8;
    static const u32 FOUND_GROUP_WAYS = 4;
    struct FoundGroupSet
    {
        u32 m_auHash[FOUND_GROUP_WAYS];
        u32 m_uCount;
        u32 m_uNextWay;
        Kelto_AnimationController_Group* m_apxGroup[FOUND_GROUP_WAYS];
    };
    mutable u64 m_uFoundGroupVersion;
    mutable FoundGroupSet m_axFoundGroups[FOUND_GROUP_SETS];
};

#endif
