/*
 * Declares a server entity that holds a position and an orientation, is saved in the level's
 * entity chunk and is found through a list shared by the class.
 */
#ifndef KELTO_SERVERENTITY_TELEPORTDESTINATION_H
#define KELTO_SERVERENTITY_TELEPORTDESTINATION_H

// A place and facing that teleporters and the teleport system move entities to,
// looked up by GUID. It does nothing each frame and has no client half.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_TeleportDestination : public Kelto_Entity_Server
{
public:
    // The reader asserts that a stored version is no higher than this, so a change to the written
    // layout needs a new number here.
    static const u32 CURRENT_CHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 4;

    Kelto_ServerEntity_TeleportDestination(u32 uGuid, u16 usClassification = 69);
    ~Kelto_ServerEntity_TeleportDestination() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }
    // Reports success in every case; until a chunk supplies a position, the result is the origin.
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Quat& GetOrientation() const { return m_xOrientation; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerEntity_TeleportDestination* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_TeleportDestination>& GetList();

protected:
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xOrientation;
};

#endif
