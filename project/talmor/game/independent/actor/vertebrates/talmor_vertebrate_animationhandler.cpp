/*
 * Turns the state of a living actor into a tree of animation controllers and hands the body to a
 * ragdoll after death. In each running frame Update steps direction and speed first, then picks
 * the move and aiming states, looks up the entries for the two neighbouring speeds and builds or
 * reweights their layers: states group, tween group, speed groups, direction groups. Flinches,
 * throws, weapon actions and moods play in groups of their own beside the layers, and inverse
 * kinematics and the body rig are fed from the same states. Controllers are remembered by hash ID
 * and looked up again at each use, since the tree may drop them at any time. Initialise has to run
 * before Update, and Shutdown before a second Initialise or the destructor, as the asserts there
 * demand.
 */
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_exactcast.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_euleryaw.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

namespace
{
const f32 fVH_PI = 3.14159265f;
const f32 fVH_TWO_PI = 6.28318531f;
const u32 uVH_SKIN_PARAMETER = 0x0035E57D; // "skin"
const u32 uVH_NUM_SPEEDS = 4;
const u32 uVH_ONE_SHOT_FLAGS = 0x9000D;
const u32 uVH_ONE_SHOT_PRIORITY = 256;
const f32 fVH_ONE_SHOT_TWEEN_IN = 0.1f;
const u32 uVH_DEAD_POSE_FLAGS = 0x10000000;
const u32 uVH_DEAD_POSE_LAYER = 9;
const f32 fVH_IK_BLEND_TIME = 0.2f;
// The face's group and its level of detail: animated out to 10 units at a 53 degree view.
const char* const szVH_FACIAL_GROUP_NAME = "FacialAnimation";
const u32 uVH_FACIAL_PRIORITY = 128;
// The limit is a product of distance and view angle in radians: 53 degrees is about 0.925, so 10
// units give about 9.25. Changing either factor moves the cut-off, and the angle has to stay in
// radians.
const f32 fVH_FACIAL_MAX_DISTANCE = 10.0f * (53.0f * fVH_PI / 180.0f);

// Shared by all handlers and null until SetRagdollAnimationSource is called. While it is null
// CanStartRagdoll refuses, so dead actors keep their last animated pose instead of going limp.
Talmor_Vertebrate_AnimationHandler::RagdollAnimationSource s_pfnVertebrateRagdollSource = nullptr;

u32 VertebrateRagdollParameter()
{
    // Hashed on the first call and kept, so the per-frame question whether a ragdoll can start
    // costs no string work.
    static const u32 s_uHash = Kelto_GetHashID("ragdoll");
    return s_uHash;
}

// The blend-rate tables, [table][from][to]; the console variables point into them.
f32 s_aafVertebrateBlendRates[Talmor_Vertebrate_AnimationHandler::NUM_RATE_TABLES][4][4] = {
    // Default
    {{0.0f, 4.0f, 10.0f, 10.0f}, {4.0f, 0.0f, 4.0f, 8.0f}, {4.0f, 4.0f, 0.0f, 1.0f}, {4.0f, 4.0f, 4.0f, 0.0f}},
    // Firing
    {{0.0f, 4.0f, 10.0f, 10.0f}, {4.0f, 0.0f, 4.0f, 8.0f}, {10.0f, 10.0f, 0.0f, 1.0f}, {10.0f, 10.0f, 10.0f, 0.0f}},
    // Stopping
    {{0.0f, 4.0f, 4.0f, 4.0f}, {16.0f, 0.0f, 4.0f, 4.0f}, {16.0f, 16.0f, 0.0f, 1.0f}, {16.0f, 16.0f, 16.0f, 0.0f}},
    // AI Default
    {{0.0f, 2.5f, 2.0f, 2.0f}, {2.5f, 0.0f, 0.5f, 2.0f}, {1.5f, 1.5f, 0.0f, 1.0f}, {4.0f, 4.0f, 4.0f, 0.0f}},
    // AI Firing
    {{0.0f, 4.0f, 10.0f, 2.0f}, {4.0f, 0.0f, 4.0f, 2.0f}, {2.0f, 1.0f, 0.0f, 1.0f}, {10.0f, 10.0f, 10.0f, 0.0f}},
    // AI Stopping
    {{0.0f, 4.0f, 4.0f, 4.0f}, {16.0f, 0.0f, 4.0f, 4.0f}, {16.0f, 16.0f, 0.0f, 1.0f}, {16.0f, 16.0f, 16.0f, 0.0f}},
};

// The speeds as the blend-rate names call them.
const char* const s_aszVertebrateRateSpeedNames[4] = {"Idle", "Walk", "Run", "Sprint"};

// These are the live values behind the console variables: the variables hold their addresses, so
// they must stay at namespace scope and not be copied into a handler. The getters further down
// read them at each call. The tween times are in seconds, the two flinch weights are factors on a
// flinch's strength.
f32 s_fVertebrateIKRootBoneMaxMovement = 0.5f;
f32 s_fVertebrateCoverChangeTweenTime = 0.3f;
f32 s_fVertebrateStanceChangeTweenTimeMoving = 0.15f;
f32 s_fVertebrateStanceChangeTweenTimeIdle = 0.35f;
f32 s_fVertebrateRehitFlinchWeight = 0.3f;
f32 s_fVertebrateFlinchWhileFiringWeight = 0.15f;

// Registers a variable unless the name is already known, so RegisterConsoleItems may run more than
// once. The pointer is kept by the console, which is why callers pass variables that live as long
// as the program.
void VertebrateAddFloatVar(const Kelto_UnicodeChar* wszName, f32* pfValue, f32 fMin, f32 fMax)
{
    if (!Kelto_CommandConsole::VarExists(wszName))
        Kelto_CommandConsole::AddVar_Float(wszName, pfValue, fMin, fMax);
}

// One blend-rate variable: "Animation.BlendRates." + prefix + "<From>Towards<To>".
void VertebrateAddRateVar(const char* szPrefix, u32 uTable, u32 uFrom, u32 uTo)
{
    // For the prefix "AI.Default_", from 1 and to 2, this gives
    // "Animation.BlendRates.AI.Default_WalkTowardsRun". The longest name made here stays under 60
    // characters, well inside the buffer; snprintf would cut a longer one and the variable would
    // carry a shortened name.
    char szName[96];
    std::snprintf(szName, sizeof szName, "Animation.BlendRates.%s%sTowards%s", szPrefix, s_aszVertebrateRateSpeedNames[uFrom],
                  s_aszVertebrateRateSpeedNames[uTo]);
    Kelto_UnicodeChar wszName[96];
    u32 u = 0;
    // Widens character by character, which is enough because the names are plain ASCII. The bound
    // leaves the last slot free for the terminator written after the loop.
    for (; szName[u] && u + 1 < sizeof wszName / sizeof wszName[0]; ++u)
        wszName[u] = static_cast<Kelto_UnicodeChar>(szName[u]);
    wszName[u] = 0;
    // The offered range starts at 0.1, above zero, because StepSpeedBlend divides by the rate and
    // gives up for the frame on a rate of zero.
    VertebrateAddFloatVar(wszName, &s_aafVertebrateBlendRates[uTable][uFrom][uTo], 0.1f, 30.0f);
}

// Brings an angle into 0 up to, but not including, 2 pi. fmod keeps the sign of its input, so
// -pi/2 comes back as -pi/2 and has to be lifted to 3 pi/2.
f32 VertebrateNormaliseAngle(f32 fAngle)
{
    f32 f = std::fmod(fAngle, fVH_TWO_PI);
    if (f < 0.0f)
        f += fVH_TWO_PI;
    // A tiny negative angle plus 2 pi can round to exactly 2 pi in single precision. Without this
    // second test the result would lie outside the range and compare as the far end of an arc
    // instead of its start.
    if (f >= fVH_TWO_PI)
        f -= fVH_TWO_PI;
    return f;
}

// The arc's ends and the angle on the same raised scale.
void VertebrateRaiseArc(f32& x, f32& a, f32& b)
{
    x = VertebrateNormaliseAngle(x);
    a = VertebrateNormaliseAngle(a);
    b = VertebrateNormaliseAngle(b);
    // An end at or below the start means that the arc runs through zero. From 300 to 60 degrees
    // the end becomes 420, and an angle of 30, being below the start, becomes 390 and so lies
    // inside. Equal ends become a full circle, which is what an arc from -180 to 180 degrees
    // needs, as both normalise to 180.
    if (b <= a)
    {
        b += fVH_TWO_PI;
        if (x < a)
            x += fVH_TWO_PI;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Console items

void Talmor_Vertebrate_AnimationHandler::RegisterConsoleItems()
{
    VertebrateAddFloatVar(u"Animation.IK.RootBoneMaxMovement", &s_fVertebrateIKRootBoneMaxMovement, 0.05f, 0.5f);
    VertebrateAddFloatVar(u"Talmor.Actor.CoverChangeTweenTime", &s_fVertebrateCoverChangeTweenTime, 0.1f, 1.0f);
    VertebrateAddFloatVar(u"Talmor.Actor.StanceChangeTweenTime_Moving", &s_fVertebrateStanceChangeTweenTimeMoving, 0.1f,
                          1.0f);
    VertebrateAddFloatVar(u"Talmor.Actor.StanceChangeTweenTime_Idle", &s_fVertebrateStanceChangeTweenTimeIdle, 0.1f,
                          1.0f);
    VertebrateAddFloatVar(u"Talmor.Actor.RehitFlinchWeight", &s_fVertebrateRehitFlinchWeight, 0.1f, 1.0f);
    VertebrateAddFloatVar(u"Talmor.Actor.FlinchWhileFiringWeight", &s_fVertebrateFlinchWhileFiringWeight, 0.05f, 1.0f);
    Talmor_Actor_FidgetAnimHandler::RegisterConsoleVariables();

    // Every off-diagonal entry of both default tables; only the downward entries of the firing
    // tables; the stopping tables are fixed.
    const char* const aszPrefixes[2] = {"", "AI."};
    const u32 auDefaultTables[2] = {RATES_DEFAULT, RATES_AI_DEFAULT};
    const u32 auFiringTables[2] = {RATES_FIRING, RATES_AI_FIRING};
    // One pass for players and one for AI. A pass adds 12 default variables, the off-diagonal
    // entries of a 4 by 4 table, and 5 firing ones: Run towards Idle and Walk, Sprint towards
    // Idle, Walk and Run. That makes 34 variables in all.
    for (u32 uSide = 0; uSide < 2; ++uSide)
    {
        // The longest prefix, "AI.Default_", takes 11 characters and the terminator. A longer
        // prefix needs a bigger buffer, since a cut prefix would register names nobody looks for.
        char szPrefix[16];
        std::snprintf(szPrefix, sizeof szPrefix, "%sDefault_", aszPrefixes[uSide]);
        for (u32 uFrom = 0; uFrom < uVH_NUM_SPEEDS; ++uFrom)
            for (u32 uTo = 0; uTo < uVH_NUM_SPEEDS; ++uTo)
                if (uFrom != uTo)
                    VertebrateAddRateVar(szPrefix, auDefaultTables[uSide], uFrom, uTo);
        std::snprintf(szPrefix, sizeof szPrefix, "%sFiring_", aszPrefixes[uSide]);
        for (u32 uFrom = 2; uFrom < uVH_NUM_SPEEDS; ++uFrom)
            for (u32 uTo = 0; uTo < uFrom; ++uTo)
                VertebrateAddRateVar(szPrefix, auFiringTables[uSide], uFrom, uTo);
    }
}

// The getters return the console variables' current values, so a change made at run time takes
// effect with the next tween or flinch that asks.
f32 Talmor_Vertebrate_AnimationHandler::GetCoverChangeTweenTime() { return s_fVertebrateCoverChangeTweenTime; }
f32 Talmor_Vertebrate_AnimationHandler::GetStanceChangeTweenTimeMoving() { return s_fVertebrateStanceChangeTweenTimeMoving; }
f32 Talmor_Vertebrate_AnimationHandler::GetStanceChangeTweenTimeIdle() { return s_fVertebrateStanceChangeTweenTimeIdle; }
f32 Talmor_Vertebrate_AnimationHandler::GetRehitFlinchWeight() { return s_fVertebrateRehitFlinchWeight; }
f32 Talmor_Vertebrate_AnimationHandler::GetFlinchWhileFiringWeight() { return s_fVertebrateFlinchWhileFiringWeight; }
f32 Talmor_Vertebrate_AnimationHandler::GetIKRootBoneMaxMovement() { return s_fVertebrateIKRootBoneMaxMovement; }

// Reads one rate, in weight per second: 4 carries a layer from no weight to full weight in a
// quarter of a second. Indices out of range give 0, the same as the diagonal, and StepSpeedBlend
// takes 0 as the sign to stop for this frame.
f32 Talmor_Vertebrate_AnimationHandler::GetBlendRate(u32 uTable, u32 uFrom, u32 uTo)
{
    if (uTable >= NUM_RATE_TABLES || uFrom >= uVH_NUM_SPEEDS || uTo >= uVH_NUM_SPEEDS)
        return 0.0f;
    return s_aafVertebrateBlendRates[uTable][uFrom][uTo];
}

// ---------------------------------------------------------------------------------------------
// The speed layers

void Talmor_Vertebrate_AnimationHandler::StepSpeedBlend(SpeedBlend& rxBlend, const SpeedBlendInputs& xInputs)
{
    // The speed shown is a pair of neighbouring speeds and a weight: 0 shows the lower one alone,
    // 1 the upper one alone. Each change below moves both ends together or sets them one apart, so
    // a pair that comes in adjacent stays adjacent. The references write straight into the
    // caller's blend.
    s32& L = rxBlend.m_iLower;
    s32& U = rxBlend.m_iUpper;
    f32& w = rxBlend.m_fWeight;
    s32 T = xInputs.m_iTarget;
    // The target indexes the rate tables, which hold four speeds, and the snap branches derive
    // both ends of the pair from it. Clamping to 0 to 3 first keeps all of them in range.
    if (T < 0)
        T = 0;
    if (T > 3)
        T = 3;
    // The part of the frame not yet used. A pass that fills or empties the weight takes its share
    // from it, so one long frame and several short ones that cover the same time end close to the
    // same blend.
    f32 u = xInputs.m_fTime;
    // Each pass either ends, uses up time or moves the layer pair (three steps at most): the
    // bound only guards against rates that make no progress.
    for (u32 uPass = 0; u > 0.0f && uPass < 16; ++uPass)
    {
        // Climbing. The target is at or above the upper speed, so the weight rises to 1 and the
        // pair then moves up one step with weight 0, which shows the same speed as before. The
        // falling half further down mirrors this.
        if (T >= U)
        {
            // A move that carries the body wants the target at once. The target is at least the
            // upper speed here, hence at least 1 for an adjacent pair, so the lower end cannot
            // become negative.
            if (xInputs.m_bSnap)
            {
                L = T - 1;
                U = T;
                w = 1.0f;
                break;
            }
            // The exact comparison works because the overflow branch below assigns 1.0f itself,
            // not a sum that merely comes near it. Replacing that assignment with arithmetic could
            // leave the pair stuck just short of its next step.
            if (w == 1.0f)
            {
                if (T > U)
                {
                    ++L;
                    ++U;
                    w = 0.0f;
                    continue;
                }
                break;
            }
            const u32 uTable = xInputs.m_bAI ? (xInputs.m_bFiring ? RATES_AI_FIRING : RATES_AI_DEFAULT)
                                             : (xInputs.m_bFiring ? RATES_FIRING : RATES_DEFAULT);
            // The rate is read from the lower speed towards the final target, not towards the
            // neighbour. From Idle with weight 0 to Run over 0.125 s at the default rates, 10 per
            // second fills the first pair in 0.1 s; the pair becomes Walk and Run, and the
            // remaining 0.025 s at 4 per second leave a weight of 0.1.
            const f32 fRate = GetBlendRate(uTable, static_cast<u32>(L), static_cast<u32>(T));
            // Written as a negated comparison so that a rate that is not a number ends the step
            // too. Going on with 0 would divide by it further down.
            if (!(fRate > 0.0f))
                break;
            const f32 fStep = fRate * u;
            if (fStep > 1.0f - w)
            {
                // Charges the blend just the time it needed to reach 1; what is left drives the
                // next pair in the next pass.
                u -= (1.0f - w) / fRate;
                w = 1.0f;
                continue;
            }
            w += fStep;
            break;
        }
        // The falling snap puts the target at the lower end with weight 0. The target is below the
        // upper speed here, so the new upper end is at most the old one.
        if (xInputs.m_bSnap)
        {
            L = T;
            U = T + 1;
            w = 0.0f;
            break;
        }
        // The lower speed is shown alone. If the target lies below it, the pair steps down and
        // takes weight 1, which is the same picture expressed in the lower pair; if not, the blend
        // has arrived.
        if (w == 0.0f)
        {
            if (T < L)
            {
                --L;
                --U;
                w = 1.0f;
                continue;
            }
            break;
        }
        // The stopping tables are consulted on the way down alone: a stop has a target of Idle, so
        // the climbing half has no use for them. Stopping outranks firing when both are set.
        u32 uTable = RATES_DEFAULT;
        if (xInputs.m_bAI)
            uTable = xInputs.m_bStop ? RATES_AI_STOPPING : (xInputs.m_bFiring ? RATES_AI_FIRING : RATES_AI_DEFAULT);
        else
            uTable = xInputs.m_bStop ? RATES_STOPPING : (xInputs.m_bFiring ? RATES_FIRING : RATES_DEFAULT);
        // Read from the upper speed towards the final target. A player stopping from halfway
        // between Walk and Run in a 0.1 s frame uses 16 per second: the half weight is gone after
        // 0.031 s, the full Walk weight after another 0.0625 s, and the actor stands in Idle
        // within the one frame.
        const f32 fRate = GetBlendRate(uTable, static_cast<u32>(U), static_cast<u32>(T));
        if (!(fRate > 0.0f))
            break;
        const f32 fStep = fRate * u;
        if (fStep > w)
        {
            u -= w / fRate;
            w = 0.0f;
            continue;
        }
        w -= fStep;
        break;
    }
    // Keeps rounding and a weight handed in from elsewhere inside 0 to 1, since it goes on to
    // blend weights and to the cycle length.
    if (w < 0.0f)
        w = 0.0f;
    if (w > 1.0f)
        w = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// Angles and blend regions

f32 Talmor_Vertebrate_AnimationHandler::WrapAngle(f32 fAngle)
{
    // Shifting by pi before the remainder and back after it gives a result from -pi up to, but not
    // including, pi. So 3 pi/2 becomes -pi/2, and pi itself becomes -pi. Differences of headings
    // go through here so that crossing the seam counts as the short way round.
    f32 f = std::fmod(fAngle + fVH_PI, fVH_TWO_PI);
    if (f < 0.0f)
        f += fVH_TWO_PI;
    return f - fVH_PI;
}

// Both ends belong to the arc. An angle on the border of two neighbouring arcs is therefore in
// both, which FindRegions relies on to leave no gap between regions.
bool Talmor_Vertebrate_AnimationHandler::IsAngleInArc(f32 x, f32 a, f32 b)
{
    VertebrateRaiseArc(x, a, b);
    return a <= x && x <= b;
}

// The share of the way from the first end to the second, measured across zero if need be: for -45
// to 45 degrees an angle of 0 gives 0.5. It stays within 0 to 1 for angles inside the arc, so
// callers test IsAngleInArc first.
f32 Talmor_Vertebrate_AnimationHandler::GetArcFraction(f32 x, f32 a, f32 b)
{
    VertebrateRaiseArc(x, a, b);
    return b > a ? (x - a) / (b - a) : 0.0f;
}

// Collects the blend regions whose animations span the angle, at most two of them and in blueprint
// order, with the interval and the fraction inside it. Neighbouring regions overlap, and two hits
// let the caller hold on to the region it already shows. Zero hits is reported but not handled
// here: callers check the returned count.
u32 Talmor_Vertebrate_AnimationHandler::FindRegions(const Talmor_Actor_AnimStateData& xEntry, f32 fAngle,
                                                    s32 iCurrentRegion, s32 iPreviousRegion,
                                                    RegionFound (&raxFound)[2], u32 uEntityGuid)
{
    // Both results are reset even if one or none gets filled, because the assert below and some
    // callers read the second one without looking at the count.
    raxFound[0] = RegionFound();
    raxFound[1] = RegionFound();
    u32 uNumFound = 0;
    const u32 uNumRegions = xEntry.GetNumBlendRegions();
    for (u32 uRegion = 0; uRegion < uNumRegions && uNumFound < 2; ++uRegion)
    {
        const Talmor_Actor_AnimStateData_BlendRegion* pxRegion = xEntry.GetBlendRegion(uRegion);
        if (!pxRegion)
            continue;
        // An interval needs two animations, so a region with fewer can blend nothing and is passed
        // over. The count test has to come first: with a count of 0 the last index would wrap
        // round.
        const u32 uCount = pxRegion->GetNumAnims();
        if (uCount < 2 || !IsAngleInArc(fAngle, pxRegion->GetAnimAngle(0), pxRegion->GetAnimAngle(uCount - 1)))
            continue;
        RegionFound& rxFound = raxFound[uNumFound++];
        rxFound.m_iRegion = static_cast<s32>(uRegion);
        rxFound.m_bInTween = IsAngleInArc(fAngle, pxRegion->GetTweenStartAngle(), pxRegion->GetTweenEndAngle());
        rxFound.m_bCurrent = rxFound.m_iRegion == iCurrentRegion;
        rxFound.m_bPrevious = rxFound.m_iRegion == iPreviousRegion;
        // The loop runs on after a match, so an angle exactly on a middle animation ends in the
        // later interval with fraction 0. The earlier one with fraction 1 would show the same
        // animation. The fraction is the share of the interval's second animation.
        for (u32 k = 1; k < uCount; ++k)
        {
            const f32 a = pxRegion->GetAnimAngle(k - 1);
            const f32 b = pxRegion->GetAnimAngle(k);
            if (IsAngleInArc(fAngle, a, b))
            {
                rxFound.m_iInterval = static_cast<s32>(k - 1);
                rxFound.m_fFraction = GetArcFraction(fAngle, a, b);
            }
        }
    }
    // The tween zone of a region is where the other region should hand over to it. Were both in
    // theirs at once, the two would keep handing the layer back and forth.
    KELTO_ASSERT(!(raxFound[0].m_bInTween && raxFound[1].m_bInTween),
                 "Can't be in two tween regions at one, error in movement template blueprint");
    KELTO_ASSERTF(uNumFound == 1 || uNumFound == 2,
                  "Blended Anim Movement Blueprint not set up correctly for entity %d we have %d valid regions at angle "
                  "%.0f",
                  static_cast<s32>(uEntityGuid), static_cast<s32>(uNumFound), fAngle * (180.0f / fVH_PI));
    return uNumFound;
}

// Chooses which of the found regions a transition leads into, by the same preferences for every
// caller. Without a hit it returns -1 and leaves the interval as the caller set it.
s32 Talmor_Vertebrate_AnimationHandler::PickTransitionRegion(const RegionFound* pxFound, u32 uNumFound,
                                                             bool bKeepRegion, s32 iCurrentRegion, s32* piInterval)
{
    if (uNumFound == 0)
        return -1;
    // A second region in its tween zone beats the first; in all other cases the first one stands.
    const RegionFound* pxPick = uNumFound > 1 && pxFound[1].m_bInTween ? &pxFound[1] : &pxFound[0];
    // When the caller asks to keep its region and neither hit is in a tween zone, the current
    // region wins if it is among the hits. This stops an angle in the overlap from starting a
    // transition for nothing.
    if (bKeepRegion && !pxFound[0].m_bInTween && !(uNumFound > 1 && pxFound[1].m_bInTween))
        for (u32 u = 0; u < uNumFound; ++u)
            if (pxFound[u].m_iRegion == iCurrentRegion)
                pxPick = &pxFound[u];
    if (piInterval)
        *piInterval = pxPick->m_iInterval;
    return pxPick->m_iRegion;
}

// Builds the name under which the moves blueprint stores a transition animation. Region and
// animation numbers are counted from 1 in the names and from 0 in the code. A null or empty buffer
// is left alone, and a text too long for it is cut but still terminated.
void Talmor_Vertebrate_AnimationHandler::BuildTransitionKey(char* szBuffer, u32 uBufferSize, u32 uSpeed, s32 iRegion,
                                                            s32 iInterval, bool bHigh)
{
    if (!szBuffer || uBufferSize == 0)
        return;
    const char* szSpeed = Talmor_Actor_AnimStateData::GetMoveSpeedName(uSpeed);
    if (!szSpeed)
        szSpeed = "";
    // If the speed's name is Run, region 0 with interval 1 gives "intoRunRegion01Anim02", and with
    // the high variant "intoRunRegion01Anim02.High". Without a region it is just "intoRun". The
    // names must match the blueprints letter for letter, since their hashes are what is looked up.
    if (iRegion >= 0)
        std::snprintf(szBuffer, uBufferSize, "into%sRegion%02dAnim%02d%s", szSpeed, iRegion + 1, iInterval + 1,
                      bHigh ? ".High" : "");
    else
        std::snprintf(szBuffer, uBufferSize, "into%s%s", szSpeed, bHigh ? ".High" : "");
}

// Raises and lowers the weights of the left and right turn animations according to how fast the
// heading changes. The caller passes move angle plus body yaw, so turning the body and changing
// direction both count.
void Talmor_Vertebrate_AnimationHandler::StepTurnWeights(TurnWeights& rxWeights, f32 fHeading, f32 fTime)
{
    // Too short a frame would make the division below blow up small differences. The previous
    // heading is left as it was, so the change is not lost but counted in the next longer frame.
    if (!(fTime > 0.0001f))
        return;
    // Wrapping the difference keeps the seam at 2 pi from looking like a full turn within one
    // frame.
    const f32 fOmega = WrapAngle(fHeading - rxWeights.m_fPreviousHeading) / fTime;
    // The weights move by 3 per second, a third of a second from nothing to full. The threshold is
    // 18 degrees per second: a change of 1 degree in a 30th of a second is 30 degrees per second,
    // so the right weight gains 0.1 and the left loses 0.1. Slower turns let both run down.
    const f32 F = 3.0f * fTime;
    const f32 fThreshold = 0.1f * fVH_PI;
    if (fOmega > fThreshold)
    {
        rxWeights.m_fLeft -= F;
        rxWeights.m_fRight += F;
    }
    else if (fOmega < -fThreshold)
    {
        rxWeights.m_fLeft += F;
        rxWeights.m_fRight -= F;
    }
    else
    {
        rxWeights.m_fLeft -= F;
        rxWeights.m_fRight -= F;
    }
    rxWeights.m_fLeft = rxWeights.m_fLeft < 0.0f ? 0.0f : (rxWeights.m_fLeft > 1.0f ? 1.0f : rxWeights.m_fLeft);
    rxWeights.m_fRight = rxWeights.m_fRight < 0.0f ? 0.0f : (rxWeights.m_fRight > 1.0f ? 1.0f : rxWeights.m_fRight);
    rxWeights.m_fPreviousHeading = fHeading;
}

// Returns the yaw of an orientation and remembers it, so an actor that does not turn pays for the
// trigonometry once. The cached value belongs to the seven elements copied below; an element the
// yaw comes to depend on has to join that list, or a change in it would go unnoticed.
f32 Talmor_Vertebrate_AnimationHandler::KnownYaw::Get(const Kelto_Matrix_3x3& xOrientation)
{
    // Every element the yaw reads, whichever branch it takes.
    const f32 afAskedOf[7] = {xOrientation.e23, xOrientation.e12, xOrientation.e32, xOrientation.e13,
                              xOrientation.e33, xOrientation.e31, xOrientation.e11};
    static_assert(sizeof(afAskedOf) == sizeof(m_auAskedOf), "one word per element");
    // Compares bits, not numbers. That can cost a needless recalculation, for example for 0
    // against -0, but it does not keep a stale yaw, and an element that is not a number still
    // equals itself instead of forcing a recalculation each time.
    if (!m_bKnown || std::memcmp(afAskedOf, m_auAskedOf, sizeof(m_auAskedOf)) != 0)
    {
        m_fYaw = Kelto_Maths::EulerYawOf(xOrientation);
        std::memcpy(m_auAskedOf, afAskedOf, sizeof(m_auAskedOf));
        m_bKnown = true;
    }
    return m_fYaw;
}

// Tells whether a torso reaction to this hit is to play with its direction turned round;
// PlayHitFlinch negates the hit direction when it does. Region types 10 to 12 do so.
bool Talmor_Vertebrate_AnimationHandler::ReversesTorsoReaction(s32 iHitLocation)
{
    // A negative location stands for no location. It must be sorted out before the cast below,
    // which would turn it into a huge index.
    if (iHitLocation < 0)
        return false;
    const u32 uType = Talmor_ClientEntity_Actor::GetHitRegion(static_cast<u32>(iHitLocation));
    return uType >= 10 && uType <= 12;
}

// Gives the move angle of a direction in the actor's own frame as a value from just above -2 pi up
// to 0, the heading minus a full turn. A direction along +x, with heading pi/2, gives -3 pi/2; one
// along -x gives -pi/2.
f32 Talmor_Vertebrate_AnimationHandler::GetMoveAngleOfDirection(f32 fX, f32 fZ)
{
    const f32 fHeading = VertebrateNormaliseAngle(std::atan2(fX, fZ));
    const f32 fAngle = -(fVH_TWO_PI - fHeading);
    // Straight ahead is 0, not -2pi: the angle stays in (-2pi, 0].
    return fAngle <= -fVH_TWO_PI ? 0.0f : fAngle;
}

// ---------------------------------------------------------------------------------------------
// States

u32 Talmor_Vertebrate_AnimationHandler::ChooseMoveState(const MoveStateInputs& x)
{
    // The tests run in order of precedence: incapacitated beats carrying, and carrying beats being
    // carried. All three come before the stance and cover tests, so an incapacitated actor in
    // cover still shows the incapacitated state.
    if (x.m_uStance == 3)
        return TALMOR_MOVESTATE_INCAPACITATED;
    if (x.m_bCarryingBody)
        return TALMOR_MOVESTATE_CARRYINGBODY;
    if (x.m_bBeingCarried)
        return TALMOR_MOVESTATE_BEINGCARRIED;
    // States by stance, for actors out of cover. An emerging actor, and one in movement state 8 or
    // 9, counts as out of cover although it still has a movement state.
    if (!x.m_bHasMovementState || x.m_bEmerging || x.m_bMovementState8or9)
    {
        if (x.m_bEmerging || x.m_uStance == 0)
        {
            // The high crouch is for an actor that wants to stand still, and either has room for
            // it or, when not emerging, has state bits equal to 2. Any wanted speed leads to the
            // plain crouch. Emerging counts as crouching whatever the stance says.
            if (x.m_iWantedSpeed != 0 || (!x.m_bHighCrouchFits && (x.m_bEmerging || x.m_uStateBits != 2)))
                return TALMOR_MOVESTATE_CROUCH;
            return TALMOR_MOVESTATE_CROUCHHIGH;
        }
        if (x.m_uStance == 1)
            return TALMOR_MOVESTATE_PRONE;
        // The patrol state is for AI alone: off the turret, with alert state 0 and a wanted speed
        // of 0 or 1. A faster or alerted soldier stands normally, and players do not get it.
        if (x.m_bAI && !x.m_bOnTurret && x.m_uAlertState == 0 && (x.m_iWantedSpeed == 0 || x.m_iWantedSpeed == 1))
            return TALMOR_MOVESTATE_PATROL;
        return TALMOR_MOVESTATE_STAND;
    }
    // States 1 and 13 face right, 2 and 12 face left, and the rest use the neutral cover state.
    // UpdateLocomotion groups the same numbers when it fixes the direction in cover, so the two
    // have to be changed together.
    if (x.m_uCoverSide == 1 || x.m_uCoverSide == 13)
        return TALMOR_MOVESTATE_COVER_FACERIGHT;
    if (x.m_uCoverSide == 2 || x.m_uCoverSide == 12)
        return TALMOR_MOVESTATE_COVER_FACELEFT;
    return TALMOR_MOVESTATE_COVER;
}

u32 Talmor_Vertebrate_AnimationHandler::ChooseAimingState(const AimingStateInputs& x)
{
    // Players skip the alert logic: they aim while the caller says so and lower the weapon if not.
    // The one exception is an incapacitated player whose weapon is in its special mode.
    if (!x.m_bAI)
    {
        if (x.m_bIncapacitated && x.m_bWeaponSpecialMode)
            return TALMOR_AIMINGSTATE_NEUTRAL;
        return x.m_bAiming ? TALMOR_AIMINGSTATE_AIM : TALMOR_AIMINGSTATE_AIMLOW;
    }
    // For AI the lowered aim is the starting value. The behaviour flag skips the alert table below
    // and so keeps it, unless one of the last two tests overrides it.
    u32 uState = TALMOR_AIMINGSTATE_AIMLOW;
    if (!x.m_bBehaviourFlag)
    {
        // By alert state: above 3 the weapon stays lowered; at 3 the actor aims while aiming or
        // standing still; at 2 just while aiming; at 0 and 1 it is neutral, except on a turret,
        // where it keeps the lowered aim.
        if (x.m_uAlertState > 3)
            uState = TALMOR_AIMINGSTATE_AIMLOW;
        else if (x.m_uAlertState == 2)
            uState = x.m_bAiming ? TALMOR_AIMINGSTATE_AIM : TALMOR_AIMINGSTATE_AIMLOW;
        else if (x.m_uAlertState == 3)
            uState = x.m_bAiming || x.m_iWantedSpeed == 0 ? TALMOR_AIMINGSTATE_AIM : TALMOR_AIMINGSTATE_AIMLOW;
        else
            uState = x.m_bOnTurret ? TALMOR_AIMINGSTATE_AIMLOW : TALMOR_AIMINGSTATE_NEUTRAL;
    }
    // These overrides run last so that they beat the alert state. A flinch does not take an actor
    // off its turret aim, but being incapacitated does, which is why the second test does not look
    // at the turret.
    if (x.m_bFlinching && !x.m_bOnTurret)
        uState = TALMOR_AIMINGSTATE_NEUTRAL;
    if (x.m_bIncapacitated)
        uState = TALMOR_AIMINGSTATE_NEUTRAL;
    return uState;
}

// Decides how a change of move state is blended, through two channels. The return value is the
// time for a new states group, and -1 means that no new group is to be made. The reference is the
// tween for the layers inside the existing group and is written in the second case alone, so the
// caller's own value survives if nothing applies.
f32 Talmor_Vertebrate_AnimationHandler::ChooseStanceTween(const StanceTweenInputs& x, f32& rfTween)
{
    const bool bWasCover = IsCoverMoveState(x.m_uOldMoveState);
    const bool bIsCover = IsCoverMoveState(x.m_uNewMoveState);
    if (x.m_bPlayingMove || x.m_bForcedState)
    {
        // While a move plays only changes into or out of cover tween.
        if (bWasCover || bIsCover)
            rfTween = 0.15f;
        return -1.0f;
    }
    if (bWasCover && bIsCover)
        return GetCoverChangeTweenTime();
    // An aiming actor, or one less than half way from Idle to Walk, takes the longer idle time,
    // 0.35 s by default. All others take the moving time of 0.15 s.
    if (x.m_bAiming || (x.m_bLowerIdle && x.m_fSpeedWeight < 0.5f))
        return GetStanceChangeTweenTimeIdle();
    return GetStanceChangeTweenTimeMoving();
}

// ---------------------------------------------------------------------------------------------
// Ragdoll, moods and inverse kinematics

u32 Talmor_Vertebrate_AnimationHandler::ChooseRagdollPriority(u32 uBase, bool bDeadOrFlag8, bool bFlag26)
{
    // Later tests overrule earlier ones: the forced priority beats the one for the dead, and that
    // beats the caller's base value.
    u32 uPriority = uBase;
    if (bDeadOrFlag8)
        uPriority = uRAGDOLL_PRIORITY_DEAD;
    if (bFlag26)
        uPriority = uRAGDOLL_PRIORITY_FORCED;
    return uPriority;
}

f32 Talmor_Vertebrate_AnimationHandler::GetRagdollDamping(f32 s)
{
    // The argument is the game's time scale. At full speed the result is (2 - 1 + 0.1) * 0.18 =
    // 0.198, at half speed 0.85 * 0.18 = 0.153, and at a fifth or slower the ragdoll gets no
    // damping.
    return s > 0.2f ? (2.0f * s - s * s + 0.1f) * 0.18f : 0.0f;
}

s32 Talmor_Vertebrate_AnimationHandler::ChooseMood(u32 uAlertState, bool bBehaviourFlag, s32 iLastMood,
                                                   bool bMoodAnimationDone)
{
    // Without the flag the mood is simply the alert state, and the progress described below is
    // dropped. With it, the mood begins at 2 and moves on to 3 once the animation of mood 2 has
    // ended.
    if (!bBehaviourFlag)
        return static_cast<s32>(uAlertState);
    // Once the flag's mood has turned into 3 it stays there: going back to the alert state would
    // start mood 2 again on the next frame.
    if (iLastMood == 3)
        return 3;
    if (iLastMood == 2 && bMoodAnimationDone)
        return 3;
    return 2;
}

const char* const Talmor_Vertebrate_AnimationHandler::szMOOD_CHOICE_TYPE = "AnimationChoice";

// Names the list a mood picks from. Any value outside 1 to 3 falls back to the passive list, so an
// alert state above 3 still finds an animation.
u32 Talmor_Vertebrate_AnimationHandler::GetMoodListKey(s32 iMood)
{
    static const u32 s_uSuspicious = Kelto_GetHashID("Suspicious");
    static const u32 s_uAggressive = Kelto_GetHashID("Aggressive");
    static const u32 s_uPassive = Kelto_GetHashID("Passive");
    switch (iMood)
    {
    case 1: return s_uSuspicious;
    case 2: return uMOOD_ALERT_LIST_KEY;
    case 3: return s_uAggressive;
    default: return s_uPassive;
    }
}

// Follows two links to an animation: the actor's blueprint names a choice blueprint, that one
// names a list for the mood, and the list holds the versions. If a link is missing the result is
// 0, which UpdateMood takes as nothing to play.
u32 Talmor_Vertebrate_AnimationHandler::ChooseMoodAnimation(const Kelto_Blueprint* pxActorBlueprint, s32 iMood)
{
    static const u32 s_uType = Kelto_GetHashID(szMOOD_CHOICE_TYPE);
    static const u32 s_uCount = Kelto_GetHashID("NumberOfVersions");
    // A name ending in the digit N hashes as the same name ending in "0", plus N.
    static const u32 s_uAnim0 = Kelto_GetHashID("Anim0");
    const u32 uChoices = pxActorBlueprint ? pxActorBlueprint->GetBlueprintValueHash(uMOOD_CHOICE_KEY, 0) : 0;
    const Kelto_Blueprint* pxChoices = uChoices ? Kelto_Blueprint_System::GetBlueprint(s_uType, uChoices) : nullptr;
    const u32 uList = pxChoices ? pxChoices->GetBlueprintValueHash(GetMoodListKey(iMood), 0) : 0;
    const Kelto_Blueprint* pxList = uList ? Kelto_Blueprint_System::GetBlueprint(s_uType, uList) : nullptr;
    if (!pxList)
        return 0;
    // A list without a count is taken to hold one version, and a single version is used without
    // drawing a random number.
    const s32 iCount = pxList->GetBlueprintValueInt(s_uCount, 1);
    const s32 iPick = iCount > 1 ? Kelto_Random::GetInt(1, iCount) : 1;
    // Adding the pick to the hash of "Anim0" gives the key without building a string, so pick 3
    // reads the value stored under "Anim3". It depends on the digit rule noted above and so holds
    // for single-digit picks.
    return pxList->GetBlueprintValueHash(s_uAnim0 + static_cast<u32>(iPick), 0);
}

// Decides whether the chains have to be built again. Standing, crouching and patrolling share the
// same chains, so going from Stand to Crouch keeps them, while getting up from Prone to Crouch
// rebuilds them. The low states rebuild whenever they are asked about, and the force flag
// overrides everything.
bool Talmor_Vertebrate_AnimationHandler::ShouldRefreshIK(const IKInputs& x)
{
    const u32 uNow = x.m_uMoveState;
    const u32 uBefore = x.m_uPreviousMoveState;
    const bool bUpright = uNow == TALMOR_MOVESTATE_STAND || uNow == TALMOR_MOVESTATE_CROUCH ||
                          uNow == TALMOR_MOVESTATE_PATROL || uNow == TALMOR_MOVESTATE_CROUCHHIGH;
    const bool bWasLow = uBefore == TALMOR_MOVESTATE_PRONE || uBefore == TALMOR_MOVESTATE_CARRYINGBODY ||
                         uBefore == TALMOR_MOVESTATE_INCAPACITATED;
    const bool bIsLow = uNow == TALMOR_MOVESTATE_PRONE || uNow == TALMOR_MOVESTATE_INCAPACITATED ||
                        uNow == TALMOR_MOVESTATE_CARRYINGBODY;
    return (bUpright && bWasLow) || bIsLow || x.m_bForceRefresh;
}

// The legs follow the ground unless the body falls, lies, sits at a turret or carries someone. A
// playing animation can also ask for it itself: bit 30 of the combined controller flags suppresses
// the legs.
bool Talmor_Vertebrate_AnimationHandler::AreLegsSuppressed(const IKInputs& x)
{
    return x.m_bFallingFlag || x.m_bProne || x.m_bOnTurret || x.m_bCarryingBody ||
           (x.m_uControllerFlags & (1u << 30)) != 0;
}

// Maps a chain index to the key under which the solver stores the chain. The order of the names
// has to match the index constants below, and an index beyond the four gives 0.
s32 Talmor_Vertebrate_AnimationHandler::GetIKChainKey(u32 uChain)
{
    static const u32 s_auKeys[4] = {Kelto_GetHashID("LeftLeg"), Kelto_GetHashID("RightLeg"),
                                    Kelto_GetHashID("LeftArm"), Kelto_GetHashID("RightArm")};
    return uChain < 4 ? static_cast<s32>(s_auKeys[uChain]) : 0;
}

namespace
{
// Indices for GetIKChainKey. The loops over the legs run from the left one to the right one, so
// these two must stay next to each other.
enum : u32
{
    uIK_LEFT_LEG = 0,
    uIK_RIGHT_LEG = 1,
    uIK_LEFT_ARM = 2,
    uIK_RIGHT_ARM = 3,
};
// The legs' probes pass over actors; the chains keep the pointer, so the class lives for good.
const u16 s_auIKLegProbeClasses[1] = {Talmor_Vertebrate_AnimationHandler::uIK_LEG_PROBE_CLASS};
} // namespace

// ---------------------------------------------------------------------------------------------
// The handler

Talmor_Vertebrate_AnimationHandler::Talmor_Vertebrate_AnimationHandler(Talmor_ClientEntity_Actor* pxActor)
    : Talmor_Actor_AnimationHandler(pxActor), m_pxIKSolver(KELTO_NEW Kelto_Animation_IK_Solver()), m_pxFacialHandler(nullptr), m_auSkinHashes{0, 0}, m_xSpeed(), m_iMoveState(0), m_iAimingState(2),
      m_aiCurrentRegion{-1, -1}, m_aiCurrentInterval{-1, -1}, m_aiPreviousRegion{-1, -1},
      m_afDirectionFraction{0.0f, 0.0f}, m_auDirectionAnimHashes{{0, 0}, {0, 0}}, m_uDominantAnimHash(0),
      m_apxEntries{nullptr, nullptr}, m_fDirectionTweenTime(0.2f), m_fStaggerTime(0.0f), m_uStaggerCount(0),
      m_fStaggerTimer(0.0f), m_uMoodGroupHash(0), m_uMoodAnimHash(0), m_fMoodTimer(0.0f), m_iMood(iMOOD_NONE), m_bAnimationFrozen(false), m_iRagdollOwnerId(-1),
      m_fPreviousRemovalRatio(1.0f), m_auSpeedGroupHashes{0, 0}, m_afDirectionScales{{1.0f, 1.0f}, {1.0f, 1.0f}},
      m_auTurnLeftHashes{0, 0}, m_auTurnRightHashes{0, 0}, m_fSpeedWeightCopy(0.0f), m_xTurnWeights(),
      m_fRelaxedPoseFactor(Kelto_Random::GetFloat()), m_uRelaxedPoseAnimHash(0), m_fMoveAngle(0.0f),
      m_xDirection(0.0f, 0.0f, 1.0f), m_pxWeaponBlueprint(nullptr), m_bForceStateRefresh(false), m_bStopping(false),
      m_uStaggerAnimHash(0), m_uThrowingGroupHash(0), m_uWeaponActionsGroupHash(0), m_pxWeaponActionsBlueprint(nullptr),
      m_uPrimaryWeaponAction(0), m_uSecondaryWeaponAction(0)
{
}

// Builds what lives from here to Shutdown: body rig, fidget handler, IK chains and mood group. It
// may run again after a Shutdown. The asserts report a second call without one, and the deletes
// after them free the old objects in that case, so they are not lost.
void Talmor_Vertebrate_AnimationHandler::Initialise()
{
    Talmor_Actor_AnimationHandler::Initialise();
    KELTO_ASSERT(m_pxBodyRig == nullptr,
                 "Already have a body rig, maybe AnimationHandler wasn't Shutdown before re-initialising?");
    delete m_pxBodyRig;
    m_pxBodyRig = KELTO_NEW Talmor_Animation_BodyRig(m_pxActor);
    KELTO_ASSERT(m_pxFidgetAnimHandler == nullptr,
                 "Already have a fidget animation engine, maybe AnimationHandler wasn't Shutdown before re-initialising?");
    delete m_pxFidgetAnimHandler;
    m_pxFidgetAnimHandler = KELTO_NEW Talmor_Actor_FidgetAnimHandler(m_pxActor, this);
    // Old and new move state are the same in this call, and RefreshIK would find nothing to do for
    // a standing actor. The flag forces the first build; clearing it straight after keeps the
    // first update from building the chains a second time.
    m_bForceStateRefresh = true;
    RefreshIK(static_cast<u32>(m_iMoveState), static_cast<u32>(m_iMoveState));
    m_bForceStateRefresh = false;
    const Kelto_Blueprint* pxBlueprint = m_pxActor ? m_pxActor->GetBlueprint() : nullptr;
    // How long staggers last after the flinches are over. Without a blueprint value it is 0, and
    // the count is dropped in the first update that sees no flinch.
    m_fStaggerTime = pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uSTAGGER_TIME_KEY, 0.0f) : 0.0f;
    DisableBlueprintSkinElements();
    // An actor whose skin was not found has no animation. The mood hash then stays 0, and
    // UpdateMood has no group to play in.
    if (m_pxAnimation)
    {
        Kelto_AnimationController_Group* pxMood = m_pxAnimation->CreateControllerGroup(
            uMOOD_GROUP_HASH, uMOOD_GROUP_FLAGS, uMOOD_GROUP_PRIORITY, KELTO_NEW Kelto_AnimationBlend(1.0f), nullptr);
        m_uMoodGroupHash = pxMood ? pxMood->GetHashID() : 0;
    }
}

// Takes the handler apart in the reverse order of use: first what hangs on the animation, then the
// ragdoll and the rig, then the base class. After it the handler can be initialised again or
// destroyed.
void Talmor_Vertebrate_AnimationHandler::Shutdown()
{
    // The face's controller group lives on the animation, so it has to go while the animation is
    // still reachable.
    RemoveFacialHandler();
    DetachAnimationBuffer();
    // Empties the solver but keeps it. It is made in the constructor and freed in the destructor,
    // so a later Initialise finds it ready for new chains.
    if (m_pxIKSolver)
        m_pxIKSolver->RemoveAllChains();
    // The actor is going: its body goes with it and takes nothing of the server's with it.
    if (IsRagdoll())
        Kelto_Ragdoll_Wrapper::DestroyByID(m_iRagdollOwnerId, false);
    m_iRagdollOwnerId = -1;
    delete m_pxBodyRig;
    m_pxBodyRig = nullptr;
    Talmor_Actor_AnimationHandler::Shutdown();
    m_uMoodGroupHash = 0;
    m_auSkinHashes[0] = 0;
    m_auSkinHashes[1] = 0;
}

// Runs the frame in a fixed order: locomotion and states, the switch of inverse kinematics, the
// change to a ragdoll, then the base class and what has to look at its result. A dead, frozen or
// ragdoll actor skips the first block.
void Talmor_Vertebrate_AnimationHandler::Update()
{
    // A paused game leaves every animation state as it is.
    if (!(Kelto_Timers::GetGameTimeScale() > 0.0f))
        return;
    const bool bDead = m_pxActor && !m_pxActor->IsAlive();
    const bool bRagdoll = IsRagdoll();
    if (bRagdoll)
    {
        // The body is the ragdoll's: no face moves on it.
        RemoveFacialHandler();
    }
    else if (!bDead && !m_bAnimationFrozen)
    {
        // Has to come before UpdateStates, which looks up the entries for the speed pair, the
        // weight and the move angle set here.
        UpdateLocomotion();
        // UpdateStates overwrites the move state, so the old one is kept for ResyncWeaponAction,
        // which replays a weapon action only when the state has changed.
        const s32 iPreviousMoveState = m_iMoveState;
        UpdateStates();
        ResyncWeaponAction(iPreviousMoveState);
        FeedBodyRig();
        // Also brings the face back after a ragdoll, and finds the face hash the actor's create
        // data gives only after its animations exist.
        EnsureFacialHandler();
    }
    if (m_pxIKSolver && m_pxActor)
    {
        // A dead actor still playing a move, such as its death move, keeps its limbs corrected
        // until the move ends. After that the root bone override is taken off as well.
        const bool bDeadStill = bDead && !m_pxActor->IsPlayingMove();
        if (m_pxActor->GetStateBits() == 0 || bDeadStill)
        {
            m_pxIKSolver->DisableWithBlend(fVH_IK_BLEND_TIME);
            if (bDeadStill)
                m_pxIKSolver->SetRootBoneShiftOverride(Kelto_Animation_IK_Solver::NO_OVERRIDE);
        }
        else
            m_pxIKSolver->EnableWithBlend(fVH_IK_BLEND_TIME);
    }

    // A dead actor whose death animation has ended, or never existed, goes limp. An actor held by
    // the local player's bullet camera waits for the camera.
    if (bDead && !bRagdoll && m_uActionAnimationHash != 0 && !IsHeldByBulletCamera())
    {
        // Looked up fresh because the controller may already be gone from the tree, and a missing
        // one counts as ended. The hash itself must be set, so an actor that died without any
        // one-shot request is not turned into a ragdoll here.
        const Kelto_AnimationController* pxOneShot =
            m_pxAnimation ? m_pxAnimation->GetControllerAnimation(m_uActionAnimationHash) : nullptr;
        // A ragdoll that cannot be made would be asked for again every frame, each time stopping the
        // actor's move.
        if ((!pxOneShot || pxOneShot->IsFinished()) && CanStartRagdoll())
        {
            const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
            m_pxActor->MakeRagdoll(xZero, xZero, nullptr, nullptr);
        }
    }
    // Asked again instead of using the value from the top, since the call just above may have
    // created the body in this same frame.
    if (IsRagdoll())
    {
        Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper();
        if (m_pxAnimation && pxWrapper && pxWrapper->IsFading())
            FollowRagdoll();
    }
    // The layers, groups and weights set above go through the base class's update in the same
    // frame. Moving this call up would show them a frame late.
    Talmor_Actor_AnimationHandler::Update();
    // Comes after the base update because it reads the combined flags of the playing controllers
    // and the state of the groups' tweens.
    MaintainIKChains(false);
    // A player's relaxed pose holds its place in the pose animation, chosen within the entry's
    // range (the fidget overrides' range while a fidget plays).
    if (m_pxActor && !m_pxActor->IsAI() && m_uRelaxedPoseAnimHash && m_pxAnimation)
        if (const Talmor_Actor_AnimStateData* pxEntry = GetCurrentAnimStateData())
            if (auto* pxRelaxed = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    m_pxAnimation->GetControllerAnimation(m_uRelaxedPoseAnimHash)))
            {
                const bool bFidget = m_pxFidgetAnimHandler && m_pxFidgetAnimHandler->IsFidgeting();
                const f32 fMin = bFidget ? Talmor_Actor_FidgetAnimHandler::GetRestMinTimerOverride()
                                         : pxEntry->GetPoseAnimation2MinTime();
                const f32 fMax = bFidget ? Talmor_Actor_FidgetAnimHandler::GetRestMaxTimerOverride()
                                         : pxEntry->GetPoseAnimation2MaxTime();
                // The random factor picks a place in the allowed range: from 0.2 to 0.6 with a
                // factor of 0.5 the pose rests at 0.4. The factor stays the same until the next
                // fidget, so the pose does not wander from frame to frame.
                f32 fTarget = fMin + (fMax - fMin) * m_fRelaxedPoseFactor;
                fTarget = fTarget < 0.0f ? 0.0f : (fTarget > 1.0f ? 1.0f : fTarget);
                // The position is written only when it differs, as it does after a new entry or
                // the start or end of a fidget. Setting the end time to the same place is what
                // keeps the animation from playing on.
                if (pxRelaxed->GetParametricTimer() != fTarget)
                {
                    pxRelaxed->SetParametricTime(fTarget, false);
                    pxRelaxed->SetEndTime(fTarget);
                }
            }
    // The stagger count holds while any flinch plays, then runs out with its timer.
    if (!IsFlinching() && m_uStaggerCount != 0)
    {
        // The count is dropped as a whole when the time is up, not one by one. AddStagger restarts
        // the time, so staggers that follow closely add up.
        m_fStaggerTimer -= Kelto_Timers::GetFrameTime();
        if (m_fStaggerTimer <= 0.0f)
        {
            m_uStaggerCount = 0;
            m_fStaggerTimer = 0.0f;
        }
    }
    UpdateMood();
    // Counts the time since the last fidget began, since OnFidgetStarted sets it back to 0.
    m_fPoseBlendTimer += Kelto_Timers::GetGameFrameTime();
}

// A fidget brings a new relaxed pose: the factor drawn here moves the target that Update computes
// for the pose animation.
void Talmor_Vertebrate_AnimationHandler::OnFidgetStarted()
{
    m_fRelaxedPoseFactor = Kelto_Random::GetFloat();
    m_fPoseBlendTimer = 0.0f;
}

// Puts the move direction back to straight ahead and the weight back to the lower speed. The
// previous heading is set to match; left at its old value, the next step would read the jump as a
// fast turn and swing the turn animations in.
void Talmor_Vertebrate_AnimationHandler::ResetHeading()
{
    m_fMoveAngle = 0.0f;
    m_xSpeed.m_fWeight = 0.0f;
    if (!m_pxActor)
        return;
    // The heading the turn weights follow is the move angle plus the body's yaw.
    m_xTurnWeights.m_fPreviousHeading = Kelto_Maths::EulerYawOf(m_pxActor->GetOrientation());
}

// Hooks the solver onto the animation and gives it full weight. RefreshIK calls it last, when all
// chains are in place, so that the animation does not run a half-built set.
void Talmor_Vertebrate_AnimationHandler::AttachAnimationBuffer()
{
    if (!m_pxIKSolver)
        return;
    if (m_pxAnimation)
        m_pxAnimation->SetIKSolver(m_pxIKSolver);
    m_pxIKSolver->SetWeight(1.0f);
}

// The counterpart to AttachAnimationBuffer. It takes the solver off only if the animation still
// holds this one, so a solver set by someone else stays, and it sets the weight to 0. Chains are
// left to the caller.
void Talmor_Vertebrate_AnimationHandler::DetachAnimationBuffer()
{
    if (!m_pxIKSolver)
        return;
    if (m_pxAnimation && m_pxAnimation->GetIKSolver() == m_pxIKSolver)
        m_pxAnimation->SetIKSolver(nullptr);
    m_pxIKSolver->SetWeight(0.0f);
}

// Drops the chains at once and leaves the flag for UpdateStates, which then enters its refresh
// branch even if the move state has not changed. Until then the limbs follow the animation alone.
void Talmor_Vertebrate_AnimationHandler::ForceIKRefresh()
{
    m_bForceStateRefresh = true;
    if (m_pxIKSolver && m_pxIKSolver->GetFirstChain())
        m_pxIKSolver->RemoveAllChains();
}

// Gathers what the two IK decisions look at, so that those stay plain functions of their inputs.
// Without an actor the inputs keep their defaults, and without an animation no controller flag is
// set.
Talmor_Vertebrate_AnimationHandler::IKInputs Talmor_Vertebrate_AnimationHandler::GetIKInputs(
    u32 uMoveState, u32 uPreviousMoveState) const
{
    IKInputs x;
    x.m_uMoveState = uMoveState;
    x.m_uPreviousMoveState = uPreviousMoveState;
    x.m_bForceRefresh = m_bForceStateRefresh;
    if (m_pxActor)
    {
        x.m_bFallingFlag = (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_FALLING) != 0;
        x.m_bProne = m_pxActor->IsProne();
        x.m_bOnTurret = m_pxActor->IsOnTurret();
        x.m_bCarryingBody = m_pxActor->IsCarryingBody();
    }
    x.m_uControllerFlags = m_pxAnimation ? m_pxAnimation->GetCombinedControllerFlags() : 0;
    return x;
}

// Rebuilds the chains for a move state, if ShouldRefreshIK finds that the change needs it. The
// solver comes off the animation first and goes back on at the end. The early exits matter:
// nothing is touched when no refresh is due, and an actor carrying a body ends with the solver
// detached and empty.
void Talmor_Vertebrate_AnimationHandler::RefreshIK(u32 uMoveState, u32 uPreviousMoveState)
{
    const IKInputs xInputs = GetIKInputs(uMoveState, uPreviousMoveState);
    if (!m_pxIKSolver || !ShouldRefreshIK(xInputs))
        return;
    m_pxIKSolver->RemoveAllChains();
    DetachAnimationBuffer();
    if (xInputs.m_bCarryingBody)
        return;
    // A prone actor gets no chains from the template, yet the solver is still attached below;
    // MaintainIKChains then finds no legs or arms and passes over them.
    if (!xInputs.m_bProne)
    {
        // The template creates all chains in one go. If it is missing, the lookups below return
        // null, and each use is guarded against that.
        if (const Kelto_Animation_IK_Template* pxTemplate = Kelto_Animation_IK_TemplateSystem::FindTemplate(uIK_TEMPLATE_HASH))
            pxTemplate->CreateChains(*m_pxIKSolver, m_pxAnimation);
        for (u32 uLeg = uIK_LEFT_LEG; uLeg <= uIK_RIGHT_LEG; ++uLeg)
            if (auto* pxLeg = dynamic_cast<Kelto_Animation_IK_Chain_LOS*>(m_pxIKSolver->GetChain(GetIKChainKey(uLeg))))
            {
                // Without this the leg's probe could hit the actor's own body and take it for
                // ground.
                pxLeg->SetEntityToIgnore(m_uEntityGuid);
                pxLeg->SetMinimumNormalCosine(fIK_LEG_CHAIN_VALUE);
                pxLeg->SetClassificationsToSkip(1, s_auIKLegProbeClasses);
            }
        // The cast yields null for a missing chain and for one of another kind, so a template with
        // a different arm chain is simply left as it is.
        auto* pxLeftArm =
            dynamic_cast<Kelto_Animation_IK_Chain_MarkerPoint*>(m_pxIKSolver->GetChain(GetIKChainKey(uIK_LEFT_ARM)));
        auto* pxRightArm =
            dynamic_cast<Kelto_Animation_IK_Chain_MarkerPoint*>(m_pxIKSolver->GetChain(GetIKChainKey(uIK_RIGHT_ARM)));
        // At a turret both hands reach for markers on the turret's animation and not on the
        // actor's own. If the turret is not known on this machine the chains are given no
        // animation.
        if (xInputs.m_bOnTurret)
        {
            Kelto_ClientEntity_PhysicalObject* pxTurret =
                Kelto_ClientEntity_PhysicalObject::FindByGUID(m_pxActor->GetMountedTurretGuid());
            Kelto_Animation* pxTurretAnimation = pxTurret ? pxTurret->GetAnimation() : nullptr;
            if (pxRightArm)
                pxRightArm->SetAnimation(pxTurretAnimation);
            if (pxLeftArm)
                pxLeftArm->SetAnimation(pxTurretAnimation);
        }
        else
        {
            // Off the turret the right hand has nothing to reach for and its chain is faded out,
            // while the left one takes its marker from the actor's own animation again, since an
            // earlier turret may have left its animation there.
            if (Kelto_Animation_IK_Chain* pxChain = m_pxIKSolver->GetChain(GetIKChainKey(uIK_RIGHT_ARM)))
                pxChain->LerpOut(true);
            if (pxLeftArm)
                pxLeftArm->SetAnimation(m_pxAnimation);
        }
        m_pxIKSolver->SetMaxRootBoneShift(GetIKRootBoneMaxMovement());
    }
    // Sets what depends on the moment, such as which limbs are suppressed, before the solver goes
    // back on the animation.
    MaintainIKChains(true);
    AttachAnimationBuffer();
}

// Decides whether the left hand is held to the weapon. The playing animations ask for it with bit
// 29 of their combined flags, and mounting a turret overrules them. All the later tests belong to
// the per-frame call.
bool Talmor_Vertebrate_AnimationHandler::IsLeftArmChainWanted(bool bRebuild) const
{
    const bool bMounting = m_pxActor->IsPlayingTurretMountMove();
    const u32 uFlags = m_pxAnimation ? m_pxAnimation->GetCombinedControllerFlags() : 0;
    bool bWanted = (uFlags & (1u << 29)) != 0 && !bMounting;
    // Right after a rebuild just the request of the animations counts. The tween tests below
    // describe a body in mid-change and are left to the next frame's call.
    if (bRebuild)
        return bWanted;
    // A busy weapons group and a weapon in its special mode keep the left hand off the weapon.
    if (m_pxActor->IsPlayingStanceChangeMove() || bMounting || m_pxActor->WeaponsGroupTest() ||
        m_pxActor->IsWeaponSpecialMode())
        return false;
    if (bWanted || !m_pxAnimation)
        return bWanted;
    // The hand stays on the weapon while the body tweens between states.
    const auto IsTweening = [&](u32 uGroupHash) {
        // True while a group is on its way in or out. A hash of 0, a group already gone and a
        // blend that is not a tween all count as no tween, so the caller need not check any of
        // them.
        const Kelto_AnimationController_Group* pxGroup =
            uGroupHash ? m_pxAnimation->GetControllerGroup(uGroupHash) : nullptr;
        const auto* pxTween = pxGroup ? dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxGroup->GetTween()) : nullptr;
        return pxTween && (pxTween->GetState() == Kelto_AnimationBlend_Tween::STATE_TWEEN_IN ||
                           pxTween->GetState() == Kelto_AnimationBlend_Tween::STATE_TWEEN_OUT);
    };
    // A tween of the states group counts out of cover and during the moves that enter or leave it.
    // In settled cover the other groups alone can hold the hand on.
    const bool bStatesCount = m_pxActor->GetMovementState(false) == 0 || m_pxActor->IsPlayingEnterCoverMove() ||
                              m_pxActor->IsPlayingCoverEmergeMove() || m_pxActor->IsPlayingKind14Move();
    return (bStatesCount && IsTweening(GetStatesGroupHash())) || IsTweening(GetTweenGroupHash()) ||
           IsTweening(m_auSpeedGroupHashes[0]) || IsTweening(m_auSpeedGroupHashes[1]);
}

// Sets the state of the chains for the current moment. Update calls it once a frame, and RefreshIK
// calls it with the rebuild flag right after making new chains, in which case unwanted ones are
// faded out as well as disabled. It adds no chains, so those that do not exist are passed over.
void Talmor_Vertebrate_AnimationHandler::MaintainIKChains(bool bRebuild)
{
    if (!m_pxIKSolver || !m_pxActor)
        return;
    const IKInputs xInputs = GetIKInputs(static_cast<u32>(m_iMoveState), static_cast<u32>(m_iMoveState));
    const bool bLegsSuppressed = AreLegsSuppressed(xInputs);
    const bool bGroundFollow = !m_pxActor->IsPlayingStealthKillMove() && !m_pxActor->IsPlayingStealthKilledMove();
    for (u32 uLeg = uIK_LEFT_LEG; uLeg <= uIK_RIGHT_LEG; ++uLeg)
    {
        Kelto_Animation_IK_Chain* pxLeg = m_pxIKSolver->GetChain(GetIKChainKey(uLeg));
        if (!pxLeg)
            continue;
        pxLeg->SetDisabled(bLegsSuppressed);
        // The probes test other entities except during either side of a stealth kill, when the two
        // bodies are so close that a foot could settle on the other actor.
        if (auto* pxLOS = dynamic_cast<Kelto_Animation_IK_Chain_LOS*>(pxLeg))
            pxLOS->SetTestEntities(bGroundFollow);
        if (bRebuild && bLegsSuppressed)
            pxLeg->LerpOut(true);
    }
    // A seated gunner uses both arms on the gun. They are released during the dismount, and during
    // the mount this branch is skipped altogether. The return keeps the weapon logic below from
    // disabling the left arm again.
    if (xInputs.m_bOnTurret && !m_pxActor->IsPlayingTurretMountMove())
    {
        const bool bArms = !m_pxActor->IsPlayingTurretDismountMove();
        m_pxIKSolver->SetChainEnabled(GetIKChainKey(uIK_LEFT_ARM), bArms);
        m_pxIKSolver->SetChainEnabled(GetIKChainKey(uIK_RIGHT_ARM), bArms);
        return;
    }
    Kelto_Animation_IK_Chain* pxLeftArm = m_pxIKSolver->GetChain(GetIKChainKey(uIK_LEFT_ARM));
    if (!pxLeftArm)
        return;
    const bool bWanted = IsLeftArmChainWanted(bRebuild);
    pxLeftArm->SetDisabled(!bWanted);
    if (bRebuild && !bWanted)
        pxLeftArm->LerpOut(true);
    if (auto* pxMarker = dynamic_cast<Kelto_Animation_IK_Chain_MarkerPoint*>(pxLeftArm))
    {
        // -1 stands for no attachment. The left hand's marker is sought on the attachment made
        // from the current weapon's blueprint, and as the weapon can change at any time the ID is
        // looked up on each call and not remembered.
        s32 iTarget = -1;
        const Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
        const Kelto_PhysicalObject_AttachmentManager* pxAttachments = m_pxActor->GetAttachmentManager();
        if (pxWeapon && pxAttachments)
            if (const Kelto_PhysicalObject_Attachment* pxGrip = pxAttachments->FindAttachmentMadeFrom(pxWeapon->FindBlueprint()))
                iTarget = static_cast<s32>(pxGrip->GetID());
        pxMarker->SetAttachmentID(iTarget);
    }
}

// Keeps one mood animation running in the mood group. A new one is chosen when the mood changes or
// when its time is up. Dead, frozen and ragdoll actors are left alone.
void Talmor_Vertebrate_AnimationHandler::UpdateMood()
{
    if (!m_pxActor || !m_pxAnimation || m_bAnimationFrozen || !m_pxActor->IsAlive() ||
        (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_RAGDOLLED_BY_ANIMATION))
        return;
    const Kelto_AnimationController* pxMood =
        m_uMoodAnimHash ? m_pxAnimation->GetControllerAnimation(m_uMoodAnimHash) : nullptr;
    // A mood animation no longer in the tree counts as finished, so ChooseMood can move on from
    // mood 2 even when that mood had no animation.
    const bool bMoodDone = !pxMood || pxMood->IsFinished();
    const bool bBehaviourFlag = (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_BEHAVIOUR) != 0;
    const s32 iWanted = ChooseMood(m_pxActor->GetCurrentAlertState(), bBehaviourFlag, m_iMood, bMoodDone);
    m_fMoodTimer -= Kelto_Timers::GetFrameTime();
    // Running out of time picks a new version of the same mood, except for mood 2, which plays
    // through once and then turns into 3.
    if ((m_fMoodTimer <= 0.0f && iWanted != 2) || iWanted != m_iMood)
    {
        Kelto_AnimationController_Group* pxGroup =
            m_uMoodGroupHash ? m_pxAnimation->GetControllerGroup(m_uMoodGroupHash) : nullptr;
        const u32 uAnimation = pxGroup ? ChooseMoodAnimation(m_pxActor->GetBlueprint(), iWanted) : 0;
        if (uAnimation)
        {
            // The old animation goes before the new one is made, so that the group does not hold
            // two moods at once.
            if (pxMood)
                m_pxAnimation->DestroyController(m_uMoodAnimHash);
            // 65549 is 13 with bit 0x10000 added, the bit the turret handler's constants call the
            // looping flag. Mood 2 goes without it: an endless animation would not report its end,
            // and the mood could not pass on to 3.
            const u32 uFlags = iWanted == 2 ? 13u : 65549u;
            m_uMoodAnimHash = CreateAnimation(uFlags, uMOOD_GROUP_PRIORITY, uAnimation,
                                              KELTO_NEW Kelto_AnimationBlend_Tween(0.2f, false), pxGroup, 0.0f);
            // Set only when something was found. If there was no group or animation, the timer
            // stays run out and a mood other than 2 is looked for again in the next frame.
            m_fMoodTimer = fMOOD_TIME;
        }
    }
    m_iMood = iWanted;
}

// Counts one more stagger and starts its time again. While the count is above 0, UpdateLocomotion
// slows an AI actor by one speed per stagger.
void Talmor_Vertebrate_AnimationHandler::AddStagger()
{
    ++m_uStaggerCount;
    m_fStaggerTimer = m_fStaggerTime;
}

// Frees what the handler still owns. Rig and fidget handler must be gone by now, as the asserts
// say, while the solver lives until here because Initialise may need it several times.
Talmor_Vertebrate_AnimationHandler::~Talmor_Vertebrate_AnimationHandler()
{
    KELTO_ASSERT(m_pxBodyRig == nullptr,
                 "Still have a body rig, maybe AnimationHandler wasn't Shutdown before destroying?");
    KELTO_ASSERT(m_pxFidgetAnimHandler == nullptr,
                 "Still have a fidget animation handler, maybe AnimationHandler wasn't Shutdown before destroying?");
    RemoveFacialHandler();
    // The animation must not run a solver that is going.
    if (m_pxAnimation && m_pxAnimation->GetIKSolver() == m_pxIKSolver)
        m_pxAnimation->SetIKSolver(nullptr);
    delete m_pxIKSolver;
    m_pxIKSolver = nullptr;
    // An animation never handed to the actor's skin instance is still the handler's.
    if (!m_bAnimationHandedOver)
        delete m_pxAnimation;
    m_pxAnimation = nullptr;
}

// Makes the animation from the actor's two skins and tells whether there is one afterwards. A
// false result means that the body skin is not loaded, and the handler's other methods are written
// to bear a missing animation.
bool Talmor_Vertebrate_AnimationHandler::CreateSkinnedAnimation()
{
    u32 uSkin0 = m_pxActor ? m_pxActor->GetSkinHash(0) : 0;
    const u32 uSkin1 = m_pxActor ? m_pxActor->GetSkinHash(1) : 0;
    // An actor made without the server's create data (no body chosen) takes its blueprint's own skin.
    if (uSkin0 == 0)
    {
        const Kelto_Blueprint* pxBlueprint = m_pxActor ? m_pxActor->GetBlueprint() : nullptr;
        uSkin0 = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uVH_SKIN_PARAMETER, 0) : 0;
    }
    SetupSkinsFrom(uSkin0, uSkin1);
    return m_pxAnimation != nullptr;
}

void Talmor_Vertebrate_AnimationHandler::SetupSkinsFrom(u32 uSkin0, u32 uSkin1)
{
    m_uBodySkinHash = uSkin0;
    // A new animation already carries the body skin, so the loop starts at slot 1. If the
    // animation existed before, or could not be made, the loop starts at 0 and either sets the
    // body skin again or reports it as missing.
    u32 uFirstSlot = 0;
    // An animation without its body skin could be neither posed nor bounded: an actor whose skin is
    // missing gets none, and the slot's report says which skin it lacks.
    if (!m_pxAnimation && Kelto_Animation_System::FindSkin(uSkin0))
    {
        m_pxAnimation = KELTO_NEW Kelto_Animation(uSkin0);
        m_auSkinHashes[0] = uSkin0;
        uFirstSlot = 1;
    }
    const u32 auHashes[2] = {uSkin0, uSkin1};
    for (u32 u = uFirstSlot; u < 2; ++u)
    {
        // The hash is recorded before the lookup, so a missing skin is known by name and the
        // report can give it. An unset hash is a slot left empty on purpose and raises no report.
        m_auSkinHashes[u] = auHashes[u];
        const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(m_auSkinHashes[u]);
        if (!pxSkin)
        {
            KELTO_ASSERTF(m_auSkinHashes[u] == KELTO_HASH_ID_UNSET, "Failed to find skin with hash %08x.",
                          m_auSkinHashes[u]);
            continue;
        }
        if (!m_pxAnimation)
            continue;
        const Kelto_Hierarchy* pxFirst = m_pxAnimation->GetSkin(0);
        // A skin with another bone count than slot 0's would be posed with the wrong bones.
        if (u == 0 || !pxFirst || pxSkin->GetNumberOfBones() == pxFirst->GetNumberOfBones())
            m_pxAnimation->SetSkin(m_auSkinHashes[u], u);
    }
    EnsureFacialHandler();
}

// Gives the actor a face once everything it needs is there. Update calls it each frame for a
// living actor, and the first test makes that cheap once the handler exists.
void Talmor_Vertebrate_AnimationHandler::EnsureFacialHandler()
{
    if (m_pxFacialHandler || !m_pxActor)
        return;
    const u32 uFace = m_pxActor->GetFaceHash();
    // A handler for a face no bank holds would report the missing face every frame; the face is
    // looked for again each update until one is loaded. A GUID already held by another handler
    // is left to it: the system would refuse this one with a report every frame.
    if (uFace == 0 || !Kelto_FacialAnimation_System::FindFace(uFace) ||
        Kelto_FacialAnimation_System::FindAnimationHandler(m_uEntityGuid))
        return;
    Kelto_FacialAnimation_AnimationHandler_Entity* pxHandler = KELTO_NEW Kelto_FacialAnimation_AnimationHandler_Entity(
        m_uEntityGuid, uFace, szVH_FACIAL_GROUP_NAME, uVH_FACIAL_PRIORITY, 0);
    pxHandler->SetEnabled(true);
    pxHandler->SetMaxDistance(fVH_FACIAL_MAX_DISTANCE);
    // The system can still refuse the handler. It then belongs to nobody else and is deleted here,
    // and the next update tries again. The pointer is kept only after it has been accepted.
    if (!Kelto_FacialAnimation_System::AddAnimationHandler(m_uEntityGuid, pxHandler))
    {
        delete pxHandler;
        return;
    }
    m_pxFacialHandler = pxHandler;
}

// Takes the face off the actor. It does nothing without a handler, so Update may call it in each
// frame of a ragdoll.
void Talmor_Vertebrate_AnimationHandler::RemoveFacialHandler()
{
    if (!m_pxFacialHandler)
        return;
    // A level reset drops every registration: the GUID is unregistered only while it is this one's.
    if (Kelto_FacialAnimation_System::FindAnimationHandler(m_uEntityGuid) == m_pxFacialHandler)
        Kelto_FacialAnimation_System::RemoveAnimationHandler(m_uEntityGuid);
    // The face's group lives on this animation; the entity may no longer lead the handler to it.
    m_pxFacialHandler->DestroyAnimationGroup(m_pxAnimation);
    delete m_pxFacialHandler;
    m_pxFacialHandler = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The layer animations

void Talmor_Vertebrate_AnimationHandler::ClearLayer(u32 uLayer)
{
    // Forgets a layer without touching its controllers, which go when their group is overridden or
    // finished. The interval of -1 tells UpdateBlendRegions that this layer is being built for the
    // first time and needs no tween. The scales return to 1 so that GetCycleDuration stays
    // neutral.
    m_apxEntries[uLayer] = nullptr;
    m_auSpeedGroupHashes[uLayer] = 0;
    m_auDirectionAnimHashes[uLayer][0] = 0;
    m_auDirectionAnimHashes[uLayer][1] = 0;
    m_afDirectionScales[uLayer][0] = 1.0f;
    m_afDirectionScales[uLayer][1] = 1.0f;
    m_auTurnLeftHashes[uLayer] = 0;
    m_auTurnRightHashes[uLayer] = 0;
    m_aiCurrentRegion[uLayer] = -1;
    m_aiCurrentInterval[uLayer] = -1;
    m_aiPreviousRegion[uLayer] = -1;
    m_afDirectionFraction[uLayer] = 0.0f;
}

// A layer animation without a group would land at the root, beside the states and not within them,
// so a missing group yields 0. The blend is created after these checks, and no early exit leaves
// one behind.
u32 Talmor_Vertebrate_AnimationHandler::CreateLayerAnimation(u32 uAnimationHash, u32 uFlags, u32 uPriority, f32 fWeight,
                                                            Kelto_AnimationController_Group* pxGroup, f32 fPosition)
{
    if (!m_pxAnimation || !pxGroup || uAnimationHash == 0)
        return 0;
    return CreateAnimation(uFlags, uPriority, uAnimationHash, KELTO_NEW Kelto_AnimationBlend(fWeight), pxGroup, fPosition);
}

void Talmor_Vertebrate_AnimationHandler::CreateTurnAnimations(const Talmor_Actor_AnimStateData* pxEntry, u32 uLayer,
                                                             u32 uFlags, Kelto_AnimationController_Group* pxGroup,
                                                             bool bRanged)
{
    const f32 afWeights[2] = {m_xTurnWeights.m_fLeft, m_xTurnWeights.m_fRight};
    const u32 auAnims[2] = {pxEntry->GetOverlayAnimation1Hash(), pxEntry->GetOverlayAnimation2Hash()};
    u32* apuOut[2] = {&m_auTurnLeftHashes[uLayer], &m_auTurnRightHashes[uLayer]};
    // A ranged turn's own blend fades by distance times field of view, as the blends' distance
    // fades take it: between 20 and 30 units at a 53 degree view.
    constexpr f32 fView = 53.0f * Kelto_Maths::DegreesToRadians;
    for (u32 u = 0; u < 2; ++u)
    {
        *apuOut[u] = CreateLayerAnimation(auAnims[u], uFlags | uTURN_ANIM_FLAGS, uTURN_ANIM_PRIORITY,
                                          afWeights[u] > 0.0f ? 1.0f : 0.0f, pxGroup, afWeights[u]);
        auto* pxTurn = Kelto_ExactCast<Kelto_AnimationController_Animation>(
            *apuOut[u] ? m_pxAnimation->GetControllerAnimation(*apuOut[u]) : nullptr);
        if (!pxTurn)
            continue;
        // Start position and target are the same, so the animation rests where the weight puts it
        // instead of playing through.
        pxTurn->SetTargetTimer(afWeights[u]);
        // With 53 degrees as about 0.925, the fade runs from 18.5 to 27.75 in units of distance
        // times view angle.
        if (bRanged && pxTurn->GetTween())
            pxTurn->GetTween()->SetFadeDistances(20.0f * fView, 30.0f * fView);
    }
}

// Tells whether a move hides the state layers completely. While it does, they can be restarted or
// rewound without anyone seeing it.
bool Talmor_Vertebrate_AnimationHandler::IsCoveredByMove()
{
    // The current move's animation at a blend weight of exactly 1 covers the states.
    Talmor_Movement_System* pxSystem = m_pxActor ? m_pxActor->GetTalmorMovementSystem() : nullptr;
    Talmor_MoveData_Animation* pxData = pxSystem ? pxSystem->GetCurrentMoveData() : nullptr;
    f32 fWeight = 0.0f;
    return pxData && pxData->HasController() &&
           pxData->GetAnimation()->GetControllerBlendWeight(pxData->GetControllerHash(), fWeight) && fWeight == 1.0f;
}

// Brings the two speed layers in line with the entries for the current states. When an entry
// changes, both layers are built again under a new tween group; when none does, just weights,
// regions and turns are updated. UpdateStates supplies the arguments, and the hashes stored here
// are what the rest of the handler works from.
void Talmor_Vertebrate_AnimationHandler::PlayStateAnimations(const Talmor_Actor_AnimStateData* pxLower,
                                                             const Talmor_Actor_AnimStateData* pxUpper,
                                                             bool bExtraFlag, f32 fSpeedWeight, f32 fMoveAngle,
                                                             f32 fTweenTime, bool bKeepPhase)
{
    if (!m_pxAnimation)
        return;
    // A weight within 0.0001 of either end is taken as that end and the other layer is dropped, so
    // an actor at a steady speed runs one layer and not two. It also makes the exact comparisons
    // in StepSpeedBlend hold.
    if (fSpeedWeight < 0.0001f)
    {
        pxUpper = nullptr;
        fSpeedWeight = 0.0f;
    }
    else if (std::fabs(fSpeedWeight - 1.0f) < 0.0001f)
    {
        pxLower = nullptr;
        fSpeedWeight = 1.0f;
    }
    // The rounded weight is written back so that locomotion continues from what is shown. The copy
    // is the one GetCycleDuration uses.
    m_xSpeed.m_fWeight = fSpeedWeight;
    m_fSpeedWeightCopy = fSpeedWeight;
    // 65549 is 13 plus bit 0x10000, named as the looping flag among the turret handler's
    // constants.
    const u32 uFlags = bExtraFlag ? 65549u : 13u;
    const bool bCovered = IsCoveredByMove();

    // A states group made anew (a move playing in it) takes the old one's layers with it when
    // that one has tweened out: the same entries are then built again under the new group.
    bool bLayersGone = false;
    for (u32 u = 0; u < 2; ++u)
        bLayersGone = bLayersGone || (m_auSpeedGroupHashes[u] && !m_pxAnimation->GetControllerGroup(m_auSpeedGroupHashes[u]));
    if (pxLower != m_apxEntries[0] || pxUpper != m_apxEntries[1] || bLayersGone)
    {
        // The phase of the dominant animation, read before the hashes are replaced. Starting the
        // new cycle there keeps the stride going across the change. Under a move that covers the
        // layers there is no visible stride to continue, and they begin at 0.
        f32 fStart = 0.0f;
        if (bKeepPhase && !bCovered && m_uDominantAnimHash)
            if (auto* pxDominant = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    m_pxAnimation->GetControllerAnimation(m_uDominantAnimHash)))
                fStart = pxDominant->GetParametricTimer();
        // The layers are built anew for every change of entries under a new tween group, which
        // overrides the old one once it has tweened in: a layer kept across a change would need
        // its group's priority changed in place, which the controller tree does not do.
        ClearLayer(0);
        ClearLayer(1);
        m_apxEntries[0] = pxLower;
        m_apxEntries[1] = pxUpper;
        m_uTweenGroupHash = 0;
        // Entries with neither an animation nor blend regions have nothing to show. No tween group
        // is made for them, and the layers stay empty while the entries are still remembered, so
        // this is not tried again each frame.
        const bool bAny = (pxLower && (pxLower->GetAnimationHash() || pxLower->HasBlendRegions())) ||
                          (pxUpper && (pxUpper->GetAnimationHash() || pxUpper->HasBlendRegions()));
        if (bAny)
        {
            // The states group has to exist before the layers. If it is gone no tween group can be
            // made, and the code below then builds nothing.
            Kelto_AnimationController_Group* pxStates =
                m_uStatesGroupHash ? m_pxAnimation->GetControllerGroup(m_uStatesGroupHash) : nullptr;
            KELTO_ASSERT(pxStates, "Unable to get states animation group");
            if (pxStates)
            {
                Kelto_AnimationController_Group* pxNewTween = m_pxAnimation->CreateControllerGroup(
                    uTWEEN_GROUP_HASH, uLOCOMOTION_GROUP_FLAGS, uUPPER_SPEED_PRIORITY,
                    KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTweenTime, false), pxStates);
                m_uTweenGroupHash = pxNewTween ? pxNewTween->GetHashID() : 0;
            }
        }

        Kelto_AnimationController_Group* pxTweenGroup =
            m_uTweenGroupHash ? m_pxAnimation->GetControllerGroup(m_uTweenGroupHash) : nullptr;
        if (pxTweenGroup)
        {
            pxTweenGroup->SetName("Tween Group");
            for (u32 u = 0; u < 2; ++u)
            {
                const Talmor_Actor_AnimStateData* pxEntry = m_apxEntries[u];
                if (!pxEntry || m_auSpeedGroupHashes[u])
                    continue;
                Kelto_AnimationController_Group* pxSpeed = m_pxAnimation->CreateControllerGroup(
                    uSPEED_GROUP_HASH, uLOCOMOTION_GROUP_FLAGS, u == 0 ? uLOWER_SPEED_PRIORITY : uUPPER_SPEED_PRIORITY,
                    KELTO_NEW Kelto_AnimationBlend(1.0f), pxTweenGroup);
                if (!pxSpeed)
                    continue;
                pxSpeed->SetName("Speed Group");
                m_auSpeedGroupHashes[u] = pxSpeed->GetHashID();
                // An entry with blend regions gets its animations from UpdateBlendRegions, called
                // further down in this same pass, since they depend on the move angle. Entries
                // without regions are completed here.
                if (pxEntry->HasBlendRegions())
                    continue;
                // The start position is taken over only when the caller wants the phase kept; an
                // actor setting off from Idle begins its stride at 0. The scale next to it is
                // needed later for the common cycle length.
                m_auDirectionAnimHashes[u][0] =
                    CreateLayerAnimation(pxEntry->GetAnimationHash(), uFlags | uDIRECTION_ANIM_FLAGS, uUPPER_SPEED_PRIORITY,
                                         1.0f, pxSpeed, bKeepPhase ? fStart : 0.0f);
                m_afDirectionScales[u][0] = pxEntry->GetDurationScale();
                PlayStatePoseAnimations(pxEntry, pxSpeed, false);
                CreateTurnAnimations(pxEntry, u, uFlags, pxSpeed, false);
            }
        }
    }
    else if (bCovered)
    {
        // While a move covers the unchanged layers they are held at their start, so they begin a
        // fresh cycle when the move lets them show again.
        for (auto& auLayer : m_auDirectionAnimHashes)
            for (u32 uHash : auLayer)
                if (auto* pxDirection = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                        uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
                    pxDirection->SetParametricTime(0.0f, false);
    }

    UpdateBlendRegions(bExtraFlag, fMoveAngle, bKeepPhase);
    // Runs for new and old layers alike: the turn weights change from frame to frame while the
    // animations stay the same.
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 auTurns[2] = {m_auTurnLeftHashes[u], m_auTurnRightHashes[u]};
        const f32 afWeights[2] = {m_xTurnWeights.m_fLeft, m_xTurnWeights.m_fRight};
        for (u32 v = 0; v < 2; ++v)
        {
            auto* pxTurn = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                auTurns[v] ? m_pxAnimation->GetControllerAnimation(auTurns[v]) : nullptr);
            if (!pxTurn)
                continue;
            pxTurn->SetParametricTime(afWeights[v], false);
            pxTurn->SetTargetTimer(afWeights[v]);
            if (Kelto_AnimationBlend* pxBlend = pxTurn->GetTween())
                pxBlend->SetWeight(afWeights[v] > 0.0f ? 1.0f : 0.0f);
        }
    }
    // The request is used up here and not earlier, because UpdateBlendRegions still reads the
    // region hint from it.
    m_xStatesRequest.m_uFlags = 0;
}

// Chooses the pair of neighbouring direction animations for each layer, finds which single
// animation dominates the picture and gives all of them one common duration. It needs the speed
// groups to exist and the speed weight to be final, so PlayStateAnimations calls it after setting
// both.
void Talmor_Vertebrate_AnimationHandler::UpdateBlendRegions(bool bExtraFlag, f32 fMoveAngle, bool bKeepPhase)
{
    if (!m_pxAnimation)
        return;
    const f32 w = m_xSpeed.m_fWeight;
    if (Kelto_AnimationController_Group* pxLowerGroup =
            m_auSpeedGroupHashes[0] ? m_pxAnimation->GetControllerGroup(m_auSpeedGroupHashes[0]) : nullptr)
        if (Kelto_AnimationBlend* pxBlend = pxLowerGroup->GetBlend())
            pxBlend->SetWeight(w);
    // The layer with more than half the weight leads. At exactly one half the lower one does.
    const u32 uDominantLayer = w > 0.5f ? 1 : 0;
    u32 auDominantIndex[2] = {0, 0};
    for (u32 uLayer = 0; uLayer < 2; ++uLayer)
    {
        const Talmor_Actor_AnimStateData* pxEntry = m_apxEntries[uLayer];
        if (!pxEntry)
            continue;
        if (!pxEntry->HasBlendRegions())
            continue;
        RegionFound axFound[2];
        const u32 uNumFound = FindRegions(*pxEntry, fMoveAngle, m_aiCurrentRegion[uLayer], m_aiPreviousRegion[uLayer],
                                          axFound, m_uEntityGuid);
        // An angle no region of a badly made blueprint holds has been reported: the layer keeps
        // what it shows rather than switching to nothing.
        if (uNumFound == 0)
        {
            auDominantIndex[uLayer] = m_afDirectionFraction[uLayer] > 0.5f ? 1 : 0;
            continue;
        }
        // Stays null when the region shown last no longer spans the angle; in that case the layer
        // has to switch.
        const RegionFound* pxCurrent = nullptr;
        for (u32 u = 0; u < uNumFound; ++u)
            if (axFound[u].m_bCurrent)
                pxCurrent = &axFound[u];
        const RegionFound* pxSwitch = nullptr;
        f32 fTween = GetDirectionTweenTime();
        // A transition that has just been started leaves the region it leads into as a hint. The
        // leading layer follows it, so the animation after the transition fits the one that
        // brought the body there. A hint that is not among the hits is ignored.
        const bool bHint = (m_xStatesRequest.m_uFlags & StatesGroupRequest::FLAG_VALUE) != 0;
        const RegionFound* pxHinted = nullptr;
        if (uLayer == uDominantLayer && bHint)
            for (u32 u = 0; u < uNumFound; ++u)
                if (axFound[u].m_iRegion == static_cast<s32>(m_xStatesRequest.m_uValue))
                    pxHinted = &axFound[u];
        // In order: the hint wins; without a current region the second hit is taken if the first
        // is where the layer came from or the second is in its tween zone; a neighbour in its
        // tween zone takes over from the current region; a new interval in the same region
        // rebuilds the pair. In all other cases nothing is switched.
        if (pxHinted)
            pxSwitch = pxHinted;
        else if (!pxCurrent)
            pxSwitch = uNumFound == 2 && (axFound[0].m_bPrevious || axFound[1].m_bInTween) ? &axFound[1] : &axFound[0];
        else if (uNumFound == 2 && (pxCurrent == &axFound[0] ? axFound[1] : axFound[0]).m_bInTween)
            pxSwitch = pxCurrent == &axFound[0] ? &axFound[1] : &axFound[0];
        else if (m_aiCurrentInterval[uLayer] != pxCurrent->m_iInterval)
        {
            pxSwitch = pxCurrent;
            // A change of interval swaps one of the two animations, which would show as a jump in
            // too short a tween, so at least 0.1 s is used.
            if (fTween < 0.1f)
                fTween = 0.1f;
        }
        // The first build of a layer. Something has to be chosen even if no rule above asked for a
        // switch, and there is nothing to tween from. Clearing the dominant hash makes
        // CreateDirectionGroup start at 0 when the phase is not to be kept.
        if (m_aiCurrentInterval[uLayer] == -1)
        {
            if (!pxSwitch)
                pxSwitch = pxCurrent ? pxCurrent : &axFound[0];
            fTween = 0.0f;
            if (!bKeepPhase)
                m_uDominantAnimHash = 0;
        }
        if (pxSwitch)
        {
            m_aiPreviousRegion[uLayer] = m_aiCurrentRegion[uLayer];
            m_aiCurrentRegion[uLayer] = pxSwitch->m_iRegion;
            m_aiCurrentInterval[uLayer] = pxSwitch->m_iInterval;
            m_afDirectionFraction[uLayer] = pxSwitch->m_fFraction;
            const Talmor_Actor_AnimStateData_BlendRegion* pxRegion =
                pxEntry->GetBlendRegion(static_cast<u32>(pxSwitch->m_iRegion));
            const s32 iInterval = pxSwitch->m_iInterval;
            const Talmor_Actor_AnimStateData* pxA =
                pxRegion && iInterval >= 0 ? pxRegion->GetAnim(static_cast<u32>(iInterval)) : nullptr;
            const Talmor_Actor_AnimStateData* pxB =
                pxRegion && iInterval >= 0 ? pxRegion->GetAnim(static_cast<u32>(iInterval) + 1) : nullptr;
            // The pair is useful only when both animations are named. If not, region and interval
            // are still recorded, so the same switch is not repeated in the next frame.
            if (pxA && pxB && pxA->GetAnimationHash() && pxB->GetAnimationHash())
                CreateDirectionGroup(pxA, pxB, uLayer, pxSwitch->m_fFraction, bExtraFlag, fTween);
        }
        else if (pxCurrent)
        {
            // The same pair goes on, and just its weight follows the angle. The controllers keep
            // running, which is why small changes of direction cause no restart.
            if (auto* pxFirst = m_auDirectionAnimHashes[uLayer][0]
                                    ? m_pxAnimation->GetControllerAnimation(m_auDirectionAnimHashes[uLayer][0])
                                    : nullptr)
                if (Kelto_AnimationBlend* pxBlend = pxFirst->GetBlend())
                    pxBlend->SetWeight(pxCurrent->m_fFraction);
            m_afDirectionFraction[uLayer] = pxCurrent->m_fFraction;
        }
        auDominantIndex[uLayer] = m_afDirectionFraction[uLayer] > 0.5f ? 1 : 0;
    }

    const Talmor_Actor_AnimStateData* pxDominantEntry = m_apxEntries[uDominantLayer];
    m_uDominantAnimHash = pxDominantEntry ? m_auDirectionAnimHashes[uDominantLayer][auDominantIndex[uDominantLayer]] : 0;
    // The leading layer may have no entry, for example while one speed is being dropped. Any
    // animation that exists then serves as the reference for the phase.
    if (!pxDominantEntry)
        for (u32 uLayer = 0; uLayer < 2 && !m_uDominantAnimHash; ++uLayer)
            m_uDominantAnimHash = m_auDirectionAnimHashes[uLayer][0];
    // The flag sits on one animation at a time: it is set on the dominant one and taken off the
    // rest, whichever layer they are in.
    for (auto& auLayer : m_auDirectionAnimHashes)
        for (u32 uHash : auLayer)
            if (Kelto_AnimationController* pxDirection = uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr)
                pxDirection->SetFlags(uHash == m_uDominantAnimHash ? (pxDirection->GetFlags() | uDOMINANT_DIRECTION_FLAG)
                                                                   : (pxDirection->GetFlags() & ~uDOMINANT_DIRECTION_FLAG));

    // All direction animations get the same duration, so the strides of Walk and Run, or of two
    // directions, stay in step while they are blended. With lengths of their own they would drift
    // apart and the feet would slide.
    const f32 fDuration = GetCycleDuration();
    if (fDuration < 0.0f)
    {
        // Nothing knows its length (no layer animation at all is no fault).
        bool bAny = false;
        for (auto& auLayer : m_auDirectionAnimHashes)
            bAny = bAny || auLayer[0] || auLayer[1];
        KELTO_ASSERT(!bAny, "Couldn't get a good duration");
        return;
    }
    for (auto& auLayer : m_auDirectionAnimHashes)
        for (u32 uHash : auLayer)
            if (auto* pxDirection = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
                pxDirection->SetDuration(fDuration);
}

// The length of one stride for the current mixture, or a negative value when no animation knows
// its length. Each length is first multiplied by its entry's scale, then mixed by direction within
// a layer and by speed between the layers. Lengths of 1.2 and 1.0 at fraction 0.5 give 1.1; with
// an upper layer of 0.8 and a weight of 0.5 the cycle lasts 0.95 s.
f32 Talmor_Vertebrate_AnimationHandler::GetCycleDuration()
{
    f32 afLayer[2] = {-1.0f, -1.0f};
    for (u32 uLayer = 0; uLayer < 2; ++uLayer)
    {
        f32 afLength[2] = {-1.0f, -1.0f};
        for (u32 u = 0; u < 2; ++u)
        {
            const u32 uHash = m_auDirectionAnimHashes[uLayer][u];
            auto* pxDirection = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                uHash && m_pxAnimation ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr);
            const Kelto_HierarchyAnim* pxAnim = pxDirection ? pxDirection->GetHierarchyAnim() : nullptr;
            if (pxAnim)
                afLength[u] = pxAnim->GetLength() * m_afDirectionScales[uLayer][u];
        }
        const f32 f = m_afDirectionFraction[uLayer];
        // A mixture needs both values. If one is unknown, at -1, the other is used alone, so that
        // the marker value does not enter the sum.
        if (afLength[0] >= 0.0f && afLength[1] >= 0.0f)
            afLayer[uLayer] = afLength[0] * (1.0f - f) + afLength[1] * f;
        else
            afLayer[uLayer] = afLength[0] >= 0.0f ? afLength[0] : afLength[1];
    }
    const f32 w = m_fSpeedWeightCopy;
    if (afLayer[0] >= 0.0f && afLayer[1] >= 0.0f)
        return afLayer[0] * (1.0f - w) + afLayer[1] * w;
    return afLayer[0] >= 0.0f ? afLayer[0] : afLayer[1];
}

// Puts a new pair of direction animations into a layer's speed group, under a tween of its own
// that fades over the pair shown before. The hashes of the old pair are dropped and its
// controllers left to the tree.
void Talmor_Vertebrate_AnimationHandler::CreateDirectionGroup(const Talmor_Actor_AnimStateData* pxFirst,
                                                             const Talmor_Actor_AnimStateData* pxSecond, u32 uLayer,
                                                             f32 fFraction, bool bExtraFlag, f32 fTweenTime)
{
    if (!m_pxAnimation || uLayer >= 2 || !pxFirst || !pxSecond)
        return;
    f32 fPosition = 0.0f;
    // Both animations start at the phase of the one that dominates now, so the stride continues
    // through the change of direction. Without a dominant animation they start at 0.
    if (auto* pxDominant = Kelto_ExactCast<Kelto_AnimationController_Animation>(
            m_uDominantAnimHash ? m_pxAnimation->GetControllerAnimation(m_uDominantAnimHash) : nullptr))
        fPosition = pxDominant->GetParametricTimer();
    m_auDirectionAnimHashes[uLayer][0] = 0;
    m_auDirectionAnimHashes[uLayer][1] = 0;
    m_auTurnLeftHashes[uLayer] = 0;
    m_auTurnRightHashes[uLayer] = 0;
    Kelto_AnimationController_Group* pxSpeed =
        m_auSpeedGroupHashes[uLayer] ? m_pxAnimation->GetControllerGroup(m_auSpeedGroupHashes[uLayer]) : nullptr;
    KELTO_ASSERT(pxSpeed, "Speed group gone missing");
    if (!pxSpeed)
        return;
    Kelto_AnimationController_Group* pxDirection = m_pxAnimation->CreateControllerGroup(
        uDIRECTION_GROUP_HASH, uLOCOMOTION_GROUP_FLAGS, uUPPER_SPEED_PRIORITY,
        KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTweenTime, false), pxSpeed);
    if (!pxDirection)
        return;
    pxDirection->SetName("Direction Group");
    const u32 uFlags = (bExtraFlag ? 65549u : 13u) | uDIRECTION_ANIM_FLAGS;
    // The first animation is laid down in full and the second over it with the fraction as its
    // weight. UpdateBlendRegions adjusts the mixture afterwards.
    m_auDirectionAnimHashes[uLayer][0] =
        CreateLayerAnimation(pxFirst->GetAnimationHash(), uFlags, uUPPER_SPEED_PRIORITY, 1.0f, pxDirection, fPosition);
    m_auDirectionAnimHashes[uLayer][1] =
        CreateLayerAnimation(pxSecond->GetAnimationHash(), uFlags, uUPPER_SPEED_PRIORITY, fFraction, pxDirection, fPosition);
    KELTO_ASSERT(m_auDirectionAnimHashes[uLayer][0] && m_auDirectionAnimHashes[uLayer][1], "What? No anim!");
    m_afDirectionScales[uLayer][0] = pxFirst->GetDurationScale();
    m_afDirectionScales[uLayer][1] = pxSecond->GetDurationScale();
    // Pose overlays and turn animations come from the first entry alone; the second one adds its
    // animation and its duration scale.
    PlayStatePoseAnimations(pxFirst, pxDirection, false);
    CreateTurnAnimations(pxFirst, uLayer, bExtraFlag ? 65549u : 13u, pxDirection, true);
}

// Lays an entry's two pose animations over a group, each held at one place: the first at its
// start, the relaxed one at a place chosen from the entry's range. Actors that carry, are carried,
// sit at a turret or hang on a parent get neither.
void Talmor_Vertebrate_AnimationHandler::PlayStatePoseAnimations(const Talmor_Actor_AnimStateData* pxEntry,
                                                                Kelto_AnimationController_Group* pxGroup,
                                                                bool bSkipRelaxedPose)
{
    if (!m_pxAnimation || !pxEntry || !pxGroup || !m_pxActor)
        return;
    // Overlays play under a move only when the move allows them (its flag 0x400).
    if (m_pxActor->IsPlayingMove())
    {
        const Talmor_Movement_System* pxMoves = m_pxActor->GetTalmorMovementSystem();
        const Talmor_Move_GameOperations* pxMove = pxMoves ? pxMoves->GetCurrentGameMove() : nullptr;
        if (!pxMove || !(pxMove->GetGameFlags() & 0x400))
            return;
    }
    if (m_pxActor->GetCarriedBodyGuid() != KELTO_GUID_UNREGISTERED || m_pxActor->GetCarrierGuid() != KELTO_GUID_UNREGISTERED ||
        m_pxActor->GetTurretGuid() != KELTO_GUID_UNREGISTERED || m_pxActor->GetParentGuid() != KELTO_GUID_UNREGISTERED)
        return;
    if (const u32 uOverlay = pxEntry->GetPoseAnimation1Hash())
        if (CreateLayerAnimation(uOverlay, uOVERLAY_FLAGS, uOVERLAY_PRIORITY, 1.0f, pxGroup, 0.0f))
            if (auto* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    m_pxAnimation->GetControllerAnimation(uOverlay)))
                pxController->SetEndTime(0.0f);
    if (bSkipRelaxedPose)
        return;
    if (const u32 uRelaxed = pxEntry->GetPoseAnimation2Hash())
    {
        const f32 fMin = pxEntry->GetPoseAnimation2MinTime();
        const f32 fMax = pxEntry->GetPoseAnimation2MaxTime();
        // The same formula as in Update, so the pose starts where Update will want it and does not
        // jump in the next frame.
        const f32 fPosition = fMin + (fMax - fMin) * m_fRelaxedPoseFactor;
        const u32 uHash = CreateLayerAnimation(uRelaxed, uOVERLAY_FLAGS, uOVERLAY_PRIORITY, 1.0f, pxGroup, fPosition);
        if (auto* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
        {
            pxController->SetEndTime(fPosition);
            // Remembered only when the controller exists, because Update uses it to move the pose
            // during fidgets.
            m_uRelaxedPoseAnimHash = uHash;
        }
    }
}

// The group of the layer that stands for speed 0, or null when the pair has left Idle behind.
// Despite the loop at most one layer can match, since the two speeds differ.
Kelto_AnimationController_Group* Talmor_Vertebrate_AnimationHandler::GetActiveSpeedGroup()
{
    if (!m_pxAnimation)
        return nullptr;
    for (u32 u = 0; u < 2; ++u)
    {
        const s32 iSpeed = u == 0 ? m_xSpeed.m_iLower : m_xSpeed.m_iUpper;
        if (iSpeed == 0 && m_auSpeedGroupHashes[u])
            return m_pxAnimation->GetControllerGroup(m_auSpeedGroupHashes[u]);
    }
    return nullptr;
}

// Stops the direction animations where they are. Their controllers and hashes stay, so
// ResumeStateAnimations can let them go on from the same place.
void Talmor_Vertebrate_AnimationHandler::PauseStateAnimations()
{
    if (!m_pxAnimation)
        return;
    for (auto& auLayer : m_auDirectionAnimHashes)
        for (u32 uHash : auLayer)
            if (auto* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
                if (pxController->IsPlaying())
                    pxController->Pause();
}

void Talmor_Vertebrate_AnimationHandler::ResumeStateAnimations()
{
    if (!m_pxAnimation)
        return;
    for (auto& auLayer : m_auDirectionAnimHashes)
        for (u32 uHash : auLayer)
            if (auto* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
                if (!pxController->IsPlaying())
                    pxController->Play();
}

// Without a dominant animation there is nothing to wait for, so the answer is true.
bool Talmor_Vertebrate_AnimationHandler::IsRegionAnimationFinished()
{
    const Kelto_AnimationController* pxDominant =
        m_pxAnimation && m_uDominantAnimHash ? m_pxAnimation->GetControllerAnimation(m_uDominantAnimHash) : nullptr;
    return !pxDominant || pxDominant->IsFinished();
}

bool Talmor_Vertebrate_AnimationHandler::SetStateAnimationsFlag() { return m_pxAnimation != nullptr; }

u32 Talmor_Vertebrate_AnimationHandler::GetRegionAnimationEventFlags()
{
    const Kelto_AnimationController* pxDominant =
        m_pxAnimation && m_uDominantAnimHash ? m_pxAnimation->GetControllerAnimation(m_uDominantAnimHash) : nullptr;
    return pxDominant ? pxDominant->GetEventFlags() : 0;
}

// The entry that best describes what is on screen: the layer with at least half the weight and,
// inside a blend region, the nearer of the two animations. Flinches, the rig and the relaxed pose
// all take their values from it. It may be null before the first states are played.
const Talmor_Actor_AnimStateData* Talmor_Vertebrate_AnimationHandler::GetCurrentAnimStateData()
{
    const u32 uLayer = m_xSpeed.m_fWeight >= 0.5f ? 1 : 0;
    const Talmor_Actor_AnimStateData* pxEntry = m_apxEntries[uLayer];
    if (!pxEntry || !pxEntry->HasBlendRegions())
        return pxEntry;
    const s32 iRegion = m_aiCurrentRegion[uLayer];
    const s32 iInterval = m_aiCurrentInterval[uLayer];
    // Region and interval are -1 for a layer just cleared, and a snapshot may bring in other
    // values. Outside 4 regions and 5 intervals the entry itself is returned and no region is
    // asked.
    if (iRegion < 0 || iRegion >= 4 || iInterval < 0 || iInterval >= 5)
        return pxEntry;
    const Talmor_Actor_AnimStateData_BlendRegion* pxRegion = pxEntry->GetBlendRegion(static_cast<u32>(iRegion));
    if (!pxRegion)
        return pxEntry;
    // Interval 1 lies between the animations 1 and 2, so a fraction of 0.7 picks animation 2.
    const u32 uAnim = static_cast<u32>(iInterval) + (m_afDirectionFraction[uLayer] >= 0.5f ? 1u : 0u);
    const Talmor_Actor_AnimStateData* pxAnim = pxRegion->GetAnim(uAnim);
    return pxAnim ? pxAnim : pxEntry;
}

// Overwrites the blend and state numbers alone and plays nothing. ApplyState uses it together with
// the controller tree, so that numbers and picture agree.
void Talmor_Vertebrate_AnimationHandler::SetLocomotionSnapshot(const SpeedBlend& xSpeed, s32 iMoveState,
                                                               s32 iAimingState, const s32 (&aiRegion)[2],
                                                               const s32 (&aiInterval)[2])
{
    m_xSpeed = xSpeed;
    m_iMoveState = iMoveState;
    m_iAimingState = iAimingState;
    for (u32 u = 0; u < 2; ++u)
    {
        m_aiCurrentRegion[u] = aiRegion[u];
        m_aiCurrentInterval[u] = aiInterval[u];
    }
}

// Copies the numbers and the whole controller tree into a state object that ApplyState can play
// back. The object may have been used before, so its old tree is deleted before the new one is
// taken.
void Talmor_Vertebrate_AnimationHandler::CaptureState(Talmor_Vertebrate_AnimationState& rxState) const
{
    rxState.m_iMoveState = m_iMoveState;
    rxState.m_iAimingState = m_iAimingState;
    rxState.m_iLowerSpeed = m_xSpeed.m_iLower;
    rxState.m_iUpperSpeed = m_xSpeed.m_iUpper;
    rxState.m_fSpeedWeight = m_xSpeed.m_fWeight;
    for (u32 u = 0; u < 2; ++u)
    {
        rxState.m_aiRegion[u] = m_aiCurrentRegion[u];
        rxState.m_aiInterval[u] = m_aiCurrentInterval[u];
    }
    rxState.DeleteTree();
    if (m_pxAnimation)
        rxState.CaptureTree(*m_pxAnimation);
}

// Shows a captured state on this actor. The root group is emptied first, so what was playing does
// not mix with the captured tree. Without an animation nothing changes, the frozen mark included.
void Talmor_Vertebrate_AnimationHandler::ApplyState(const Talmor_Vertebrate_AnimationState& rxState)
{
    if (!m_pxAnimation)
        return;
    SpeedBlend xSpeed;
    xSpeed.m_iLower = rxState.m_iLowerSpeed;
    xSpeed.m_iUpper = rxState.m_iUpperSpeed;
    xSpeed.m_fWeight = rxState.m_fSpeedWeight;
    SetLocomotionSnapshot(xSpeed, rxState.m_iMoveState, rxState.m_iAimingState, rxState.m_aiRegion,
                          rxState.m_aiInterval);
    if (Kelto_AnimationController_Group* pxRoot = m_pxAnimation->GetRootControllerGroup())
    {
        pxRoot->ClearTweenStore();
        if (rxState.m_pxTree)
            rxState.m_pxTree->ApplyInto(*m_pxAnimation, *pxRoot);
    }
    // From here on Update leaves locomotion, states and moods alone. Without the mark the next
    // frame would build its own layers over the restored tree.
    m_bAnimationFrozen = true;
}

// ---------------------------------------------------------------------------------------------
// Ragdoll

void Talmor_Vertebrate_AnimationHandler::SetRagdollAnimationSource(RagdollAnimationSource pfnSource)
{
    s_pfnVertebrateRagdollSource = pfnSource;
}

Talmor_Vertebrate_AnimationHandler::RagdollAnimationSource Talmor_Vertebrate_AnimationHandler::GetRagdollAnimationSource()
{
    return s_pfnVertebrateRagdollSource;
}

bool Talmor_Vertebrate_AnimationHandler::IsHeldByBulletCamera() const
{
    if (!m_pxActor || !m_pxActor->IsLocalPlayer())
        return false;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

// The wrapper can be destroyed elsewhere, for instance when its pool needs the room, so the
// handler keeps the ID and asks for the pointer at each use. -1 means no ragdoll. IsRagdoll thus
// turns false by itself once the body is gone.
Kelto_Ragdoll_Wrapper* Talmor_Vertebrate_AnimationHandler::FindRagdollWrapper() const
{
    return m_iRagdollOwnerId == -1 ? nullptr : Kelto_Ragdoll_Wrapper::FindByID(m_iRagdollOwnerId);
}

bool Talmor_Vertebrate_AnimationHandler::IsRagdoll() { return FindRagdollWrapper() != nullptr; }

bool Talmor_Vertebrate_AnimationHandler::IsRagdollFading()
{
    const Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper();
    return pxWrapper && pxWrapper->IsFading();
}

// Checks all that StartRagdoll needs without changing anything: a source for the pose, a
// description named by the blueprint and loaded, and an animation with a body skin and a pose.
// Update asks here first, so that an actor that cannot go limp is not disturbed each frame.
bool Talmor_Vertebrate_AnimationHandler::CanStartRagdoll()
{
    const Kelto_Blueprint* pxBlueprint = m_pxActor ? m_pxActor->GetBlueprint() : nullptr;
    if (!pxBlueprint || !s_pfnVertebrateRagdollSource)
        return false;
    const u32 uRagdoll = pxBlueprint->GetBlueprintValueHash(VertebrateRagdollParameter(), 0);
    if (uRagdoll == 0 || !Kelto_Physics_Ragdoll_Description::FindByHashID(uRagdoll))
        return false;
    return m_pxAnimation && m_pxAnimation->GetSkin(0) && m_pxAnimation->GetPose();
}

// Replaces the animated body with a physical one. All that can fail comes before the actor is
// marked, and a failure leaves it unmarked, though an earlier ragdoll is given up once the pose
// view exists.
bool Talmor_Vertebrate_AnimationHandler::StartRagdoll(const Kelto_Vector_3& xPosition,
                                                      const Kelto_Matrix_3x3& xOrientation)
{
    if (!CanStartRagdoll())
        return false;
    const u32 uRagdoll = m_pxActor->GetBlueprint()->GetBlueprintValueHash(VertebrateRagdollParameter(), 0);
    const Kelto_Physics_Ragdoll_Description* pxDescription = Kelto_Physics_Ragdoll_Description::FindByHashID(uRagdoll);
    Kelto_Physics_RagdollAnimation* pxView = s_pfnVertebrateRagdollSource(*m_pxAnimation);
    if (!pxView)
        return false;

    StopRagdoll(false);
    // Brings the pose up to date without letting time pass, so that the body starts from what the
    // controllers say now and not from the pose of an earlier frame.
    m_pxAnimation->Update(0.0f, true);
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    m_pxActor->GetVelocity(xVelocity);

    const u32 uFlags = m_pxActor->GetActorFlags();
    const u32 uPriority =
        ChooseRagdollPriority(GetRagdollPriority(),
                              (uFlags & Talmor_ClientEntity_Actor::FLAG_DEAD_AT_CREATION) != 0 || m_pxActor->GetHealth() == 0.0f,
                              (uFlags & Talmor_ClientEntity_Actor::FLAG_CREATION_BOOL) != 0);
    const f32 fDamping = GetRagdollDamping(Kelto_Timers::GetGameTimeScale());
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    const s32 iID = Kelto_Ragdoll_Wrapper::Create(m_uEntityGuid, m_uEntityGuid, static_cast<s32>(uPriority),
                                                  pxDescription, pxView, xPosition, xOrientation,
                                                  xVelocity * fRAGDOLL_VELOCITY_SCALE, xZero, xZero, fDamping);
    Kelto_Ragdoll_Wrapper* pxWrapper = iID == -1 ? nullptr : Kelto_Ragdoll_Wrapper::FindByID(iID);
    Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper ? pxWrapper->GetRagdoll() : nullptr;
    if (!pxRagdoll)
    {
        // A wrapper can exist without a body in it. It is of no use then and is destroyed here, or
        // it would occupy a place in the pool with nobody holding its ID.
        if (iID != -1)
            Kelto_Ragdoll_Wrapper::DestroyByID(iID, false);
        return false;
    }
    m_iRagdollOwnerId = iID;
    // Marked only once the body exists: the mark ends a player's movement system.
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_RAGDOLLED_BY_ANIMATION, true);
    // The body is the actor's for good: it stays until the pool needs the room, and then takes the
    // actor's server entity with it.
    pxWrapper->SetFadeEnabled(false);
    pxWrapper->SetDestroyOwnerServerEntity(true);
    pxRagdoll->m_uOwnerGuid = m_uEntityGuid;
    pxRagdoll->m_uFlags |= uRAGDOLL_HANDOVER_FLAGS;
    // The skin shows the body's pose while the ragdoll has it.
    m_pxActor->GetSkinInstance().SetFlags(Kelto_Skin_Instance::FLAG_RENDER_C);
    // FollowRagdoll compares this with the current ratio; starting at 1 means nothing of the fade
    // has passed yet.
    m_fPreviousRemovalRatio = 1.0f;
    return true;
}

void Talmor_Vertebrate_AnimationHandler::StopRagdoll(bool bKeep)
{
    if (!IsRagdoll())
    {
        // The wrapper may have gone by itself and left an old ID behind. Clearing it makes this
        // method harmless to call at any time.
        m_iRagdollOwnerId = -1;
        return;
    }
    if (m_pxActor)
        m_pxActor->GetSkinInstance().ClearFlags(Kelto_Skin_Instance::FLAG_RENDER_C);
    // Keeping the body leaves the server's actor in place; a body given up takes it along.
    Kelto_Ragdoll_Wrapper::DestroyByID(m_iRagdollOwnerId, !bKeep);
    m_iRagdollOwnerId = -1;
}

void Talmor_Vertebrate_AnimationHandler::ActivateRagdollBody()
{
    if (Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper())
        if (Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->GetRagdoll())
            pxRagdoll->m_uFlags |= Kelto_Physics_Ragdoll::FLAG_ASLEEP;
}

void Talmor_Vertebrate_AnimationHandler::DeactivateRagdollBody()
{
    if (Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper())
        if (Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper->GetRagdoll())
            pxRagdoll->m_uFlags &= ~static_cast<u32>(Kelto_Physics_Ragdoll::FLAG_ASLEEP |
                                                     Kelto_Physics_Ragdoll::FLAG_POSE_WRITTEN_ASLEEP);
}

bool Talmor_Vertebrate_AnimationHandler::IsRagdollBodyActive()
{
    const Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper();
    const Kelto_Physics_Ragdoll* pxRagdoll = pxWrapper ? pxWrapper->GetRagdoll() : nullptr;
    return pxRagdoll && (pxRagdoll->m_uFlags & Kelto_Physics_Ragdoll::FLAG_ASLEEP) != 0;
}

bool Talmor_Vertebrate_AnimationHandler::IsRagdollActive() { return FindRagdollWrapper() != nullptr; }

void Talmor_Vertebrate_AnimationHandler::SetRagdollActive(bool bActive)
{
    if (bActive)
        ActivateRagdollBody();
    else
        DeactivateRagdollBody();
}

// Runs while the body fades out: updates the animation and then shifts the bones up or down by a
// lift computed from the fade ratio of the last frame and of this one.
void Talmor_Vertebrate_AnimationHandler::FollowRagdoll()
{
    ActivateRagdollBody();
    const Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper();
    // 1 stands for no fade. The time is tested before the division, since a fade of 0 seconds
    // would divide by zero.
    f32 fRatio = 1.0f;
    if (pxWrapper && pxWrapper->IsFading() && pxWrapper->GetFadeTime() > 0.0f)
        fRatio = pxWrapper->GetFadeTimer() / pxWrapper->GetFadeTime();
    if (m_pxAnimation)
    {
        m_pxAnimation->UpdateAndPlaySounds(Kelto_Timers::GetFrameTime(), true);
        const f32 fLift = GetRagdollFollowLift(m_fPreviousRemovalRatio, fRatio);
        Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
        const Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
        if (pxPose && pxSkin)
        {
            // Skin and pose can differ in their number of bones, so the smaller number bounds the
            // loop. The shift is added after the update has run, and the same amount goes to each
            // bone, which moves the body as a whole.
            u32 uBones = pxSkin->GetNumberOfBones();
            if (uBones > pxPose->GetNumberOfBones())
                uBones = pxPose->GetNumberOfBones();
            for (u32 u = 0; u < uBones; ++u)
                pxPose->GetBone(u).m_xPosition.y += fLift;
        }
    }
    m_fPreviousRemovalRatio = fRatio;
}

void Talmor_Vertebrate_AnimationHandler::UpdateRagdollAnimation()
{
    Kelto_Ragdoll_Wrapper* pxWrapper = FindRagdollWrapper();
    if (!pxWrapper)
        return;
    pxWrapper->Update(m_pxAnimation && s_pfnVertebrateRagdollSource ? s_pfnVertebrateRagdollSource(*m_pxAnimation)
                                                                     : nullptr);
}

// Works out where a marker of the actor would be at a given point of an animation, without
// touching what the actor plays: a separate animation with the same skins is posed on the stack
// and asked. The outputs start as the actor's own position and orientation, and a false result
// leaves them so.
bool Talmor_Vertebrate_AnimationHandler::PoseAtTime(u32 uAnimationHash, f32 fTime, u32 uMarkerHash, bool bPlainTween,
                                                    bool bKeepRigYaw, Kelto_Vector_3& rxPosition,
                                                    Kelto_Matrix_3x3& rxOrientation)
{
    rxPosition = m_pxActor ? m_pxActor->GetPosition() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxOrientation = m_pxActor ? m_pxActor->GetOrientation() : Kelto_Maths::IdentityMatrix3x3;
    if (!m_pxAnimation || !m_pxAnimation->GetSkin(0))
        return false;
    Kelto_Matrix_3x3 xOrientation = rxOrientation;
    if (!bKeepRigYaw && m_pxBodyRig)
    {
        // The body faces where the rig has turned it; the pose is asked of the actor's own facing.
        // The rig keeps its yaw as a fraction of its range, 0.5 facing ahead.
        const f32 fYaw = (0.5f - m_pxBodyRig->GetYawFraction()) * 2.0f * m_pxBodyRig->GetYawRange();
        // For a fraction of 0.75 and a range of 60 degrees the yaw is (0.5 - 0.75) * 2 * 60 = -30
        // degrees. The matrix below turns about the vertical axis by the negative of it and is
        // applied on the right, so in the actor's own frame.
        if (fYaw != 0.0f)
        {
            Kelto_Matrix_3x3 xTurn;
            const f32 c = std::cos(-fYaw);
            const f32 sn = std::sin(-fYaw);
            xTurn.SetColumns(Kelto_Vector_3(c, 0.0f, -sn), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(sn, 0.0f, c));
            xOrientation = xOrientation * xTurn;
        }
    }
    Kelto_Animation xPose(m_pxAnimation->GetSkinHashID(0));
    for (u32 u = 1; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        if (const u32 uSkin = m_pxAnimation->GetSkinHashID(u))
            xPose.SetSkin(uSkin, u);
    xPose.SetEntityGuid(m_uEntityGuid);
    xPose.SetPositionAndOrientation(rxPosition, xOrientation);
    Kelto_AnimationBlend* pxBlend =
        bPlainTween ? KELTO_NEW Kelto_AnimationBlend(1.0f) : KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, false);
    auto* pxController = Kelto_ExactCast<Kelto_AnimationController_Animation>(
        xPose.CreateControllerAnimation(uAnimationHash, 13, 0x10000, uAnimationHash, pxBlend, nullptr));
    if (!pxController)
        return false;
    // The time is set before the update that computes the pose. The marker can be asked for only
    // after that update.
    pxController->SetParametricTime(fTime, false);
    pxController->Play();
    xPose.UpdateAndPlaySounds(Kelto_Timers::GetFrameTime(), false);
    Kelto_Vector_3 xMarker;
    Kelto_Matrix_3x3 xMarkerOrientation;
    if (xPose.GetMarkerPointTransform(uMarkerHash, &xMarker, &xMarkerOrientation, true))
    {
        rxPosition = xMarker;
        rxOrientation = xMarkerOrientation;
        return true;
    }
    return false;
}

// True during a flinch or while the last one-shot is still running. A one-shot whose controller is
// gone counts as over.
bool Talmor_Vertebrate_AnimationHandler::IsPlayingBodyAnimations()
{
    if (IsFlinching())
        return true;
    const Kelto_AnimationController* pxOneShot =
        m_pxAnimation && m_uActionAnimationHash ? m_pxAnimation->GetControllerAnimation(m_uActionAnimationHash) : nullptr;
    return pxOneShot && !pxOneShot->IsFinished();
}

// ---------------------------------------------------------------------------------------------
// What the client actor asks of its animation handler

bool Talmor_Vertebrate_AnimationHandler::MakeRagdoll(const Kelto_Vector_3& xPosition,
                                                     const Kelto_Matrix_3x3& xOrientation)
{
    return StartRagdoll(xPosition, xOrientation);
}

// Lets the ragdoll go and plays the animation of getting up at full weight from the start, since
// the animated body has no earlier pose worth blending from. Position, orientation and the last
// argument play no part here. The result tells whether the animation really plays.
bool Talmor_Vertebrate_AnimationHandler::StartRecoveryAnimation(u32 uAnimationHash, const Kelto_Vector_3&,
                                                                const Kelto_Matrix_3x3&, const void*)
{
    StopRagdoll(false);
    if (!m_pxAnimation || uAnimationHash == 0)
        return false;
    PlayOneShotPair(uAnimationHash, 0, true);
    return m_pxAnimation->GetControllerAnimation(uAnimationHash) != nullptr;
}

u32 Talmor_Vertebrate_AnimationHandler::GetControllerFlags()
{
    return m_pxAnimation ? m_pxAnimation->GetCombinedControllerFlags() : 0;
}

void Talmor_Vertebrate_AnimationHandler::ClearRootGroupTween()
{
    if (Kelto_AnimationController_Group* pxRoot = m_pxAnimation ? m_pxAnimation->GetRootControllerGroup() : nullptr)
        pxRoot->ClearTweenStore();
}

bool Talmor_Vertebrate_AnimationHandler::GetRootMotion(Kelto_Vector_3& rxMotion)
{
    return m_pxAnimation && m_pxAnimation->GetRootMotion(rxMotion);
}

bool Talmor_Vertebrate_AnimationHandler::GetRootDeltaRotation(Kelto_Quat& rxRotation)
{
    return m_pxAnimation && m_pxAnimation->GetRootDeltaTransform(nullptr, &rxRotation);
}

bool Talmor_Vertebrate_AnimationHandler::IsSkinSlotUsed(u32 uSlot)
{
    return m_pxAnimation && m_pxAnimation->GetSkin(uSlot) != nullptr;
}

void Talmor_Vertebrate_AnimationHandler::SetSkin(u32 uSlot, u32 uSkinHash)
{
    if (m_pxAnimation && uSlot < KELTO_ANIMATION_SKIN_COUNT)
        m_pxAnimation->SetSkin(uSkinHash, uSlot);
}

void Talmor_Vertebrate_AnimationHandler::ClearSkin(u32 uSlot) { SetSkin(uSlot, 0); }

void Talmor_Vertebrate_AnimationHandler::CreateDeadPoseAnimation(u32 uAnimationHash)
{
    // The pose a twin made dead lies in comes from the actor's appearance, whose default names a
    // pose a level need not hold: without it the body stays as it is, as a body with no pose does.
    if (!Kelto_Animation_System::FindHierarchyAnim(uAnimationHash))
        return;
    // No tween and no group: the pose lies at the root at full weight from the first frame, so a
    // body made dead is not seen falling into it.
    if (m_pxAnimation && uAnimationHash != 0)
        CreateAnimation(uVH_DEAD_POSE_FLAGS, uVH_DEAD_POSE_LAYER, uAnimationHash, KELTO_NEW Kelto_AnimationBlend(1.0f),
                        nullptr, 0.0f);
}

// Fills the caller's record from the entry now shown. Without an entry the record is left
// untouched and the result is false.
bool Talmor_Vertebrate_AnimationHandler::GetAnimStateData(Talmor_ClientActor_AnimStateData& rxData)
{
    const Talmor_Actor_AnimStateData* pxEntry = GetCurrentAnimStateData();
    if (!pxEntry)
        return false;
    rxData = Talmor_ClientActor_AnimStateData();
    rxData.m_uAnimSetHash = pxEntry->GetFirstValue();
    rxData.m_uAlternativeAnimSetHash = pxEntry->GetSecondValue();
    rxData.m_uAnimStateBlueprintHash = pxEntry->GetFlinchBlueprintHash();
    rxData.m_fSpeed = pxEntry->GetDurationScale();
    return true;
}

// Plays up to two animations at the root, at full weight at once or with a tween of 0.1 s. The
// result speaks for the first one alone; the second may fail unnoticed. Both hashes may be 0, and
// then nothing plays.
bool Talmor_Vertebrate_AnimationHandler::PlayOneShotPair(u32 uFirst, u32 uSecond, bool bPlain)
{
    if (!m_pxAnimation)
        return false;
    bool bFirstPlays = false;
    const u32 auAnimations[2] = {uFirst, uSecond};
    for (u32 uAnimation : auAnimations)
    {
        if (uAnimation == 0)
            continue;
        Kelto_AnimationBlend* pxBlend = bPlain ? KELTO_NEW Kelto_AnimationBlend(1.0f)
                                               : KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fVH_ONE_SHOT_TWEEN_IN, false);
        const u32 uController = CreateAnimation(uVH_ONE_SHOT_FLAGS, uVH_ONE_SHOT_PRIORITY, uAnimation, pxBlend, nullptr, 0.0f);
        if (uAnimation == uFirst)
            bFirstPlays = uController != 0;
    }
    // The requested hash is kept even when the animation is missing: a missing death animation is
    // one that has ended, and the body goes limp at once.
    if (uFirst != 0)
        m_uActionAnimationHash = uFirst;
    return bFirstPlays;
}

bool Talmor_Vertebrate_AnimationHandler::PlayReaction(bool bFromResumeTime, u32 uAnimationHash, f32 /*fBlendTime*/)
{
    return PlayActionAnimation(uAnimationHash, bFromResumeTime);
}

bool Talmor_Vertebrate_AnimationHandler::PlayGameSceneReaction(bool bFromResumeTime, u32 uAnimationHash, f32 fBlendTime,
                                                               Vesk_GS2_AnimSequenceData_Handler& rxSequence)
{
    // Only a group of this animation: a sequence handler set up on another animation (or none yet)
    // leaves the reaction at the root.
    Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation && rxSequence.GetAnimation() == m_pxAnimation ? rxSequence.GetOrCreateGroup(false) : nullptr;
    if (!pxGroup)
        return PlayReaction(bFromResumeTime, uAnimationHash, fBlendTime);
    return PlayActionAnimation(uAnimationHash, bFromResumeTime, pxGroup);
}

void Talmor_Vertebrate_AnimationHandler::PlayDeathPair(u32 uFirst, u32 uSecond) { PlayOneShotPair(uFirst, uSecond, false); }

void Talmor_Vertebrate_AnimationHandler::StartDeathAnimation(u32 uAnimationHash) { PlayOneShotPair(uAnimationHash, 0, false); }

void Talmor_Vertebrate_AnimationHandler::PlayVehicleHitReaction(u32 uFirst, u32 uSecond)
{
    PlayOneShotPair(uFirst, uSecond, false);
}


void Talmor_Vertebrate_AnimationHandler::StartHitBlend(s32 iHitPart, f32 fWeight)
{
    if (m_pxAnimation)
        m_pxAnimation->StartHitBlend(iHitPart, fWeight);
}

void Talmor_Vertebrate_AnimationHandler::SetFirstSkinHitWeight(f32 fWeight)
{
    if (m_pxAnimation)
        m_pxAnimation->SetSkinElementHitWeight(0, fWeight);
}

// ---------------------------------------------------------------------------------------------
// States and locomotion of the actor

namespace
{
// Turns the horizontal direction towards the target by at most the angle.
Kelto_Vector_3 VertebrateTurnTowards(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, f32 fMaxAngle)
{
    // Works on headings in the horizontal plane and takes the shorter way round: from 170 to -170
    // degrees is a turn of 20. With a limit of 30 degrees, a turn from 0 to 170 ends at 30, while
    // a target within the limit is reached exactly. The result has length 1.
    const f32 fFrom = std::atan2(xFrom.x, xFrom.z);
    const f32 fDelta = Talmor_Vertebrate_AnimationHandler::WrapAngle(std::atan2(xTo.x, xTo.z) - fFrom);
    const f32 fStep = std::fabs(fDelta) <= fMaxAngle ? fDelta : (fDelta > 0.0f ? fMaxAngle : -fMaxAngle);
    const f32 fHeading = fFrom + fStep;
    return Kelto_Vector_3(std::sin(fHeading), 0.0f, std::cos(fHeading));
}
} // namespace

// Collects the actor's condition for ChooseMoveState. The movement state is read once and split:
// any value but 0 means there is one, 4 to 6 count as emerging, and the number itself serves as
// the side in cover.
u32 Talmor_Vertebrate_AnimationHandler::GetMoveState()
{
    if (!m_pxActor)
        return TALMOR_MOVESTATE_STAND;
    MoveStateInputs x;
    x.m_uStance = m_pxActor->GetStance(true);
    x.m_bCarryingBody = m_pxActor->IsCarryingBody();
    x.m_bBeingCarried = m_pxActor->GetCarrierGuid() != KELTO_GUID_UNREGISTERED;
    const u32 uMovement = m_pxActor->GetMovementState(false);
    x.m_bHasMovementState = uMovement != 0;
    x.m_bEmerging = uMovement >= 4 && uMovement <= 6;
    x.m_bMovementState8or9 = uMovement == 8 || uMovement == 9;
    x.m_uCoverSide = uMovement;
    x.m_iWantedSpeed = m_pxActor->GetMoveSpeed();
    x.m_bHighCrouchFits = m_pxActor->IsHighCrouch();
    x.m_uStateBits = m_pxActor->GetStateBits();
    x.m_bAI = m_pxActor->IsAI();
    x.m_bOnTurret = m_pxActor->IsOnTurret();
    x.m_uAlertState = m_pxActor->GetCurrentAlertState();
    return ChooseMoveState(x);
}

// Collects the inputs for ChooseAimingState. Being scoped is what counts as aiming here, and the
// wanted speed is the actor's own and not the one reduced by staggers.
u32 Talmor_Vertebrate_AnimationHandler::GetAimingState()
{
    if (!m_pxActor)
        return TALMOR_AIMINGSTATE_AIMLOW;
    AimingStateInputs x;
    x.m_bAI = m_pxActor->IsAI();
    x.m_bIncapacitated = m_pxActor->IsIncapacitated();
    x.m_bWeaponSpecialMode = m_pxActor->IsWeaponSpecialMode();
    x.m_bAiming = m_pxActor->IsScoped();
    x.m_bBehaviourFlag = (m_pxActor->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_BEHAVIOUR) != 0;
    x.m_uAlertState = m_pxActor->GetCurrentAlertState();
    x.m_iWantedSpeed = m_pxActor->GetMoveSpeed();
    x.m_bOnTurret = m_pxActor->IsOnTurret();
    x.m_bFlinching = IsFlinching();
    return ChooseAimingState(x);
}

// Clears both layers and the dominant animation with them. That last step sets it apart from
// clearing the layers one by one: without a dominant hash the next layers have no phase to take
// over and start at 0.
void Talmor_Vertebrate_AnimationHandler::ForgetLayers()
{
    ClearLayer(0);
    ClearLayer(1);
    m_uDominantAnimHash = 0;
}

// Turns the actor's movement into the three things the layers need: a smoothed direction in the
// body's frame, the blend between speeds and the turn weights. It may also start a transition
// move. A locked actor keeps the values it had.
void Talmor_Vertebrate_AnimationHandler::UpdateLocomotion()
{
    if (!m_pxActor || m_pxActor->IsAnimationLocked())
        return;
    const f32 fTime = Kelto_Timers::GetFrameTime();
    const Kelto_Matrix_3x3& xOrientation = m_pxActor->GetOrientation();
    Kelto_Vector_3 xWorld(0.0f, 0.0f, 0.0f);
    // The wanted direction is known for the local player, and on the server for AI. All others are
    // judged by their velocity, from which the part along the body's up axis is removed so that
    // falling or climbing does not look like walking.
    const bool bRequested = m_pxActor->IsLocalPlayer() || (m_pxActor->IsAI() && Kelto_Network::IsServer());
    if (bRequested)
        m_pxActor->GetMovementDirection(xWorld);
    else
    {
        m_pxActor->GetVelocity(xWorld);
        const Kelto_Vector_3 xUp = xOrientation.GetColumn1();
        xWorld = xWorld - xUp * xWorld.Dot(xUp);
    }
    // Into the actor's frame: its local axes are the orientation's columns.
    Kelto_Vector_3 r(xWorld.Dot(xOrientation.GetColumn0()), 0.0f, xWorld.Dot(xOrientation.GetColumn2()));
    const f32 fLength = r.Magnitude();
    // Only the direction is of interest. An actor at rest keeps the zero vector here, whose angle
    // below comes out as 0.
    if (fLength > 0.0f)
        r = r * (1.0f / fLength);
    const s32 iRawSpeed = m_pxActor->GetMoveSpeed();
    const f32 e = std::atan2(r.x, r.z);
    const f32 fAngleChange = std::fabs(WrapAngle(m_fMoveAngle - e));

    // The speed the layers aim for, lowered step by step below. The raw speed is kept as well,
    // because a stopping transition is looked up by the speed the actor had.
    s32 T = iRawSpeed;
    if (m_pxActor->IsAI() && m_uStaggerCount != 0)
    {
        // One stagger takes a running AI from 2 to 1, two bring it to a standstill, and more
        // change nothing further.
        T -= static_cast<s32>(m_uStaggerCount);
        if (T < 0)
            T = 0;
    }
    // A move whose animation plays in the states group carries the body: direction and speed snap to it.
    const Talmor_Movement_System* pxMoves = m_pxActor->GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove =
        m_pxActor->IsPlayingMove() && pxMoves ? pxMoves->GetCurrentGameMove() : nullptr;
    const bool bSnapSpeed = pxMove && pxMove->PlaysInStatesGroup();
    bool bSnapDirection = bSnapSpeed;
    bool bStop = false;
    Kelto_Vector_3 xTarget = r;
    const u32 uMovement = m_pxActor->GetMovementState(false);
    // In cover the body does not turn freely: its direction is fixed by the side it faces. State 4
    // without a move counts as free movement already.
    if (uMovement != 0 && (uMovement != 4 || m_pxActor->IsPlayingMove()))
    {
        if (uMovement == 2 || uMovement == 12)
            xTarget = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        else if (uMovement == 1 || uMovement == 13)
            xTarget = Kelto_Vector_3(-1.0f, 0.0f, 0.0f);
        else
            xTarget = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // The side has changed while the layers still show movement. The target speed becomes 0
        // and the direction the mirror image of the new side until the blend has come down; then
        // the first condition fails and the new side is taken.
        if ((xTarget - m_xDirection).MagnitudeSquared() >= 1e-6f &&
            (m_xSpeed.m_iLower != 0 || m_xSpeed.m_fWeight > 0.0f))
        {
            // Changing sides while moving: stop first, the way the body faces mirrored.
            T = 0;
            xTarget.x = -xTarget.x;
            bStop = true;
        }
        bSnapDirection = true;
    }
    else if (m_xSpeed.m_fWeight == 0.0f && m_xSpeed.m_iLower == 0)
        bSnapDirection = true;
    else if (!m_pxActor->IsAI() && fAngleChange > 120.0f * (fVH_PI / 180.0f))
    {
        // A reversal: blend down to Idle first, then turn.
        T = 0;
        xTarget = m_xDirection;
        bStop = true;
    }
    // No walking animation is wanted in these states or during these moves, whatever speed is
    // asked for.
    if (uMovement == 1 || uMovement == 2 || uMovement == 5 || uMovement == 6 || m_pxActor->IsPlayingEnterCoverMove() ||
        m_pxActor->IsPlayingCoverEmergeMove())
        T = 0;

    // Without a target direction the last one is kept, so an actor that stops still faces the way
    // it went while its speed blends out.
    if (xTarget.MagnitudeSquared() > 0.001f)
    {
        Kelto_Vector_3 xUnit = xTarget * (1.0f / xTarget.Magnitude());
        if (bSnapDirection)
            m_xDirection = xUnit;
        else if (xUnit.Dot(m_xDirection) < 0.9999f && fTime > 0.0f)
        {
            f32 fMinRate, fMaxRate, fMinAngle, fMaxAngle;
            // The turning speed grows with the angle still to go. With rates from 2 to 10 and
            // angles from 0 to pi, a quarter turn left to make gives 6 radians per second. Equal
            // angles would divide by zero and take the highest rate.
            m_pxActor->GetMovementTurnRates(fMinRate, fMaxRate, fMinAngle, fMaxAngle);
            f32 fDot = xUnit.Dot(m_xDirection);
            // Rounding can push the product of two unit vectors just past 1, where acos gives no
            // number.
            fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
            const f32 fBetween = std::acos(fDot);
            f32 t = fMaxAngle > fMinAngle ? (fBetween - fMinAngle) / (fMaxAngle - fMinAngle) : 1.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const f32 fRate = fMinRate + (fMaxRate - fMinRate) * t;
            m_xDirection = VertebrateTurnTowards(m_xDirection, xUnit, fRate * fTime);
        }
    }
    m_fMoveAngle = GetMoveAngleOfDirection(m_xDirection.x, m_xDirection.z);

    bool bFiring = false;
    // A weapon in use speeds up the blends by way of the firing tables, except for usage type 1.
    if (Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon())
        bFiring = pxWeapon->IsUsing(false) && pxWeapon->GetCurrentUsageType() != 1;
    // Any speed cap limits the animation to the first speed above Idle.
    if (m_pxActor->GetSpeedCap() != 0.0f && T > 1)
        T = 1;
    // Asked before the blend is stepped, so the transition is looked up from the speed and region
    // now on screen. A move or a pending request blocks it, or the same change would start a
    // second one.
    if (!m_pxActor->IsPlayingMove() && !HasStatesRequest() && fTime > 0.0f)
        StartLocomotionTransition(iRawSpeed, e, T, bStop);
    m_bStopping = bStop;

    SpeedBlendInputs xInputs;
    xInputs.m_iTarget = T;
    xInputs.m_fTime = fTime;
    xInputs.m_bSnap = bSnapSpeed;
    xInputs.m_bStop = bStop;
    xInputs.m_bAI = m_pxActor->IsAI();
    xInputs.m_bFiring = bFiring;
    StepSpeedBlend(m_xSpeed, xInputs);

    if (fTime > 0.0001f)
    {
        // Body yaw is added because the move angle is relative to the body: a body turning on the
        // spot keeps its move angle but still changes its heading.
        StepTurnWeights(m_xTurnWeights, m_fMoveAngle + m_xBodyYaw.Get(xOrientation), fTime);
    }
}

// Switches off the parts of the skin that the actor's blueprint lists. Negative entries are
// skipped, since they cannot name an element.
void Talmor_Vertebrate_AnimationHandler::DisableBlueprintSkinElements()
{
    const Kelto_Blueprint* pxBlueprint = m_pxActor ? m_pxActor->GetBlueprint() : nullptr;
    if (!m_pxAnimation || !pxBlueprint)
        return;
    Kelto_Collection_Vector<Kelto_Hash_ID> xElements;
    pxBlueprint->ReadArrayParameter(uDISABLED_SKIN_ELEMENTS_KEY, uDISABLED_SKIN_ELEMENTS_DIGITS, xElements);
    for (u32 u = 0; u < xElements.GetSize(); ++u)
    {
        const s32 iElement = static_cast<s32>(xElements[u]);
        if (iElement >= 0)
            m_pxAnimation->SetSkinElementEnabled(iElement, false);
    }
}

void Talmor_Vertebrate_AnimationHandler::GetStateName(char* szBuffer, u32 uBufferSize) const
{
    if (!szBuffer || uBufferSize == 0)
        return;
    szBuffer[0] = '\0';
    // A name that does not fit leaves the text empty.
    Talmor_Actor_AnimStateData::BuildAnimStateName(szBuffer, uBufferSize, static_cast<u32>(m_iAimingState),
                                                   static_cast<u32>(m_iMoveState),
                                                   m_pxActor ? static_cast<u32>(m_pxActor->GetMoveSpeed()) : 0u);
}

// Looks for a short move that leads from the movement now shown to the wanted one and starts the
// first that exists. If none does, the speed blend and the region tweens make the change alone.
void Talmor_Vertebrate_AnimationHandler::StartLocomotionTransition(s32 iRawSpeed, f32 fRawAngle, s32 iTarget, bool bStop)
{
    const Kelto_Blueprint* pxMoves =
        Kelto_Blueprint_System::GetBlueprint(uMOVES_BLUEPRINT_TYPE, m_pxActor->GetAnimSetHash());
    if (!pxMoves)
        return;
    const u32 uAiming = GetAimingState();
    const u32 uMove = GetMoveState();
    Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
    const Kelto_Blueprint* pxWeaponBlueprint = pxWeapon ? pxWeapon->FindBlueprint() : nullptr;
    // An unarmed actor shows the states of weapon hash 0; every frame would say so again.
    static Kelto_ReportLimiter s_xNoWeapon;
    if (!pxWeaponBlueprint && s_xNoWeapon.Allow())
        KELTO_ASSERTF(false, "Actor %u has no current weapon", m_uEntityGuid);
    const u32 uWeaponHash = pxWeaponBlueprint ? pxWeaponBlueprint->GetHashID() : 0;
    // Tries one speed: finds its entry for the present weapon and states and hands it on. An entry
    // that does not exist counts as a failed try, so the caller goes on to the next speed.
    const auto TryAt = [&](s32 iSpeed, f32 fAngle, bool bKeepRegion) {
        const Talmor_Actor_AnimStateData* pxEntry =
            Talmor_Actor_AnimStateData::GetAnimStateData(uWeaponHash, uAiming, uMove, static_cast<u32>(iSpeed));
        return pxEntry && TryStartTransition(*pxMoves, *pxEntry, fAngle, iSpeed, bKeepRegion, uAiming, uMove);
    };
    bool bStarted = false;
    // A stop searches from the speed the actor had down to 1, with the raw angle, as the smoothed
    // direction is being held back at this point.
    if (bStop)
        for (s32 k = iRawSpeed; k >= 1 && !bStarted; --k)
            bStarted = TryAt(k, fRawAngle, false);
    if (bStarted || m_pxActor->IsInCover())
        return;
    const s32 c = m_xSpeed.m_fWeight >= 0.5f ? m_xSpeed.m_iUpper : m_xSpeed.m_iLower;
    // Begins at the target and works back towards the speed shown, so the most direct transition
    // wins. From Idle to Run it tries 2 and then 1. If the target is already shown the loop does
    // not run.
    const s32 iStep = iTarget > c ? -1 : 1;
    for (s32 k = iTarget; k != c && !bStarted; k += iStep)
        bStarted = TryAt(k, m_fMoveAngle, false);
    // The speed stays the same, but the direction may have moved into another region. The last
    // argument makes the try fail if the region is still the current one.
    if (!bStarted)
        TryAt(c, m_fMoveAngle, true);
}

// Checks whether the moves blueprint has an animation for this change and, if so, has the actor
// play it as a move. True means that the move was requested; all failures leave the actor as it
// was.
bool Talmor_Vertebrate_AnimationHandler::TryStartTransition(const Kelto_Blueprint& xMoves,
                                                           const Talmor_Actor_AnimStateData& xEntry, f32 fAngle,
                                                           s32 iSpeed, bool bKeepRegion, u32 uAimingState,
                                                           u32 uMoveState)
{
    if (iSpeed < 0)
        return false;
    const u32 uDominantLayer = m_xSpeed.m_fWeight >= 0.5f ? 1 : 0;
    const s32 iCurrentRegion = m_aiCurrentRegion[uDominantLayer];
    s32 iRegion = -1;
    s32 iInterval = -1;
    if (xEntry.HasBlendRegions())
    {
        RegionFound axFound[2];
        const u32 uNumFound =
            FindRegions(xEntry, fAngle, iCurrentRegion, m_aiPreviousRegion[uDominantLayer], axFound, m_uEntityGuid);
        // The angle lies in no region, which FindRegions has reported. Without a region there is
        // no name to look up.
        if (uNumFound == 0)
            return false;
        iRegion = PickTransitionRegion(axFound, uNumFound, bKeepRegion, iCurrentRegion, &iInterval);
        if (bKeepRegion && iRegion == iCurrentRegion)
            return false;
    }
    else if (bKeepRegion)
        return false;

    u32 uAnimation = 0;
    char szKey[64];
    // A high crouch asks for its own variant first and falls back to the common name, so
    // blueprints need the special entries only where the animation differs.
    if (uMoveState == TALMOR_MOVESTATE_CROUCHHIGH)
    {
        BuildTransitionKey(szKey, sizeof szKey, static_cast<u32>(iSpeed), iRegion, iInterval, true);
        uAnimation = xMoves.GetBlueprintValueHash(Kelto_GetHashID(szKey), 0);
    }
    if (uAnimation == 0)
    {
        BuildTransitionKey(szKey, sizeof szKey, static_cast<u32>(iSpeed), iRegion, iInterval, false);
        uAnimation = xMoves.GetBlueprintValueHash(Kelto_GetHashID(szKey), 0);
    }
    if (uAnimation == 0)
        return false;

    // The move is started by the usual message, made and delivered on the spot with the actor as
    // both sender and receiver. The record is cleared before it is filled, so no field goes out
    // unset. The message is freed here once it has been handled.
    Talmor_MoveStartData_MovementStateTransition xRecord;
    xRecord.Clear();
    static const u32 s_uTransitionMove = Talmor_GetMoveID("Talmor_Move_MovementStateTransition");
    xRecord.SetMoveHash(s_uTransitionMove);
    xRecord.m_uAnimationHash = uAnimation;
    xRecord.m_fTurnAngle = fAngle;
    xRecord.m_iMoveSpeed = iSpeed;
    xRecord.m_iAimingState = static_cast<s32>(uAimingState);
    xRecord.m_iMoveState = static_cast<s32>(uMoveState);
    xRecord.m_iBlendRegion = iRegion;
    xRecord.m_iAnimationIndex = iInterval;
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, Talmor_MoveStartData_MovementStateTransition::uSIZE, 0);
    if (!pxMessage)
        return false;
    xRecord.Write(static_cast<u8*>(pxMessage->GetData()));
    pxMessage->SetFromGuid(m_pxActor->GetGuid());
    pxMessage->SetToGuid(m_pxActor->GetGuid());
    m_pxActor->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    // Tells UpdateBlendRegions which region the transition leads into. For an entry without
    // regions the value is -1, which matches no region.
    SetStatesRequestValue(static_cast<u32>(iRegion));
    return true;
}

// Works out the states for this frame, decides how a change is blended and whether the stride goes
// on, then has PlayStateAnimations show the entries of the two speeds. The old states are compared
// first and overwritten after that, so the order in here matters.
void Talmor_Vertebrate_AnimationHandler::UpdateStates()
{
    if (!m_pxActor || !m_pxAnimation)
        return;
    const u32 a = GetMoveState();
    const Talmor_Movement_System* pxMoves = m_pxActor->GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove =
        m_pxActor->IsPlayingMove() && pxMoves ? pxMoves->GetCurrentGameMove() : nullptr;
    // The body is led by something else. The move state is still noted, so that its end is not
    // taken for a change of state; the layers are not touched.
    if (m_pxActor->IsAnimationLocked() || (pxMove && pxMove->PlaysInStatesGroup()))
    {
        m_iMoveState = static_cast<s32>(a);
        return;
    }
    const u32 c = GetAimingState();
    Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
    const Kelto_Blueprint* s = pxWeapon ? pxWeapon->FindBlueprint() : nullptr;
    // Every frame of every unarmed actor would say it again: the first few are written.
    static Kelto_ReportLimiter s_xNoWeapon;
    if (!s && s_xNoWeapon.Allow())
        KELTO_ASSERTF(false, "Actor %u has no current weapon", m_uEntityGuid);
    const u32 uOldMoveState = static_cast<u32>(m_iMoveState);
    if (a != uOldMoveState || m_bForceStateRefresh)
    {
        // Vaulting, mantling and climbing keep the chains they have, so that the limbs do not jump
        // in the middle of the move.
        if (!m_pxActor->IsPlayingVaultMove() && !m_pxActor->IsPlayingMantleOnMove() &&
            !m_pxActor->IsPlayingClimbUpMove())
        {
            RefreshIK(a, uOldMoveState);
        }
        m_bForceStateRefresh = false;
    }
    // The tween for new layers: 0.2 s when the aim or the weapon has changed, and 0 if not. The
    // first weapon ever shown does not count as a change, since there is nothing to blend from.
    f32 e = (c != static_cast<u32>(m_iAimingState) || (m_pxWeaponBlueprint && s != m_pxWeaponBlueprint)) ? 0.2f : 0.0f;
    // Whether new layers take over the phase of the old ones. It is given up when a request
    // rebuilds the group without asking for synchronisation, or when an actor at Idle is about to
    // move, so that the first step starts at the beginning of its cycle.
    bool k = true;
    const u32 uRequest = m_xStatesRequest.m_uFlags;
    if (uRequest & (StatesGroupRequest::FLAG_BLEND_TIME | StatesGroupRequest::FLAG_REBUILD))
    {
        k = !((uRequest & StatesGroupRequest::FLAG_REBUILD) && !(uRequest & StatesGroupRequest::FLAG_SYNCHRONISE));
        RecreateStatesGroup((uRequest & StatesGroupRequest::FLAG_BLEND_TIME) ? m_xStatesRequest.m_fBlendTime : e, k,
                            true);
        ForgetLayers();
        // The new states group fades in as a whole. A second tween on the layers inside it would
        // blend twice.
        e = 0.0f;
    }
    else if (a != uOldMoveState)
    {
        StanceTweenInputs x;
        x.m_uOldMoveState = uOldMoveState;
        x.m_uNewMoveState = a;
        x.m_bPlayingMove = m_pxActor->IsPlayingMove();
        x.m_bForcedState = m_pxActor->IsForcedStateSet();
        x.m_bAiming = c == TALMOR_AIMINGSTATE_AIM;
        x.m_bLowerIdle = m_xSpeed.m_iLower == 0;
        x.m_fSpeedWeight = m_xSpeed.m_fWeight;
        const f32 h = ChooseStanceTween(x, e);
        // A negative time means that the states group stays. In that case the layers change inside
        // it, with the tween that ChooseStanceTween may have written.
        if (h >= 0.0f)
        {
            RecreateStatesGroup(h, true, true);
            // The new states group holds nothing yet: both layers are built into it.
            ForgetLayers();
            m_pxActor->SetStanceTweenTime(h);
        }
    }
    else
        k = !(m_xSpeed.m_iLower == 0 && m_xSpeed.m_fWeight < 1.0f && m_pxActor->GetMoveSpeed() != 0);

    // Stored now that the comparisons are done, and before the early exits below, so a missing
    // weapon entry does not make the same change come up again next frame.
    m_iMoveState = static_cast<s32>(a);
    m_iAimingState = static_cast<s32>(c);
    m_pxWeaponBlueprint = s;
    const u32 uWeaponHash = s ? s->GetHashID() : 0;
    // Without the weapon's state data there is nothing to show; the store would say so twice a frame.
    static Kelto_ReportLimiter s_xNoStates;
    if (!Talmor_Actor_AnimStateData::FindWeaponData(uWeaponHash))
    {
        if (s_xNoStates.Allow())
            KELTO_ASSERTF(false, "GetAnimStateData - failed to find weapon data for weapon 0x%08x", uWeaponHash);
        return;
    }
    const Talmor_Actor_AnimStateData* pxLower =
        Talmor_Actor_AnimStateData::GetAnimStateData(uWeaponHash, c, a, static_cast<u32>(m_xSpeed.m_iLower));
    const Talmor_Actor_AnimStateData* pxUpper =
        Talmor_Actor_AnimStateData::GetAnimStateData(uWeaponHash, c, a, static_cast<u32>(m_xSpeed.m_iUpper));
    KELTO_ASSERT(pxLower && pxUpper, "One or more of these animation pointers are invalid");
    if (!pxLower || !pxUpper)
        return;
    // A forced state has to show at once, so the layers get no tween at all.
    const f32 fTween = m_pxActor->IsForcedStateSet() ? 0.0f : e;
    PlayStateAnimations(pxLower, pxUpper, true, m_xSpeed.m_fWeight, m_fMoveAngle, fTween, k);
}

// ---------------------------------------------------------------------------------------------
// Flinches

namespace
{
// Continues the hash of the zone's name with the suffix, which spares joining the two strings for
// each value that PlayHitFlinch reads.
u32 VertebrateZoneKey(const char* szZone, const char* szSuffix)
{
    return Kelto_GetHashID_FromSeed(Kelto_GetHashID(szZone), szSuffix);
}

// The hit location whose reactions a body-part type plays.
s32 VertebrateReactionBone(u32 uType)
{
    switch (uType)
    {
    case 6:
        return 6;
    case 2:
        return 15;
    case 9:
        return 4;
    case 8:
        return 10;
    default:
        return -1;
    }
}

// A random unit vector in the horizontal plane. A draw of exactly 0 has no direction and is
// repeated; the number of tries is bounded, and straight ahead is the last resort.
Kelto_Vector_3 VertebrateRandomDirection()
{
    for (u32 u = 0; u < 64; ++u)
    {
        const f32 x = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        const f32 z = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        const f32 fLength = std::sqrt(x * x + z * z);
        if (fLength > 0.0f)
            return Kelto_Vector_3(x / fLength, 0.0f, z / fLength);
    }
    return Kelto_Vector_3(0.0f, 0.0f, 1.0f);
}
} // namespace

// Makes one of the three flinch groups at the root and notes its hash in the slot. The slot is
// cleared first, so a failure leaves no hash of an older group. The result is 0 then.
u32 Talmor_Vertebrate_AnimationHandler::CreateFlinchGroup(u32 uHash, const char* szName, u32 uSlot, u32 uPriority)
{
    if (!m_pxAnimation || uSlot >= 3)
        return 0;
    m_auFlinchGroupHashes[uSlot] = 0;
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->CreateControllerGroup(
        uHash, 0x40003, uPriority, KELTO_NEW Kelto_AnimationBlend_Tween(0.1f, 0.1f, false), nullptr);
    KELTO_ASSERTF(pxGroup, "Failed to create flinch group: %s", szName);
    if (!pxGroup)
        return 0;
    pxGroup->SetName(szName);
    // The empty animation, finished at once and gone once finished, lets the group end when its
    // reactions have.
    if (const u32 uEmpty =
            CreateAnimation(13, uMOOD_GROUP_PRIORITY, uWEAPON_PLACEHOLDER_ANIM_HASH, KELTO_NEW Kelto_AnimationBlend(1.0f),
                            pxGroup, 0.0f))
        if (Kelto_AnimationController* pxEmpty = m_pxAnimation->GetControllerAnimation(uEmpty))
            pxEmpty->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr);
    m_auFlinchGroupHashes[uSlot] = pxGroup->GetHashID();
    return m_auFlinchGroupHashes[uSlot];
}

// Ends the reactions in one group, either at once by emptying it or by letting them fade out. A
// dead actor is left alone, so that a last flinch can run on into its death.
void Talmor_Vertebrate_AnimationHandler::StopFlinchesinGroup(u32 uGroupHash, bool bImmediate)
{
    if ((m_pxActor && !m_pxActor->IsAlive()) || uGroupHash == 0)
        return;
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(false, "StopFlinchesinGroup: Could not get animation from the animation handler");
        return;
    }
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(uGroupHash);
    if (!pxGroup)
        return;
    if (bImmediate)
        pxGroup->ClearTweenStore();
    else
        pxGroup->HandleMessage(KAC_MESSAGE_FINISH, nullptr);
}

void Talmor_Vertebrate_AnimationHandler::StopAllFlinches(bool bImmediate)
{
    StopFlinchesinGroup(m_auFlinchGroupHashes[FLINCH_GROUP_LEGS], bImmediate);
    StopFlinchesinGroup(m_auFlinchGroupHashes[FLINCH_GROUP_ARMS], bImmediate);
    StopFlinchesinGroup(m_auFlinchGroupHashes[FLINCH_GROUP_TORSO], bImmediate);
}

// Plays the reaction to a hit: up to four parts of the body, each in the group of its zone, and a
// stagger. The zone's values in the hit reaction blueprint decide which parts move and how
// strongly. True means that at least one animation was created.
bool Talmor_Vertebrate_AnimationHandler::PlayHitFlinch(s32 iHitLocation, f32 fWeight, const Kelto_Vector_3& xHitDirection,
                                                       bool bTorsoOnly, bool bStrong, bool bAllowLegs)
{
    const Talmor_Actor_AnimStateData* pxEntry = GetCurrentAnimStateData();
    if (!m_pxAnimation || !m_pxActor || !pxEntry)
        return false;
    auto Exists = [this](u32 uHash) { return uHash != 0 && m_pxAnimation->GetControllerGroup(uHash) != nullptr; };
    // Taken before any group is made below, so that the groups of this very hit are not mistaken
    // for an earlier flinch.
    const bool abWas[3] = {Exists(m_auFlinchGroupHashes[0]), Exists(m_auFlinchGroupHashes[1]),
                           Exists(m_auFlinchGroupHashes[2])};
    const bool bWasFlinching = abWas[0] || abWas[1] || abWas[2];
    const u32 uBlueprintHash = m_pxActor->IsAI() && m_pxActor->IsPlayingAICoverInMove()
                                   ? uCOVER_HIT_REACTION
                                   : pxEntry->GetFlinchBlueprintHash();
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uHIT_REACTION_TYPE, uBlueprintHash);
    // A body that will not flinch (flag 0x1000 of its playing controllers) takes the hit as it is.
    if (m_pxAnimation->GetCombinedControllerFlags() & 0x1000)
        return false;
    if (!pxBlueprint)
    {
        char szState[64];
        GetStateName(szState, sizeof szState);
        KELTO_ASSERTF(false, "PlayFlinch: Could not get the hit reaction blueprint\nState: %s", szState);
        return false;
    }
    f32 w = fWeight;
    const bool bPlayer = !m_pxActor->IsAI();
    Kelto_AnimationController_Group* pxFiring =
        m_uRootFiringGroupHash ? m_pxAnimation->GetControllerGroup(m_uRootFiringGroupHash) : nullptr;
    // A player who is firing is disturbed less. The factors multiply: full weight while firing is
    // 0.15, and 0.045 if a flinch was already running.
    if (pxFiring && pxFiring->GetChildCount() != 0 && bPlayer)
        w *= GetFlinchWhileFiringWeight();

    const char* szZone = Talmor_ClientEntity_Actor::GetBodyPartGroupName(iHitLocation);
    if (!szZone)
        return false;
    auto Bool = [&](const char* szSuffix) { return pxBlueprint->GetBlueprintValueBool(VertebrateZoneKey(szZone, szSuffix), false); };
    auto Float = [&](const char* szSuffix, f32 fDefault) {
        return pxBlueprint->GetBlueprintValueFloat(VertebrateZoneKey(szZone, szSuffix), fDefault);
    };
    struct Part
    {
        u32 uType;
        bool bPlay;
        bool bRandom;
    };
    // Legs react on AI alone, and only when the caller allows it. The torso-only option switches
    // off the other three parts and plays the torso even if the blueprint does not ask for it.
    Part axParts[4] = {
        {6, Bool(".PlayArmsReaction") && !bTorsoOnly, false},
        {2, Bool(".PlayLegsReaction") && !bTorsoOnly && bPlayer == false && bAllowLegs, false},
        {9, Bool(".PlayTorsoReaction") || bTorsoOnly, false},
        {8, Bool(".PlayHeadReaction") && !bTorsoOnly, false},
    };
    const char* const aszUseHit[4] = {".ArmsUseHitDirection", ".LegsUseHitDirection", ".TorsoUseHitDirection",
                                      ".HeadUseHitDirection"};
    // The blueprint value is the chance that the true hit direction is used: at 0.75 one hit in
    // four gets a random one. Torso-only hits keep their direction, and the names above must stay
    // in the order of the parts.
    for (u32 u = 0; u < 4; ++u)
        if (axParts[u].bPlay && !(u == 2 && bTorsoOnly))
            axParts[u].bRandom = Kelto_Random::GetFloat() > Float(aszUseHit[u], 0.0f);
    w *= Float(".WeightModifier", 1.0f);

    bool bPlayed = false;
    for (u32 u = 0; u < 4; ++u)
    {
        const Part& xPart = axParts[u];
        if (!xPart.bPlay)
            continue;
        const s32 iBone = VertebrateReactionBone(xPart.uType);
        Talmor_ClientEntity_Actor::HitReactionPair xPair;
        Kelto_Vector_3 xDirection = xHitDirection;
        if (xPart.uType == 9 && ReversesTorsoReaction(iHitLocation))
            xDirection = -xDirection;
        if (xPart.uType == 2)
        {
            // A leg reaction that is still running is not interrupted, since starting it again
            // would make the actor stumble on the spot.
            if (abWas[FLINCH_GROUP_LEGS])
                continue;
            if (xPart.bRandom)
                xDirection = VertebrateRandomDirection();
            else if (m_pxActor->IsAI() && m_pxActor->GetMoveSpeed() >= 2)
            {
                // An actor at speed 2 or more stumbles along its way and not along the hit. The
                // source of the direction is chosen as in UpdateLocomotion: the wanted one on the
                // server, the velocity elsewhere.
                Kelto_Vector_3 xTravel(0.0f, 0.0f, 0.0f);
                if (Kelto_Network::IsServer())
                    m_pxActor->GetMovementDirection(xTravel);
                else
                {
                    m_pxActor->GetVelocity(xTravel);
                    const Kelto_Vector_3 xUp = m_pxActor->GetOrientation().GetColumn1();
                    xTravel = xTravel - xUp * xTravel.Dot(xUp);
                }
                const f32 fLength = xTravel.Magnitude();
                if (fLength > 0.0f)
                    xDirection = xTravel * (1.0f / fLength);
            }
            xPair.m_uPrimary = m_pxActor->ChooseFlinchReactionAnim(iBone, xDirection, false);
            // Legs play at full weight: neither the hit's weight nor the factors for firing and
            // repeated hits apply to them.
            xPair.m_fPrimaryWeight = 1.0f;
            if (!xPair.m_uPrimary)
                continue;
            CreateFlinchGroup(Kelto_GetHashID("LegsFlinchGroup"), "LegsFlinchGroup", FLINCH_GROUP_LEGS, 512);
            Kelto_AnimationController_Group* pxLegs = m_pxAnimation->GetControllerGroup(m_auFlinchGroupHashes[FLINCH_GROUP_LEGS]);
            const bool bMovingAI = m_pxActor->IsAI() && m_pxActor->GetMoveSpeed() != 0;
            const u32 uFlags = bMovingAI ? (uFLINCH_ANIM_FLAGS | 0x1C00000) : uFLINCH_ANIM_FLAGS;
            const f32 fIn = bMovingAI && m_pxActor->GetMoveSpeed() > 1 ? 0.3f : 0.1f;
            if (pxLegs && CreateAnimation(uFlags, 512, xPair.m_uPrimary,
                                          KELTO_NEW Kelto_AnimationBlend_SecondaryTween(1.0f, fIn, 0.3f), pxLegs, 0.0f))
                bPlayed = true;
            continue;
        }
        if (xPart.bRandom)
        {
            xPair.m_uPrimary = m_pxActor->ChooseFlinchReactionAnim(iBone, VertebrateRandomDirection(), false);
            xPair.m_fPrimaryWeight = 1.0f;
        }
        else
            m_pxActor->ChooseHitReactionPair(iBone, xDirection, xPair);
        f32 fPartWeight = w;
        // A player already flinching gets a weaker reaction, 0.3 of the normal one by default, so
        // that rapid hits do not throw the view about.
        if (bWasFlinching && bPlayer)
            fPartWeight *= GetRehitFlinchWeight();
        const u32 uGroup = xPart.uType == 6 ? FLINCH_GROUP_ARMS : FLINCH_GROUP_TORSO;
        const char* szGroup = uGroup == FLINCH_GROUP_ARMS ? "ArmsFlinchGroup" : "TorsoFlinchGroup";
        if (!xPair.m_uPrimary && !xPair.m_uSecondary)
            continue;
        // Head and torso share one group. It is reused while it exists, so several hits pile up in
        // the same group and end together.
        if (!Exists(m_auFlinchGroupHashes[uGroup]))
            CreateFlinchGroup(Kelto_GetHashID(szGroup), szGroup, uGroup, 384);
        Kelto_AnimationController_Group* pxGroup =
            m_auFlinchGroupHashes[uGroup] ? m_pxAnimation->GetControllerGroup(m_auFlinchGroupHashes[uGroup]) : nullptr;
        if (!pxGroup)
            continue;
        // A reaction goes once it has played, so that its group, and the flinch, end with it.
        const u32 auAnims[2] = {xPair.m_uPrimary, xPair.m_uSecondary};
        const f32 afWeights[2] = {xPair.m_fPrimaryWeight * fPartWeight, xPair.m_fSecondaryWeight * fPartWeight};
        for (u32 v = 0; v < 2; ++v)
            if (auAnims[v] && CreateAnimation(uFLINCH_ANIM_FLAGS | KAC_FLAG_DESTROY_WHEN_FINISHED, 384, auAnims[v],
                                              KELTO_NEW Kelto_AnimationBlend_SecondaryTween(afWeights[v], 0.1f, 0.3f),
                                              pxGroup, 0.0f))
                bPlayed = true;
    }

    // The stagger of the hit.
    if (const u32 uStagger = m_pxActor->ChooseFlinchSetAnim())
    {
        // Just one stagger plays at a time: the old one is told to finish before the new one
        // starts.
        if (auto* pxOld = m_uStaggerAnimHash ? m_pxAnimation->GetControllerAnimation(m_uStaggerAnimHash) : nullptr)
            pxOld->HandleMessage(KAC_MESSAGE_FINISH, nullptr);
        Kelto_AnimationBlend* pxBlend = bStrong ? KELTO_NEW Kelto_AnimationBlend_AnimatedTween(0.1f, false)
                                                : KELTO_NEW Kelto_AnimationBlend_AnimatedTween(0.1f, 0.1f, false);
        // A strong stagger has a tween in but none out and is not counted, so it does not slow the
        // actor. An ordinary one counts and lowers the speed of an AI for a while.
        const u32 uHash = CreateAnimation(bStrong ? 0x9000Du : 0x80007u, 384, uStagger, pxBlend, nullptr, 0.0f);
        if (uHash)
        {
            m_uStaggerAnimHash = uHash;
            bPlayed = true;
            if (!bStrong)
                AddStagger();
        }
    }
    // A hit soldier stops firing while it flinches; only the master copy decides the item's use. A
    // single use ends at once, a burst by its own end (an item's use can be cut short only there).
    if (m_pxActor->IsAI() && !bStrong)
    {
        const Talmor_Inventory_System* pxInventory = m_pxActor->GetInventorySystem();
        Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
        if (pxInventory && pxInventory->IsMaster() && pxWeapon && pxWeapon->IsUsing(false))
            pxWeapon->RequestEndUsage(pxWeapon->GetCurrentUsageType() == 1, 0);
    }
    return bPlayed;
}

// ---------------------------------------------------------------------------------------------
// Throws

u32 Talmor_Vertebrate_AnimationHandler::PlayThrowAnimation(u32 uAnimation, u32 uSecond, f32 fTweenIn, f32 fTweenOut,
                                                          u32* puSecond, u32 uFlags)
{
    // Set before anything can fail, so the caller reads 0 for the second animation on each early
    // exit.
    if (puSecond)
        *puSecond = 0;
    if (!m_pxAnimation || uAnimation == 0)
        return 0;
    Kelto_AnimationController_Group* pxGroup =
        m_uThrowingGroupHash ? m_pxAnimation->GetControllerGroup(m_uThrowingGroupHash) : nullptr;
    // The group ends with its throw, so an old hash may point to nothing. A new group is made
    // then; a throw that follows while the old group still exists joins it.
    if (!pxGroup)
    {
        m_uThrowingGroupHash = 0;
        pxGroup = m_pxAnimation->CreateControllerGroup(Kelto_GetHashID("ThrowingGroup"), 0x40003, uTHROW_PRIORITY,
                                                       KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, 0.0f, false), nullptr);
        if (!pxGroup)
            return 0;
        pxGroup->SetName("ThrowingGroup");
        m_uThrowingGroupHash = pxGroup->GetHashID();
        // The empty animation, finished at once, lets the group end with its throw.
        if (const u32 uEmpty = CreateAnimation(13, uTHROW_PRIORITY, uWEAPON_PLACEHOLDER_ANIM_HASH,
                                               KELTO_NEW Kelto_AnimationBlend(1.0f), pxGroup, 0.0f))
            if (Kelto_AnimationController* pxEmpty = m_pxAnimation->GetControllerAnimation(uEmpty))
                pxEmpty->HandleMessage(KAC_MESSAGE_FINISH_WHEN_FLAGGED, nullptr);
    }
    const u32 uFirst = CreateAnimation(uFlags, uTHROW_PRIORITY, uAnimation,
                                       KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTweenIn, fTweenOut, false), pxGroup, 0.0f);
    if (uSecond != 0)
    {
        // The second animation runs beside the first in the same group, with flag 0x80000 added
        // and a secondary tween at full weight. PlayWeaponActionAnims marks its second animation
        // with the same flag.
        const u32 uHash = CreateAnimation(uFlags | 0x80000, uTHROW_PRIORITY, uSecond,
                                          KELTO_NEW Kelto_AnimationBlend_SecondaryTween(1.0f, fTweenIn, fTweenOut), pxGroup,
                                          0.0f);
        if (puSecond)
            *puSecond = uHash;
    }
    return uFirst;
}

// ---------------------------------------------------------------------------------------------
// The body rig's feed

void Talmor_Vertebrate_AnimationHandler::FeedBodyRig()
{
    // Passes the ranges and animations for aiming and turning on to the body rig. It runs after
    // UpdateStates so that the entry it reads belongs to this frame's states.
    if (!m_pxBodyRig || !m_pxActor)
        return;
    // The current move's entry poses the rig while it has one, else the entry the layers show.
    const Talmor_Movement_System* pxMoves = m_pxActor->GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove =
        m_pxActor->IsPlayingMove() && pxMoves ? pxMoves->GetCurrentGameMove() : nullptr;
    const Talmor_Actor_AnimStateData* pxSource = pxMove ? pxMove->GetAnimStateEntry() : nullptr;
    if (!pxSource)
        pxSource = GetCurrentAnimStateData();
    const f32 fBlend = m_pxActor->IsForcedStateSet() ? 0.0f : 0.2f;
    // A carried body does not aim. With no entry or while being carried the rig gets ranges of 0
    // and no animations, instead of keeping the values of an earlier state.
    if (pxSource && m_pxActor->GetCarriedState() == TALMOR_ACTORCARRIED_NONE)
    {
        m_pxBodyRig->SetPitchRange(pxSource->GetFirstRigAngle());
        m_pxBodyRig->SetYawRange(pxSource->GetSecondRigAngle());
        m_pxBodyRig->SetAimAnimations(pxSource->GetRigAnimation1Hash(), pxSource->GetRigAnimation2Hash(),
                                      pxSource->GetRigAnimation3Hash(), fBlend);
        m_pxBodyRig->SetTurnAnimations(pxSource->GetRigAnimation4Hash(), pxSource->GetRigAnimation5Hash(),
                                       pxSource->GetRigAnimation6Hash(), pxSource->GetRigAnimation7Hash(),
                                       pxSource->GetRigAnimation8Hash(), pxSource->GetRigAnimation9Hash());
        return;
    }
    m_pxBodyRig->SetPitchRange(0.0f);
    m_pxBodyRig->SetYawRange(0.0f);
    m_pxBodyRig->SetAimAnimations(0, 0, 0, fBlend);
    m_pxBodyRig->SetTurnAnimations(0, 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Weapon actions

u32 Talmor_Vertebrate_AnimationHandler::PlayWeaponActionAnims(u32 uAnimation, u32 uSecond, f32 fTweenIn, f32 fTweenOut,
                                                             bool bUseFiringGroup, bool bForceNewGroup, bool bPlaying,
                                                             bool bHeld, u32* puSecond, u32 uFlags, f32 fStartPosition)
{
    // Plays one or two animations for a weapon and returns the first one's hash. They go either
    // into the firing group, which must already exist, or into the weapon actions group, which is
    // made here as needed. The second hash is cleared first, so the early exits report 0.
    if (puSecond)
        *puSecond = 0;
    if (!m_pxAnimation || !m_pxActor)
        return 0;
    Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
    const Kelto_Blueprint* pxBlueprint = pxWeapon ? pxWeapon->FindBlueprint() : nullptr;
    Kelto_AnimationController_Group* pxGroup = nullptr;
    if (bUseFiringGroup)
        pxGroup = m_uRootFiringGroupHash ? m_pxAnimation->GetControllerGroup(m_uRootFiringGroupHash) : nullptr;
    else
    {
        pxGroup = m_uWeaponActionsGroupHash ? m_pxAnimation->GetControllerGroup(m_uWeaponActionsGroupHash) : nullptr;
        // A new group is made when there is none, when the action starts part way in, when the
        // caller insists or when the weapon has changed. The new group fades over the old one, so
        // that the two actions are not mixed in one group.
        if (!pxGroup || fStartPosition > 0.0f || bForceNewGroup || m_pxWeaponActionsBlueprint != pxBlueprint)
        {
            Kelto_AnimationController_Group* pxParent =
                m_uRootWeaponGroupHash ? m_pxAnimation->GetControllerGroup(m_uRootWeaponGroupHash) : nullptr;
            // An action resumed part way in has to replace its forerunner smoothly, so it fades in
            // over 0.1 s whatever the caller asked for.
            const f32 fIn = fStartPosition > 0.0f ? 0.1f : fTweenIn;
            pxGroup = m_pxAnimation->CreateControllerGroup(Kelto_GetHashID("WeaponActionsGroup"), pxGroup ? 7u : 3u,
                                                           uWEAPON_ACTION_PRIORITY,
                                                           KELTO_NEW Kelto_AnimationBlend_Tween(fIn, fTweenOut, false),
                                                           pxParent);
            m_uWeaponActionsGroupHash = pxGroup ? pxGroup->GetHashID() : 0;
            m_pxWeaponActionsBlueprint = pxBlueprint;
            if (pxGroup)
                pxGroup->SetName("WeaponActionsGroup");
        }
    }
    KELTO_ASSERT(pxGroup, "Unable to get weapon group");
    if (!pxGroup)
        return 0;
    // A blend belongs to one controller, so the two animations need one each. Actions that play by
    // themselves and are held get the animated tween, the others a plain one with its weight set.
    auto MakeBlend = [&](f32 fWeight) -> Kelto_AnimationBlend* {
        if (bPlaying && bHeld)
            return KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fTweenIn, fTweenOut, false);
        Kelto_AnimationBlend_Tween* pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(fTweenIn, fTweenOut, false);
        pxTween->SetWeight(fWeight);
        return pxTween;
    };
    const u32 uFirst = CreateAnimation(uFlags, uWEAPON_ACTION_PRIORITY, uAnimation, MakeBlend(1.0f), pxGroup, 0.0f);
    const u32 uSecondHash =
        uSecond ? CreateAnimation(uFlags | 0x80000, uWEAPON_ACTION_PRIORITY, uSecond, MakeBlend(1.0f), pxGroup, 0.0f) : 0;
    if (puSecond)
        *puSecond = uSecondHash;
    if (!bPlaying)
    {
        // The weapon drives the action's position from here.
        const u32 auHashes[2] = {uFirst, uSecondHash};
        for (u32 uHash : auHashes)
            if (auto* pxAction = Kelto_ExactCast<Kelto_AnimationController_Animation>(
                    uHash ? m_pxAnimation->GetControllerAnimation(uHash) : nullptr))
            {
                // The position is limited to the end of the animation. It is set before the pause,
                // and from then on the action moves only as the weapon moves it.
                if (fStartPosition > 0.0f)
                    pxAction->SetParametricTime(fStartPosition > 1.0f ? 1.0f : fStartPosition, false);
                pxAction->Pause();
            }
    }
    return uFirst;
}

// Starts the action of the current weapon, paused for the weapon to drive, and remembers both
// hashes. The old hashes are forgotten first, and a call that only clears, or names no animation,
// ends there with true. Dead and frozen actors refuse it.
bool Talmor_Vertebrate_AnimationHandler::PlayWeaponAction(u32 uAnimation, u32 uSecond, bool bClearOnly,
                                                         f32 fStartPosition)
{
    if (!m_pxAnimation || !m_pxActor || !m_pxActor->IsAlive() || m_bAnimationFrozen)
        return false;
    m_uPrimaryWeaponAction = 0;
    m_uSecondaryWeaponAction = 0;
    if (bClearOnly || uAnimation == 0)
        return true;
    m_uPrimaryWeaponAction = PlayWeaponActionAnims(uAnimation, uSecond, 0.1f, 0.1f, false, false, false, true,
                                                   &m_uSecondaryWeaponAction, 13, fStartPosition);
    return true;
}

void Talmor_Vertebrate_AnimationHandler::FinishWeaponActions()
{
    if (Kelto_AnimationController_Group* pxGroup =
            m_pxAnimation && m_uWeaponActionsGroupHash ? m_pxAnimation->GetControllerGroup(m_uWeaponActionsGroupHash)
                                                       : nullptr)
        pxGroup->HandleMessage(KAC_MESSAGE_FINISH, nullptr);
}

// Keeps a weapon action fitting when the actor changes its move state half way through: the
// variant for the new state takes over at the same position. Update calls it after UpdateStates
// with the state from before.
void Talmor_Vertebrate_AnimationHandler::ResyncWeaponAction(s32 iPreviousMoveState)
{
    if (!m_pxAnimation || !m_pxActor || m_iMoveState == iPreviousMoveState || !m_uWeaponActionsGroupHash)
        return;
    Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(m_uWeaponActionsGroupHash);
    Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
    if (!pxGroup || !pxWeapon)
        return;
    Kelto_AnimationController_Animation* pxAction = nullptr;
    // Walks through the group's children, whose links sit in their blends, and takes the first
    // that is an animation. A child without a blend ends the walk.
    for (Kelto_AnimationController* pxChild = pxGroup->GetFirstChild(); pxChild && !pxAction;
         pxChild = pxChild->GetBlend() ? pxChild->GetBlend()->GetNextController() : nullptr)
        pxAction = Kelto_ExactCast<Kelto_AnimationController_Animation>(pxChild);
    // An action that is over, or will be by the end of this frame, needs no replay.
    if (!pxAction || pxAction->IsFinished() || pxAction->GetRemainingTime() <= Kelto_Timers::GetFrameTime())
        return;
    const bool bGroupTest = m_pxActor->WeaponsGroupTest();
    u32 uKind = Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE;
    u32 uFirst = 0;
    u32 uSecond = 0;
    if (bGroupTest)
    {
        pxWeapon->GetActionAnimations(uFirst, uSecond);
        // The new state uses the same animation, so the running action already fits and a restart
        // would only cause a blend for nothing.
        if (uFirst == pxAction->GetAnimHashID())
            return;
    }
    else
    {
        // A weapon in no usage reports no kind: it has nothing to play again.
        uKind = pxWeapon->GetUsageAnimationKind();
        if (uKind == Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE ||
            pxWeapon->GetUsageAnimation(uKind, static_cast<u32>(m_iAimingState), static_cast<u32>(m_iMoveState)) ==
                pxAction->GetAnimHashID())
            return;
    }
    // Read before the old action is told to finish, since the replay has to begin at the place
    // where that one was.
    const f32 fPosition = pxAction->GetParametricTimer();
    FinishWeaponActions();
    if (bGroupTest)
        PlayWeaponAction(uFirst, uSecond, false, fPosition);
    else
        pxWeapon->ReplayUsageAnimation(uKind, fPosition);
}

// Lets go of an action that the handler or weapon held. Clearing bit 0x10000, the looping flag
// among the turret handler's constants, lets it come to an end.
void Talmor_Vertebrate_AnimationHandler::ReleaseWeaponAction(u32 uAnimation, bool bFinish)
{
    Kelto_AnimationController* pxAction =
        m_pxAnimation && uAnimation ? m_pxAnimation->GetControllerAnimation(uAnimation) : nullptr;
    if (!pxAction)
        return;
    const u32 uFlags = pxAction->GetFlags();
    u32 uNew = uFlags & ~0x10000u;
    const bool bGroupTest = m_pxActor && m_pxActor->WeaponsGroupTest();
    // Makes sure that the controller leaves the tree in the end: it is marked to go once finished
    // if it had no such rule of its own, or if it is being finished now outside the weapons group
    // test.
    if ((bFinish && !bGroupTest) || !(uFlags & (KAC_FLAG_DESTROY_WHEN_FINISHED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN)))
        uNew |= KAC_FLAG_DESTROY_WHEN_FINISHED;
    pxAction->SetFlags(uNew);
    if (bFinish)
        pxAction->HandleMessage(KAC_MESSAGE_FINISH, nullptr);
}
