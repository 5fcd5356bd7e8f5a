/*
 * Captures an animation's controller tree into a tree of plain records, packs those records into a
 * bit stream, reads them back and rebuilds matching controllers on another animation. The top
 * record holds a few locomotion fields and owns the root group; groups own their children through
 * a chain of blend records, and capturing, writing, reading and applying walk that chain depth
 * first. Writing and reading mirror each other field by field with the same widths, so a change to
 * one side needs the same change to the other. Reading stops at the first field that does not fit
 * and keeps what it already has.
 */
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

namespace
{
typedef Talmor_MessageCompression TMC;

// These widths are part of the stream format: Write and Read both use them, so changing one makes
// streams packed with the old width unreadable.
const u32 uSNAPSHOT_SPEED_BITS = 3;
const u32 uSNAPSHOT_MOVE_STATE_BITS = 4;
const u32 uSNAPSHOT_AIMING_STATE_BITS = 3;
// Three bits hold 0 to 7, which leaves room for the codes 4 and 5 that stand for no region and no
// interval.
const u32 uSNAPSHOT_REGION_BITS = 3;
// Must stay wide enough for uMAX_CHILDREN: four bits count to 15.
const u32 uSNAPSHOT_CHILD_COUNT_BITS = 4;

// The snapshot comes from another machine: a field is read only while its bits are there, so a
// short record stops the reader instead of reading zeros past its end.
bool SnapshotHasBits(const Kelto_BitUnpacker& xReader, u32 uBits) { return xReader.GetNumBitsRemaining() >= uBits; }

// On failure ruValue keeps its old content and nothing is consumed, so callers can pass a member
// directly and its earlier value survives a short record.
bool SnapshotReadBits(Kelto_BitUnpacker& xReader, u32 uBits, u32& ruValue)
{
    if (!SnapshotHasBits(xReader, uBits))
        return false;
    ruValue = xReader.Unpack(uBits);
    return true;
}

bool SnapshotReadBool(Kelto_BitUnpacker& xReader, bool& rbValue)
{
    u32 uBit = 0;
    if (!SnapshotReadBits(xReader, 1, uBit))
        return false;
    rbValue = uBit != 0;
    return true;
}

// The compression's float: a 2-bit class, then a word as wide as the class says.
bool SnapshotReadFloat(Kelto_BitUnpacker& xReader, f32& rfValue)
{
    // The class is peeked, not consumed, because UnpackFloat reads it again itself. The second
    // check therefore covers both parts: the 2 class bits plus the word width found in the table.
    // The first check has to come before the peek.
    if (!SnapshotHasBits(xReader, 2) || !SnapshotHasBits(xReader, 2 + TMC::FLOAT_WORD_BITS[xReader.PeekBits(2) & 3u]))
        return false;
    rfValue = TMC::UnpackFloat(xReader);
    return true;
}

// A plain blend whose synchronise bit is the recorded one.
class SnapshotPlainBlend : public Kelto_AnimationBlend
{
public:
    SnapshotPlainBlend(f32 fWeight, bool bSynchronise) : Kelto_AnimationBlend(fWeight) { SetSynchronised(bSynchronise); }
};

bool SnapshotReadSmallFloat(Kelto_BitUnpacker& xReader, f32& rfValue)
{
    if (!SnapshotHasBits(xReader, TMC::UNIT_WORD_BITS))
        return false;
    rfValue = TMC::UnpackSmallFloat(xReader);
    return true;
}

// Maps a negative value to the given "none" code, since the field is packed unsigned;
// SnapshotRegionValue is the inverse. With uNone 5, -1 is sent as 5 and comes back as -1, while 2
// stays 2. A real value must differ from uNone and fit in three bits.
u32 SnapshotRegionCode(s32 iValue, u32 uNone) { return iValue < 0 ? uNone : static_cast<u32>(iValue); }
s32 SnapshotRegionValue(u32 uCode, u32 uNone) { return uCode == uNone ? -1 : static_cast<s32>(uCode); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Blend records

Kelto_AnimationBlend* Talmor_AnimationSnapshot_Blend::Build() const
{
    // The flag order is 0 synchronised, 1 additive, 2 spherical, the same as in the group's
    // Capture. Each call allocates a new blend, which the caller then owns.
    Kelto_AnimationBlend* pxBlend = KELTO_NEW SnapshotPlainBlend(m_fWeight, m_abFlags[0]);
    pxBlend->SetAdditive(m_abFlags[1]);
    pxBlend->SetSpherical(m_abFlags[2]);
    return pxBlend;
}

// ---------------------------------------------------------------------------------------------
// Nodes

Talmor_AnimationSnapshot_Node::~Talmor_AnimationSnapshot_Node() { delete m_pxBlendBefore; }

// Keeps bits 0 to 3 and bits 16 to 31 of the flag word; bits 4 to 15 are not recorded. For example
// 0x00030011 gives low 1 and high 3, and GetControllerFlags turns that into 0x00030005, because it
// also sets bit 0x4.
void Talmor_AnimationSnapshot_Node::CaptureBase(const Kelto_AnimationController& xController)
{
    m_uPriority = xController.GetPriority();
    m_uLowFlags = xController.GetFlags() & 0xFu;
    m_uHighFlags = xController.GetFlags() >> 16;
}

bool Talmor_AnimationSnapshot_Node::Write(Kelto_BitPacker& xPacker) const
{
    // The width depends on the node type, 13 bits for an animation and 3 for a group, so the mask
    // drops captured high flags above it. For a group it is (1 << 3) - 1 = 7.
    const u32 uHighBits = GetHighFlagBits();
    xPacker.Pack(m_uLowFlags & 0xFu, uLOW_FLAG_BITS);
    xPacker.Pack(m_uHighFlags & ((1u << uHighBits) - 1u), uHighBits);
    TMC::PackFlagValue(xPacker, m_uPriority);
    return !xPacker.HasOverflowed();
}

// The node must already be of the right class here, since GetHighFlagBits decides how many bits
// are taken. That is why a group stores each child's kind ahead of the child's record. The depth
// matters just to groups.
bool Talmor_AnimationSnapshot_Node::Read(Kelto_BitUnpacker& xReader, u32)
{
    if (!SnapshotReadBits(xReader, uLOW_FLAG_BITS, m_uLowFlags) ||
        !SnapshotReadBits(xReader, GetHighFlagBits(), m_uHighFlags) ||
        !SnapshotHasBits(xReader, TMC::FLAG_VALUE_BITS))
        return false;
    m_uPriority = TMC::UnpackFlagValue(xReader);
    return true;
}

void Talmor_AnimationSnapshot_Animation::Capture(const Kelto_AnimationController& xController)
{
    CaptureBase(xController);
    const Kelto_AnimationController_Animation* pxAnimation =
        dynamic_cast<const Kelto_AnimationController_Animation*>(&xController);
    // Any other controller type keeps the default hash of 0, and Apply creates nothing for such a
    // record.
    if (!pxAnimation)
        return;
    m_uAnimationHash = pxAnimation->GetAnimHashID();
    m_fDuration = pxAnimation->GetDuration();
    m_fStart = pxAnimation->GetStartTime();
    m_fEnd = pxAnimation->GetEndTime();
    m_fPosition = pxAnimation->GetParametricTimer();
    m_bPlaying = pxAnimation->GetCurrentState() == Kelto_AnimationController_Animation::PLAYING;
    m_bPaused = pxAnimation->GetCurrentState() == Kelto_AnimationController_Animation::PAUSED;
    m_bFinished = pxAnimation->IsFinished();
}

bool Talmor_AnimationSnapshot_Animation::Write(Kelto_BitPacker& xPacker) const
{
    if (!Talmor_AnimationSnapshot_Node::Write(xPacker))
        return false;
    // The optional forms put a presence bit in front of the value, which Read consumes as a
    // separate bool. The order of these calls is the order Read relies on.
    TMC::PackOptionalU32(xPacker, m_uAnimationHash);
    TMC::PackOptionalFloat(xPacker, m_fDuration);
    TMC::PackSmallFloat(xPacker, m_fStart);
    TMC::PackSmallFloat(xPacker, m_fEnd);
    TMC::PackSmallFloat(xPacker, m_fPosition);
    TMC::PackBool(xPacker, m_bPlaying);
    TMC::PackBool(xPacker, m_bPaused);
    TMC::PackBool(xPacker, m_bFinished);
    return !xPacker.HasOverflowed();
}

bool Talmor_AnimationSnapshot_Animation::Read(Kelto_BitUnpacker& xReader, u32 uDepth)
{
    if (!Talmor_AnimationSnapshot_Node::Read(xReader, uDepth))
        return false;
    bool bPresent = false;
    if (!SnapshotReadBool(xReader, bPresent))
        return false;
    m_uAnimationHash = 0;
    if (bPresent && !SnapshotReadBits(xReader, 32, m_uAnimationHash))
        return false;
    if (!SnapshotReadBool(xReader, bPresent))
        return false;
    // The member starts at 1.0, so an absent duration has to be set to 0 explicitly; otherwise
    // Apply would force a duration of 1.0 instead of leaving the animation's own.
    m_fDuration = 0.0f;
    if (bPresent && !SnapshotReadFloat(xReader, m_fDuration))
        return false;
    // The && chain evaluates left to right, which keeps the fields in the order Write packed them,
    // and stops at the first one that is missing.
    return SnapshotReadSmallFloat(xReader, m_fStart) && SnapshotReadSmallFloat(xReader, m_fEnd) &&
           SnapshotReadSmallFloat(xReader, m_fPosition) && SnapshotReadBool(xReader, m_bPlaying) &&
           SnapshotReadBool(xReader, m_bPaused) && SnapshotReadBool(xReader, m_bFinished);
}

void Talmor_AnimationSnapshot_Animation::Apply(Kelto_Animation& rxAnimation, Kelto_AnimationBlend* pxBlend,
                                               Kelto_AnimationController_Group* pxParent) const
{
    if (m_uAnimationHash == 0)
    {
        // Apply owns the blend it is given, so leaving before a controller takes it over means
        // freeing it here.
        delete pxBlend;
        return;
    }
    Kelto_AnimationController_Animation* pxController =
        dynamic_cast<Kelto_AnimationController_Animation*>(rxAnimation.CreateControllerAnimation(
            m_uAnimationHash, GetControllerFlags(), m_uPriority, m_uAnimationHash, pxBlend, pxParent));
    if (!pxController)
        return;
    // An absent duration keeps the animation's own.
    if (m_fDuration > 0.0f)
        pxController->SetDuration(m_fDuration);
    pxController->SetStartTime(m_fStart);
    pxController->SetEndTime(m_fEnd);
    pxController->SetParametricTime(m_fPosition, false);
    // The first matching state wins: playing, then paused, then finished. If none is set, the
    // controller stays in the state it was created in.
    if (m_bPlaying)
        pxController->Play();
    else if (m_bPaused)
    {
        // A new controller is not yet playing, and only a playing one may be paused.
        pxController->Play();
        pxController->Pause();
    }
    else if (m_bFinished)
        pxController->Finish();
}

Talmor_AnimationSnapshot_Group::~Talmor_AnimationSnapshot_Group() { DeleteChildren(); }

// Frees the whole chain and resets the group to empty, so Capture and Read can reuse a group that
// already has children.
void Talmor_AnimationSnapshot_Group::DeleteChildren()
{
    Talmor_AnimationSnapshot_Node* pxChild = m_pxFirstChild;
    while (pxChild)
    {
        // The next pointer must be fetched before the delete, because it is reached through a
        // member of the child. The blend in between survives that delete: it belongs to the
        // following node, whose destructor frees it. With children A, B and C, the A-B blend goes
        // when B is deleted.
        Talmor_AnimationSnapshot_Node* pxNext = pxChild->m_pxBlendAfter ? pxChild->m_pxBlendAfter->m_pxNext : nullptr;
        delete pxChild;
        pxChild = pxNext;
    }
    m_pxFirstChild = nullptr;
    m_pxLastChild = nullptr;
    m_uChildCount = 0;
}

// Takes ownership of both arguments. It keeps the rule that the first child has no blend before it
// and each later child has one, which Write and Read depend on to agree on where blend records
// appear.
void Talmor_AnimationSnapshot_Group::AppendChild(Talmor_AnimationSnapshot_Node* pxChild,
                                                 Talmor_AnimationSnapshot_Blend* pxBlend)
{
    if (!m_pxFirstChild)
    {
        delete pxBlend;
        m_pxFirstChild = pxChild;
    }
    else
    {
        if (!pxBlend)
            pxBlend = KELTO_NEW Talmor_AnimationSnapshot_Blend;
        pxBlend->m_pxPrevious = m_pxLastChild;
        pxBlend->m_pxNext = pxChild;
        m_pxLastChild->m_pxBlendAfter = pxBlend;
        pxChild->m_pxBlendBefore = pxBlend;
    }
    m_pxLastChild = pxChild;
    ++m_uChildCount;
}

void Talmor_AnimationSnapshot_Group::Capture(const Kelto_Animation& xAnimation,
                                             const Kelto_AnimationController_Group& xGroup, u32 uDepth)
{
    DeleteChildren();
    CaptureBase(xGroup);
    // The format counts at most 15 children and a reader follows at most 16 levels: what lies
    // beyond is left out, so the count always equals the children written.
    const Kelto_AnimationController* pxChild = xGroup.GetFirstChild();
    while (pxChild && m_uChildCount < uMAX_CHILDREN)
    {
        Talmor_AnimationSnapshot_Blend* pxBlend = nullptr;
        // The link in front of a child is read from that child's tween. The first child has no
        // earlier sibling, so it gets no record; a later child without a tween keeps the default
        // weight of 1.
        if (m_pxFirstChild)
        {
            pxBlend = KELTO_NEW Talmor_AnimationSnapshot_Blend;
            if (const Kelto_AnimationBlend* pxLink = pxChild->GetTween())
            {
                pxBlend->m_fWeight = pxLink->GetWeight();
                pxBlend->m_abFlags[0] = pxLink->IsSynchronised();
                pxBlend->m_abFlags[1] = pxLink->IsAdditive();
                pxBlend->m_abFlags[2] = pxLink->IsSpherical();
            }
        }
        const Kelto_AnimationController_Group* pxChildGroup = xAnimation.GetControllerGroup(pxChild->GetHashID());
        // The lookup goes by hash, so a result alone does not prove that this child is a group.
        // Comparing the pointers rules out an animation that merely shares its hash with a group
        // elsewhere in the tree.
        if (pxChildGroup && pxChildGroup == pxChild)
        {
            Talmor_AnimationSnapshot_Group* pxNode = KELTO_NEW Talmor_AnimationSnapshot_Group;
            if (uDepth + 1 < uMAX_DEPTH)
                pxNode->Capture(xAnimation, *pxChildGroup, uDepth + 1);
            else
                pxNode->CaptureBase(*pxChildGroup);
            AppendChild(pxNode, pxBlend);
        }
        else
        {
            Talmor_AnimationSnapshot_Animation* pxNode = KELTO_NEW Talmor_AnimationSnapshot_Animation;
            pxNode->Capture(*pxChild);
            AppendChild(pxNode, pxBlend);
        }
        pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr;
    }
}

bool Talmor_AnimationSnapshot_Group::Write(Kelto_BitPacker& xPacker) const
{
    if (!Talmor_AnimationSnapshot_Node::Write(xPacker))
        return false;
    // AppendChild sets no limit, so the count is clamped to what four bits can hold. The loop
    // below stops at the same number, which keeps the stored count equal to the records that
    // follow.
    const u32 uCount = m_uChildCount < uMAX_CHILDREN ? m_uChildCount : uMAX_CHILDREN;
    xPacker.Pack(uCount, uSNAPSHOT_CHILD_COUNT_BITS);
    u32 uWritten = 0;
    for (const Talmor_AnimationSnapshot_Node* pxChild = m_pxFirstChild; pxChild && uWritten < uCount;
         pxChild = pxChild->m_pxBlendAfter ? pxChild->m_pxBlendAfter->m_pxNext : nullptr, ++uWritten)
    {
        // Only the first child lacks this record, and the reader skips it for index 0 without any
        // marker in the stream.
        if (const Talmor_AnimationSnapshot_Blend* pxBlend = pxChild->m_pxBlendBefore)
        {
            TMC::PackSmallFloat(xPacker, pxBlend->m_fWeight);
            for (bool bFlag : pxBlend->m_abFlags)
                TMC::PackBool(xPacker, bFlag);
        }
        // The kind comes before the child's own record, so the reader can create the right class
        // before reading into it.
        TMC::PackBool(xPacker, pxChild->IsGroup());
        if (!pxChild->Write(xPacker))
            return false;
    }
    return !xPacker.HasOverflowed();
}

bool Talmor_AnimationSnapshot_Group::Read(Kelto_BitUnpacker& xReader, u32 uDepth)
{
    DeleteChildren();
    if (!Talmor_AnimationSnapshot_Node::Read(xReader, uDepth))
        return false;
    u32 uCount = 0;
    if (!SnapshotReadBits(xReader, uSNAPSHOT_CHILD_COUNT_BITS, uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_AnimationSnapshot_Blend* pxBlend = nullptr;
        if (u > 0)
        {
            pxBlend = KELTO_NEW Talmor_AnimationSnapshot_Blend;
            // Until AppendChild takes it, the blend belongs to this loop, so each early exit
            // before that point has to delete it.
            if (!SnapshotReadSmallFloat(xReader, pxBlend->m_fWeight) || !SnapshotReadBool(xReader, pxBlend->m_abFlags[0]) ||
                !SnapshotReadBool(xReader, pxBlend->m_abFlags[1]) || !SnapshotReadBool(xReader, pxBlend->m_abFlags[2]))
            {
                delete pxBlend;
                return false;
            }
        }
        bool bGroup = false;
        if (!SnapshotReadBool(xReader, bGroup))
        {
            delete pxBlend;
            return false;
        }
        // The tree's root is read at depth 0, so a group at depth 15 may still hold animations,
        // but a group bit there gives 15 + 1 = 16 and ends the read.
        if (bGroup && uDepth + 1 >= uMAX_DEPTH)
        {
            // The nesting comes from the bytes; a reader that followed it would recurse as deep as
            // the data says.
            delete pxBlend;
            KELTO_NET_REPORT("Animation snapshot nests groups deeper than %u levels; the rest is not read",
                             uMAX_DEPTH);
            return false;
        }
        Talmor_AnimationSnapshot_Node* pxChild = bGroup ? static_cast<Talmor_AnimationSnapshot_Node*>(
                                                              KELTO_NEW Talmor_AnimationSnapshot_Group)
                                                        : KELTO_NEW Talmor_AnimationSnapshot_Animation;
        // The child is attached before it is read. If its Read fails, the group already owns it,
        // so nothing leaks and the partly filled child stays in the tree.
        AppendChild(pxChild, pxBlend);
        if (!pxChild->Read(xReader, uDepth + 1))
            return false;
    }
    return true;
}

// Adds the recorded children to an existing group, in chain order. A new blend is built for each
// child after the first and handed over to its Apply; the records themselves stay unchanged, so
// the same snapshot can be applied again.
void Talmor_AnimationSnapshot_Group::ApplyInto(Kelto_Animation& rxAnimation,
                                               Kelto_AnimationController_Group& rxTarget) const
{
    for (const Talmor_AnimationSnapshot_Node* pxChild = m_pxFirstChild; pxChild;
         pxChild = pxChild->m_pxBlendAfter ? pxChild->m_pxBlendAfter->m_pxNext : nullptr)
        pxChild->Apply(rxAnimation, pxChild->m_pxBlendBefore ? pxChild->m_pxBlendBefore->Build() : nullptr, &rxTarget);
}

// Creates a new group beneath pxParent and fills that one; ApplyInto is the call for filling a
// group that already exists. The record stores no hash for a group, so 0 is passed. If no group
// comes back, its children are skipped as well.
void Talmor_AnimationSnapshot_Group::Apply(Kelto_Animation& rxAnimation, Kelto_AnimationBlend* pxBlend,
                                           Kelto_AnimationController_Group* pxParent) const
{
    Kelto_AnimationController_Group* pxGroup =
        rxAnimation.CreateControllerGroup(0, GetControllerFlags(), m_uPriority, pxBlend, pxParent);
    if (pxGroup)
        ApplyInto(rxAnimation, *pxGroup);
}

// ---------------------------------------------------------------------------------------------
// The top record

Talmor_Vertebrate_AnimationState::~Talmor_Vertebrate_AnimationState() { DeleteTree(); }

void Talmor_Vertebrate_AnimationState::DeleteTree()
{
    delete m_pxTree;
    m_pxTree = nullptr;
}

// Replaces just the tree; the locomotion fields are left for the caller to fill. Without a root
// group the tree stays null, and Write then stores a cleared presence bit.
void Talmor_Vertebrate_AnimationState::CaptureTree(const Kelto_Animation& xAnimation)
{
    DeleteTree();
    if (const Kelto_AnimationController_Group* pxRoot = xAnimation.GetRootControllerGroup())
    {
        m_pxTree = KELTO_NEW Talmor_AnimationSnapshot_Group;
        m_pxTree->Capture(xAnimation, *pxRoot, 0);
    }
}

// The move state must lie in 0 to 15, and the aiming state and both speeds in 0 to 7, because they
// are packed without a sign. Regions and intervals may be -1, which goes through their "none"
// codes.
bool Talmor_Vertebrate_AnimationState::Write(Kelto_BitPacker& xPacker) const
{
    xPacker.Pack(static_cast<u32>(m_iMoveState), uSNAPSHOT_MOVE_STATE_BITS);
    xPacker.Pack(static_cast<u32>(m_iAimingState), uSNAPSHOT_AIMING_STATE_BITS);
    xPacker.Pack(static_cast<u32>(m_iLowerSpeed), uSNAPSHOT_SPEED_BITS);
    xPacker.Pack(static_cast<u32>(m_iUpperSpeed), uSNAPSHOT_SPEED_BITS);
    TMC::PackSmallFloat(xPacker, m_fSpeedWeight);
    for (s32 iRegion : m_aiRegion)
        xPacker.Pack(SnapshotRegionCode(iRegion, uNO_REGION_CODE), uSNAPSHOT_REGION_BITS);
    for (s32 iInterval : m_aiInterval)
        xPacker.Pack(SnapshotRegionCode(iInterval, uNO_INTERVAL_CODE), uSNAPSHOT_REGION_BITS);
    TMC::PackBool(xPacker, m_pxTree != nullptr);
    if (xPacker.HasOverflowed())
        return false;
    return !m_pxTree || m_pxTree->Write(xPacker);
}

// Reports no failure to the caller. The old tree is dropped first, so a record that ends before
// the tree bit leaves m_pxTree null, while fields not reached keep their previous values.
void Talmor_Vertebrate_AnimationState::Read(Kelto_BitUnpacker& xReader)
{
    DeleteTree();
    // The four states are collected first and assigned together, so a record that ends among them
    // changes none of them.
    u32 auFields[4] = {};
    const u32 auBits[4] = {uSNAPSHOT_MOVE_STATE_BITS, uSNAPSHOT_AIMING_STATE_BITS, uSNAPSHOT_SPEED_BITS,
                           uSNAPSHOT_SPEED_BITS};
    for (u32 u = 0; u < 4; ++u)
        if (!SnapshotReadBits(xReader, auBits[u], auFields[u]))
            return;
    m_iMoveState = static_cast<s32>(auFields[0]);
    m_iAimingState = static_cast<s32>(auFields[1]);
    m_iLowerSpeed = static_cast<s32>(auFields[2]);
    m_iUpperSpeed = static_cast<s32>(auFields[3]);
    if (!SnapshotReadSmallFloat(xReader, m_fSpeedWeight))
        return;
    u32 uCode = 0;
    for (s32& riRegion : m_aiRegion)
    {
        if (!SnapshotReadBits(xReader, uSNAPSHOT_REGION_BITS, uCode))
            return;
        riRegion = SnapshotRegionValue(uCode, uNO_REGION_CODE);
    }
    for (s32& riInterval : m_aiInterval)
    {
        if (!SnapshotReadBits(xReader, uSNAPSHOT_REGION_BITS, uCode))
            return;
        riInterval = SnapshotRegionValue(uCode, uNO_INTERVAL_CODE);
    }
    bool bTree = false;
    if (!SnapshotReadBool(xReader, bTree) || !bTree)
        return;
    m_pxTree = KELTO_NEW Talmor_AnimationSnapshot_Group;
    // The result is not used: a tree that breaks off partway is kept with the nodes read so far,
    // and they can still be applied.
    m_pxTree->Read(xReader, 0);
}
