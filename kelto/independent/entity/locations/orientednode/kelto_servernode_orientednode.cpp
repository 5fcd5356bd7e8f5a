/*
 * Keeps a node's facing as one packed 32-bit quaternion and derives everything else from it on
 * demand. SetOrientation packs the facing; the getters unpack it again, so property reads,
 * property listings and matrix queries all start from the same bits. Chunk reading and writing
 * wrap the base node's data between this class's version number and its own orientation, and older
 * chunks are converted to the packed form while they load.
 */
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
} // namespace

Kelto_ServerNode_OrientedNode::Kelto_ServerNode_OrientedNode(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), m_uOrientation(0)
{
    // The zero in the initialiser list is just a starting value; the facing comes from packing the
    // identity quaternion here, so a new node is unrotated whatever bits the packing gives it.
    SetOrientation(Kelto_Maths::IdentityQuat);
}

Kelto_Entity_Server* Kelto_ServerNode_OrientedNode::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_OrientedNode(uGuid, KeltoEntityClass_OrientedNode);
}

void Kelto_ServerNode_OrientedNode::SetOrientation(const Kelto_Quat& xOrientation)
{
    // Callers that read the orientation back get the unpacked form of these bits, which need not
    // equal the quaternion they passed in.
    m_uOrientation = Kelto_CompressedQuatF(xOrientation).GetBits();
}

bool Kelto_ServerNode_OrientedNode::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_OrientedNode ||
           Kelto_ServerEntity_Node::IsClassification(usClassification);
}

bool Kelto_ServerNode_OrientedNode::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_RIGHT_VECTOR: rxOut = GetOrientation().GetColumn0(); return true;
    case PROPERTY_UP_VECTOR: rxOut = -GetOrientation().GetColumn1(); return true;
    case PROPERTY_ORIENTATION: rxOut = Kelto_Any_Type(GetOrientationQuat()); return true;
    case PROPERTY_FORWARD_VECTOR: rxOut = GetOrientation().GetColumn2(); return true;
    default: return Kelto_ServerEntity_Node::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerNode_OrientedNode::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Node::EnumerateProperties(rxSink);
    // The matrix is unpacked once and serves the three vector entries below.
    const Kelto_Matrix_3x3 xMatrix = GetOrientation();
    rxSink.AddProperty(PROPERTY_ORIENTATION, Kelto_Any_Type(GetOrientationQuat()), uPROPERTY_KIND,
                       uPROPERTY_READ_ONLY, "Orientation", "The orientation of this object.");
    rxSink.AddProperty(PROPERTY_FORWARD_VECTOR, Kelto_Any_Type(xMatrix.GetColumn2()), uPROPERTY_KIND,
                       uPROPERTY_READ_ONLY, "Forward Vector", "The forward vector of this object.");
    // The listing shows the up column as stored; a read of the property answers it negated.
    rxSink.AddProperty(PROPERTY_UP_VECTOR, Kelto_Any_Type(xMatrix.GetColumn1()), uPROPERTY_KIND, uPROPERTY_READ_ONLY,
                       "Up Vector", "The up vector of this object.");
    rxSink.AddProperty(PROPERTY_RIGHT_VECTOR, Kelto_Any_Type(xMatrix.GetColumn0()), uPROPERTY_KIND,
                       uPROPERTY_READ_ONLY, "Right Vector", "The right vector of this object.");
}

void Kelto_ServerNode_OrientedNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The base data sits between the version and the orientation, so it has to be read before the
    // switch, whatever the version is.
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    switch (iVersion)
    {
    case 1: xStream >> m_uOrientation; break;
    // Version 0 held Euler angles. They are turned into a quaternion and packed, so the next write
    // stores the node as version 1.
    case 0:
    {
        Kelto_Euler_3 xEuler(0.0f, 0.0f, 0.0f);
        xStream >> xEuler;
        SetOrientation(Kelto_Quat(xEuler));
        break;
    }
    // By now the base part is loaded, but the orientation keeps its earlier value and its bytes
    // stay unread in the stream.
    default:
        KELTO_ASSERTF(false, "Kelto_ServerNode_OrientedNode::ReadFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        break;
    }
}

void Kelto_ServerNode_OrientedNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    xStream << m_uOrientation;
}
