/*
 * Sets up the moves with which AI soldiers enter, hold and leave cover, turn on the spot, react
 * and point. The enter and return moves only pass an ID to their base class. The others override
 * Start, which picks an animation, configures the move and calls Talmor_Move::Start last, so the
 * base sees the finished settings. A start that finds no animation returns false, except in the
 * cover holds, which go on to the base regardless. Reactions draw from one table of sequences
 * shared by all actors, which lives until Talmor_Moves_FreeReactionSequences empties it. The turn
 * angle and threat direction are extra payload fields, read only once ReadExtendedStartData has
 * checked the payload's size.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_orientationinterpolation.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

// The move's ID comes from this string and not from the class, so renaming the class alone leaves
// the ID as it was. The four enter and return moves differ here in nothing else.
Talmor_Move_AICover_Enter::Talmor_Move_AICover_Enter(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_Enter"))
{
}

Talmor_Move_AICover_Return::Talmor_Move_AICover_Return(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_Return"))
{
}

Talmor_Move_AICover_EnterHigh::Talmor_Move_AICover_EnterHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_EnterHigh"))
{
}

Talmor_Move_AICover_ReturnHigh::Talmor_Move_AICover_ReturnHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move_AICover(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_ReturnHigh"))
{
}

// The hold moves derive directly from Talmor_Move, not from the cover base with its position and
// orientation; they only borrow that base's controller flag in Talmor_StartAICoverHold.
Talmor_Move_AICover_In::Talmor_Move_AICover_In(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_In"))
{
}

Talmor_Move_AICover_InHigh::Talmor_Move_AICover_InHigh(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AICover_InHigh"))
{
}

bool Talmor_StartAICoverHold(Talmor_Move& rxMove, u32 uBlueprintHash, u32 uAnimationKey, u32 uMoveState)
{
    Talmor_ClientEntity_Actor* pxActor = rxMove.GetActor();
    // The aim request is made before the animation is looked up, so it also stands when the
    // animation turns out to be missing.
    if (pxActor)
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, uBlueprintHash);
    // A missing blueprint and a missing entry both come out as 0, so one test below handles the
    // two cases.
    const u32 uAnimHash = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uAnimationKey, 0) : 0;
    if (uAnimHash != 0)
    {
        rxMove.SetAnimHash(uAnimHash);
        rxMove.SetHoldAtEnd(true);
        rxMove.SetTween(0.0f, 0.0f, false);
        rxMove.AddAnimFlags(Talmor_GenericMove_With_Pos_And_Ori::uSTATES_GROUP_CONTROLLER_FLAG);
        rxMove.SetPlayInStatesGroup(true);
        rxMove.GetAnimationMoveData()->SetAnimStateReference(TALMOR_MOVESPEED_IDLE, TALMOR_AIMINGSTATE_AIMLOW,
                                                             uMoveState, 0, 0);
        rxMove.SetMoveFlags(TALMOR_MOVEFLAG_ALLOW_WEAPON, true);
        rxMove.SetLooping(true);
    }
    else
    {
        // Without its animation the move plays nothing and ends at its first update.
        if (rxMove.GetAnimationMoveData())
            rxMove.GetAnimationMoveData()->SetAnimHash(0);
        // Settings stay on the move object, so looping is switched off explicitly in case an
        // earlier start had switched it on.
        rxMove.SetLooping(false);
    }
    // The result is true in both branches: a missing animation does not refuse the hold. Both
    // callers ignore it and return what Talmor_Move::Start says.
    return true;
}

bool Talmor_Move_AICover_In::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_StartAICoverHold(*this, uBLUEPRINT, uANIMATION_KEY, TALMOR_MOVESTATE_COVER);
    return Talmor_Move::Start(pxRequest);
}

bool Talmor_Move_AICover_InHigh::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // The high hold refers to the standing move state where the low hold uses the cover state;
    // otherwise the two are set up alike.
    Talmor_StartAICoverHold(*this, uBLUEPRINT, uANIMATION_KEY, TALMOR_MOVESTATE_STAND);
    return Talmor_Move::Start(pxRequest);
}

// ---------------------------------------------------------------------------
// Turns and reactions

namespace
{
// Compared with squared lengths, so it stands for a length of 0.001. Start and
// GetMovementDirection of the grenade reaction share it and therefore agree on which directions
// count as none.
const f32 fNEAR_ZERO_SQUARED = 1e-6f;

// The shared sequences of the four reaction classes, by blueprint.
struct SharedSequence
{
    u32 uBlueprint;
    Kelto_PrimeSearch* pxSearch;
};
// The table owns the sequences. Each pointer stays null until the first pick for its blueprint,
// and a blueprint that is not listed here gets no shared animation at all, so a new reaction class
// needs its own row.
SharedSequence axSHARED_SEQUENCES[] = {
    {Talmor_Move_ShotReaction::uBLUEPRINT, nullptr},
    {Talmor_Move_LookAround::uBLUEPRINT, nullptr},
    {Talmor_Move_ReturnToPassive::uBLUEPRINT, nullptr},
    {Talmor_Move_GrenadeReaction::uBLUEPRINT, nullptr},
};

const Kelto_Blueprint* AnimationSet(u32 uBlueprintHash)
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, uBlueprintHash);
}

// Builds the entry's name with at least two digits and looks up its hash: 7 gives "Anim.07" and 12
// gives "Anim.12". Numbers start at 1. Sixteen bytes hold the prefix, the ten digits of the
// largest int and the terminator.
u32 NumberedAnimation(const Kelto_Blueprint& rxBlueprint, int iNumber)
{
    char szName[16];
    std::snprintf(szName, sizeof(szName), "Anim.%02d", iNumber);
    return rxBlueprint.GetBlueprintValueHash(Kelto_GetHashID(szName), 0);
}

// Each call draws independently of the last, so the same animation can come up twice running,
// unlike with the shared sequences. Returns 0 when there is nothing to draw from.
u32 PickUniformAnimation(u32 uBlueprintHash)
{
    const Kelto_Blueprint* pxBlueprint = AnimationSet(uBlueprintHash);
    const u32 uCount = pxBlueprint ? pxBlueprint->CountParameters("Anim.", 2) : 0;
    if (uCount == 0)
        return 0;
    return NumberedAnimation(*pxBlueprint, Kelto_Random::GetInt(1, static_cast<int>(uCount)));
}

// The extended records carry their own fields after the common 60 bytes. A shorter payload is
// taken as no record at all (reported): reading past its end would take another message's bytes.
Talmor_StartDataResult ReadExtendedStartData(const Kelto_Message_MoveStart* pxRequest, u32 uRecordSize,
                                             Talmor_MoveStartData& rxData)
{
    // Having no payload is an ordinary case and is not reported, unlike a payload that is too
    // short.
    if (!pxRequest || !pxRequest->m_pucPayload)
        return Talmor_StartDataResult::NONE;
    // Only a shorter payload is turned away; a longer one passes. For a turn, which needs 64
    // bytes, a bare common record of 60 counts as none.
    if (pxRequest->m_uPayloadSize < uRecordSize)
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(),
                                  "Move start data for move 0x%08X is %u bytes, fewer than the %u its move reads; "
                                  "taken as none",
                                  pxRequest->m_uMoveHash, pxRequest->m_uPayloadSize, uRecordSize);
        return Talmor_StartDataResult::NONE;
    }
    // READ can only be returned from here, after the size check. Callers rely on this when they
    // read their own fields straight from the payload without checking again.
    return Talmor_ReadMoveStartData(pxRequest, rxData);
}

// The payload holds floats as little-endian bits whatever the host's byte order. Copying the bits
// with memcpy avoids reading an integer through a float pointer: the bytes 00 00 80 3F load as
// 0x3F800000, which is 1.0.
f32 LoadFloat(const u8* puc)
{
    const u32 u = Kelto_Endian_LoadLE32(puc);
    f32 f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

// The common start of the three sequence reactions.
bool StartReaction(Talmor_Move& rxMove, u32 uBlueprintHash, const Kelto_Message_MoveStart* pxRequest)
{
    // The pick moves the shared sequence on, even if this start is refused further down for want
    // of an animation handler.
    const u32 a = Talmor_Moves_PickSharedAnimation(uBlueprintHash);
    if (a == 0)
        return false;
    rxMove.SetAnimHash(a);
    rxMove.SetHoldAtEnd(true);
    rxMove.SetLooping(false);
    rxMove.SetTween(0.2f, 0.2f, true);
    rxMove.SetPlayInStatesGroup(true);
    if (Talmor_MoveData_Animation* pxData = rxMove.GetAnimationMoveData())
    {
        Talmor_ClientEntity_Actor* pxActor = rxMove.GetActor();
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor ? pxActor->GetAnimationHandler() : nullptr;
        // The state reference needs the actor's speed and the handler's aiming state, so a move
        // with animation data cannot start without both.
        if (!pxHandler)
            return false;
        pxData->SetAnimStateReference(static_cast<u32>(pxActor->GetMoveSpeed()),
                                      static_cast<u32>(pxHandler->GetAimingStateValue()), 0, 0, 0);
    }
    // The qualified name bypasses virtual dispatch. A plain Start would call the reaction's own
    // override, which calls this function again without end.
    return rxMove.Talmor_Move::Start(pxRequest);
}
} // namespace

u32 Talmor_Moves_PickSharedAnimation(u32 uBlueprintHash)
{
    const Kelto_Blueprint* pxBlueprint = AnimationSet(uBlueprintHash);
    if (!pxBlueprint)
        return 0;
    SharedSequence* pxShared = nullptr;
    for (SharedSequence& rxSequence : axSHARED_SEQUENCES)
        if (rxSequence.uBlueprint == uBlueprintHash)
            pxShared = &rxSequence;
    if (!pxShared)
        return 0;
    // The sequence is made once with the count of that moment and keeps this length until it is
    // freed, even if the blueprint's list changes in between.
    if (!pxShared->pxSearch)
    {
        const u32 uCount = pxBlueprint->CountParameters("Anim.", 2);
        // An empty list makes no sequence; a later use counts again.
        if (uCount == 0)
            return 0;
        pxShared->pxSearch = KELTO_NEW Kelto_PrimeSearch(static_cast<int>(uCount));
    }
    int iIndex = pxShared->pxSearch->GetNext();
    // A negative index means that the round is used up. The sequence is reset and asked once more;
    // if that also fails, the result is 0.
    if (iIndex < 0)
    {
        pxShared->pxSearch->Reset();
        iIndex = pxShared->pxSearch->GetNext();
    }
    // The sequence counts from 0 and the entries from 1, so index 0 selects "Anim.01" and, in a
    // list of three, index 2 selects "Anim.03".
    return iIndex < 0 ? 0 : NumberedAnimation(*pxBlueprint, iIndex + 1);
}

void Talmor_Moves_FreeReactionSequences()
{
    for (SharedSequence& rxSequence : axSHARED_SEQUENCES)
    {
        delete rxSequence.pxSearch;
        // Clearing the pointer is what lets the next pick build a new sequence, and it makes a
        // second call harmless, as deleting null does nothing.
        rxSequence.pxSearch = nullptr;
    }
}

Talmor_Move_AITurn::Talmor_Move_AITurn(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_AITurn"))
{
}

bool Talmor_Move_AITurn::Start(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData xData;
    // Unlike the grenade reaction, a turn has no meaning without its record, so NONE refuses the
    // start just as REFUSED does.
    if (ReadExtendedStartData(pxRequest, uSIZE, xData) != Talmor_StartDataResult::READ)
        return false;
    Talmor_ClientEntity_Actor* pxActor = GetActor();
    if (!pxActor)
        return false;
    pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    const f32 fTurnAngle = LoadFloat(pxRequest->m_pucPayload + uOFFSET_TURN_ANGLE);
    // A NaN angle would place the body's orientation at NaN: the turn does not start.
    if (Kelto_Maths::IsNaN(fTurnAngle))
    {
        // A bad angle from a peer only earns a rate-limited note, since remote data must not trip
        // an assert here; the same value from this machine does assert.
        if (pxRequest->m_bFromPeer)
            KELTO_LIMITED_NOTEF(Talmor_MoveStartData_GetNoteLimiter(), "Invalid turn angle for move 0x%08X",
                                pxRequest->m_uMoveHash);
        else
            KELTO_ASSERT(!Kelto_Maths::IsNaN(fTurnAngle), "Invalid turn angle for move.\n");
        return false;
    }
    Talmor_Inventory_Item* pxWeapon = pxActor->GetCurrentWeapon();
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    if (!pxWeapon || !pxHandler)
        return false;
    // The entry of the weapon in the handler's current aiming and move state, standing still.
    const Kelto_Blueprint* pxWeaponBlueprint = pxWeapon->FindBlueprint();
    const Talmor_Actor_AnimStateData* pxEntry = Talmor_Actor_AnimStateData::GetAnimStateData(
        pxWeaponBlueprint ? pxWeaponBlueprint->GetHashID() : 0, static_cast<u32>(pxHandler->GetAimingStateValue()),
        static_cast<u32>(pxHandler->GetMoveStateValue()), 0);
    if (!pxEntry)
        return false;
    // The sign picks the side and the size picks the clip. An angle of -1.0 is below 1.178 and
    // takes animation 4, 2.0 lies between the limits and takes 7, and 3.0 takes 9. A size exactly
    // on a limit goes to the larger turn, and zero counts as positive.
    const bool bNegative = fTurnAngle < 0.0f;
    const f32 fSize = std::fabs(fTurnAngle);
    u32 a = 0;
    if (fSize < fSMALL_TURN_LIMIT)
        a = bNegative ? pxEntry->GetRigAnimation4Hash() : pxEntry->GetRigAnimation5Hash();
    else if (fSize < fMEDIUM_TURN_LIMIT)
        a = bNegative ? pxEntry->GetRigAnimation6Hash() : pxEntry->GetRigAnimation7Hash();
    else
        a = bNegative ? pxEntry->GetRigAnimation8Hash() : pxEntry->GetRigAnimation9Hash();
    if (a == 0)
        return false;
    SetAnimHash(a);
    SetTween(0.2f, 0.2f, true);
    SetHoldAtEnd(true);
    SetPlayInStatesGroup(true);
    AddAnimFlags(uSTATES_CONTROLLER_FLAG);
    pxHandler->StopAllFlinches(false);
    pxHandler->DetachAnimationBuffer();
    m_uMoveFlags |= TALMOR_MOVEFLAG_BREAKABLE;

    // The target is the actor's forward column turned by the exact angle about its own column 1,
    // then rebuilt into a matrix from that direction alone. The clip is only the nearest size; the
    // interpolation makes the body turn by the requested amount.
    const Kelto_Matrix_3x3& xOrientation = pxActor->GetOrientation();
    Kelto_Vector_3 xAxis = xOrientation.GetColumn1();
    xAxis.Normalise();
    Kelto_Quat xTurn;
    xTurn.FromRotationAligned(fTurnAngle, Kelto_AVector3(xAxis));
    const Kelto_Vector_3 xForward = xTurn.RotateVector(xOrientation.GetColumn2());
    Kelto_Matrix_3x3 xFinalOri;
    Kelto_Matrix_3x3::FromDirection(xFinalOri, xForward);
    pxActor->SetMoveSpeed(0);
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimStateReference(0, 0, 0, 0, 0);
    // The angle was tested above, but the actor's own orientation feeds the target too, so all
    // nine elements are tested before the interpolation receives them.
    const bool bTargetNaN = Kelto_Maths::IsNaN(xFinalOri.e11) || Kelto_Maths::IsNaN(xFinalOri.e12) ||
                            Kelto_Maths::IsNaN(xFinalOri.e13) || Kelto_Maths::IsNaN(xFinalOri.e21) ||
                            Kelto_Maths::IsNaN(xFinalOri.e22) || Kelto_Maths::IsNaN(xFinalOri.e23) ||
                            Kelto_Maths::IsNaN(xFinalOri.e31) || Kelto_Maths::IsNaN(xFinalOri.e32) ||
                            Kelto_Maths::IsNaN(xFinalOri.e33);
    if (bTargetNaN)
    {
        KELTO_ASSERT(!bTargetNaN, "Invalid target orientation for move.\n");
        return false;
    }
    // Created on the first turn and reused by later ones, hence the Reset before new values go in.
    if (!m_pxOrientationInterpolation)
        m_pxOrientationInterpolation = KELTO_NEW Kelto_MoveData_OrientationInterpolation();
    m_pxOrientationInterpolation->Reset();
    m_pxOrientationInterpolation->SetFinal(xFinalOri);
    m_pxOrientationInterpolation->SetMovementOffsetOperation(3);
    // The body finishes turning in the first fifth of the clip: a 2 second animation gives 0.4
    // seconds. Keep this after SetAnimHash, as the length depends on the chosen animation.
    m_pxOrientationInterpolation->SetDuration(fTURN_TIME_FACTOR * GetAnimLength());
    return Talmor_Move::Start(pxRequest);
}

// Withdraws the aim request that Start made in the same AIMDIRREQ_MOVE slot, so the aim stops
// following the body once the turn is over.
void Talmor_Move_AITurn::Finish()
{
    if (Talmor_ClientEntity_Actor* pxActor = GetActor())
        pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_NONE);
    Talmor_Move::Finish();
}

Talmor_Move_ShotReaction::Talmor_Move_ShotReaction(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ShotReaction"))
{
}

// The blueprint passed here also selects the row of the shared table, so each reaction class works
// through its own sequence.
bool Talmor_Move_ShotReaction::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartReaction(*this, uBLUEPRINT, pxRequest);
}

Talmor_Move_LookAround::Talmor_Move_LookAround(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_LookAround"))
{
}

bool Talmor_Move_LookAround::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartReaction(*this, uBLUEPRINT, pxRequest);
}

Talmor_Move_ReturnToPassive::Talmor_Move_ReturnToPassive(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_ReturnToPassive"))
{
}

bool Talmor_Move_ReturnToPassive::Start(const Kelto_Message_MoveStart* pxRequest)
{
    return StartReaction(*this, uBLUEPRINT, pxRequest);
}

Talmor_Move_PointForward::Talmor_Move_PointForward(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_PointForward"))
{
}

// Sets neither the states group nor an animation state reference, which the other reactions do.
bool Talmor_Move_PointForward::Start(const Kelto_Message_MoveStart* pxRequest)
{
    const u32 a = PickUniformAnimation(uBLUEPRINT);
    if (a == 0)
        return false;
    SetAnimHash(a);
    SetHoldAtEnd(true);
    SetLooping(false);
    SetTween(0.2f, 0.2f, true);
    return Talmor_Move::Start(pxRequest);
}

Talmor_Move_GrenadeReaction::Talmor_Move_GrenadeReaction(Kelto_Movement_System* pxMovementSystem)
    : Talmor_Move(pxMovementSystem, Talmor_GetMoveID("Talmor_Move_GrenadeReaction")),
      m_xThreatDirection(0.0f, 0.0f, 0.0f)
{
}

// Sorts a threat into four quadrants by the signs of two dot products. With an identity
// orientation, (1, 0, 1) gives front positive and (-1, 0, -2) gives behind negative. A product of
// exactly zero counts as front or as the positive side.
u32 Talmor_Move_GrenadeReaction::GetDirectionalKey(const Kelto_Matrix_3x3& M, const Kelto_Vector_3& d)
{
    const Kelto_Vector_3 xForward = M.GetColumn2();
    const Kelto_Vector_3 xSide = M.GetColumn0();
    Kelto_Vector_3 r(xForward.x, d.y, xForward.z);
    r.Normalise();
    const bool bNegativeSide = Kelto_Vector_3(xSide.x, 0.0f, xSide.z).Dot(Kelto_Vector_3(d.x, 0.0f, d.z)) < 0.0f;
    const bool bBehind = r.Dot(d) < 0.0f;
    if (bBehind)
        return bNegativeSide ? uKEY_BEHIND_NEGATIVE : uKEY_BEHIND_POSITIVE;
    return bNegativeSide ? uKEY_FRONT_NEGATIVE : uKEY_FRONT_POSITIVE;
}

bool Talmor_Move_GrenadeReaction::Start(const Kelto_Message_MoveStart* pxRequest)
{
    // Cleared first, so a start without a usable direction cannot leave GetMovementDirection with
    // that of an earlier one.
    m_xThreatDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Talmor_MoveStartData xData;
    const Talmor_StartDataResult eResult = ReadExtendedStartData(pxRequest, uSIZE, xData);
    // Only a refused record stops the reaction; with no record it goes on with a zero direction.
    if (eResult == Talmor_StartDataResult::REFUSED)
        return false;
    bool bUndirected = false;
    if (eResult == Talmor_StartDataResult::READ)
    {
        const u8* puc = pxRequest->m_pucPayload + uOFFSET_THREAT_DIRECTION;
        const Kelto_Vector_3 xThreat(LoadFloat(puc), LoadFloat(puc + 4), LoadFloat(puc + 8));
        // A direction that is not a number says nothing of the threat's side.
        if (std::isfinite(xThreat.x) && std::isfinite(xThreat.y) && std::isfinite(xThreat.z))
            m_xThreatDirection = xThreat;
        // A record whose direction is zero, not finite or shorter than 0.001 is undirected.
        // Without a record the flag stays false, and the zero direction then selects
        // uKEY_FRONT_POSITIVE below.
        bUndirected = m_xThreatDirection.MagnitudeSquared() < fNEAR_ZERO_SQUARED;
    }
    u32 a = 0;
    u32 uMoveSpeed = 0;
    if (bUndirected)
    {
        // Here the numbered entries are used through the shared sequence, while the directed
        // branch reads one of four fixed keys from the same blueprint.
        a = Talmor_Moves_PickSharedAnimation(uBLUEPRINT);
        SetLooping(true);
    }
    else
    {
        Talmor_ClientEntity_Actor* pxActor = GetActor();
        const Kelto_Blueprint* pxBlueprint = AnimationSet(uBLUEPRINT);
        if (pxActor && pxBlueprint)
            a = pxBlueprint->GetBlueprintValueHash(GetDirectionalKey(pxActor->GetOrientation(), m_xThreatDirection), 0);
        uMoveSpeed = 2;
        SetLooping(false);
    }
    if (a == 0)
        return false;
    SetAnimHash(a);
    SetHoldAtEnd(true);
    SetTween(0.2f, 0.2f, true);
    SetPlayInStatesGroup(true);
    m_uAimMode = 4;
    if (m_pxAnimationMoveData)
        m_pxAnimationMoveData->SetAnimStateReference(uMoveSpeed, 2, 0, 0, 0);
    m_uMoveFlags &= ~(TALMOR_MOVEFLAG_ALLOW_CONTEXT_MOVES | TALMOR_MOVEFLAG_ALLOW_WEAPON);
    m_uMoveFlags |= TALMOR_MOVEFLAG_ALLOW_STANCE_CHANGE;
    return Talmor_Move::Start(pxRequest);
}

// Another grenade reaction may restart this one, as may a null request; a request for any other
// move is turned down.
bool Talmor_Move_GrenadeReaction::CanBeInterruptedBy(const Kelto_Message_MoveStart* pxRequest)
{
    return !pxRequest || pxRequest->m_uMoveHash == GetHash();
}

// Without a direction the base class decides. Otherwise the stored vector is handed out at the
// length the record gave it, with the same speed value 2 that Start puts in the state reference.
bool Talmor_Move_GrenadeReaction::GetMovementDirection(Kelto_Vector_3& rxDirection, u32& ruSpeedCategory)
{
    if (m_xThreatDirection.MagnitudeSquared() < fNEAR_ZERO_SQUARED)
        return Talmor_Move::GetMovementDirection(rxDirection, ruSpeedCategory);
    rxDirection = m_xThreatDirection;
    ruSpeedCategory = 2;
    return true;
}
