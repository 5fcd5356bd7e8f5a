#ifndef TALMOR_LOCATIONNODE_TEST_SUPPORT_H
#define TALMOR_LOCATIONNODE_TEST_SUPPORT_H

// Game location node records built byte by byte, on top of the engine node parts,
// and a double of the server actors the nodes ask about.

#include <map>
#include <vector>

#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

namespace talmor_node_test
{
using namespace kelto_node_test;

// The engine oriented-node record at a position, facing +z, active.
inline void EngineOriented(Kelto_TestBytes& b, Vec xPosition = {0, 0, 0}, u32 uPacked = 0)
{
    b.S32(1);
    NodePart(b, 3, 0x2001, xPosition);
    b.U32(uPacked);
}

// Actors by GUID with a target point and an anchor; every call is counted.
class ActorDouble : public Talmor_NodeActorAccess
{
public:
    struct Actor
    {
        Kelto_Vector_3 xTarget{0.0f, 0.0f, 0.0f};
        u32 uAnchor = 999;
    };

    ActorDouble() { Talmor_NodeActorAccess::Set(this); }
    ~ActorDouble() override { Talmor_NodeActorAccess::Set(nullptr); }

    bool ActorExists(u32 uGuid) override { return m_xActors.count(uGuid) != 0; }
    void SetAnchorPointGuid(u32 uGuid, u32 uAnchor) override { m_xActors[uGuid].uAnchor = uAnchor; }
    void ClearAnchorPointGuidIf(u32 uGuid, u32 uAnchor) override
    {
        if (m_xActors[uGuid].uAnchor == uAnchor)
            m_xActors[uGuid].uAnchor = 999;
    }
    bool GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint) override
    {
        ++m_uTargetQueries;
        if (!ActorExists(uGuid))
            return false;
        rxPoint = m_xActors[uGuid].xTarget;
        return true;
    }

    std::map<u32, Actor> m_xActors;
    u32 m_uTargetQueries = 0;
};
} // namespace talmor_node_test

#endif
