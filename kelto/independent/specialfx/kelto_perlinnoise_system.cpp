/*
 * Computes gradient noise: the lattice corners around a point are hashed to gradient vectors, and
 * the dot products of those with the point's offsets are blended. Initialise has to fill the
 * permutation and gradient tables before the first query, since CheckInitialised only asserts and
 * the query then goes on. A query passes its coordinates through SetUp, chains the cell indices
 * through the permutation and interpolates along x, then y, then z. The vector forms make one
 * scalar query per component on a rotated pair of coordinates.
 */
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"

#include <atomic>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Masking with the size minus one is a modulo only while LATTICE_SIZE is a power of two.
const u32 LATTICE_MASK = Kelto_PerlinNoise_System::LATTICE_SIZE - 1;
// Lifts negative coordinates above zero, so that truncation acts as floor down to -4096. Being a
// multiple of 16, it leaves the masked cell index unchanged.
const f32 LATTICE_OFFSET = 4096.0f;

bool s_bNoiseInitialised = false;
s32 s_aiPermutation[Kelto_PerlinNoise_System::TABLE_SIZE] = {};
Kelto_Vector_3 s_axGradient[Kelto_PerlinNoise_System::TABLE_SIZE];
std::atomic<bool> s_bOutOfRangeReported{false};

// One axis of a query: the table indices of the lower and upper lattice points, and the signed
// distances from them. A coordinate of -0.25 gives t = 4095.75, so b0 = 15, b1 = 16, r0 = 0.75 and
// r1 = -0.25.
struct Lattice
{
    s32 b0;
    s32 b1;
    f32 r0;
    f32 r1;
};

// False for a coordinate whose cell has no integer (NaN, infinite or beyond an int).
bool SetUp(f32 v, Lattice& rxOut)
{
    const f32 t = v + LATTICE_OFFSET;
    // Negated so that NaN, which fails both comparisons, is rejected too. The test must come
    // before the cast, which is undefined for a value that an int cannot hold.
    if (!(t >= -2147483648.0f && t < 2147483648.0f))
    {
        // The exchange lets just one of several threads that meet a bad coordinate together make
        // the report.
        if (!s_bOutOfRangeReported.exchange(true))
            KELTO_ASSERTF(false, "Noise coordinate %f has no lattice cell: its noise is 0", static_cast<f64>(v));
        return false;
    }
    const s32 iTruncated = static_cast<s32>(t);
    rxOut.b0 = iTruncated & static_cast<s32>(LATTICE_MASK);
    // Not wrapped: the tables' repeated tail covers it.
    rxOut.b1 = rxOut.b0 + 1;
    rxOut.r0 = t - static_cast<f32>(iTruncated);
    rxOut.r1 = rxOut.r0 - 1.0f;
    return true;
}

// Blend weight with zero slope at 0 and at 1, so that neighbouring cells join without a crease.
// SCurveSlope is its derivative and has to change with it.
inline f32 SCurve(f32 r) { return r * r * (3.0f - 2.0f * r); }
inline f32 SCurveSlope(f32 r) { return 6.0f * r - 6.0f * r * r; }
inline f32 Lerp(f32 s, f32 a, f32 b) { return a + s * (b - a); }

void CheckInitialised()
{
    KELTO_ASSERT(s_bNoiseInitialised, "Noise system not initialised");
}
} // namespace

void Kelto_PerlinNoise_System::Initialise()
{
    KELTO_ASSERT(!s_bNoiseInitialised, "Noise system already initialised");
    if (s_bNoiseInitialised)
        return;
    for (u32 i = 0; i < LATTICE_SIZE; ++i)
    {
        s_aiPermutation[i] = static_cast<s32>(i);
        s_axGradient[i].SetRandomUnit();
    }
    // The partner is drawn from the whole table every time.
    for (u32 i = LATTICE_SIZE - 1; i > 0; --i)
    {
        const u32 j = Kelto_Random::GetIntU() & LATTICE_MASK;
        // Swapping keeps each of 0 to 15 in the table exactly once, whichever partners are drawn.
        const s32 iSwap = s_aiPermutation[i];
        s_aiPermutation[i] = s_aiPermutation[j];
        s_aiPermutation[j] = iSwap;
    }
    // The copy must run upwards: its last two steps read entries 16 and 17, which its first two
    // steps wrote. Lookups add a permutation value of at most 15 to an index of at most 16, so
    // they reach 31 at most.
    for (u32 i = 0; i < LATTICE_SIZE + 2; ++i)
    {
        s_aiPermutation[LATTICE_SIZE + i] = s_aiPermutation[i];
        s_axGradient[LATTICE_SIZE + i] = s_axGradient[i];
    }
    s_bNoiseInitialised = true;
}

bool Kelto_PerlinNoise_System::IsInitialised() { return s_bNoiseInitialised; }

void Kelto_PerlinNoise_System::ClearForTest()
{
    s_bNoiseInitialised = false;
    for (u32 i = 0; i < TABLE_SIZE; ++i)
    {
        s_aiPermutation[i] = 0;
        s_axGradient[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // Lets a later test see the report again.
    s_bOutOfRangeReported = false;
}

f32 Kelto_PerlinNoise_System::Noise1(f32 fX, f32* pfDerivative)
{
    CheckInitialised();
    Lattice x;
    if (!SetUp(fX, x))
    {
        if (pfDerivative)
            *pfDerivative = 0.0f;
        return 0.0f;
    }
    const f32 g0 = s_axGradient[s_aiPermutation[x.b0]].x;
    const f32 g1 = s_axGradient[s_aiPermutation[x.b1]].x;
    const f32 u = x.r0 * g0;
    const f32 v = x.r1 * g1;
    if (pfDerivative)
    {
        // Exact derivative of the blend below, with the curve's own slope multiplied in. It is g0
        // at r = 0 and g1 at r = 1, so the slope is continuous from cell to cell.
        const f32 r = x.r0;
        *pfDerivative = (1.0f - 9.0f * r * r + 8.0f * r * r * r) * g0 - (6.0f * r - 15.0f * r * r + 8.0f * r * r * r) * g1;
    }
    return Lerp(SCurve(x.r0), u, v);
}

f32 Kelto_PerlinNoise_System::Noise2(f32 fX, f32 fY, f32* pfDerivativeX, f32* pfDerivativeY)
{
    CheckInitialised();
    Lattice x;
    Lattice y;
    if (!SetUp(fX, x) || !SetUp(fY, y))
    {
        if (pfDerivativeX)
            *pfDerivativeX = 0.0f;
        if (pfDerivativeY)
            *pfDerivativeY = 0.0f;
        return 0.0f;
    }
    // Hash chain: the x index picks a permutation value, the y index is added to it, and the sum
    // is looked up again to choose the corner's gradient. In the names, the first digit is the
    // step in x and the second the step in y.
    const s32 i = s_aiPermutation[x.b0];
    const s32 j = s_aiPermutation[x.b1];
    const Kelto_Vector_3& g00 = s_axGradient[s_aiPermutation[i + y.b0]];
    const Kelto_Vector_3& g10 = s_axGradient[s_aiPermutation[j + y.b0]];
    const Kelto_Vector_3& g01 = s_axGradient[s_aiPermutation[i + y.b1]];
    const Kelto_Vector_3& g11 = s_axGradient[s_aiPermutation[j + y.b1]];
    const f32 sx = SCurve(x.r0);
    const f32 sy = SCurve(y.r0);
    const f32 u00 = x.r0 * g00.x + y.r0 * g00.y;
    const f32 u10 = x.r1 * g10.x + y.r0 * g10.y;
    const f32 u01 = x.r0 * g01.x + y.r1 * g01.y;
    const f32 u11 = x.r1 * g11.x + y.r1 * g11.y;
    const f32 a = Lerp(sx, u00, u10);
    const f32 b = Lerp(sx, u01, u11);
    if (pfDerivativeX || pfDerivativeY)
    {
        const f32 dsx = SCurveSlope(x.r0);
        const f32 dsy = SCurveSlope(y.r0);
        // Product rule: the corner gradients are blended by sx, and the change of sx itself adds
        // the dsx term. The y slopes below need no such term, because sx does not depend on y.
        const f32 dax = g00.x + dsx * (u10 - u00) + sx * (g10.x - g00.x);
        const f32 dbx = g01.x + dsx * (u11 - u01) + sx * (g11.x - g01.x);
        const f32 day = g00.y + sx * (g10.y - g00.y);
        const f32 dby = g01.y + sx * (g11.y - g01.y);
        if (pfDerivativeX)
            *pfDerivativeX = dax + sy * (dbx - dax);
        if (pfDerivativeY)
            *pfDerivativeY = day + dsy * (b - a) + sy * (dby - day);
    }
    return Lerp(sy, a, b);
}

f32 Kelto_PerlinNoise_System::Noise3(f32 fX, f32 fY, f32 fZ)
{
    CheckInitialised();
    Lattice x;
    Lattice y;
    Lattice z;
    if (!SetUp(fX, x) || !SetUp(fY, y) || !SetUp(fZ, z))
        return 0.0f;
    const s32 i = s_aiPermutation[x.b0];
    const s32 j = s_aiPermutation[x.b1];
    const s32 b00 = s_aiPermutation[i + y.b0];
    const s32 b10 = s_aiPermutation[j + y.b0];
    const s32 b01 = s_aiPermutation[i + y.b1];
    const s32 b11 = s_aiPermutation[j + y.b1];
    const f32 sx = SCurve(x.r0);
    const f32 sy = SCurve(y.r0);
    const f32 sz = SCurve(z.r0);
    auto Corner = [](s32 iIndex, f32 rx, f32 ry, f32 rz) {
        const Kelto_Vector_3& q = s_axGradient[iIndex];
        return rx * q.x + ry * q.y + rz * q.z;
    };
    // The first three blends give the face at the lower z, the next three the face at the upper z;
    // a and b are reused between them.
    f32 a = Lerp(sx, Corner(b00 + z.b0, x.r0, y.r0, z.r0), Corner(b10 + z.b0, x.r1, y.r0, z.r0));
    f32 b = Lerp(sx, Corner(b01 + z.b0, x.r0, y.r1, z.r0), Corner(b11 + z.b0, x.r1, y.r1, z.r0));
    const f32 c = Lerp(sy, a, b);
    a = Lerp(sx, Corner(b00 + z.b1, x.r0, y.r0, z.r1), Corner(b10 + z.b1, x.r1, y.r0, z.r1));
    b = Lerp(sx, Corner(b01 + z.b1, x.r0, y.r1, z.r1), Corner(b11 + z.b1, x.r1, y.r1, z.r1));
    const f32 d = Lerp(sy, a, b);
    return Lerp(sz, c, d);
}

// Each component ignores its own coordinate, x being made from y and z alone, so the field has no
// divergence. All three share one table, so equal coordinates give equal components.
Kelto_Vector_3 Kelto_PerlinNoise_System::VectorNoise2(const Kelto_Vector_3& v)
{
    return Kelto_Vector_3(Noise2(v.y, v.z, nullptr, nullptr), Noise2(v.z, v.x, nullptr, nullptr),
                          Noise2(v.x, v.y, nullptr, nullptr));
}

Kelto_AVector3 Kelto_PerlinNoise_System::VectorNoise2(const Kelto_AVector3& v)
{
    return Kelto_AVector3(Noise2(v.y, v.z, nullptr, nullptr), Noise2(v.z, v.x, nullptr, nullptr),
                          Noise2(v.x, v.y, nullptr, nullptr));
}

// Time is the third noise axis, so the pattern evolves in place instead of sliding, and comes
// round again after 16 units of fT.
Kelto_Vector_3 Kelto_PerlinNoise_System::VectorNoise3(const Kelto_Vector_3& v, f32 fT)
{
    return Kelto_Vector_3(Noise3(v.y, v.z, fT), Noise3(v.z, v.x, fT), Noise3(v.x, v.y, fT));
}

Kelto_AVector3 Kelto_PerlinNoise_System::VectorNoise3(const Kelto_AVector3& v, f32 fT)
{
    return Kelto_AVector3(Noise3(v.y, v.z, fT), Noise3(v.z, v.x, fT), Noise3(v.x, v.y, fT));
}
