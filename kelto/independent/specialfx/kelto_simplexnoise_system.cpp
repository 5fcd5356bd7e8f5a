/*
 * Computes 3D simplex noise by finding the tetrahedron that holds a point and summing a fading
 * contribution from each of its four corners. Initialise shuffles the permutation that
 * Contribution uses to hash a corner to a gradient, so it has to run before Noise3, whose check
 * only asserts. Noise3 skews the point to find its cell, ranks the offsets to choose the corners,
 * and adds up the contributions. VectorNoise3 calls it once per component with time as the third
 * coordinate, while the 2D forms only report and return zeros.
 */
#include "kelto/independent/specialfx/kelto_simplexnoise_system.h"

#include <atomic>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const u32 LATTICE_MASK = Kelto_SimplexNoise_System::LATTICE_SIZE - 1;
// The skew adds a third of the coordinate sum, which doubles that sum, so the way back takes off a
// sixth of the skewed sum. The two factors are an inverse pair and neither can change alone.
const f32 ONE_THIRD = 1.0f / 3.0f;
const f32 ONE_SIXTH = 1.0f / 6.0f;

bool s_bNoiseInitialised = false;
s32 s_aiPermutation[Kelto_SimplexNoise_System::TABLE_SIZE] = {};
const f32 s_aafGradient[Kelto_SimplexNoise_System::NUM_GRADIENTS][3] = {
    {0, 1, 1}, {0, 1, -1}, {0, -1, 1}, {0, -1, -1}, {1, 0, 1},  {1, 0, -1},
    {-1, 0, 1}, {-1, 0, -1}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0},
};
std::atomic<bool> s_bOutOfRangeReported{false};

void CheckInitialised()
{
    KELTO_ASSERT(s_bNoiseInitialised, "Noise system not initialised");
}

// False when the value has no integer to truncate to (NaN, infinite or beyond an int).
bool Truncate(f32 f, s32& riOut)
{
    // Negated so that NaN fails as well; the cast below is undefined outside this range.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return false;
    riOut = static_cast<s32>(f);
    return true;
}

// One corner's share of the noise: the gradient's dot product with the offset d, faded by the
// fourth power of r. For d = (0.2, 0.2, 0) and gradient (1, 1, 0), r is 0.52 and the result about
// 0.23.
f32 Contribution(const f32 d[3], s32 a, s32 b, s32 c)
{
    const f32 r = 0.6f - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Past this radius the corner has no effect. Without the test the even power would make the
    // share grow again; with it, value and slope both reach zero at the edge.
    if (r <= 0.0f)
        return 0.0f;
    // Masking also brings negative cells into range, -1 becoming 15. Each index is a sum of two
    // values up to 15, so it stays within 30 of the 32 entries.
    const s32 iInner = s_aiPermutation[(b & static_cast<s32>(LATTICE_MASK)) +
                                       s_aiPermutation[c & static_cast<s32>(LATTICE_MASK)]];
    const s32 iHash = s_aiPermutation[(a & static_cast<s32>(LATTICE_MASK)) + iInner];
    // Hashes 12 to 15 wrap round to gradients 0 to 3, so those four are chosen by two hashes each:
    // 13 gives gradient 1.
    const f32* g = s_aafGradient[static_cast<u32>(iHash) % Kelto_SimplexNoise_System::NUM_GRADIENTS];
    const f32 fR2 = r * r;
    return (g[0] * d[0] + g[1] * d[1] + g[2] * d[2]) * 8.0f * fR2 * fR2;
}
} // namespace

void Kelto_SimplexNoise_System::Initialise()
{
    KELTO_ASSERT(!s_bNoiseInitialised, "Noise system already initialised");
    if (s_bNoiseInitialised)
        return;
    for (u32 i = 0; i < LATTICE_SIZE; ++i)
        s_aiPermutation[i] = static_cast<s32>(i);
    for (u32 i = LATTICE_SIZE - 1; i > 0; --i)
    {
        const u32 j = static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(LATTICE_MASK)));
        const s32 iSwap = s_aiPermutation[i];
        s_aiPermutation[i] = s_aiPermutation[j];
        s_aiPermutation[j] = iSwap;
    }
    for (u32 i = 0; i < LATTICE_SIZE; ++i)
        s_aiPermutation[LATTICE_SIZE + i] = s_aiPermutation[i];
    s_bNoiseInitialised = true;
}

bool Kelto_SimplexNoise_System::IsInitialised() { return s_bNoiseInitialised; }

void Kelto_SimplexNoise_System::ClearForTest()
{
    s_bNoiseInitialised = false;
    for (s32& riEntry : s_aiPermutation)
        riEntry = 0;
    s_bOutOfRangeReported = false;
}

// No entry is negative, so -1 can only mean an index outside the table.
s32 Kelto_SimplexNoise_System::GetPermutation(u32 uIndex) { return uIndex < TABLE_SIZE ? s_aiPermutation[uIndex] : -1; }

f32 Kelto_SimplexNoise_System::Noise3(const Kelto_Vector_3& p)
{
    CheckInitialised();
    // For (1, 0.5, 0.3) s is 0.6 and the skewed point (1.6, 1.1, 0.9), which is cell (1, 1, 0).
    // Then t is 1/3 and x0 about (0.33, -0.17, 0.63), so the steps go along z, then x, then y.
    const f32 s = (p.x + p.y + p.z) * ONE_THIRD;
    s32 aiCell[3];
    if (!Truncate(p.x + s, aiCell[0]) || !Truncate(p.y + s, aiCell[1]) || !Truncate(p.z + s, aiCell[2]))
    {
        if (!s_bOutOfRangeReported.exchange(true))
            KELTO_ASSERTF(false, "Simplex noise point (%f, %f, %f) has no lattice cell: its noise is 0",
                          static_cast<f64>(p.x), static_cast<f64>(p.y), static_cast<f64>(p.z));
        return 0.0f;
    }
    // The cell sum is done in 64 bits: three cells near the int limits would overflow.
    const f32 t = static_cast<f32>(static_cast<s64>(aiCell[0]) + aiCell[1] + aiCell[2]) * ONE_SIXTH;
    const f32 x0[3] = {p.x - static_cast<f32>(aiCell[0]) + t, p.y - static_cast<f32>(aiCell[1]) + t,
                       p.z - static_cast<f32>(aiCell[2]) + t};

    // The steps go along the axes from the largest component of x0 to the smallest.
    u32 uFirst;
    // Ties go to the lower axis here and in the choice of uSecond.
    if (x0[0] >= x0[2])
        uFirst = x0[0] >= x0[1] ? 0 : 1;
    else
        uFirst = x0[2] <= x0[1] ? 1 : 2;
    // uA and uB are the two axes left over, in ascending order, so uSecond can never equal uFirst.
    const u32 uA = uFirst == 0 ? 1 : 0;
    const u32 uB = uFirst == 2 ? 1 : 2;
    const u32 uSecond = x0[uA] >= x0[uB] ? uA : uB;

    s32 aiStep1[3] = {0, 0, 0};
    s32 aiStep2[3] = {0, 0, 0};
    aiStep1[uFirst] = 1;
    aiStep2[uFirst] = 1;
    aiStep2[uSecond] = 1;

    f32 x1[3];
    f32 x2[3];
    f32 x3[3];
    // A corner n steps away lies n unit steps off in skewed space; unskewing gives back n sixths
    // on each axis. For the last corner, three steps away, this comes to x0 - 0.5.
    for (u32 u = 0; u < 3; ++u)
    {
        x1[u] = x0[u] - static_cast<f32>(aiStep1[u]) + ONE_SIXTH;
        x2[u] = x0[u] - static_cast<f32>(aiStep2[u]) + 2.0f * ONE_SIXTH;
        x3[u] = x0[u] - 1.0f + 3.0f * ONE_SIXTH;
    }
    // Lattice points are only hashed through their low bits: wrapping adds cannot change those.
    auto Add = [](s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); };
    const s32 i = aiCell[0];
    const s32 j = aiCell[1];
    const s32 k = aiCell[2];
    // Offsets and cells must be paired: each corner is hashed from the same steps that were taken
    // off its offset.
    f32 fSum = Contribution(x0, i, j, k);
    fSum += Contribution(x1, Add(i, aiStep1[0]), Add(j, aiStep1[1]), Add(k, aiStep1[2]));
    fSum += Contribution(x2, Add(i, aiStep2[0]), Add(j, aiStep2[1]), Add(k, aiStep2[2]));
    fSum += Contribution(x3, Add(i, 1), Add(j, 1), Add(k, 1));
    return 2.0f * fSum;
}

Kelto_Vector_3 Kelto_SimplexNoise_System::VectorNoise3(const Kelto_Vector_3& v, f32 fT)
{
    return Kelto_Vector_3(Noise3(Kelto_Vector_3(v.y, v.z, fT)), Noise3(Kelto_Vector_3(v.z, v.x, fT)),
                          Noise3(Kelto_Vector_3(v.x, v.y, fT)));
}

Kelto_AVector3 Kelto_SimplexNoise_System::VectorNoise3(const Kelto_AVector3& v, f32 fT)
{
    return Kelto_AVector3(Noise3(Kelto_Vector_3(v.y, v.z, fT)), Noise3(Kelto_Vector_3(v.z, v.x, fT)),
                          Noise3(Kelto_Vector_3(v.x, v.y, fT)));
}

f32 Kelto_SimplexNoise_System::Noise2(const Kelto_Vector_2&)
{
    // A site of its own each call, so that every call is reported, not only the first.
    unsigned int uAssertSite = 0;
    if (Kelto_Assert_Report(__FILE__, __LINE__, "0.f", "2D simplex noise not yet implemented", &uAssertSite))
        Kelto_Debug_Break();
    return 0.0f;
}

// Makes three reports per call, one for each component.
Kelto_Vector_3 Kelto_SimplexNoise_System::VectorNoise2(const Kelto_Vector_3& v)
{
    return Kelto_Vector_3(Noise2(Kelto_Vector_2(v.y, v.z)), Noise2(Kelto_Vector_2(v.z, v.x)),
                          Noise2(Kelto_Vector_2(v.x, v.y)));
}

Kelto_AVector3 Kelto_SimplexNoise_System::VectorNoise2(const Kelto_AVector3& v)
{
    return Kelto_AVector3(Noise2(Kelto_Vector_2(v.y, v.z)), Noise2(Kelto_Vector_2(v.z, v.x)),
                          Noise2(Kelto_Vector_2(v.x, v.y)));
}
