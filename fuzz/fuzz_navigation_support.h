#ifndef FUZZ_NAVIGATION_SUPPORT_H
#define FUZZ_NAVIGATION_SUPPORT_H

// Shared by the navigation fuzz targets: the input read as bytes (zeros once it runs out)
// and a waypoint graph of up to 40 waypoints built from them and installed.

#include <cstdint>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

namespace kelto_fuzz
{
class FuzzBytes
{
public:
    FuzzBytes(const uint8_t* puc, size_t uSize) : m_puc(puc), m_uSize(uSize) {}
    u8 U8() { return m_uPos < m_uSize ? m_puc[m_uPos++] : 0; }
    u16 U16() { return static_cast<u16>(U8() | (U8() << 8)); }
    bool Empty() const { return m_uPos >= m_uSize; }

private:
    const uint8_t* m_puc;
    size_t m_uSize;
    size_t m_uPos = 0;
};

// Positions, radii, weights and connections (now and then one beyond the graph) from the
// bytes; false when the graph was refused.
inline bool InstallFuzzGraph(FuzzBytes& rxBytes)
{
    const u32 uWaypoints = 1 + rxBytes.U8() % 40;
    Kelto_Chunk_NavigationStorage xStorage;
    xStorage.m_axWaypoints.resize(uWaypoints);
    std::vector<std::vector<Kelto_AI_NavConnection>> aaxLinks(uWaypoints);
    u32 uConnections = 0;
    std::vector<u8> aucWeights(uWaypoints);
    for (u32 u = 0; u < uWaypoints; ++u)
    {
        Kelto_AI_NavVertex& rxWaypoint = xStorage.m_axWaypoints[u];
        rxWaypoint.m_xPosition = Kelto_Vector_3(f32(rxBytes.U8()) * 0.5f, 0.0f, f32(rxBytes.U8()) * 0.5f);
        rxWaypoint.SetRadius(f32(rxBytes.U8() % 16) * 0.25f);
        rxWaypoint.m_ucNormalIndex = 252; // the world's up
        aucWeights[u] = rxBytes.U8() % 8;
        const u32 uLinks = rxBytes.U8() % 6;
        for (u32 k = 0; k < uLinks; ++k)
        {
            Kelto_AI_NavConnection xLink;
            // Now and then a target beyond the graph.
            const u8 ucTarget = rxBytes.U8();
            xLink.m_usTarget = ucTarget < 250 ? static_cast<u16>(ucTarget % uWaypoints) : ucTarget;
            xLink.m_usFlags = rxBytes.U8() & 0x1F;
            xLink.m_usLength = rxBytes.U16();
            aaxLinks[u].push_back(xLink);
        }
        uConnections += uLinks;
    }
    xStorage.m_axConnections.reserve(uConnections);
    for (u32 u = 0; u < uWaypoints; ++u)
    {
        Kelto_AI_NavVertex& rxWaypoint = xStorage.m_axWaypoints[u];
        rxWaypoint.m_ucNumConnections = static_cast<u8>(aaxLinks[u].size());
        rxWaypoint.m_pxFirstConnection = nullptr;
        if (!aaxLinks[u].empty())
        {
            xStorage.m_axConnections.insert(xStorage.m_axConnections.end(), aaxLinks[u].begin(), aaxLinks[u].end());
            rxWaypoint.m_pxFirstConnection = &xStorage.m_axConnections[xStorage.m_axConnections.size() - aaxLinks[u].size()];
        }
    }
    xStorage.m_bLoaded = true;
    if (!Kelto_AI_Navigation_System::InstallNavigationData(std::move(xStorage)))
        return false;
    for (u32 u = 0; u < uWaypoints; ++u)
        Kelto_AI_Navigation_System::AddWaypointWeight(static_cast<u16>(u), aucWeights[u]);
    return true;
}

} // namespace kelto_fuzz

#endif
