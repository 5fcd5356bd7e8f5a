#ifndef KELTO_ANIMATIONCONTROLLER_H
#define KELTO_ANIMATIONCONTROLLER_H

// The abstract node of an animation's controller tree. The children of a group form a chain
// in which controllers and blends alternate; a controller owns the blend after it and a blend
// owns the controller after it, so deleting a controller deletes every later sibling.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController_Group;
class Kelto_Bounding_Box;
class Kelto_Hierarchy;

static const u32 KAC_FLAG_ENABLED = 0x1;
static const u32 KAC_FLAG_DESTROY_WHEN_FINISHED = 0x2;
static const u32 KAC_FLAG_MAKE_UNIQUE_HASH_ID = 0x4;
static const u32 KAC_FLAG_FINISH_WHEN_OVERRIDDEN = 0x8;
static const u32 KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS = 0x80000;

// The message protocol between tweens, groups and controllers.
enum Kelto_AnimationController_Message : u32
{
    KAC_MESSAGE_PLAY = 0,
    KAC_MESSAGE_PAUSE = 1,
    KAC_MESSAGE_FINISH = 2,
    KAC_MESSAGE_FINISH_WHEN_FLAGGED = 3,
    KAC_MESSAGE_OVERRIDDEN = 4,
    KAC_MESSAGE_SYNCHRONISE = 5,
};

// The hash ID of "root": every animation's root group.
static const u32 KELTO_ANIMATION_ROOT_GROUP_HASH = 0x003580E2;

class Kelto_AnimationController
{
public:
    Kelto_AnimationController(u32 uHashID, u32 uFlags, u32 uPriority);
    virtual ~Kelto_AnimationController();
    Kelto_AnimationController(const Kelto_AnimationController&) = delete;
    Kelto_AnimationController& operator=(const Kelto_AnimationController&) = delete;

    virtual void Enable();
    virtual void Disable();
    virtual u32 GetEventFlags() const = 0;
    // Each returns the number of controllers that wrote.
    virtual u32 ApplyBones(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone, u32 uFillLastBone,
                           f32 fWeight, bool bAdditive, Kelto_AnimationController_Group* pxParentGroup) = 0;
    virtual u32 EncloseBounds(Kelto_Bounding_Box& rxBox) = 0;
    virtual u32 ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bAdditive, bool bSpherical,
                            Kelto_AnimationController_Group* pxParentGroup) = 0;
    // False only for a controller whose ApplyDeltas leaves every root delta as it is (whatever its
    // weight), so that the root-motion walk may pass by a subtree of such controllers.
    virtual bool MayGiveRootDeltas() const { return true; }
    virtual bool HandleMessage(u32 uMessage, void* pParameter) = 0;
    virtual void Update(f32 fTimeStep, bool bForce) = 0;
    virtual bool IsDelta() const = 0;
    virtual bool KeepsOverriddenSiblings() const = 0;
    virtual bool IsFinished() const = 0;
    virtual bool IsReadyForDestruction() const = 0;
    virtual f32 GetRemainingTime() const = 0;
    virtual Kelto_AnimationController* CloneInto(Kelto_Animation& rxAnimation) const = 0;
    // The sound markers passed since the last report, told to the owner (kinds that play animations).
    virtual void ReportSoundMarkers() {}
    // Whether the controller is playing the hierarchy animation of that hash ID.
    virtual bool IsPlayingAnimation(u32) const { return false; }
    // To the log file when one is named, else as debug text lines.
    virtual void DebugPrint(u32& ruLine, u32& ruIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                            const char* szLogFile) const;

    u32 GetHashID() const { return m_uHashID; }
    u32 GetID() const { return m_uHashID; }
    void SetHashID(u32 uHashID) { m_uHashID = uHashID; }
    u32 GetParentHashID() const { return m_uParentHashID; }
    void SetParentHashID(u32 uHashID) { m_uParentHashID = uHashID; }
    u32 GetFlags() const { return m_uFlags; }
    // A change of the root-motion flags tells the tree, whose walk skips subtrees without them.
    void SetFlags(u32 uFlags);
    bool IsEnabled() const { return (m_uFlags & KAC_FLAG_ENABLED) != 0; }
    u32 GetPriority() const { return m_uPriority; }
    const char* GetName() const { return m_szName; }
    // The text must outlive the controller (names are literals).
    void SetName(const char* szName) { m_szName = szName; }
    Kelto_Animation* GetOwner() const { return m_pxOwner; }
    void SetOwner(Kelto_Animation* pxOwner) { m_pxOwner = pxOwner; }
    Kelto_AnimationBlend* GetBlend() const { return m_pxBlend; }
    Kelto_AnimationBlend* GetTween() const { return m_pxTween; }
    // Links of the chain; the group and the blends keep them consistent.
    void SetBlend(Kelto_AnimationBlend* pxBlend) { m_pxBlend = pxBlend; }
    void SetTween(Kelto_AnimationBlend* pxTween) { m_pxTween = pxTween; }

    // The caller hands the new blend over in every case.
    void ReplaceBlend(Kelto_AnimationBlend* pxNewBlend);
    void ReplaceTween(Kelto_AnimationBlend* pxNewBlend);

protected:
    // Messages 3 and 4 as every kind takes them: false for 3 without either finishing flag;
    // otherwise the controller is marked to be destroyed and rbFinish says to finish it.
    bool TakeOverrideMessage(u32 uMessage, bool& rbFinish);
    void PrintLine(u32& ruLine, u32 uIndent, u32 uColour, const char* szLogFile, const char* szFullLine,
                   const char* szShortLine) const;

private:
    const char* m_szName;
    Kelto_Animation* m_pxOwner;
    u32 m_uHashID;
    u32 m_uParentHashID;
    u32 m_uFlags;
    u32 m_uPriority;
    Kelto_AnimationBlend* m_pxBlend;
    Kelto_AnimationBlend* m_pxTween;
};

#endif
