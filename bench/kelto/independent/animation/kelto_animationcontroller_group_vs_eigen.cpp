// One frame of an animation's root group composing four children into a 64-bone pose: each
// child lays a position and a rotation per bone and the three root deltas (position, rotation
// axis and angle, transform) into the group's pose, the first at weight 1 and the others over
// it through blends of 0.5, 0.3 and 0.7 (lerp of positions, slerp of rotations, the written
// and delta-only marks kept), and the pose is refreshed for every bone and the root motion.
// Our side is the controller tree (Kelto_AnimationController_Group with four controllers);
// the reference is the same blend written with Eigen (Vector3f lerp, Quaternionf::slerp).
// Both sides must agree within 1e-5 on every component of every bone and delta.
// "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"

namespace
{
// Sizes the value arrays, the skin and the expected pose alike, and SidesAgree rejects a pose with
// any other bone count.
const u32 uBONES = 64;
const u32 uCHILDREN = 4;
// The entry of child 0 is read by neither side: the fixture gives that child no blend, and
// ComposeReference starts from its values unchanged.
const f32 afWEIGHTS[uCHILDREN] = {1.0f, 0.5f, 0.3f, 0.7f};

// The input of one child, read by both sides, so a difference between the results comes from the
// composing and not from the data.
struct ChildValues
{
    Kelto_Hierarchy_Tween_Bone axBones[uBONES];
    Kelto_Vector_3 xDeltaPosition;
    Kelto_Vector_3 xDeltaAxis;
    f32 fDeltaAngle;
    Kelto_Vector_3 xTransformPosition;
    Kelto_Quat xTransformRotation;
};

// A child that lays its fixed values into its group's pose, as an animation controller lays
// the values it sampled.
class GroupBenchController : public Kelto_AnimationController
{
public:
    GroupBenchController(u32 uHash, u32 uPriority, const ChildValues& xValues)
        : Kelto_AnimationController(uHash, KAC_FLAG_ENABLED, uPriority), m_xValues(xValues)
    {
    }
    ~GroupBenchController() override
    {
        if (GetOwner())
            GetOwner()->GetControllerData().RemoveControllerAnimation(GetHashID(), this);
    }
    u32 GetEventFlags() const override { return 0; }
    // Both uFirst and uLast are laid, hence the <= in the loop. The values go straight into the
    // parent's pose at the weight passed in, so pxParent and its pose must exist.
    u32 ApplyBones(const Kelto_Hierarchy&, u32 uFirst, u32 uLast, u32, f32 fWeight, bool,
                   Kelto_AnimationController_Group* pxParent) override
    {
        Kelto_Hierarchy_Tween& rxPose = *pxParent->GetPose();
        for (u32 u = uFirst; u <= uLast; ++u)
        {
            rxPose.BlendBonePosition(u, m_xValues.axBones[u].m_xPosition, false, fWeight);
            rxPose.BlendBoneRotation(u, m_xValues.axBones[u].m_xRotation, false, fWeight);
        }
        return 1;
    }
    u32 EncloseBounds(Kelto_Bounding_Box&) override { return 0; }
    u32 ApplyDeltas(const Kelto_Hierarchy&, f32 fWeight, bool, bool, Kelto_AnimationController_Group* pxParent) override
    {
        Kelto_Hierarchy_Tween& rxPose = *pxParent->GetPose();
        rxPose.BlendDeltaPosition(m_xValues.xDeltaPosition, false, fWeight, false);
        rxPose.BlendDeltaRotation(m_xValues.xDeltaAxis, m_xValues.fDeltaAngle, false, fWeight);
        rxPose.BlendDeltaTransform(m_xValues.xTransformPosition, m_xValues.xTransformRotation, false, fWeight);
        return 1;
    }
    bool HandleMessage(u32, void*) override { return true; }
    void Update(f32, bool) override {}
    bool IsDelta() const override { return false; }
    bool KeepsOverriddenSiblings() const override { return true; }
    // This and the next two methods report a controller that does not end, as the same four
    // children are composed again for each frame of the run.
    bool IsFinished() const override { return false; }
    bool IsReadyForDestruction() const override { return false; }
    f32 GetRemainingTime() const override { return 1.0e30f; }
    Kelto_AnimationController* CloneInto(Kelto_Animation&) const override { return nullptr; }

private:
    // A reference and not a copy: the ChildValues must outlive the controller.
    const ChildValues& m_xValues;
};

struct Expected
{
    Eigen::Vector3f axPositions[uBONES];
    Eigen::Quaternionf axRotations[uBONES];
    Eigen::Vector3f xDeltaPosition;
    Eigen::Vector3f xDeltaRotation;
    Eigen::Vector3f xTransformPosition;
    Eigen::Quaternionf xTransformRotation;
};

Eigen::Vector3f ToEigen(const Kelto_Vector_3& v) { return Eigen::Vector3f(v.x, v.y, v.z); }
// Eigen's constructor takes w first, though a Kelto_Quat is compared as x, y, z, w further down.
Eigen::Quaternionf ToEigen(const Kelto_Quat& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }

Kelto_Quat RandomRotation(std::mt19937& xRandom)
{
    std::uniform_real_distribution<f32> xAngle(-2.5f, 2.5f);
    std::uniform_real_distribution<f32> xComponent(-1.0f, 1.0f);
    // The added 2 keeps z at 1 or more, so the axis cannot have zero length and Normalise has
    // something to divide by.
    Kelto_Vector_3 xAxis(xComponent(xRandom), xComponent(xRandom), xComponent(xRandom) + 2.0f);
    xAxis.Normalise();
    Kelto_Quat q;
    q.FromAxisAngle(xAngle(xRandom), xAxis);
    return q;
}

struct GroupBenchFixture
{
    GroupBenchFixture()
    {
        Kelto_Hierarchy* pxSkin = nullptr;
        // The benchmark library may run the function several times, each run building a fixture,
        // so a skin of this name can already be there. It is initialised only when the call
        // returns true, but pxSkin is used below in either case.
        if (Kelto_Animation_System::GetOrCreateSkin("bench_group_skin", pxSkin))
            pxSkin->Initialise(0, uBONES);
        // A fixed seed gives each fixture the same poses from run to run.
        std::mt19937 xRandom(99);
        std::uniform_real_distribution<f32> xValue(-2.0f, 2.0f);
        for (u32 c = 0; c < uCHILDREN; ++c)
        {
            ChildValues& x = axChildren[c];
            for (u32 b = 0; b < uBONES; ++b)
            {
                // C++ leaves the order of the three draws open, so compilers may place them
                // differently. That does no harm, as both sides read the stored result.
                x.axBones[b].m_xPosition = Kelto_Vector_3(xValue(xRandom), xValue(xRandom), xValue(xRandom));
                x.axBones[b].m_xRotation = RandomRotation(xRandom);
            }
            x.xDeltaPosition = Kelto_Vector_3(xValue(xRandom), xValue(xRandom), xValue(xRandom));
            // The children share one axis, so the blended axis times angle stays on y: angles 1.0
            // and 2.0 at weight 0.5 give (0, 1.5, 0).
            x.xDeltaAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
            x.fDeltaAngle = xValue(xRandom);
            x.xTransformPosition = Kelto_Vector_3(xValue(xRandom), xValue(xRandom), xValue(xRandom));
            x.xTransformRotation = RandomRotation(xRandom);
        }
        pxAnimation.reset(new Kelto_Animation(pxSkin->GetHashID()));
        for (u32 c = 0; c < uCHILDREN; ++c)
        {
            // Falling priorities keep the children in this order; the first needs no blend.
            GroupBenchController* pxChild = new GroupBenchController(c + 1, 100 - c, axChildren[c]);
            pxAnimation->GetControllerData().AddControllerAnimation(
                pxChild, c == 0 ? nullptr : new Kelto_AnimationBlend(afWEIGHTS[c]), nullptr, *pxAnimation);
        }
    }

    // Declared before pxAnimation, and so destroyed after it: the controllers hold references into
    // this array.
    ChildValues axChildren[uCHILDREN];
    std::unique_ptr<Kelto_Animation> pxAnimation;
};

// The time step is 0 and the children's values are fixed, so each call composes the same pose and
// checking the last one is enough. The controllers are updated first, then the bones are laid,
// then the root motion.
void ComposeOurs(GroupBenchFixture& rx)
{
    Kelto_Animation& rxAnimation = *rx.pxAnimation;
    rxAnimation.Update(0.0f, true);
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 1);
    rxAnimation.GetControllerData().UpdateRootMotion(rxAnimation);
}

// Each child blends over the result so far, so the order counts and must match the falling
// priorities of the fixture. With weights 0.5, 0.3 and 0.7 the final shares of a position are
// 0.105, 0.105, 0.09 and 0.7, which add up to 1.
void ComposeReference(const GroupBenchFixture& rx, Expected& rxOut)
{
    for (u32 b = 0; b < uBONES; ++b)
    {
        Eigen::Vector3f p = ToEigen(rx.axChildren[0].axBones[b].m_xPosition);
        Eigen::Quaternionf q = ToEigen(rx.axChildren[0].axBones[b].m_xRotation);
        for (u32 c = 1; c < uCHILDREN; ++c)
        {
            const f32 w = afWEIGHTS[c];
            p = p + (ToEigen(rx.axChildren[c].axBones[b].m_xPosition) - p) * w;
            // Eigen takes the fraction before the target, and its slerp goes the short way round,
            // so the result may carry either sign.
            q = q.slerp(w, ToEigen(rx.axChildren[c].axBones[b].m_xRotation));
        }
        rxOut.axPositions[b] = p;
        rxOut.axRotations[b] = q;
    }
    Eigen::Vector3f d = ToEigen(rx.axChildren[0].xDeltaPosition);
    // The root rotation is blended as one vector, axis times angle, by lerp; only the transform's
    // rotation goes through slerp.
    Eigen::Vector3f r = ToEigen(rx.axChildren[0].xDeltaAxis) * rx.axChildren[0].fDeltaAngle;
    Eigen::Vector3f t = ToEigen(rx.axChildren[0].xTransformPosition);
    Eigen::Quaternionf tq = ToEigen(rx.axChildren[0].xTransformRotation);
    for (u32 c = 1; c < uCHILDREN; ++c)
    {
        const f32 w = afWEIGHTS[c];
        d = d + (ToEigen(rx.axChildren[c].xDeltaPosition) - d) * w;
        r = r + (ToEigen(rx.axChildren[c].xDeltaAxis) * rx.axChildren[c].fDeltaAngle - r) * w;
        t = t + (ToEigen(rx.axChildren[c].xTransformPosition) - t) * w;
        tq = tq.slerp(w, ToEigen(rx.axChildren[c].xTransformRotation));
    }
    rxOut.xDeltaPosition = d;
    rxOut.xDeltaRotation = r;
    rxOut.xTransformPosition = t;
    rxOut.xTransformRotation = tq;
}

bool VectorsAgree(const Kelto_Vector_3& a, const Eigen::Vector3f& b)
{
    // The tolerance is absolute. A NaN on either side makes its comparison false, so it counts as
    // a disagreement.
    return std::fabs(a.x - b.x()) <= 1e-5f && std::fabs(a.y - b.y()) <= 1e-5f && std::fabs(a.z - b.z()) <= 1e-5f;
}

// q and -q are one rotation.
bool RotationsAgree(const Kelto_Quat& a, const Eigen::Quaternionf& b)
{
    // A negative dot product means opposite signs, and s then flips b. For a = (0, 0, 0, 1) and b
    // = (0, 0, 0, -1) the dot is -1, s is -1 and each difference is 0.
    const f32 s = a.x * b.x() + a.y * b.y() + a.z * b.z() + a.w * b.w() < 0.0f ? -1.0f : 1.0f;
    return std::fabs(a.x - s * b.x()) <= 1e-5f && std::fabs(a.y - s * b.y()) <= 1e-5f &&
           std::fabs(a.z - s * b.z()) <= 1e-5f && std::fabs(a.w - s * b.w()) <= 1e-5f;
}

bool SidesAgree(const GroupBenchFixture& rx, const Expected& xExpected)
{
    const Kelto_Hierarchy_Tween* pxPose = rx.pxAnimation->GetPose();
    // The bone count is tested before GetBone is indexed up to uBONES, and a bone left unwritten
    // or a blend error fails the check whatever the values.
    if (!pxPose || pxPose->GetNumberOfBones() != uBONES || pxPose->GetNumberOfWrittenBones() != uBONES ||
        pxPose->IsBlendError())
        return false;
    for (u32 b = 0; b < uBONES; ++b)
        if (!VectorsAgree(pxPose->GetBone(b).m_xPosition, xExpected.axPositions[b]) ||
            !RotationsAgree(pxPose->GetBone(b).m_xRotation, xExpected.axRotations[b]))
            return false;
    Kelto_Vector_3 xDelta, xAxis, xTransform;
    f32 fAngle = 0.0f;
    Kelto_Quat xRotation;
    // A false from any of these getters fails the check, so the initial locals are not compared as
    // if they were results.
    if (!pxPose->GetRootDeltaPosition(&xDelta) || !pxPose->GetRootDeltaRotation(&xAxis, &fAngle) ||
        !pxPose->GetRootDeltaTransform(&xTransform, &xRotation))
        return false;
    // Axis and angle are compared as their product, the form the reference blends. It also makes
    // (axis, angle) equal to (-axis, -angle).
    return VectorsAgree(xDelta, xExpected.xDeltaPosition) && VectorsAgree(xAxis * fAngle, xExpected.xDeltaRotation) &&
           VectorsAgree(xTransform, xExpected.xTransformPosition) && RotationsAgree(xRotation, xExpected.xTransformRotation);
}

void BM_GroupComposesFourChildren_OverEigen(benchmark::State& xState)
{
    GroupBenchFixture xFixture;
    Expected xExpected;
    // Many frames per clock reading keep the cost of reading the clock small beside the work
    // measured.
    const u32 uFrames = 200;
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        for (u32 f = 0; f < uFrames; ++f)
            ComposeOurs(xFixture);
        const auto xT1 = std::chrono::steady_clock::now();
        for (u32 f = 0; f < uFrames; ++f)
        {
            ComposeReference(xFixture, xExpected);
            // Keeps the compiler from dropping reference frames whose result would otherwise be
            // overwritten unread.
            benchmark::DoNotOptimize(xExpected);
        }
        const auto xT2 = std::chrono::steady_clock::now();
        // Runs after the last clock reading, so the check is in neither time. On a mismatch the
        // loop ends before this iteration's times are added.
        if (Kelto_BenchSidesDiffer(!SidesAgree(xFixture, xExpected)))
        {
            Kelto_BenchCheckFailed(xState, "the two sides composed different poses");
            break;
        }
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    // A ratio of summed times, not a mean of ratios. It is 0 when the first iteration failed and
    // no reference time was gathered.
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    // An item is one composed frame: 10 iterations count as 2000.
    xState.SetItemsProcessed(xState.iterations() * uFrames);
}
BENCHMARK(BM_GroupComposesFourChildren_OverEigen);
} // namespace

KELTO_BENCH_MAIN()
