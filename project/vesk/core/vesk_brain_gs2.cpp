// The brain's game-scene animation sequence and its blueprint lookups.

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_brainowner.h"

namespace
{
// Has to equal the number the owner's GetPhysicsType reports for that state, since
// ResendAnimSequence compares the two directly.
const s32 iPHYSICS_TYPE_EXTERNALLY_CONTROLLED = 3;

// Writes the word lowest byte first whatever the machine's own byte order, and moves the caller's
// pointer on by four, so calls can simply follow one another. 0x11223344 goes out as 44 33 22 11.
void PutWord(u8*& rpuc, u32 uWord)
{
    for (int i = 0; i < 4; ++i)
        *rpuc++ = static_cast<u8>(uWord >> (8 * i));
}

void PutFloat(u8*& rpuc, f32 f)
{
    // The float's bits are copied unchanged, so values such as 1e30 survive exactly; no rounding
    // or text form is involved.
    u32 uWord = 0;
    std::memcpy(&uWord, &f, 4);
    PutWord(rpuc, uWord);
}
}

// ---------------------------------------------------------------------------
// Blueprint lookups

bool Vesk_Brain::GetBlueprintParameter(const Kelto_Any_BlueprintParam& xReference, Kelto_Blueprint_Parameter& rxOut)
{
    // Both hashes start at 0 and are filled in by the owner. Its own blueprint counts only when
    // the type matches, so an entity can override a parameter that the reference names on another
    // blueprint of the same type.
    u32 uOwnType = 0;
    u32 uOwnBlueprint = 0;
    m_pxOwner->GetBlueprintHashes(uOwnType, uOwnBlueprint);
    if (uOwnType == xReference.m_uTypeHashID)
    {
        const Kelto_Blueprint* pxOwn = Kelto_Blueprint_System::GetBlueprint(uOwnType, uOwnBlueprint);
        if (const Kelto_Blueprint_Parameter* pxFound = pxOwn ? pxOwn->FindParameter(xReference.m_uParamHashID, true) : nullptr)
        {
            rxOut = *pxFound;
            return true;
        }
    }
    const Kelto_Blueprint* pxNamed =
        Kelto_Blueprint_System::GetBlueprint(xReference.m_uTypeHashID, xReference.m_uBlueprintHashID);
    const Kelto_Blueprint_Parameter* pxFound = pxNamed ? pxNamed->FindParameter(xReference.m_uParamHashID, true) : nullptr;
    // On failure rxOut is left as the caller had it.
    if (!pxFound)
        return false;
    rxOut = *pxFound;
    return true;
}

bool Vesk_Brain::GetBlueprintParameterValue(const Kelto_Any_BlueprintParam& xReference, Kelto_Any_Type& rxOut)
{
    u32 uOwnType = 0;
    u32 uOwnBlueprint = 0;
    m_pxOwner->GetBlueprintHashes(uOwnType, uOwnBlueprint);
    Kelto_Value xValue;
    bool bFound = false;
    if (uOwnType == xReference.m_uTypeHashID)
    {
        const Kelto_Blueprint* pxOwn = Kelto_Blueprint_System::GetBlueprint(uOwnType, uOwnBlueprint);
        bFound = pxOwn && pxOwn->GetParameterValue(xReference.m_uParamHashID, xValue);
    }
    // Reached when the owner is of another type, has no blueprint, or has one without a value for
    // this parameter.
    if (!bFound)
    {
        const Kelto_Blueprint* pxNamed =
            Kelto_Blueprint_System::GetBlueprint(xReference.m_uTypeHashID, xReference.m_uBlueprintHashID);
        bFound = pxNamed && pxNamed->GetParameterValue(xReference.m_uParamHashID, xValue);
    }
    // Conversion comes after the choice of blueprint: if the owner's own value is of a kind that
    // cannot be converted, the result is false and the referenced blueprint is not tried instead.
    return bFound && xValue.ConvertToAnyType(rxOut);
}

// ---------------------------------------------------------------------------
// Game-scene animation sequences

f32 Vesk_Brain::GetAnimClock()
{
    // Producer and players compare start times on this one clock: the synchronised time while the
    // external network is active, so that every machine starts a sequence at the same moment.
    if (Kelto_Network::IsExternalNetworkActive())
        return Kelto_Timers::GetSyncedTime();
    return Kelto_Timers::GetGameTime();
}

void Vesk_Brain::StartAnimSequence(u32 uSequenceID, bool bOption, const Kelto_Vector_3& xAnchorPosition,
                                   const Kelto_Matrix_3x3& xAnchorOrientation)
{
    // Converted up front because both the pending and the current record hold the orientation as a
    // quaternion.
    const Kelto_Quat xAnchorQ(xAnchorOrientation);
    if (IsUpdatingBehaviours())
    {
        // There is one pending slot, so the last request of an update wins: a start of A followed
        // by a start of B plays only B, and a start followed by a stop just stops. The current
        // record stays untouched until the operation is applied.
        m_xPendingAnimSequence.m_uAnimTemplateSequenceID = uSequenceID;
        m_xPendingAnimSequence.m_xPosition = xAnchorPosition;
        m_xPendingAnimSequence.m_xOrientQ = xAnchorQ;
        m_xPendingAnimSequence.m_uFlags = bOption ? Vesk_GS2_AnimSequenceData::FLAG_OPTION : 0u;
        m_iPendingAnimSequenceOperation = ANIM_SEQUENCE_START;
        return;
    }
    // Asking for a sequence the registry does not know ends the one that is playing.
    if (s_pxAnimSequences && s_pxAnimSequences->Exists(uSequenceID))
        StartAnimSequenceNow(uSequenceID, xAnchorPosition, xAnchorQ, bOption);
    else
        StopAnimSequenceNow();
    // A request carried out at once also cancels one still waiting from an earlier update, which
    // would otherwise override it at the end of the frame.
    m_iPendingAnimSequenceOperation = ANIM_SEQUENCE_NONE;
}

void Vesk_Brain::StopAnimSequence()
{
    if (IsUpdatingBehaviours())
    {
        // Only the operation changes. The pending record keeps its old contents, so it means
        // something only while the operation is a start.
        m_iPendingAnimSequenceOperation = ANIM_SEQUENCE_STOP;
        return;
    }
    StopAnimSequenceNow();
    m_iPendingAnimSequenceOperation = ANIM_SEQUENCE_NONE;
}

void Vesk_Brain::ApplyPendingAnimSequenceOperation()
{
    switch (m_iPendingAnimSequenceOperation)
    {
    case ANIM_SEQUENCE_START:
    {
        const Vesk_GS2_AnimSequenceData& xPending = m_xPendingAnimSequence;
        // Existence is tested when the start is applied, not when it was queued, and the start
        // time is likewise taken now.
        if (s_pxAnimSequences && s_pxAnimSequences->Exists(xPending.m_uAnimTemplateSequenceID))
            StartAnimSequenceNow(xPending.m_uAnimTemplateSequenceID, xPending.m_xPosition, xPending.m_xOrientQ,
                                 (xPending.m_uFlags & Vesk_GS2_AnimSequenceData::FLAG_OPTION) != 0);
        else
            StopAnimSequenceNow();
        break;
    }
    case ANIM_SEQUENCE_STOP: StopAnimSequenceNow(); break;
    default: break;
    }
    m_iPendingAnimSequenceOperation = ANIM_SEQUENCE_NONE;
}

void Vesk_Brain::StartAnimSequenceNow(u32 uSequenceID, const Kelto_Vector_3& xAnchorPosition,
                                      const Kelto_Quat& xAnchorOrientation, bool bOption)
{
    Vesk_GS2_AnimSequenceData& rxRecord = m_xAnimSequence;
    rxRecord.m_uAnimTemplateSequenceID = uSequenceID;
    rxRecord.m_fStartTimer = GetAnimClock();
    // Only this bit is changed; the record's other flags carry over and are settled further down.
    if (bOption)
        rxRecord.m_uFlags |= Vesk_GS2_AnimSequenceData::FLAG_OPTION;
    else
        rxRecord.m_uFlags &= ~Vesk_GS2_AnimSequenceData::FLAG_OPTION;

    Kelto_Vector_3 xOwnPosition(0.0f, 0.0f, 0.0f);
    m_pxOwner->GetPosition(xOwnPosition, 0);
    Kelto_Matrix_3x3 xOwnOrientation;
    xOwnOrientation.SetIdentity();
    m_pxOwner->GetOrientation(xOwnOrientation);
    // Only x is tested, by exact comparison, so callers must pass fNO_ANCHOR itself to go without
    // an anchor.
    if (xAnchorPosition.x != fNO_ANCHOR)
    {
        rxRecord.m_xPosition = xAnchorPosition;
        rxRecord.m_xOrientQ = xAnchorOrientation;
        rxRecord.m_uFlags &= ~Vesk_GS2_AnimSequenceData::FLAG_OWN_TRANSFORM;
    }
    else
    {
        Kelto_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xRotation;
        xRotation.SetIdentity();
        // Without an anchor, the root transform is asked for at a time of 1e30, beyond the end of
        // any sequence of ordinary length. The offset is turned by the owner's orientation and
        // added to its position: an unrotated owner at (10, 0, 0) with an offset of (0, 0, 2)
        // records (10, 0, 2).
        if (s_pxAnimSequences &&
            s_pxAnimSequences->GetRootTransform(uSequenceID, fENDLESS, m_pxOwner, xOffset, xRotation))
        {
            rxRecord.m_xPosition = xOwnPosition + xOffset * xOwnOrientation;
            rxRecord.m_xOrientQ = Kelto_Quat(xOwnOrientation * xRotation);
            rxRecord.m_uFlags &= ~Vesk_GS2_AnimSequenceData::FLAG_OWN_TRANSFORM;
        }
        else
        {
            // With no root transform either, the owner's present place is recorded and the flag
            // tells this case from a real anchor.
            rxRecord.m_xPosition = xOwnPosition;
            rxRecord.m_xOrientQ = Kelto_Quat(xOwnOrientation);
            rxRecord.m_uFlags |= Vesk_GS2_AnimSequenceData::FLAG_OWN_TRANSFORM;
        }
    }
    ResendAnimSequence();
}

void Vesk_Brain::StopAnimSequenceNow()
{
    // Position, orientation and flags stay as the last start left them and are sent along, so
    // receivers must go by the sequence ID.
    m_xAnimSequence.m_uAnimTemplateSequenceID = Vesk_GS2_AnimSequenceData::uNO_SEQUENCE;
    m_xAnimSequence.m_fStartTimer = Vesk_GS2_AnimSequenceData::fNOT_STARTED;
    SendAnimSequence();
}

void Vesk_Brain::ResendAnimSequence()
{
    // Starts at a value other than the externally controlled one, so an owner that leaves it unset
    // clears the flag.
    s32 iPhysicsType = 0;
    m_pxOwner->GetPhysicsType(iPhysicsType);
    if (iPhysicsType == iPHYSICS_TYPE_EXTERNALLY_CONTROLLED)
        m_xAnimSequence.m_uFlags |= Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED;
    else
        m_xAnimSequence.m_uFlags &= ~Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED;
    SendAnimSequence();
}

void Vesk_Brain::SendAnimSequence()
{
    // The order of the writes below is the message's layout, and readers must follow it: time, ID,
    // three position floats, four quaternion floats, flags. That is ten words of four bytes, 40 in
    // all; a field added here must be counted in uSIZE too.
    u8 aucPayload[Vesk_GS2_AnimSequenceData::uSIZE];
    u8* puc = aucPayload;
    const Vesk_GS2_AnimSequenceData& x = m_xAnimSequence;
    PutFloat(puc, x.m_fStartTimer);
    PutWord(puc, x.m_uAnimTemplateSequenceID);
    PutFloat(puc, x.m_xPosition.x);
    PutFloat(puc, x.m_xPosition.y);
    PutFloat(puc, x.m_xPosition.z);
    PutFloat(puc, x.m_xOrientQ.x);
    PutFloat(puc, x.m_xOrientQ.y);
    PutFloat(puc, x.m_xOrientQ.z);
    PutFloat(puc, x.m_xOrientQ.w);
    PutWord(puc, x.m_uFlags);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA, Vesk_GS2_AnimSequenceData::uSIZE, 0,
                                       aucPayload);
    // Without a message nothing is sent, but the brain's own record keeps its new state.
    if (!pxMessage)
        return;
    const u32 uGuid = GetOwnerGUID();
    // Sender and receiver are both the owner: the message reports the entity's state to the entity
    // itself.
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

f32 Vesk_Brain::GetAnimSequenceLength(u32 uSequenceID)
{
    if (!s_pxAnimSequences || !s_pxAnimSequences->Exists(uSequenceID))
        return 0.0f;
    return s_pxAnimSequences->GetLength(uSequenceID, m_pxOwner);
}

bool Vesk_Brain::IsAnimSequenceFinished(u32 uSequenceID)
{
    const u32 uCurrent = m_xAnimSequence.m_uAnimTemplateSequenceID;
    // The running record is asked first, so while a restart of the same sequence is pending the
    // answer still concerns the current run.
    if (uCurrent != Vesk_GS2_AnimSequenceData::uNO_SEQUENCE && uSequenceID == uCurrent)
    {
        if (!s_pxAnimSequences || !s_pxAnimSequences->Exists(uSequenceID))
            return true;
        // Strictly greater: a sequence of 2.5 s started at 10.0 is unfinished at 12.5 and finished
        // just after. A length of 1e30 keeps an endless one unfinished.
        return GetAnimClock() - m_xAnimSequence.m_fStartTimer > GetAnimSequenceLength(uSequenceID);
    }
    // A queued start counts as unfinished, so a behaviour that asks in the same update does not
    // take its sequence for done. Any other sequence that is not current counts as finished.
    if (m_iPendingAnimSequenceOperation == ANIM_SEQUENCE_START &&
        m_xPendingAnimSequence.m_uAnimTemplateSequenceID == uSequenceID)
        return false;
    return true;
}

f32 Vesk_Brain::GetAnimSequenceTimeLeft()
{
    const u32 uCurrent = m_xAnimSequence.m_uAnimTemplateSequenceID;
    if (uCurrent == Vesk_GS2_AnimSequenceData::uNO_SEQUENCE)
    {
        // A queued start has used up no time yet, so its full length is left.
        if (m_iPendingAnimSequenceOperation == ANIM_SEQUENCE_START)
            return GetAnimSequenceLength(m_xPendingAnimSequence.m_uAnimTemplateSequenceID);
        return 0.0f;
    }
    // Not held at zero: 2.5 s started at 10.0 gives -0.5 at 13.0.
    return GetAnimSequenceLength(uCurrent) - (GetAnimClock() - m_xAnimSequence.m_fStartTimer);
}

bool Vesk_Brain::GetAnimSequenceTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    const u32 uCurrent = m_xAnimSequence.m_uAnimTemplateSequenceID;
    if (uCurrent == Vesk_GS2_AnimSequenceData::uNO_SEQUENCE)
    {
        // No sequence counts as success with no movement: zero offset and the identity rotation.
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        return true;
    }
    if (!s_pxAnimSequences || !s_pxAnimSequences->Exists(uCurrent))
        return false;
    Kelto_Matrix_3x3 xRotation;
    xRotation.SetIdentity();
    // The offset is the registry's own for the elapsed time; the recorded anchor is not added. The
    // orientation is written even when the result is false, so callers must check the result
    // first.
    const bool bResult = s_pxAnimSequences->GetRootTransform(uCurrent, GetAnimClock() - m_xAnimSequence.m_fStartTimer,
                                                             m_pxOwner, rxPosition, xRotation);
    rxOrientation = Kelto_Quat(xRotation);
    return bResult;
}
