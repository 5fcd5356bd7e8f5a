/*
 * Reads and writes the parameter blocks of three behaviour tree actions that deal with positions
 * and targeting. Each block is a version, the base block and then the action's values in a fixed
 * order, which reader and writer must share. Inputs are stored as full meta values. Outputs may
 * instead be stored as a bare pair of hashes naming a blackboard variable, and for the emerge
 * point action the version decides which of the two forms is read.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE, Talmor_BehaviourParams_BTA_FindPositionBehindNode)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, Talmor_BehaviourParams_BTA_SelectEmergePoint)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA, Talmor_BehaviourParams_BTA_GetSquadTargetingData)

namespace
{
// A blackboard variable named by its two hashes, as the older blocks store an output.
void ReadVariableAsMeta(Kelto_Chunk_Stream& xStream, Vesk_MetaValue& rxValue)
{
    // The blackboard's hash comes first in the stream and the variable's second; swapping them
    // would still read without an error but name the wrong variable.
    Kelto_Any_BlackboardVar xVariable;
    xStream >> xVariable.m_uBlackboardHashID >> xVariable.m_uVariableHashID;
    // The whole value is replaced before the variable is set, so the source becomes the blackboard
    // whatever it was before. After this the rest of the code can treat old and new blocks alike.
    rxValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    rxValue.SetValueAny(xVariable);
}
} // namespace

// ---------------------------------------------------------------- Find Position Behind Node

Talmor_BehaviourParams_BTA_FindPositionBehindNode::Talmor_BehaviourParams_BTA_FindPositionBehindNode(u32,
                                                                                                   u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE, uBehaviourType),
      m_xNode(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xDistance(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(1.0f))
{
}

bool Talmor_BehaviourParams_BTA_FindPositionBehindNode::IsBaseOrDerivativeOf(u32 uType) const
{
    // Falls back to the base class, so a query for a parent type is also answered.
    return uType == TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_FindPositionBehindNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The chain stops at the first failure and runs in stream order: version, base block, node,
    // distance. Reordering the conditions would change what is read from where.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_FindPositionBehindNode") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xNode.ReadFromChunkStream(xStream) ||
        !m_xDistance.ReadFromChunkStream(xStream))
        return false;
    // The output is a plain variable here and not a meta value, so just its two hashes are stored,
    // in the same order as in the writer.
    xStream >> m_xOutput.m_uBlackboardHashID >> m_xOutput.m_uVariableHashID;
    return true;
}

void Talmor_BehaviourParams_BTA_FindPositionBehindNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xNode.WriteToChunkStream(xStream);
    m_xDistance.WriteToChunkStream(xStream);
    xStream << m_xOutput.m_uBlackboardHashID << m_xOutput.m_uVariableHashID;
}

// ---------------------------------------------------------------- Select Emerge Point

Talmor_BehaviourParams_BTA_SelectEmergePoint::Talmor_BehaviourParams_BTA_SelectEmergePoint(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, uBehaviourType),
      m_xCoverPoint(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xThreatPosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xEmergePosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xEmergeOrientation(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xEmergeAnimation(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()),
      m_xReturnAnimation(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type())
{
}

bool Talmor_BehaviourParams_BTA_SelectEmergePoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// All versions begin with the cover point and the threat position, and differ in the outputs after
// them. Version 0 has two hash pairs, for the emerge position and orientation; version 1 has four,
// adding the two animations; from version 2 on there are four full meta values.
bool Talmor_BehaviourParams_BTA_SelectEmergePoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_SelectEmergePoint") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xCoverPoint.ReadFromChunkStream(xStream) ||
        !m_xThreatPosition.ReadFromChunkStream(xStream))
        return false;
    // The newer form has to return here, because the hash pairs below would misread its data.
    if (xReader.GetVersion() >= 2)
        return m_xEmergePosition.ReadFromChunkStream(xStream) && m_xEmergeOrientation.ReadFromChunkStream(xStream) &&
               m_xEmergeAnimation.ReadFromChunkStream(xStream) && m_xReturnAnimation.ReadFromChunkStream(xStream);
    // Reached by versions 0 and 1, which both store these two outputs as hash pairs.
    ReadVariableAsMeta(xStream, m_xEmergePosition);
    ReadVariableAsMeta(xStream, m_xEmergeOrientation);
    // Version 0 names no animation outputs: they stay without a variable, so nothing is written.
    if (xReader.GetVersion() >= 1)
    {
        ReadVariableAsMeta(xStream, m_xEmergeAnimation);
        ReadVariableAsMeta(xStream, m_xReturnAnimation);
    }
    return true;
}

void Talmor_BehaviourParams_BTA_SelectEmergePoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xCoverPoint.WriteToChunkStream(xStream);
    m_xThreatPosition.WriteToChunkStream(xStream);
    // The outputs go out as full meta values, the form the reader takes from version 2 on. A block
    // read from hash pairs is therefore not written back in its old form.
    m_xEmergePosition.WriteToChunkStream(xStream);
    m_xEmergeOrientation.WriteToChunkStream(xStream);
    m_xEmergeAnimation.WriteToChunkStream(xStream);
    m_xReturnAnimation.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Get Squad Targeting Data

Talmor_BehaviourParams_BTA_GetSquadTargetingData::Talmor_BehaviourParams_BTA_GetSquadTargetingData(u32,
                                                                                                 u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTA_GetSquadTargetingData::IsBaseOrDerivativeOf(u32 uType) const
{
    // Accepts its own type or any that the base class accepts.
    return uType == TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_GetSquadTargetingData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_GetSquadTargetingData") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The number of values is not in the stream; it comes from the size of the array. Changing
    // that size or the order of its elements changes the block's layout and needs a new version.
    // If one value fails, those before it have already been overwritten.
    for (Vesk_MetaValue& rxValue : m_axValues)
        if (!rxValue.ReadFromChunkStream(xStream))
            return false;
    return true;
}

void Talmor_BehaviourParams_BTA_GetSquadTargetingData::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    // Runs over the same array in the same order as the reader, which keeps the two in step
    // without a stored count.
    for (const Vesk_MetaValue& rxValue : m_axValues)
        rxValue.WriteToChunkStream(xStream);
}
