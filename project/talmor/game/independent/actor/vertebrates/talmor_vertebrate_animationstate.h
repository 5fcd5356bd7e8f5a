#ifndef TALMOR_VERTEBRATE_ANIMATIONSTATE_H
#define TALMOR_VERTEBRATE_ANIMATIONSTATE_H

// A human actor's whole animation state at one moment, so that the same pose and motion can be
// rebuilt on another animation instance: the locomotion state of its handler and its controller
// tree (every group and animation with flags, priority, blend, times and play state). It is
// written bit-packed with the game's message compression; the bullet camera carries it.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController;
class Kelto_AnimationController_Group;
class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Talmor_AnimationSnapshot_Node;

// The blend between two siblings; owned by the node after it.
struct Talmor_AnimationSnapshot_Blend
{
    f32 m_fWeight = 1.0f;
    bool m_abFlags[3] = {false, false, false};
    Talmor_AnimationSnapshot_Node* m_pxPrevious = nullptr;
    Talmor_AnimationSnapshot_Node* m_pxNext = nullptr;

    // A plain blend of the weight and flag bits; null when there is no record.
    Kelto_AnimationBlend* Build() const;
};

class Talmor_AnimationSnapshot_Node
{
public:
    // The widest child count the format's 4 bits can say.
    static constexpr u32 uMAX_CHILDREN = 15;
    // The deepest group nesting a reader follows.
    static constexpr u32 uMAX_DEPTH = 16;
    static constexpr u32 uLOW_FLAG_BITS = 4;
    static constexpr u32 uFLAG_REBUILT_BITS = 0x4;

    Talmor_AnimationSnapshot_Node() = default;
    virtual ~Talmor_AnimationSnapshot_Node();
    Talmor_AnimationSnapshot_Node(const Talmor_AnimationSnapshot_Node&) = delete;
    Talmor_AnimationSnapshot_Node& operator=(const Talmor_AnimationSnapshot_Node&) = delete;

    virtual bool Write(Kelto_BitPacker& xPacker) const;
    // False when the data could not be followed (too deep); what was read stays.
    virtual bool Read(Kelto_BitUnpacker& xReader, u32 uDepth);
    virtual bool IsGroup() const = 0;
    virtual u32 GetHighFlagBits() const = 0;
    // Builds the node's controller under the parent; takes the blend in every case.
    virtual void Apply(Kelto_Animation& rxAnimation, Kelto_AnimationBlend* pxBlend,
                       Kelto_AnimationController_Group* pxParent) const = 0;

    void CaptureBase(const Kelto_AnimationController& xController);
    // The controller flag word the node stands for.
    u32 GetControllerFlags() const { return (m_uHighFlags << 16) | m_uLowFlags | uFLAG_REBUILT_BITS; }

    u32 m_uPriority = 0;
    Talmor_AnimationSnapshot_Blend* m_pxBlendBefore = nullptr; // owned
    Talmor_AnimationSnapshot_Blend* m_pxBlendAfter = nullptr;
    u32 m_uLowFlags = 0;
    u32 m_uHighFlags = 0;
};

class Talmor_AnimationSnapshot_Animation : public Talmor_AnimationSnapshot_Node
{
public:
    static constexpr u32 uHIGH_FLAG_BITS = 13;

    bool Write(Kelto_BitPacker& xPacker) const override;
    bool Read(Kelto_BitUnpacker& xReader, u32 uDepth) override;
    bool IsGroup() const override { return false; }
    u32 GetHighFlagBits() const override { return uHIGH_FLAG_BITS; }
    void Apply(Kelto_Animation& rxAnimation, Kelto_AnimationBlend* pxBlend,
               Kelto_AnimationController_Group* pxParent) const override;
    void Capture(const Kelto_AnimationController& xController);

    u32 m_uAnimationHash = 0;
    f32 m_fDuration = 1.0f;
    f32 m_fStart = 0.0f;
    f32 m_fEnd = 1.0f;
    f32 m_fPosition = 0.0f;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bFinished = false;
};

class Talmor_AnimationSnapshot_Group : public Talmor_AnimationSnapshot_Node
{
public:
    static constexpr u32 uHIGH_FLAG_BITS = 3;

    ~Talmor_AnimationSnapshot_Group() override;
    bool Write(Kelto_BitPacker& xPacker) const override;
    bool Read(Kelto_BitUnpacker& xReader, u32 uDepth) override;
    bool IsGroup() const override { return true; }
    u32 GetHighFlagBits() const override { return uHIGH_FLAG_BITS; }
    // With a target group the children go into it and no group is made.
    void Apply(Kelto_Animation& rxAnimation, Kelto_AnimationBlend* pxBlend,
               Kelto_AnimationController_Group* pxParent) const override;
    void ApplyInto(Kelto_Animation& rxAnimation, Kelto_AnimationController_Group& rxTarget) const;
    void Capture(const Kelto_Animation& xAnimation, const Kelto_AnimationController_Group& xGroup, u32 uDepth);
    // Appends a child after the last one, with the blend record in front of it (null for the first).
    void AppendChild(Talmor_AnimationSnapshot_Node* pxChild, Talmor_AnimationSnapshot_Blend* pxBlend);
    void DeleteChildren();

    u32 m_uChildCount = 0;
    Talmor_AnimationSnapshot_Node* m_pxFirstChild = nullptr; // owned; the rest through the blends

private:
    Talmor_AnimationSnapshot_Node* m_pxLastChild = nullptr;
};

class Talmor_Vertebrate_AnimationState
{
public:
    // A layer without region or interval is written as these.
    static constexpr u32 uNO_REGION_CODE = 4;
    static constexpr u32 uNO_INTERVAL_CODE = 5;

    Talmor_Vertebrate_AnimationState() = default;
    ~Talmor_Vertebrate_AnimationState();
    Talmor_Vertebrate_AnimationState(const Talmor_Vertebrate_AnimationState&) = delete;
    Talmor_Vertebrate_AnimationState& operator=(const Talmor_Vertebrate_AnimationState&) = delete;

    // False when the packer overflowed.
    bool Write(Kelto_BitPacker& xPacker) const;
    void Read(Kelto_BitUnpacker& xReader);
    // The controller tree of the animation's root group.
    void CaptureTree(const Kelto_Animation& xAnimation);
    void DeleteTree();

    Talmor_AnimationSnapshot_Group* m_pxTree = nullptr;
    s32 m_iMoveState = 0;
    s32 m_iAimingState = 0;
    s32 m_iLowerSpeed = 0;
    s32 m_iUpperSpeed = 0;
    f32 m_fSpeedWeight = 0.0f;
    s32 m_aiRegion[2] = {-1, -1};
    s32 m_aiInterval[2] = {-1, -1};
};

#endif
