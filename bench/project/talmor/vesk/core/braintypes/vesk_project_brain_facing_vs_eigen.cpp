// The facing update of 64 actor brains whose bodies turn through animation (turn mode 1): each
// brain's desired facing is carried along with its body by the shortest rotation from the body's
// last forward axis to its new one, then turned towards the body by the shortest rotation,
// clamped to the frame's turn step, and normalised. The reference does the same with Eigen's
// Quaternionf::FromTwoVectors and AngleAxisf on the same inputs; both sides must give the same
// directions within 1e-5. "ours_to_reference" is our time over the reference's (target at most 1.2).

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
const unsigned uFB_BRAINS = 64;
const unsigned uFB_FRAMES = 32;
const float fFB_STEP = 0.05f; // a 60 Hz frame at 3 rad/s

struct FacingBenchInput
{
    Kelto_Vector_3 xDesired;
    Kelto_Vector_3 xLastForward;
    Kelto_Vector_3 xForward;
};

Kelto_Vector_3 FacingBenchUnit(float fYaw, float fPitch)
{
    return Kelto_Vector_3(std::sin(fYaw) * std::cos(fPitch), std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch));
}

// Bodies that turned a little since the last frame, requests up to 2.5 rad away, some within the
// step; never opposite (both sides pick their own axis there).
const std::vector<FacingBenchInput>& FacingBenchInputs()
{
    static std::vector<FacingBenchInput> s_axInputs;
    if (!s_axInputs.empty())
        return s_axInputs;
    for (unsigned u = 0; u < uFB_BRAINS; ++u)
    {
        const float fBody = 0.1f * static_cast<float>(u);
        const float fTurn = 0.02f * static_cast<float>(u % 7) - 0.06f;
        const float fRequest = (u % 4 == 0) ? 0.03f : 0.04f * static_cast<float>(u) - 1.2f;
        const float fPitch = 0.01f * static_cast<float>(u % 5);
        s_axInputs.push_back({FacingBenchUnit(fBody + fRequest, fPitch), FacingBenchUnit(fBody, 0.0f),
                              FacingBenchUnit(fBody + fTurn, 0.0f)});
    }
    return s_axInputs;
}

void FacingBenchOurs(const std::vector<FacingBenchInput>& axInputs, std::vector<Kelto_Vector_3>& raxOut)
{
    for (unsigned u = 0; u < uFB_BRAINS; ++u)
        raxOut[u] = Vesk_Project_Brain::TurnFacing(axInputs[u].xDesired, &axInputs[u].xLastForward, axInputs[u].xForward,
                                                   fFB_STEP);
}

Eigen::Vector3f FacingBenchEigen(const Kelto_Vector_3& x) { return Eigen::Vector3f(x.x, x.y, x.z); }

void FacingBenchReference(const std::vector<FacingBenchInput>& axInputs, std::vector<Eigen::Vector3f>& raxOut)
{
    for (unsigned u = 0; u < uFB_BRAINS; ++u)
    {
        const Eigen::Vector3f xForward = FacingBenchEigen(axInputs[u].xForward);
        const Eigen::Vector3f xCarried =
            Eigen::Quaternionf::FromTwoVectors(FacingBenchEigen(axInputs[u].xLastForward), xForward) *
            FacingBenchEigen(axInputs[u].xDesired);
        Eigen::AngleAxisf xToBody(Eigen::Quaternionf::FromTwoVectors(xCarried, xForward));
        const float fAngle = std::min(fFB_STEP, std::max(-fFB_STEP, xToBody.angle()));
        raxOut[u] = (Eigen::AngleAxisf(fAngle, xToBody.axis()) * xCarried).normalized();
    }
}

void BM_FacingTurnMode1(benchmark::State& xState)
{
    const std::vector<FacingBenchInput>& axInputs = FacingBenchInputs();
    std::vector<Kelto_Vector_3> axOurs(uFB_BRAINS);
    std::vector<Eigen::Vector3f> axReference(uFB_BRAINS);
    FacingBenchOurs(axInputs, axOurs);
    FacingBenchReference(axInputs, axReference);
    float fWorst = 0.0f;
    unsigned uClamped = 0;
    for (unsigned u = 0; u < uFB_BRAINS; ++u)
    {
        const Eigen::Vector3f xOurs = FacingBenchEigen(axOurs[u]);
        fWorst = std::max(fWorst, (xOurs - axReference[u]).cwiseAbs().maxCoeff());
        uClamped += FacingBenchEigen(axInputs[u].xForward).dot(xOurs) < 0.9999f ? 1u : 0u;
    }
    if (Kelto_BenchSidesDiffer(fWorst > 1e-5f))
    {
        Kelto_BenchCheckFailed(xState, "the two sides' facings differ by up to %g", static_cast<double>(fWorst));
        return;
    }
    typedef std::chrono::steady_clock Clock;
    Kelto_BenchCompareQueries(
        xState, uFB_BRAINS * uFB_FRAMES, uClamped,
        [&] {
            const Clock::time_point xStart = Clock::now();
            for (unsigned u = 0; u < uFB_FRAMES; ++u)
            {
                FacingBenchOurs(axInputs, axOurs);
                benchmark::DoNotOptimize(axOurs.data());
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        },
        [&] {
            const Clock::time_point xStart = Clock::now();
            for (unsigned u = 0; u < uFB_FRAMES; ++u)
            {
                FacingBenchReference(axInputs, axReference);
                benchmark::DoNotOptimize(axReference.data());
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        });
}
BENCHMARK(BM_FacingTurnMode1);
} // namespace

KELTO_BENCH_MAIN()
