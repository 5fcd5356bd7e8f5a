#ifndef KELTO_TREE_TEST_SUPPORT_H
#define KELTO_TREE_TEST_SUPPORT_H

// Seeded random boxes, queries and brute-force answers shared by the tree
// tests: every tree must answer like a plain scan of the same boxes.

#include <algorithm>
#include <vector>

#include "kelto/independent/core/maths/kelto_bounding_box.h"

class TreeTestRandom
{
public:
    explicit TreeTestRandom(int iSeed) : m_xGenerator(iSeed) {}

    float Float(float fMin, float fMax) { return m_xGenerator.GetFloat(fMin, fMax); }
    int Int(int iMin, int iMax) { return m_xGenerator.GetInt(iMin, iMax); }

    Kelto_Bounding_Box Box(float fWorld, float fMaxSize)
    {
        const float x = Float(-fWorld, fWorld), y = Float(-fWorld, fWorld), z = Float(-fWorld, fWorld);
        // Some flat boxes: zero extent on one axis.
        const bool bFlat = Int(0, 9) == 0;
        const float sx = Float(0.0f, fMaxSize), sy = bFlat ? 0.0f : Float(0.0f, fMaxSize), sz = Float(0.0f, fMaxSize);
        return Kelto_Bounding_Box(x, x + sx, y, y + sy, z, z + sz);
    }

    std::vector<Kelto_Bounding_Box> Boxes(int iCount, float fWorld, float fMaxSize)
    {
        std::vector<Kelto_Bounding_Box> axBoxes;
        for (int i = 0; i < iCount; ++i)
            axBoxes.push_back(Box(fWorld, fMaxSize));
        return axBoxes;
    }

    // Mostly general directions; some along an axis or with a zero component.
    Kelto_Vector_3 Direction()
    {
        Kelto_Vector_3 d(Float(-1, 1), Float(-1, 1), Float(-1, 1));
        switch (Int(0, 5))
        {
        case 0:
            d = Kelto_Vector_3(0, 0, 0);
            d[Int(0, 2)] = Int(0, 1) ? 1.0f : -1.0f;
            break;
        case 1:
            d[Int(0, 2)] = 0.0f;
            break;
        default:
            break;
        }
        if (d.MagnitudeSquared() == 0.0f)
            d = Kelto_Vector_3(1, 0, 0);
        d.Normalise();
        return d;
    }

private:
    Kelto_RandomGenerator m_xGenerator;
};

inline std::vector<int> BruteForceBoxQuery(const std::vector<Kelto_Bounding_Box>& axBoxes, const Kelto_Bounding_Box& xQuery)
{
    std::vector<int> aiHits;
    for (size_t i = 0; i < axBoxes.size(); ++i)
        if (axBoxes[i].Intersects(xQuery))
            aiHits.push_back(static_cast<int>(i));
    return aiHits;
}

inline Kelto_Vector_3 InverseDirection(const Kelto_Vector_3& d)
{
    Kelto_Vector_3 xInv;
    for (int k = 0; k < 3; ++k)
        xInv[k] = Kelto_Maths::Abs(d[k]) < 1.0e-6f ? 0.0f : 1.0f / d[k];
    return xInv;
}

// Objects whose boxes the ray meets within the range.
inline std::vector<int> BruteForceRayQuery(const std::vector<Kelto_Bounding_Box>& axBoxes, const Kelto_Vector_3& o,
                                           const Kelto_Vector_3& d, float fRange)
{
    const Kelto_Vector_3 xInv = InverseDirection(d);
    std::vector<int> aiHits;
    for (size_t i = 0; i < axBoxes.size(); ++i)
    {
        float t = fRange;
        if (axBoxes[i].IntersectsRay(o, xInv, t))
            aiHits.push_back(static_cast<int>(i));
    }
    return aiHits;
}

// Entry distance of the nearest box, or fRange when none is met.
inline float BruteForceNearest(const std::vector<Kelto_Bounding_Box>& axBoxes, const Kelto_Vector_3& o,
                               const Kelto_Vector_3& d, float fRange)
{
    const Kelto_Vector_3 xInv = InverseDirection(d);
    float fBest = fRange;
    for (const Kelto_Bounding_Box& b : axBoxes)
    {
        float t = fBest;
        if (b.IntersectsRay(o, xInv, t) && t < fBest)
            fBest = t;
    }
    return fBest;
}

inline std::vector<int> Sorted(std::vector<int> ai)
{
    std::sort(ai.begin(), ai.end());
    return ai;
}

#endif
