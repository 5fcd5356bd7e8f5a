#ifndef KELTO_NODE_TEST_SUPPORT_H
#define KELTO_NODE_TEST_SUPPORT_H

// Node chunk parts built byte by byte, a fixture with the entity system and the
// node index around each test, and helpers that read an entity from bytes and
// write it back.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace kelto_node_test
{
struct Vec
{
    float x, y, z;
};

// The server-entity part (version 6) with the two state bytes and no events.
inline void ServerPart(Kelto_TestBytes& b, u8 ucState = 1, u8 ucTemplateState = 1)
{
    b.S32(6).U32(0).U32(0).U8(ucState).U8(ucTemplateState).U8(1).S32(0);
}

inline void NodePart(Kelto_TestBytes& b, s32 iVersion, u32 uFlags, Vec xPosition = {0, 0, 0},
                     const std::vector<u32>& auSplines = {}, u32 uReserved = 0, u8 ucState = 1)
{
    b.S32(iVersion);
    if (iVersion > 0)
        ServerPart(b, ucState);
    b.U32(uFlags).F32(xPosition.x).F32(xPosition.y).F32(xPosition.z);
    for (u32 u : auSplines)
        b.U32(u);
    if (iVersion == 3)
        b.U32(uReserved);
}

// The node flags word with the spline count in bits 4-11.
inline u32 Flags(u32 uBits, u32 uNumSplines = 0)
{
    return uBits | (uNumSplines << 4);
}

inline void OrientedPart(Kelto_TestBytes& b, u32 uPacked, u32 uFlags = 0x2001, Vec xPosition = {0, 0, 0})
{
    b.S32(1);
    NodePart(b, 3, uFlags, xPosition);
    b.U32(uPacked);
}

// Reads the entity from the bytes; the bytes left unread come back.
inline u32 ReadInto(Kelto_Entity_Server& rxEntity, const std::vector<u8>& au)
{
    Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
    rxEntity.ReadFromChunkStream(xStream);
    return (u32)au.size() - xStream.GetPosition();
}

inline std::vector<u8> Written(Kelto_Entity_Server& rxEntity)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    rxEntity.WriteToChunkStream(xStream);
    const u8* puc = xStream.GetBuffer();
    return std::vector<u8>(puc, puc + xStream.GetPosition());
}

class NodeFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
    }
    void TearDown() override
    {
        Kelto_ServerEntity_Node::ClearKDTree();
        NetworkFixture::TearDown();
    }
};
} // namespace kelto_node_test

#endif
