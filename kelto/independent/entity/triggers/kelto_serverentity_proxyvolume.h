#ifndef KELTO_SERVERENTITY_PROXYVOLUME_H
#define KELTO_SERVERENTITY_PROXYVOLUME_H

// Passes every message it receives on to whatever stands inside its volume at that moment,
// optionally only to, or never to, entities of listed classes. Level logic addresses an
// area with it without naming the objects in it.

#include <functional>
#include <vector>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_VolumeGroup;

class Kelto_ServerEntity_ProxyVolume : public Kelto_Entity_Server
{
public:
    static const u32 uVERSION_NUMBER = 2;
    static const u32 uOLDEST_VERSION = 1;
    enum Operation : u32
    {
        OPERATION_EXCLUDE = 0,
        OPERATION_ONLY = 1,
    };

    Kelto_ServerEntity_ProxyVolume(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ProxyVolume() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_ProxyVolume>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    bool PassesClassTest(u16 usClassification) const;
    bool IsInside(Kelto_Entity_Server& rxEntity);
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }
    const std::vector<u16>& GetSpecifiedEntityTypes() const { return m_ausSpecifiedEntityTypes; }
    u32 GetOperation() const { return m_uSpecifiedEntityTypeOperation; }
    void SetSpecifiedEntityTypes(const std::vector<u16>& aus, u32 uOperation)
    {
        m_ausSpecifiedEntityTypes = aus;
        m_uSpecifiedEntityTypeOperation = uOperation;
    }

private:
    bool IsContainerInside(Kelto_Entity_Server& rxContainer);

    Kelto_VolumeGroup* m_pxVolumeGroup;
    std::vector<u16> m_ausSpecifiedEntityTypes;
    u32 m_uSpecifiedEntityTypeOperation;
};

#endif
