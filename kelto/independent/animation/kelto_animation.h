#ifndef KELTO_ANIMATION_H
#define KELTO_ANIMATION_H

// The animation instance of one animated object: up to three skins of one bone count, the
// controller tree that poses them, the object's world transform and what its owner keeps on
// it (entity GUID, tint, skin elements, bone weights, line-of-sight exclusions). Derived data
// is brought up to date by its readers, so an animation nobody reads costs only the
// controller update.

#include "kelto/independent/animation/kelto_animation_boundsdata.h"
#include "kelto/independent/animation/kelto_animation_controllerdata.h"
#include "kelto/independent/animation/kelto_animation_markerpointdata.h"
#include "kelto/independent/animation/kelto_animation_modelspacetransforms.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

#include <functional>
#include <memory>

class Kelto_Animation_BoneDataModifier;
class Kelto_Animation_RagdollView;
class Kelto_Physics_RagdollAnimation;
struct Kelto_Hierarchy_SoundDefinition;
class Kelto_AnimationAttachment;
class Kelto_Animation_IK_Solver;
class Kelto_AnimationBlend;
class Kelto_AnimationController;
class Kelto_AnimationController_Group;
class Kelto_Hierarchy;
class Kelto_Hierarchy_Tween;
class Kelto_HierarchyAnim;
struct Kelto_Animation_SoundMarkerInstance;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;

static const u32 KELTO_ANIMATION_SKIN_COUNT = 3;
static const u32 KELTO_ANIMATION_NO_ENTITY = 999;

// World transforms of the bones of the animation last prepared by UpdateBoneWorkspace, shared by
// every animation: valid until the next preparation, main thread only.
struct Kelto_Animation_BoneWorkspace
{
    static const u32 SIZE = 128;
    static Kelto_Vector_3 s_axPositions[SIZE];
    static Kelto_Matrix_3x3 s_axOrientations[SIZE];
};

class Kelto_Animation
{
public:
    static const u32 ROOT_GROUP_FLAGS = 0x20001;
    static const u32 ROOT_GROUP_PRIORITY = 0x4000;

    explicit Kelto_Animation(u32 uSkinHashID);
    Kelto_Animation(const Kelto_Animation& xSource);
    Kelto_Animation& operator=(const Kelto_Animation&) = delete;
    virtual ~Kelto_Animation();
    // The third argument is not used (kept for the callers that pass it).
    virtual void CopyFrom(const Kelto_Animation& xSource, bool bTakeSkins, bool bUnused, bool bCopyAttachments);
    virtual void PlaySoundMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim, const Kelto_Vector_3& xPosition,
                                 u32 uMarkerFlags);
    virtual void UpdateLighting(const Kelto_Vector_3& xPosition);
    virtual void UpdateLightingPosition(u32 uRenderFlags);

    // Render flags of the render pass.
    static constexpr u32 RENDER_FLAG_LIGHT_AT_POSITION = 0x400000;
    static constexpr u32 RENDER_FLAG_SKIP_DRAWING = 0x2000000;
    static constexpr u32 RENDER_FLAG_NEUTRAL_LIGHTING = 0x4000000;
    static constexpr u32 RENDER_FLAG_NOT_FOR_ATTACHMENTS = 0x8000000;
    // The animation's own render flag the sorted renderer reads.
    static constexpr u16 RENDER_FLAG_SKIN = 0x1;

    // Once per frame by its owner: the tight sphere brought up to date, the frame stamped, the skin drawn, the
    // attachments rendered and the debug overlay drawn for the animation the debug variables name.
    void Render(u32 uRenderFlags, s32 iContext);
    // Marker axes: hash 0 draws every marker of every skin.
    void DebugRender(u32 uMarkerHashID);
    void PrintDebugInfo(s32& riColumn, s32& riLine, bool bControllerInfo, const char* szExtra);
    void SetSkinRenderFlag(bool bOn, bool bRecurse);
    // The marker hash the debug drawing under way was asked for (0: every marker).
    static u32 GetDebugRenderMarkerHash();
    void RenderShadow(u32 uFlags);

    // Sound markers. The controllers report the markers they pass; records follow what must be followed.
    void ContinueLoopingSoundMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim, u32 uMarkerFlags);
    void PlayDialogueMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim, u32 uDialogueHashID,
                            u32 uMarkerFlags);
    const Kelto_Hierarchy_SoundDefinition* FindSoundMarker(u32 uMarkerHashID) const;
    const Kelto_Hierarchy_SoundDefinition* FindSoundMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim) const;
    void PlaySoundsForLastFrame();
    void StopAllSoundMarkers();
    const Kelto_Animation_SoundMarkerInstance* GetFirstSoundMarkerInstance() const { return m_pxSoundMarkers; }
    // Answers, for an entity GUID, whether its sound markers use their alternative events; empty: never.
    typedef std::function<bool(u32)> AlternateSoundEventCallback;
    static void SetAlternateSoundEventCallback(AlternateSoundEventCallback fnCallback);

    // The ragdoll's view of this animation, made on first use and owned by the animation.
    Kelto_Physics_RagdollAnimation* GetRagdollAnimation();

    void Initialise();

    // Hash 0 clears the slot.
    void SetSkin(u32 uSkinHashID, u32 uSkinIndex);
    Kelto_Hierarchy* GetSkin(u32 uSkinIndex) const
    {
        return uSkinIndex < KELTO_ANIMATION_SKIN_COUNT ? m_apxSkins[uSkinIndex] : nullptr;
    }
    u32 GetSkinHashID(u32 uSkinIndex) const;
    u32 GetSkinCount() const { return m_uSkinCount; }
    // Whether a skin of this animation has a marker point of that hash.
    bool HasMarker(u32 uMarkerHashID) const;
    // One box per bone of skin 0 while two or more skins are set, else null.
    const Kelto_Bounding_Box* GetMergedSectionBoxes() const { return m_pxMergedSectionBoxes; }

    // A time step of -1.0 is the game frame time.
    void Update(f32 fTimeStep, bool bForce);
    void UpdateAndPlaySounds(f32 fTimeStep, bool bPlaySounds);

    Kelto_Animation_ControllerData& GetControllerData() { return m_xControllerData; }
    const Kelto_Animation_ControllerData& GetControllerData() const { return m_xControllerData; }
    Kelto_AnimationController_Group* GetRootControllerGroup() const
    {
        return m_xControllerData.GetRootControllerGroup();
    }
    // Inline: the handlers and the groups' tweens ask for their groups every frame.
    Kelto_AnimationController_Group* GetControllerGroup(u32 uHashID) const
    {
        return m_xControllerData.FindControllerGroup(uHashID);
    }
    Kelto_AnimationController* GetControllerAnimation(u32 uHashID) const;
    Kelto_AnimationController_Group* CreateControllerGroup(u32 uHashID, u32 uFlags, u32 uPriority,
                                                           Kelto_AnimationBlend* pxTween,
                                                           Kelto_AnimationController_Group* pxParentGroup);
    Kelto_AnimationController* CreateControllerAnimation(u32 uHashID, u32 uFlags, u32 uPriority, u32 uAnimHashID,
                                                         Kelto_AnimationBlend* pxTween,
                                                         Kelto_AnimationController_Group* pxParentGroup);
    bool DestroyController(u32 uHashID);
    // The root group's pose, or null.
    Kelto_Hierarchy_Tween* GetPose() const;
    u32 GetBoneDataVersion() const { return m_xControllerData.GetBoneDataVersion(); }
    u32 GetCombinedControllerFlags();

    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Vector_3& GetWorldPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    // Worked out from the orientation when first asked after a move: a body that moves every
    // frame places its animation far more often than anything reads the rotation.
    const Kelto_Quat& GetOrientationQuat() const
    {
        if (m_bOrientationQuatStale)
        {
            m_xOrientationQuat.FromMatrix(m_xOrientation);
            m_bOrientationQuatStale = false;
        }
        return m_xOrientationQuat;
    }
    u32 GetTransformChangeCount() const { return m_uTransformChangeCount; }
    void InvalidateCachedData();
    void UpdateAttachmentTransforms();

    u32 GetEntityGuid() const { return m_uEntityGuid; }
    void SetEntityGuid(u32 uGuid) { m_uEntityGuid = uGuid; }
    void SetAlpha(f32 fAlpha, bool bRecurse);
    void SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse);
    const Kelto_RGBA& GetTintColour() const { return m_xTint; }
    // The texture animation: the sequence the model shows and the rate its time runs at.
    // Another sequence starts from its beginning; the same one runs on.
    void SetTextureAnimSequence(u32 uSequence)
    {
        if (uSequence == m_uTextureAnimationSequence)
            return;
        m_uTextureAnimationSequence = uSequence;
        m_fTextureAnimationTime = 0.0f;
    }
    u32 GetTextureAnimSequence() const { return m_uTextureAnimationSequence; }
    // The texture animation's tint: two values the owner gives and a colour, and whether it is on. Made by the
    // first SetTextureAnimTint (which switches it on); switching an animation without one changes nothing.
    struct TextureAnimTint
    {
        f32 fFirst = 0.0f;
        f32 fSecond = 0.0f;
        Kelto_RGBA xColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
        bool bEnabled = false;
    };
    void SetTextureAnimTint(f32 fFirst, f32 fSecond, const Kelto_RGBA& xColour);
    void EnableTextureAnimTint(bool bEnabled);
    const TextureAnimTint* GetTextureAnimTint() const { return m_pxTextureAnimTint.get(); }
    void SetTextureAnimSpeed(f32 fSpeed) { m_fTextureAnimationRate = fSpeed; }
    f32 GetTextureAnimSpeed() const { return m_fTextureAnimationRate; }
    f32 GetTextureAnimTime() const { return m_fTextureAnimationTime; }

    s32 GetNumSkinElements() const { return m_iNumSkinElements; }
    bool IsSkinElementEnabled(s32 iIndex) const;
    void SetSkinElementEnabled(s32 iIndex, bool bOn);
    // The game's skin elements, taken over (allocated with array new).
    void SetSkinElements(u8* puElements, s32 iCount);

    // A hit's reaction on the skin: the body part hit (-1 = none) with its weight, and the hit
    // weight of every element of one skin. Both only change how the skin is drawn, and the
    // dedicated server draws nothing.
    void StartHitBlend(s32 /*iBodyPart*/, f32 /*fWeight*/) {}
    void SetSkinElementHitWeight(u32 /*uSkin*/, f32 /*fWeight*/) {}

    void SetBoneWeight(s32 iBone, f32 fWeight);
    f32 GetBoneWeight(s32 iBone) const;
    void ClearBoneWeights();
    s32 GetNumBoneWeights() const { return m_iNumBoneWeights; }
    bool AreBoneWeightsSet() const { return m_bBoneWeightsSet; }

    // Bones the line-of-sight test passes over.
    bool IsBoneExcludedFromLOS(u32 uBone) const
    {
        return uBone < 128 && (m_auLOSExclusions[uBone / 32] & (1u << (uBone % 32))) != 0;
    }
    void SetBoneExcludedFromLOS(u32 uBone, bool bExcluded);

    // Carrying a child animation on a marker or a bone; false when it is not carried (the
    // caller keeps the child then).
    bool AttachAnimation(Kelto_Animation* pxChildAnimation, u32 uMarkerHash, bool bOwnsChild, s32 iID);
    bool AttachAnimationToBone(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xOffsetPosition,
                               const Kelto_Quat& xOffsetRotation, s32 iBoneIndex, bool bOwnsChild, s32 iID);
    bool AttachAnimationToBoneAtTransform(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xPosition,
                                          const Kelto_Quat& xRotation, s32 iBoneIndex, bool bOwnsChild, s32 iID);

    // The attachment list, newest first; attachments link and unlink themselves.
    Kelto_AnimationAttachment* GetFirstAttachment() const { return m_pxFirstAttachment; }
    void SetFirstAttachment(Kelto_AnimationAttachment* pxAttachment) { m_pxFirstAttachment = pxAttachment; }
    // Unlinks the attachment that carries the child, searched through carried animations too.
    bool DetachChildAnimation(Kelto_Animation* pxChildAnimation);
    void DetachAllAttachments(bool bDelete);
    // Releases what the attachments hold and unlinks them.
    void DestroyAttachments();
    // Depth-first through the animations the attachments carry.
    Kelto_AnimationAttachment* FindAttachmentByID(s32 iID) const;
    Kelto_AnimationAttachment* FindAttachmentByMarkerIndex(s32 iMarkerIndex) const;
    // Unlinks and destroys the ragdoll attachment of that ID (searched as FindAttachmentByID); false when none.
    bool RemoveRagdollAttachment(s32 iID);
    void SetAttachmentsHidden(bool bHidden);

    Kelto_Animation* GetParent() const { return m_pxParent; }
    void SetParent(Kelto_Animation* pxParent) { m_pxParent = pxParent; }
    u32 GetLastUpdateFrame() const { return m_uLastUpdateFrame; }
    u32 GetLastSoundFrame() const { return m_uLastSoundFrame; }
    u32 GetLastRenderFrame() const { return m_uLastRenderFrame; }
    u16 GetRenderFlags() const { return m_uRenderFlags; }
    void SetRenderFlag(u16 uFlag) { m_uRenderFlags = static_cast<u16>(m_uRenderFlags | uFlag); }
    void ClearRenderFlag(u16 uFlag) { m_uRenderFlags = static_cast<u16>(m_uRenderFlags & ~uFlag); }

    Kelto_Animation_IK_Solver* GetIKSolver() const { return m_pxIKSolver; }
    void SetIKSolver(Kelto_Animation_IK_Solver* pxSolver) { m_pxIKSolver = pxSolver; }
    bool IsIKEnabled() const { return m_bIKEnabled; }
    void SetIKEnabled(bool bEnabled) { m_bIKEnabled = bEnabled; }
    u32 GetLastIKCount() const { return m_uLastIKCount; }
    void SetLastIKCount(u32 uCount) { m_uLastIKCount = uCount; }

    // Bone-data modifiers register themselves; each list is kept in ascending address order.
    void AddUpdateModifier(Kelto_Animation_BoneDataModifier* pxModifier);
    void RemoveUpdateModifier(Kelto_Animation_BoneDataModifier* pxModifier);
    void AddBoneDataModifier(Kelto_Animation_BoneDataModifier* pxModifier);
    void RemoveBoneDataModifier(Kelto_Animation_BoneDataModifier* pxModifier);
    // Called by the controller data once bones first to last are posed.
    void CallBoneDataModifiers(u32 uFirstBone, u32 uLastBone);

    // The bones every per-bone loop may visit: skin 0's count, bounded by the pose's count and
    // by the 128 entries of the workspaces (skin data sets the first, posing the second).
    u32 GetPosedBoneCount() const;
    // The first marker point of the skin with that hash ID.
    static bool FindMarkerPointIndex(const Kelto_Hierarchy& xSkin, u32 uMarkerHashID, s32& riIndex);

    // Transform queries. World chooses world space over model space; outputs may be null.
    bool GetBoneTransform(s32 iBoneIndex, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation, bool bWorld);
    // The bone of skin 0 with that bone hash.
    bool GetBoneTransformByHash(u32 uBoneHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation = nullptr,
                                bool bWorld = true);
    bool GetRootBonePosition(Kelto_Vector_3* pxPosition) const;
    bool GetMarkerPointTransformByIndex(s32 iMarkerIndex, s32 iSkinIndex, Kelto_Vector_3* pxPosition,
                                        Kelto_Matrix_3x3* pxOrientation, bool bWorld);
    // Attachment ID -1: this animation's skins first, then any attachment.
    bool GetMarkerPointTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                                 bool bWorld, s32 iAttachmentID = -1);
    // The same from the last posed bone data, posing nothing.
    bool GetCachedMarkerPointTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition,
                                       Kelto_Matrix_3x3* pxOrientation, bool bWorld, s32 iAttachmentID = -1);
    bool GetRootMotion(Kelto_Vector_3& rxRootMotion);
    bool GetRootDeltaTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation);
    // This frame's root turn as an axis and a rate in radians per second.
    bool GetRootRotation(Kelto_Vector_3& rxAxis, f32& rfRate);
    bool GetMarkerPointVelocity(u32 uMarkerHashID, Kelto_Vector_3& rxVelocity, bool bWorld, s32 iAttachmentID = -1);
    // The offset relative to the bone that keeps a model-space transform where it is.
    bool GetTransformRelativeToBone(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, s32 iBoneIndex,
                                    Kelto_Vector_3& rxOutPosition, Kelto_Quat& rxOutRotation);
    void UpdateBoneWorkspace(const Kelto_Hierarchy_Tween& xTweenStore, const Kelto_Vector_3& xPosition,
                             const Kelto_Matrix_3x3& xOrientation);
    bool TestLineOfSight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                         const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult);
    const Kelto_Bounding_Box* GetSectionBox(s32 iBoneIndex) const;
    // Asks the cache ahead for what placing the animation and reading its coarse box touch: a
    // moving container mesh asks before it reads its body, which takes a chain of reads.
    void PrefetchPlacement() const
    {
        __builtin_prefetch(&m_uTransformChangeCount);
        __builtin_prefetch(&m_xPosition);
        __builtin_prefetch(&m_pxFirstAttachment);
        __builtin_prefetch(&m_xBoundsData);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_xBoundsData + 1) - 1);
        m_xControllerData.PrefetchVersions();
    }
    void GetBoundingBox(Kelto_Bounding_Box& rxBox)
    {
        m_xBoundsData.UpdateBoundingSpheres(*this);
        ComputeBoundingBox(rxBox);
    }
    // The coarse sphere's box. Built in a local and stored once; inline, as every move of a
    // container mesh asks.
    void ComputeBoundingBox(Kelto_Bounding_Box& rxBox) const
    {
        Kelto_Bounding_Box xBox;
        xBox.Enclose(m_xBoundsData.GetCentre());
        if (m_xBoundsData.GetRadius() > 0.0f)
            xBox.Grow(m_xBoundsData.GetRadius());
        rxBox = xBox;
    }
    f32 GetCoarseBoundingSphereRadius() const { return m_xBoundsData.GetRadius(); }
    const Kelto_Vector_3& GetBoundingSphereCentre() const { return m_xBoundsData.GetCentre(); }
    const Kelto_Animation_ModelSpaceTransforms& GetModelSpaceTransforms();

    Kelto_Animation_BoundsData& GetBoundsData() { return m_xBoundsData; }
    Kelto_Animation_MarkerPointData& GetMarkerPointData() { return m_xMarkerPointData; }

private:
    void ConstructMembers();
    u32 ChooseSoundEvent(const Kelto_Hierarchy_SoundDefinition& xDefinition) const;
    Kelto_Animation_SoundMarkerInstance* FindSoundMarkerInstance(u32 uMarkerHashID) const;
    void LinkSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance);
    void RemoveSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance);
    // Root group active and some controller of the store playing that hierarchy animation.
    bool IsPlayingHierarchyAnim(u32 uAnimHashID) const;
    void DrawDebugAxes(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) const;
    void CreateRootGroup();
    void RebuildMergedSectionBoxes();
    // After slot uSkinIndex changed from xOldSkin: the attachments on it or a later slot find their marker again.
    void ResolveAttachmentMarkers(u32 uSkinIndex, const Kelto_Hierarchy& xOldSkin);
    // The child is being destroyed: its carrier forgets it before unlinking, so nothing destroys it twice.
    void ForgetCarriedChild(Kelto_Animation* pxChildAnimation);
    // The next node is taken before each call: a modifier may leave its list while it is called.
    template <class F>
    static void ForEachModifier(const Kelto_Collection_LinkedList<Kelto_Animation_BoneDataModifier*>& xList, F&& f)
    {
        for (auto* pxNode = xList.GetFrontSentinel()->GetNext(); pxNode && !pxNode->IsSentinel();)
        {
            auto* pxNext = pxNode->GetNext();
            f(*pxNode->GetData());
            pxNode = pxNext;
        }
    }

    Kelto_Animation_IK_Solver* m_pxIKSolver;
    u32 m_uLastIKCount;
    bool m_bIKEnabled;
    u32 m_uSkinCount;
    Kelto_Hierarchy* m_apxSkins[KELTO_ANIMATION_SKIN_COUNT];
    Kelto_Bounding_Box* m_pxMergedSectionBoxes;
    u32 m_auLOSExclusions[4];
    u32 m_uLastUpdateFrame;
    u32 m_uLastSoundFrame;
    u32 m_uLastRenderFrame;
    u32 m_uTransformChangeCount;
    u32 m_uEntityGuid;
    Kelto_RGBA m_xTint;
    f32 m_fTextureAnimationTime;
    f32 m_fTextureAnimationRate;
    u32 m_uTextureAnimationSequence;
    // Each instance keeps its own: a copy does not take the source's.
    std::unique_ptr<TextureAnimTint> m_pxTextureAnimTint;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    mutable Kelto_Quat m_xOrientationQuat;
    mutable bool m_bOrientationQuatStale;
    u16 m_uRenderFlags;
    Kelto_Animation* m_pxParent;
    Kelto_AnimationAttachment* m_pxFirstAttachment;
    s32 m_iNumSkinElements;
    u8* m_puSkinElements;
    s32 m_iNumBoneWeights;
    f32* m_pfBoneWeights;
    bool m_bBoneWeightsSet;
    Kelto_Animation_SoundMarkerInstance* m_pxSoundMarkers;
    Kelto_Animation_RagdollView* m_pxRagdollView;
    bool m_bHasLightingSample;
    Kelto_Collection_LinkedList<Kelto_Animation_BoneDataModifier*> m_xUpdateModifiers;
    Kelto_Collection_LinkedList<Kelto_Animation_BoneDataModifier*> m_xBoneDataModifiers;
    Kelto_Animation_BoundsData m_xBoundsData;
    Kelto_Animation_ControllerData m_xControllerData;
    Kelto_Animation_MarkerPointData m_xMarkerPointData;
    Kelto_Animation_ModelSpaceTransforms m_xModelSpaceTransforms;
};

#endif
