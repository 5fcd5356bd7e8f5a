#ifndef KELTO_GI_SOLUTION_H
#define KELTO_GI_SOLUTION_H

// The level's global-illumination samples, stored as an implicit k-d tree
// (sample 0 outside it, the root at 1, the children of i at 2i and 2i + 1), and
// the lighting at a point from the six samples nearest to it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// Per colour channel a constant term and x, y, z first-order terms: the light
// arriving along a direction n is roughly constant + (x, y, z) . n.
struct Kelto_LightCoefficients
{
    enum
    {
        TERM_CONSTANT = 0,
        TERM_X = 1,
        TERM_Y = 2,
        TERM_Z = 3,
        TERMS_PER_CHANNEL = 4,
        COUNT = 12
    };
    f32 m_afValue[COUNT];

    void Clear()
    {
        for (f32& f : m_afValue)
            f = 0.0f;
    }
    f32& At(u32 uChannel, u32 uTerm) { return m_afValue[uChannel * TERMS_PER_CHANNEL + uTerm]; }
    f32 At(u32 uChannel, u32 uTerm) const { return m_afValue[uChannel * TERMS_PER_CHANNEL + uTerm]; }
    void Add(const Kelto_LightCoefficients& o)
    {
        for (u32 u = 0; u < COUNT; ++u)
            m_afValue[u] += o.m_afValue[u];
    }
    // Adds a light of that colour arriving from the direction.
    void AddLight(const f32 afColour[3], const Kelto_Vector_3& xDirection);
    // Constant terms by 4/17, first-order terms by 8/17.
    void ScaleDynamic();
};
static_assert(sizeof(Kelto_LightCoefficients) == 48, "twelve floats");

// One stored sample, 60 bytes as the file holds it. The low two bits of the
// word holding y are the sample's split axis; the word is used unchanged as y.
struct Kelto_GI_Sample
{
    f32 m_afPosition[3];
    Kelto_LightCoefficients m_xCoefficients;

    u32 GetSplitAxisBits() const;
};
static_assert(sizeof(Kelto_GI_Sample) == 60, "the stored sample is 60 bytes");

class Kelto_GI_Solution
{
public:
    static const u32 NEAREST = 6;

    Kelto_GI_Solution() : m_uNumberOfSamples(0), m_pxSamples(nullptr) {}
    Kelto_GI_Solution(const Kelto_GI_Sample* pxSamples, u32 uNumberOfSamples)
        : m_uNumberOfSamples(uNumberOfSamples), m_pxSamples(pxSamples)
    {
    }

    // The static part at a point: the weighted mean of the six nearest samples.
    // Without samples the y terms are -1 and the rest 0.
    Kelto_LightCoefficients GetLighting(const Kelto_Vector_3& xPoint) const;
    // The indices of the (up to) six nearest samples, for the lookup's checks;
    // returns how many.
    u32 FindNearest(const Kelto_Vector_3& xPoint, u32 auIndex[NEAREST], f32 afDistanceSquared[NEAREST]) const;

    u32 GetNumberOfSamples() const { return m_uNumberOfSamples; }
    const Kelto_GI_Sample* GetSamples() const { return m_pxSamples; }

    // The level's solution: the samples the "GISN" chunk loaded.
    static const Kelto_GI_Solution& GetGlobal();
    static Kelto_LightCoefficients GetGlobalLighting(const Kelto_Vector_3& xPoint);
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // How many lookups found no samples since the level was loaded.
    static u32 GetMissingSampleReports();

private:
    u32 m_uNumberOfSamples;
    const Kelto_GI_Sample* m_pxSamples;
};

#endif
