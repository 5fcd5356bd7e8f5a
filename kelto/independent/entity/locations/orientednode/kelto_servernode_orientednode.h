#ifndef KELTO_SERVERNODE_ORIENTEDNODE_H
#define KELTO_SERVERNODE_ORIENTEDNODE_H

// A location node with a facing: the way an actor faces when it stands there, or
// the frame in which a cover point or lift stop is laid out. The facing is held
// only as a 32-bit packed quaternion, in memory as in the chunk, so it survives a
// write and read bit for bit. Its matrix's third column is the forward vector, the
// second the up vector and the first the right vector.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

class Kelto_ServerNode_OrientedNode : public Kelto_ServerEntity_Node
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 1;

    enum : u32
    {
        PROPERTY_RIGHT_VECTOR = 0x8EECF456u,
        PROPERTY_UP_VECTOR = 0x288598ABu,
        PROPERTY_ORIENTATION = 0x359CD9F5u,
        PROPERTY_FORWARD_VECTOR = 0xEDF9833Fu,
    };

    Kelto_ServerNode_OrientedNode(u32 uGuid, u16 usClassification = 54);
    ~Kelto_ServerNode_OrientedNode() override {}

    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    Kelto_Quat GetOrientationQuat() const
    {
        Kelto_Quat xQuat;
        xQuat.Unpak(m_uOrientation);
        return xQuat;
    }
    Kelto_Matrix_3x3 GetOrientation() const
    {
        Kelto_Matrix_3x3 xMatrix;
        GetOrientationQuat().ToMatrix(xMatrix);
        return xMatrix;
    }
    u32 GetPackedOrientation() const { return m_uOrientation; }
    void SetOrientation(const Kelto_Quat& xOrientation);

    static Kelto_Entity_Server* Create(u32 uGuid);

protected:
    u32 m_uOrientation;
};

#endif
