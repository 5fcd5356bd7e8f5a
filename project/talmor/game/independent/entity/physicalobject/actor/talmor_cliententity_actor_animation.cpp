// The client actor's animation: the handler's creation, the flags its controllers report each
// frame, blueprint parameters that depend on the animation state, and the choice of hit and
// death reactions by body part and direction.

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/animation/talmor_animationevent_system.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Blueprint lookups here take hashes rather than text, so the parameter names are kept as
// ready-made hashes. Longer names are made by hashing further parts onto these values.
const u32 WEAPON_REACTION_SET_PARAMETER = 0xB039C7AD;
const u32 WEAPON_REACTION_BLUEPRINT_TYPE = 1672225410;
const u32 WEAPON_REACTION_DEATH = 1599922811;
const u32 WEAPON_REACTION_HIT = 1628804839;
const u32 SELF_INFLICTED_ANIMATION = 3135355;
const u32 SILENT_DEATH_GROUP = 0x059791F8;
const u32 DEATH_SUBSET_PARAMETER = 70931573;
const u32 DEATH_PREFIX_SECOND = 1719010550;
const u32 DEATH_PREFIX_FIRST = 0xA282148B;
const u32 FLINCH_PREFIX = 0xA8D34B0F;
const u32 WEAPON_META_TAG_PARAMETER = 0xA6192844;
const u32 MOVE_AI_COVER = 0x7DA488E7;
const u32 DEAD_POSE_LAYER = 9;
const u32 DAMAGE_TYPE_NO_BLEND = 0x264440F7;

// Exact cosines: a hit at exactly 45 degrees is a side hit.
const f32 COS_30 = 0.8660254f;
const f32 COS_45 = 0.70710678f;
// Together with COS_30 this bounds the band, between 30 and 60 degrees off the facing axis, in
// which a leg hit may be named after either neighbouring direction.
const f32 COS_60 = 0.5f;
const f32 HALF_PI = 1.57079633f;

// Seeding with the hash so far gives the hash of the longer text, so a name can be extended when
// only its hash is known.
u32 Continue(u32 uHash, const char* szPart) { return Kelto_GetHashID_FromSeed(uHash, szPart); }

// The hash of the name continued by "." and the text.
u32 ContinueDotted(u32 uHash, const char* szPart) { return Continue(Continue(uHash, "."), szPart); }

// The value is written on success only, so callers can try several names in turn with the same
// variable and stop at the first one found.
bool FindValue(const Kelto_Blueprint* pxBlueprint, u32 uHash, Kelto_Value& rxValue)
{
    const Kelto_Blueprint_Parameter* pxParameter = pxBlueprint->FindParameter(uHash, true);
    if (!pxParameter)
        return false;
    rxValue = pxParameter->m_xValue;
    return true;
}
} // namespace

// A full query refuses the tag and stays unchanged. BuildAnimationMetaTagQuery ignores the result,
// so the tags it adds last are the first to be lost.
bool Talmor_ClientEntity_Actor::AnimMetaTagQuery::Add(u32 uTag, f32 fWeight)
{
    if (m_uCount >= uCAPACITY)
        return false;
    m_auTags[m_uCount] = uTag;
    m_afWeights[m_uCount] = fWeight;
    ++m_uCount;
    return true;
}

const char* Talmor_ClientEntity_Actor::GetAnimStateName(u32 uIndex, bool bMergeCoverStates)
{
    return Talmor_Actor_AnimStateData::GetMoveStateName(uIndex, bMergeCoverStates);
}

// The text matters to callers: the reaction choosers hash it as the first part of a parameter
// name, and ChooseHitDirectionName recognises legs by the initial "L". A new group starting with
// that letter would be treated as legs too.
const char* Talmor_ClientEntity_Actor::GetBodyPartGroupName(s32 iHitPart)
{
    // Parts outside 0 to 77 have no group, and callers must handle the null. This bound also
    // closes the open-ended "u >= 64" test below, so the head takes 64 to 77.
    if (iHitPart < 0 || iHitPart > 77)
        return nullptr;
    const u32 u = static_cast<u32>(iHitPart);
    if (u <= 5 || u == 11 || (u >= 30 && u <= 32) || (u >= 35 && u <= 39))
        return "Torso";
    if (u == 9 || u == 10 || u == 26 || u >= 64)
        return "Head";
    if ((u >= 15 && u <= 20) || u == 33 || u == 34 || u == 62 || u == 63)
        return "Legs";
    // Whatever the tests above leave over is an arm: for example, part 12 matches no earlier range
    // and part 40 lies just past the torso's 35 to 39.
    return "Arms";
}

// ---------------------------------------------------------------------------
// Creation and the per-frame flags

void Talmor_ClientEntity_Actor::CreateAnimations()
{
    KELTO_ASSERT(m_pxAnimHandler == nullptr, "Already got an animation handler");
    if (m_pxAnimHandler)
        return;
    if (!GetBlueprint())
    {
        KELTO_ASSERTF(false, "Cannot find the blueprint for actor %d - cannot create animations.",
                      static_cast<s32>(GetGuid()));
        return;
    }
    // A handler that already exists is attached again rather than replaced, and it is not
    // initialised a second time.
    if (!m_pxAnimationHandler)
    {
        m_pxAnimationHandler = new Talmor_Vertebrate_AnimationHandler(this);
        // The rig the handler makes as it initialises asks the actor for its handler and the handler's animation.
        SetAnimHandler(m_pxAnimationHandler);
        m_pxAnimationHandler->Initialise();
    }
    // Needed for the handler that existed before this call, since the block above attaches only a
    // new one.
    SetAnimHandler(m_pxAnimationHandler);
    // Every actor's rig, flinches and fidgets answer through its own services, on every machine.
    if (!m_pxOwnFrameServices)
        m_pxOwnFrameServices = KELTO_NEW Talmor_ClientActor_FrameServices;
    // The actor's own services always follow the current handler, but they become the services in
    // use only if none were set before.
    m_pxOwnFrameServices->SetAnimationHandler(m_pxAnimationHandler);
    if (!m_pxFrameServices)
        m_pxFrameServices = m_pxOwnFrameServices;
    if (IsPlayer())
        if (Kelto_Animation* pxAnimation = m_pxAnimationHandler->GetAnimation())
            pxAnimation->SetSkinRenderFlag(true, true);
    if (!GetMovementSystem())
        CreateMovementSystem();
}

void Talmor_ClientEntity_Actor::PlayDeadPoseAnimation()
{
    // The pose is for actors created dead or whose health is exactly zero; other actors are turned
    // away before the handler is touched.
    if (!IsDeadAtCreation() && GetHealth() != 0.0f)
        return;
    if (IsInVehicle() || m_uDeadPoseAnimHash == 0 || !m_pxAnimHandler)
        return;
    if (!m_pxAnimHandler->HasAnimation() || m_pxAnimHandler->IsRagdoll())
        return;
    (void)DEAD_POSE_LAYER;
    m_pxAnimHandler->ClearRootGroupTween();
    m_pxAnimHandler->CreateDeadPoseAnimation(m_uDeadPoseAnimHash);
}

// Reads the controller flags once and hands them on in turn to the actor, its current move, the
// ragdoll, the weapon's attachment, the event system and the held item. Without a handler that has
// an animation, the actor's flags keep their last values.
void Talmor_ClientEntity_Actor::UpdateAnimationFlags()
{
    if (!m_pxAnimHandler || !m_pxAnimHandler->HasAnimation())
        return;
    const u32 uFlags = m_pxAnimHandler->GetControllerFlags();

    // Written both ways on each update, so the flag drops as soon as the controllers stop
    // reporting bit 10. GetAnimSetHash uses it to choose between the two animation sets.
    SetActorFlag(FLAG_ANIMATION, (uFlags & (1u << 10)) != 0);
    // Bits 0 and 1 mark a noisy animation; no soldier listens for it: they hear the sounds registered with them.
    if (Talmor_Movement_System* pxSystem = GetTalmorMovementSystem())
        pxSystem->PassAnimationFlagsToCurrentMove(uFlags);

    // Bit 31 asks for the ragdoll, but an actor with health left is refused unless it is in a
    // bullet camera death reaction.
    if ((uFlags & (1u << 31)) && (GetHealth() <= 0.0f || (m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION) != 0))
    {
        MakeRagdoll(m_xRagdollImpulse, m_xRagdollImpulsePosition, nullptr, nullptr);
        // The stored impulse is used up here; left in place, it would push the next ragdoll as
        // well.
        m_xRagdollImpulse = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xRagdollImpulsePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }

    // Some animations hold the weapon in the other hand for a while.
    if (Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(GetCurrentWeapon()))
    {
        // The weapon moves only from one hand marker to the other. One attached anywhere else is
        // left alone, and one already in the right hand is not moved again.
        const u32 uPoint = pxWeapon->GetAttachmentPoint();
        if ((uFlags & (1u << 18)) && uPoint == pxWeapon->GetHandMarker())
            pxWeapon->MoveAttachment(pxWeapon->GetAlternativeHandMarker());
        else if (!(uFlags & (1u << 18)) && uPoint == pxWeapon->GetAlternativeHandMarker())
            pxWeapon->MoveAttachment(pxWeapon->GetHandMarker());
    }

    // The low four bits come from the handler's event flags and the rest from its controllers.
    // With controller flags 0x80000403 and event flags 0x15, the events are 0x80000400 | 0x5 =
    // 0x80000405.
    const u32 uEvents = (uFlags & ~0xFu) | (m_pxAnimHandler->GetEventFlags() & 0xFu);
    Talmor_AnimationEvent_System::TriggerFlags(this, uEvents);

    // The held item's own animation raises one event on the item, the first of these that applies.
    Talmor_Inventory_Item* pxItem =
        m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    if (pxItem)
    {
        // The order is the priority: flags with bits 26 and 20 both set raise event 17 alone, and
        // 15 is raised only when neither 26 nor 21 is set.
        static constexpr struct
        {
            u32 uFlag;
            u32 uEvent;
        } axItemEvents[] = {{1u << 26, 17}, {1u << 21, 16}, {1u << 20, 15}};
        const u32 uItemFlags = pxItem->GetAnimationFlags();
        for (const auto& x : axItemEvents)
            if (uItemFlags & x.uFlag)
            {
                pxItem->OnAnimationEvent(x.uEvent);
                break;
            }
    }
}

bool Talmor_ClientEntity_Actor::IsWeaponInSecondAttachPoint()
{
    // Asks the controllers directly for bit 18, the bit that makes UpdateAnimationFlags move the
    // weapon, so the answer can be ahead of the weapon's actual attachment until that update runs.
    return m_pxAnimHandler && m_pxAnimHandler->HasAnimation() && (m_pxAnimHandler->GetControllerFlags() & (1u << 18));
}

// A missing handler raises an assertion here, which is why callers that can run without one test
// m_pxAnimHandler first.
bool Talmor_ClientEntity_Actor::GetCurrentAnimStateData(Talmor_ClientActor_AnimStateData& rxData)
{
    if (!m_pxAnimHandler)
    {
        KELTO_ASSERT(false,
                     "Talmor_ClientEntity_Actor::GetCurrentAnimStateData() returning NULL due to no animation handler.");
        return false;
    }
    return m_pxAnimHandler->GetAnimStateData(rxData);
}

void Talmor_ClientEntity_Actor::ResetHandlerTextureAnimation()
{
    if (m_pxAnimHandler)
        m_pxAnimHandler->ResetTextureAnimation();
}

Kelto_Animation* Talmor_ClientEntity_Actor::GetAnimation()
{
    // Goes through m_pxAnimationHandler, the object CreateAnimations makes, not the
    // m_pxAnimHandler tested by most methods here.
    return m_pxAnimationHandler ? m_pxAnimationHandler->GetAnimation() : nullptr;
}

// Zero means that no state data was available. The choice between the sets is as fresh as the last
// UpdateAnimationFlags, which sets FLAG_ANIMATION.
u32 Talmor_ClientEntity_Actor::GetAnimSetHash()
{
    Talmor_ClientActor_AnimStateData xData;
    if (!m_pxAnimHandler || !GetCurrentAnimStateData(xData))
        return 0;
    return (m_uActorFlags & FLAG_ANIMATION) ? xData.m_uAlternativeAnimSetHash : xData.m_uAnimSetHash;
}

void Talmor_ClientEntity_Actor::GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext)
{
    AnimMetaTagQuery xTags;
    BuildAnimationMetaTagQuery(xTags);
    // A state tag that no animation of a template entry carries drops out rather than leaving
    // the entry without an animation.
    Kelto_MetaTag_Query& rxQuery = rxContext.m_xQuery;
    // Any query already in the context is discarded. Tags are then copied in the order they were
    // added until the context is full; their weights are not passed on.
    rxQuery.uNumElements = 0;
    for (u32 u = 0; u < xTags.m_uCount && rxQuery.uNumElements < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        rxQuery.axElements[rxQuery.uNumElements++] =
            Kelto_MetaTag_QueryElement(xTags.m_auTags[u], Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);
}

// Adds at most one tag for each of alertness, weapon, stance and speed, in that order. Alertness
// always offers a tag, while the other three may add nothing.
void Talmor_ClientEntity_Actor::BuildAnimationMetaTagQuery(AnimMetaTagQuery& rxQuery)
{
    // FLAG_BEHAVIOUR outranks the alert state: an actor with the flag and alert state 1 gets this
    // tag, not the one for state 1.
    if ((m_uActorFlags & FLAG_BEHAVIOUR) || m_uCurrentAlertState == 2 || m_uCurrentAlertState == 3)
        rxQuery.Add(0x445FDC04, 1.0f);
    else if (m_uCurrentAlertState == 1)
        rxQuery.Add(0x07F6FB5D, 1.0f);
    else
        rxQuery.Add(0xD0CA6F27, 1.0f);

    if (Talmor_Inventory_Item* pxWeapon = GetCurrentWeapon())
        if (const Kelto_Blueprint* pxBlueprint = pxWeapon->FindBlueprint())
            if (const u32 uTag = pxBlueprint->GetBlueprintValueHash(WEAPON_META_TAG_PARAMETER, 0))
                rxQuery.Add(uTag, 1.0f);

    if (IsCrouching())
        rxQuery.Add(102194057, 1.0f);
    else if (IsProne() || IsIncapacitated())
        rxQuery.Add(106940708, 1.0f);
    else if (IsStanding())
        rxQuery.Add(109757398, 1.0f);

    // Speeds 2 and 3 share a tag, and a value outside 0 to 3 adds none.
    if (m_iMoveSpeed == 1)
        rxQuery.Add(3641801, 1.0f);
    else if (m_iMoveSpeed == 2 || m_iMoveSpeed == 3)
        rxQuery.Add(113291, 1.0f);
    else if (m_iMoveSpeed == 0)
        rxQuery.Add(3227604, 1.0f);
}

// ---------------------------------------------------------------------------
// State-dependent parameters

bool Talmor_ClientEntity_Actor::GetAnimBlueprintValue(const Kelto_Blueprint* pxBlueprint, u32 uNameHash,
                                                      Kelto_Value& rxValue, bool bMergeCoverStates)
{
    if (!pxBlueprint)
        return false;
    if (m_pxAnimHandler)
    {
        const char* szState = GetAnimStateName(m_pxAnimHandler->GetStateIndex(), bMergeCoverStates);
        if (FindValue(pxBlueprint, ContinueDotted(uNameHash, szState), rxValue))
            return true;
    }
    return FindValue(pxBlueprint, uNameHash, rxValue);
}

// The state outranks the movement. For an AI at speed 1 the order is Name.State.Move.Slow,
// Name.State.Move, Name.State, Name.Move.Slow, Name.Move, Name. At speed 2 the Slow names are
// skipped; at speed 0, or for an actor that is not AI, only Name.State and Name are tried.
bool Talmor_ClientEntity_Actor::GetAnimBlueprintValueForMove(const Kelto_Blueprint* pxBlueprint, u32 uNameHash,
                                                             Kelto_Value& rxValue, bool bMergeCoverStates)
{
    if (!pxBlueprint)
        return false;
    const bool bMoving = IsAI() && m_iMoveSpeed > 0;
    const bool bSlow = IsAI() && m_iMoveSpeed == 1;
    auto TryName = [&](u32 uName) {
        const u32 uMove = ContinueDotted(uName, "Move");
        if (bSlow && FindValue(pxBlueprint, ContinueDotted(uMove, "Slow"), rxValue))
            return true;
        if (bMoving && FindValue(pxBlueprint, uMove, rxValue))
            return true;
        return FindValue(pxBlueprint, uName, rxValue);
    };
    if (m_pxAnimHandler)
    {
        u32 uState = m_pxAnimHandler->GetStateIndex();
        // While an AI's current move is the cover move, the name of state 3 is used, whatever
        // state the handler reports.
        if (IsAI() && GetCurrentMoveHash() == MOVE_AI_COVER)
            uState = 3;
        if (TryName(ContinueDotted(uNameHash, GetAnimStateName(uState, bMergeCoverStates))))
            return true;
    }
    return TryName(uNameHash);
}

bool Talmor_ClientEntity_Actor::GetAnimBlueprintDeltaValue(const Kelto_Blueprint* pxBlueprint, u32 uNameHash,
                                                           Kelto_Value& rxValue, bool bMergeCoverStates)
{
    // "Delta" comes before the state, so the names tried are Name.Delta.State and Name.Delta. The
    // plain Name is not a fallback, which keeps an absolute value from being taken for a delta.
    return GetAnimBlueprintValue(pxBlueprint, ContinueDotted(uNameHash, "Delta"), rxValue, bMergeCoverStates);
}

// ---------------------------------------------------------------------------
// Hit and death reactions

const Kelto_Blueprint* Talmor_ClientEntity_Actor::GetHitReactionBlueprint(bool bDeath)
{
    if (IsInVehicle() && m_uVehicleGuid != KELTO_GUID_UNREGISTERED)
    {
        Talmor_ClientActor_Vehicle* pxVehicle = FindVehicle(m_uVehicleGuid);
        // A passenger whose vehicle cannot be found gets no set; the weapon's reactions are not
        // used instead.
        if (!pxVehicle)
            return nullptr;
        return Kelto_Blueprint_System::GetBlueprint(uHIT_REACTION_SET_TYPE, pxVehicle->GetPassengerReactionHash(GetGuid()));
    }
    Talmor_Inventory_Item* pxWeapon = GetCurrentWeapon();
    const Kelto_Blueprint* pxWeaponBlueprint = pxWeapon ? pxWeapon->FindBlueprint() : nullptr;
    if (!pxWeaponBlueprint)
        return nullptr;
    const u32 uReactions = pxWeaponBlueprint->GetBlueprintValueHash(WEAPON_REACTION_SET_PARAMETER, 0);
    const Kelto_Blueprint* pxReactions = Kelto_Blueprint_System::GetBlueprint(WEAPON_REACTION_BLUEPRINT_TYPE, uReactions);
    if (!pxReactions)
        return nullptr;
    // A death depends on the state alone, while a hit also depends on how fast an AI is moving.
    Kelto_Value xValue;
    const bool bFound = bDeath ? GetAnimBlueprintValue(pxReactions, WEAPON_REACTION_DEATH, xValue, true)
                               : GetAnimBlueprintValueForMove(pxReactions, WEAPON_REACTION_HIT, xValue, true);
    if (!bFound)
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(uHIT_REACTION_SET_TYPE, xValue.GetHash());
}

const char* Talmor_ClientEntity_Actor::ChooseHitDirectionName(s32 iHitPart, const Kelto_Vector_3& xDirection,
                                                              bool bDiagonalAllowed, bool bFlinchForm)
{
    const Kelto_Matrix_3x3& xOrientation = GetOrientation();
    const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    // Compared with cosines below, so the direction must have unit length. It points the way the
    // hit travels: a positive value runs along the actor's facing and so strikes the back.
    const f32 g = xDirection.Dot(xForward);
    bool bRight;
    if (bFlinchForm)
        bRight = xDirection.Dot(xOrientation.GetColumn0()) > 0.0f;
    else
        bRight = (xDirection ^ xForward).y > 0.0f;
    // The flinch form swaps front and back. With g = 0.8 the ordinary form gives "BackHit" and the
    // flinch form "FrontHit".
    const char* szFront = bFlinchForm ? "BackHit" : "FrontHit";
    const char* szBack = bFlinchForm ? "FrontHit" : "BackHit";
    const char* szSide = bRight ? "RightHit" : "LeftHit";

    const char* szName;
    bool bFrontOrBack = true;
    if (g > COS_45)
        szName = szBack;
    else if (g < -COS_45)
        szName = szFront;
    else
    {
        szName = szSide;
        bFrontOrBack = false;
    }

    const char* szGroup = GetBodyPartGroupName(iHitPart);
    const f32 fAbs = std::fabs(g);
    // Leg hits in the diagonal band take the neighbouring name when the draw gives 1. At g = 0.8,
    // about 37 degrees, a back hit may become a side hit; at g = 0.6, about 53 degrees, a side hit
    // may become a back hit. The draw comes last, so other hits use up no random number.
    if (bDiagonalAllowed && szGroup && szGroup[0] == 'L' && fAbs > COS_60 && fAbs < COS_30 &&
        Kelto_Random::GetInt(0, 1) == 1)
    {
        if (bFrontOrBack)
            szName = szSide;
        else if (bFlinchForm)
            szName = g > 0.0f ? "FrontHit" : "BackHit";
        else
            szName = g > 0.0f ? "BackHit" : "FrontHit";
    }
    return szName;
}

// Picks one of the numbered versions under a prefix at random. Prefix 0 stands for a hit without a
// body part group. A missing entry gives 0, which callers take as no animation.
u32 Talmor_ClientEntity_Actor::ChooseFromSet(const Kelto_Blueprint* pxSet, u32 uPrefixHash)
{
    const s32 iVersions = pxSet->GetBlueprintValueInt(ContinueDotted(uPrefixHash, "NumberOfVersions"), 1);
    // A count below 1 is raised to 1, so the range for the draw is never reversed and version 1 is
    // always possible.
    const s32 iVersion = Kelto_Random::GetInt(1, iVersions > 1 ? iVersions : 1);
    // A name ending in the digit N hashes as the same name ending in "0", plus N.
    const u32 uAnim0 = ContinueDotted(uPrefixHash, "Anim0");
    // Version 3 under Torso.FrontHit, for example, looks up the hash of Torso.FrontHit.Anim0 plus
    // 3, which is the hash of Torso.FrontHit.Anim3.
    return pxSet->GetBlueprintValueHash(uAnim0 + static_cast<u32>(iVersion), 0);
}

u32 Talmor_ClientEntity_Actor::ChooseHitReactionAnim(s32 iHitPart, const Kelto_Vector_3& xDirection, bool bDeath,
                                                     bool bSelfInflicted, bool bSilent, bool bDiagonalAllowed)
{
    Talmor_ClientActor_AnimStateData xData;
    // The state data serves only as a test that the handler can supply a state; its contents are
    // not used in the choice.
    if (!m_pxAnimHandler || !GetCurrentAnimStateData(xData))
        return 0;
    const Kelto_Blueprint* pxSet = GetHitReactionBlueprint(bDeath);
    if (!pxSet)
        return 0;
    // A self-inflicted reaction has one animation of its own, so body part, direction and silence
    // play no part.
    if (bSelfInflicted)
        return pxSet->GetBlueprintValueHash(SELF_INFLICTED_ANIMATION, 0);

    const char* szGroup = GetBodyPartGroupName(iHitPart);
    u32 uGroup = 0;
    // A silent death replaces the body part in the name but keeps the direction. It therefore gets
    // a directional animation even when the part has no group.
    if (bSilent && bDeath)
        uGroup = SILENT_DEATH_GROUP;
    else if (szGroup)
        uGroup = Kelto_GetHashID(szGroup);
    if (uGroup == 0)
        return ChooseFromSet(pxSet, 0);
    const char* szDirection = ChooseHitDirectionName(iHitPart, xDirection, bDiagonalAllowed, false);
    return ChooseFromSet(pxSet, ContinueDotted(uGroup, szDirection));
}

// Follows ChooseHitReactionAnim for a hit that is neither a death nor self-inflicted, but asks for
// the flinch form of the direction names.
u32 Talmor_ClientEntity_Actor::ChooseFlinchReactionAnim(s32 iHitPart, const Kelto_Vector_3& xDirection,
                                                        bool bDiagonalAllowed)
{
    Talmor_ClientActor_AnimStateData xData;
    if (!m_pxAnimHandler || !m_pxAnimHandler->GetAnimStateData(xData))
        return 0;
    const Kelto_Blueprint* pxSet = GetHitReactionBlueprint(false);
    if (!pxSet)
        return 0;
    const char* szGroup = GetBodyPartGroupName(iHitPart);
    if (!szGroup)
        return ChooseFromSet(pxSet, 0);
    const char* szDirection = ChooseHitDirectionName(iHitPart, xDirection, bDiagonalAllowed, true);
    return ChooseFromSet(pxSet, ContinueDotted(Kelto_GetHashID(szGroup), szDirection));
}

// Splits a hit between the nearest body axis and the direction left over. At 30 degrees off
// forward the primary weight is (90 - 30) / 90 = 0.67 and the secondary 0.33. Without a primary
// animation the result stays as reset.
void Talmor_ClientEntity_Actor::ChooseHitReactionPair(s32 iHitPart, const Kelto_Vector_3& xDirection,
                                                      HitReactionPair& rxOut)
{
    rxOut = HitReactionPair();
    rxOut.m_uPrimary = ChooseHitReactionAnim(iHitPart, xDirection, false, false, false, false);
    if (rxOut.m_uPrimary == 0)
        return;
    const Kelto_Matrix_3x3& xOrientation = GetOrientation();
    const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    const f32 g = xDirection.Dot(xForward);
    Kelto_Vector_3 xAxis;
    if (g > COS_45)
        xAxis = xForward;
    else if (g < -COS_45)
        xAxis = xForward * -1.0f;
    else
    {
        const Kelto_Vector_3 xSide = xOrientation.GetColumn0();
        xAxis = xDirection.Dot(xSide) >= 0.0f ? xSide : xSide * -1.0f;
    }
    f32 fDot = xDirection.Dot(xAxis);
    // Rounding can push the dot product of unit vectors just past 1, and acos would then return
    // NaN for the weight.
    fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
    rxOut.m_fPrimaryWeight = (HALF_PI - std::acos(fDot)) / HALF_PI;
    rxOut.m_fSecondaryWeight = 1.0f - rxOut.m_fPrimaryWeight;
    // Within about 0.9 degrees of the axis the second animation would carry a hundredth or less of
    // the weight, so it is not looked up.
    if (rxOut.m_fSecondaryWeight > 0.01f)
    {
        Kelto_Vector_3 xRemainder = xDirection - xAxis * fDot;
        const f32 fLength = xRemainder.Magnitude();
        // Guards the division. The secondary weight remains even if no second animation is found,
        // so users of the pair must check m_uSecondary as well.
        if (fLength > 0.0f)
        {
            xRemainder = xRemainder * (1.0f / fLength);
            rxOut.m_uSecondary = ChooseHitReactionAnim(iHitPart, xRemainder, false, false, false, false);
        }
    }
}

// The two parts come from one subset of the death set under different prefixes. Each call draws
// its own version, so the parts need not have the same number.
u32 Talmor_ClientEntity_Actor::ChooseDeathAnim(bool bSecondPart)
{
    const Kelto_Blueprint* pxSet = GetHitReactionBlueprint(true);
    if (!pxSet)
        return 0;
    const Kelto_Blueprint* pxSubset = Kelto_Blueprint_System::GetBlueprint(
        uHIT_REACTION_SET_TYPE, pxSet->GetBlueprintValueHash(DEATH_SUBSET_PARAMETER, 0));
    if (!pxSubset)
        return 0;
    return ChooseFromSet(pxSubset, bSecondPart ? DEATH_PREFIX_SECOND : DEATH_PREFIX_FIRST);
}

u32 Talmor_ClientEntity_Actor::ChooseFlinchSetAnim()
{
    // The flinch prefix is looked up in the subset of the death set, hence the true passed here
    // for an animation that is not a death.
    const Kelto_Blueprint* pxSet = GetHitReactionBlueprint(true);
    if (!pxSet)
        return 0;
    const Kelto_Blueprint* pxSubset = Kelto_Blueprint_System::GetBlueprint(
        uHIT_REACTION_SET_TYPE, pxSet->GetBlueprintValueHash(DEATH_SUBSET_PARAMETER, 0));
    return pxSubset ? ChooseFromSet(pxSubset, FLINCH_PREFIX) : 0;
}

// Handles a hit the actor survives as well as one that kills it. A dying actor whose flinch is
// accepted gets no death pair and no ragdoll here; UpdateAnimationFlags can make the ragdoll once
// the controllers report bit 31.
void Talmor_ClientEntity_Actor::PlayFlinchOrDeath(const Talmor_ClientPhysicalObject_Hit& xHit, bool bDying)
{
    const bool bSilentKill = IsSilentKillDamageType(xHit.m_uDamageTypeHash);
    const bool bBlend = xHit.m_uDamageTypeHash != DAMAGE_TYPE_NO_BLEND;
    Talmor_Inventory_Item* pxItem = GetCurrentItem();
    const bool bStrong = bSilentKill || (pxItem && pxItem->IsIdling(false)) || (m_uActorFlags & FLAG_BINOCULARS) != 0;
    // The height is dropped so that the flinch works in the ground plane. A purely vertical hit
    // leaves a zero vector, which must not be divided by its length.
    Kelto_Vector_3 xDirection(xHit.m_xDirection.x, 0.0f, xHit.m_xDirection.z);
    const f32 fLength = xDirection.Magnitude();
    if (fLength > 0.0f)
        xDirection = xDirection * (1.0f / fLength);
    // While the bullet camera has the actor and the kill flag is not set, the ragdoll is withheld.
    const bool bCameraHolds = IsRegisteredWithBulletCam() && (m_uActorFlags & FLAG_BULLETCAM_KILL) == 0;

    // A silent kill skips the flinch and goes straight to the death pair and ragdoll. A hit that
    // is survived without a handler does nothing here but clear the impulse.
    if (!m_pxAnimHandler || (bDying && bSilentKill))
    {
        if (bDying && !bCameraHolds)
        {
            if (m_pxAnimHandler)
                m_pxAnimHandler->PlayDeathPair(ChooseDeathAnim(false), ChooseDeathAnim(true));
            MakeRagdoll(m_xRagdollImpulse, xHit.m_xPosition, nullptr, nullptr);
        }
    }
    else
    {
        f32 fWeight = 1.0f;
        // No weapon gives a flinch weight of its own: every hit flinches in full.
        const bool bFlinch = m_pxAnimHandler->PlayFlinch(xHit.m_iPart, fWeight, xDirection, bStrong, bDying, bBlend);
        if (bDying)
        {
            if (!bFlinch)
                m_pxAnimHandler->PlayDeathPair(ChooseDeathAnim(false), ChooseDeathAnim(true));
            if (!bFlinch && !bCameraHolds)
                MakeRagdoll(m_xRagdollImpulse, xHit.m_xPosition, nullptr, nullptr);
        }
    }
    // Cleared on every path, even when no ragdoll used it, so that this hit's impulse cannot reach
    // a later ragdoll.
    m_xRagdollImpulse = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xRagdollImpulsePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Talmor_ClientEntity_Actor::PlayDeathAnimation(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    if ((m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION) || IsRagdoll())
        return;
    // A linked actor tries the vehicle's reaction first and goes on to the ordinary death only if
    // that reports failure.
    if (GetLinkedParentGuid() != KELTO_GUID_UNREGISTERED && PlayVehicleDeathReaction(xHit))
        return;
    if (!m_pxAnimHandler)
        return;
    // Being one's own attacker is not enough: without pending fall damage the death is chosen by
    // body part and direction like any other.
    const bool bSelfInflicted = xHit.m_uAttackerGuid == GetGuid() && (m_uActorFlags & FLAG_FALL_DAMAGE_PENDING) != 0;
    const u32 uAnimation = ChooseHitReactionAnim(xHit.m_iPart, xHit.m_xDirection, true, bSelfInflicted,
                                                 IsSilentKillDamageType(xHit.m_uDamageTypeHash), false);
    // The flinch or ragdoll path is only a fallback for when the set offers no animation, and it
    // is left out while the bullet camera has the actor.
    if (uAnimation != 0)
        m_pxAnimHandler->StartDeathAnimation(uAnimation);
    else if (!IsRegisteredWithBulletCam())
        PlayFlinchOrDeath(xHit, true);
}
