#ifndef CONTAINER_TEST_SUPPORT_H
#define CONTAINER_TEST_SUPPORT_H

// Records assembled byte by byte and read back through the parts' own readers, and a fixture
// that starts and ends with an empty definition set.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"

namespace container_test
{
// The bytes a writer puts into a stream.
inline std::vector<u8> Bytes(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    const u8* puc = xStream.GetBuffer();
    return std::vector<u8>(puc, puc + xStream.GetPosition());
}

// A read-only stream over exactly these bytes.
struct Reader
{
    explicit Reader(std::vector<u8> auc) : m_auc(std::move(auc)), m_xStream((u32)m_auc.size(), (const void*)m_auc.data()) {}
    u32 GetPosition() const { return m_xStream.GetPosition(); }
    std::vector<u8> m_auc;
    Kelto_Chunk_Memory_Stream m_xStream;
};

// A part of the classification made by the registry and read from the record.
template <class T>
std::unique_ptr<T> ReadPart(u32 uClassification, const std::vector<u8>& aucRecord)
{
    std::unique_ptr<T> px(static_cast<T*>(Kelto_ContainerRegistry::CreateContainer(uClassification)));
    if (px)
    {
        Reader xReader(aucRecord);
        px->ReadFromChunkStream(xReader.m_xStream);
    }
    return px;
}

template <class T>
std::vector<u8> Record(const T& xPart)
{
    return Bytes([&](Kelto_Chunk_Stream& s) { xPart.WriteToChunkStream(s); });
}

inline void WriteBase(Kelto_Chunk_Stream& s, u32 uHash, u32 uBlueprint = 0)
{
    s << (s32)1 << uHash << uBlueprint;
}

// A part of that kind and hash (and the given version) handed to the system; false when refused.
inline bool AddPart(u32 uClassification, u32 uHash, u16 usVersion = 1)
{
    Kelto_Container* px = Kelto_ContainerRegistry::CreateContainer(uClassification);
    if (!px)
        return false;
    px->SetHash(uHash);
    px->SetDefinitionVersion(usVersion);
    if (Kelto_Container_System::AddContainer(px))
        return true;
    delete px;
    return false;
}

class ContainerFixture : public ::testing::Test
{
protected:
    // Definitions join the current resource bank, as while a level loads.
    void SetUp() override
    {
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(uBANK, "Container tests", 3);
    }
    void TearDown() override
    {
        Kelto_Resource_System::DestroyResourceBank(uBANK);
        Kelto_Container_System::GetSet().Clear();
    }
    static const u32 uBANK = 0x51A79DDEu;
};

// The hashes of the definitions these tests make.
const u32 HASH_A = 0x51A79DC0u;
const u32 HASH_B = 0x51A79DC1u;
const u32 HASH_C = 0x51A79DC2u;
const u32 HASH_D = 0x51A79DC3u;
const u32 HASH_E = 0x51A79DC4u;
const u32 HASH_F = 0x51A79DC5u;
const u32 HASH_G = 0x51A79DC6u;
const u32 HASH_UNLOADED = 0x51A79DCFu;
} // namespace container_test

#endif
