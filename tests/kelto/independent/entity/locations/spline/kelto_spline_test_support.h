#ifndef KELTO_SPLINE_TEST_SUPPORT_H
#define KELTO_SPLINE_TEST_SUPPORT_H

// Spline-node chunk parts built byte by byte: the curve (with its guide points), the
// events and the whole node part of each version.

#include <cmath>
#include <string>
#include <vector>

#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

namespace kelto_spline_test
{
using kelto_node_test::Vec;

struct Quat
{
    float x, y, z, w;
};

struct Curve
{
    // Real points; the guide points are mirrored from their neighbours.
    std::vector<Vec> axPoints;
    // One cumulative length per real point (the first is 0).
    std::vector<float> afLengths;
    std::vector<u8> aucFlags;
    std::vector<Quat> axOrientations;
};

// A polyline of straight segments whose lengths are the true distances.
inline Curve Straight(const std::vector<Vec>& axPoints)
{
    Curve x;
    x.axPoints = axPoints;
    float fLength = 0.0f;
    for (size_t u = 0; u < axPoints.size(); ++u)
    {
        if (u > 0)
        {
            const Vec& a = axPoints[u - 1];
            const Vec& b = axPoints[u];
            fLength += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        x.afLengths.push_back(fLength);
        x.aucFlags.push_back(1);
        x.axOrientations.push_back({0, 0, 0, 1});
    }
    return x;
}

inline void CurvePart(Kelto_TestBytes& b, const Curve& x)
{
    const u32 uReal = (u32)x.axPoints.size();
    const u32 n = uReal + 2;
    const Vec& p1 = x.axPoints.front();
    const Vec& p2 = x.axPoints.size() > 1 ? x.axPoints[1] : p1;
    const Vec& q1 = x.axPoints.back();
    const Vec& q2 = x.axPoints.size() > 1 ? x.axPoints[uReal - 2] : q1;
    b.U32(1);                   // oriented curve version
    b.U32(1).U32(n).U32(1).U32(n); // track version, point count, point block
    b.F32(2 * p1.x - p2.x).F32(2 * p1.y - p2.y).F32(2 * p1.z - p2.z);
    for (const Vec& p : x.axPoints)
        b.F32(p.x).F32(p.y).F32(p.z);
    b.F32(2 * q1.x - q2.x).F32(2 * q1.y - q2.y).F32(2 * q1.z - q2.z);
    b.U32(1).U32(uReal);
    for (float f : x.afLengths)
        b.F32(f);
    b.U32(1).U32(uReal);
    for (u8 uc : x.aucFlags)
        b.U8(uc);
    b.F32(0.0f); // trailing value
    b.U32(1).U32((u32)x.axOrientations.size());
    for (const Quat& q : x.axOrientations)
        b.F32(q.x).F32(q.y).F32(q.z).F32(q.w);
}

struct Event
{
    float fDistance;
    u16 usBlock;
    u32 uFlags;
    std::string sName;
};

inline void Pad(Kelto_TestBytes& b)
{
    while (b.Get().size() % 4)
        b.U8(0);
}

// The spline node part of a version; the node part is version 3 at the given position.
inline void SplinePart(Kelto_TestBytes& b, s32 iVersion, const Curve& x, u32 uStart = 71, u32 uEnd = 72,
                       const std::vector<Event>& axEvents = {}, Vec xPosition = {1, 2, 3})
{
    b.S32(iVersion);
    kelto_node_test::NodePart(b, 3, 0x2001, xPosition);
    if (iVersion < 3)
        return;
    b.U32(uStart).U32(uEnd);
    CurvePart(b, x);
    if (iVersion >= 5)
    {
        b.U32((u32)axEvents.size());
        for (const Event& e : axEvents)
        {
            b.F32(e.fDistance).U16(e.usBlock);
            if (iVersion >= 6)
                b.U32(e.uFlags);
            b.String(e.sName.c_str());
        }
    }
    if (iVersion >= 4)
        Pad(b);
}
} // namespace kelto_spline_test

#endif
