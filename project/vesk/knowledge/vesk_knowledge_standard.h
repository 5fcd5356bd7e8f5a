#ifndef VESK_KNOWLEDGE_STANDARD_H
#define VESK_KNOWLEDGE_STANDARD_H

// One perceived fact about an entity, as the framework's senses keep it.
// Records come from one pool shared by every sense.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

class Vesk_Knowledge_Standard
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uNO_GUID = 999;
    // The smallest saved record (version 0): the version and eleven fields.
    static const u32 uMIN_SAVED_BYTES = 64;

    Vesk_Knowledge_Standard();

    // A record from the shared pool, all fields cleared; Destroy returns it.
    static Vesk_Knowledge_Standard* Create();
    static void Destroy(Vesk_Knowledge_Standard* pxKnowledge);
    static u32 GetNumAllocated();
    // The knowledge-ID counter: incremented before every use.
    static u32 NextKnowledgeID() { return ++s_uKnowledgeIDCounter; }
    static u32 GetKnowledgeIDCounter() { return s_uKnowledgeIDCounter; }
    static void SetKnowledgeIDCounter(u32 uCounter) { s_uKnowledgeIDCounter = uCounter; }

    // False when the version is not known (reported); the counter then stays.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 GetGUID() const { return m_uEntityGuid; }
    // For the GUID-hashed lists.
    u32 GetGuid() const { return m_uEntityGuid; }
    bool IsMarkedForDestruction() const { return false; }

    u32 m_uKnowledgeID;
    u32 m_uEntityGuid;
    u32 m_uEntityData;
    s32 m_iSenseType;
    u32 m_uStimulusKind;
    f32 m_fAge;
    f32 m_fStrength;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xDirection;
    f32 m_fDistance;
    u32 m_uExtra;
    f32 m_fExtra2;

private:
    static u32 s_uKnowledgeIDCounter;
};

#endif
