#ifndef KELTO_SERVERENTITY_ACTIVATABLE_H
#define KELTO_SERVERENTITY_ACTIVATABLE_H

// Server entities that level logic switches on and off and triggers by
// messages. They send no activation messages to clients and carry a chunk part
// of their own (a version word, in old data an initially-active word) around
// the server-entity part. The variant with position adds a position and an
// orientation.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_Activatable : public Kelto_Entity_Server
{
public:
    static const s32 iKELTO_SERVERENTITY_ACTIVATABLE_VERSION_NUMBER = 4;

    // Made at run time: the entity system gives it the next game-created GUID, and the state
    // is applied by the post-load step.
    Kelto_ServerEntity_Activatable(u16 usClassification, bool bInitiallyActive);
    Kelto_ServerEntity_Activatable(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_Activatable() override {}

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }
    // Marked for destruction, or every entity is being destroyed.
    bool IsDestroyed() const;

    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnTrigger() {}
    virtual void OnUntrigger() {}
    virtual void OnDestruction();

    // Reads an activatable chunk part for a class that is not a server
    // activatable (the client activatables). With an entity its server-entity part is
    // read into that entity and its state comes out; without one the combined state of
    // the part comes out, and the events go into the table given (if any).
    static void SkipChunkData(Kelto_Chunk_Stream& xStream, Kelto_Entity_StateFlags& rucState,
                              Kelto_Entity_Server* pxEntity = nullptr, Kelto_EntityEventTable* pxTable = nullptr);
};

class Kelto_ServerEntity_ActivatableWithPosition : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 iKELTO_SERVERENTITY_ACTIVATABLEWITHPOSITION_VERSION_NUMBER = 0;

    Kelto_ServerEntity_ActivatableWithPosition(u16 usClassification, u32 uGuid);

    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    const Kelto_Vector_3& GetPositionRef() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientationRef() const { return m_xOrientation; }

    // The position part that follows the activatable part, shared with the client readers.
    static void ReadPositionPart(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rxPosition,
                                 Kelto_Matrix_3x3& rxOrientation, const char* szClassName);

protected:
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
};

#endif
