/*
 * Declares three parameter blocks of the same shape, all deriving from
 * Vesk_BehaviourParams_BTA_Base. Each overrides the base's type test, name, stream reader and
 * stream writer, so code that holds a pointer to the base can identify, load and save a block
 * without knowing which it has. A block's reader and writer have to agree on the order of the
 * fields, and its version constant tells them which layout the data has.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_POSITIONS_H
#define TALMOR_BEHAVIOURPARAMS_BTA_POSITIONS_H

// Parameters of the actions that work out positions for the rest of a tree: a point
// behind a node, an emerge point of a cover point with its animations, and the squad
// targeting query (which keeps three values it never uses).

#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_FindPositionBehindNode : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Counted for this class alone: the three blocks here stand at 6, 2 and 0, and raising one
    // says nothing about the others.
    static const u32 uCHUNK_VERSION = 6;

    Talmor_BehaviourParams_BTA_FindPositionBehindNode(u32 uParamsType, u32 uBehaviourType);
    // The override compiles only because the base destructor is virtual, so deleting a block
    // through a base pointer also destroys its values.
    ~Talmor_BehaviourParams_BTA_FindPositionBehindNode() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Find Position Behind Node"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xNode;
    Vesk_MetaValue m_xDistance;
    // Not a Vesk_MetaValue like the two members before it, which can be given a source: this type
    // stands for a blackboard variable itself.
    Kelto_Any_BlackboardVar m_xOutput;
};

class Talmor_BehaviourParams_BTA_SelectEmergePoint : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Talmor_BehaviourParams_BTA_SelectEmergePoint(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_SelectEmergePoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Select Emerge Point"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xCoverPoint;
    Vesk_MetaValue m_xThreatPosition;
    // Same type as the cover point and threat position above, so the type alone does not tell a
    // result from an input.
    Vesk_MetaValue m_xEmergePosition;
    Vesk_MetaValue m_xEmergeOrientation;
    Vesk_MetaValue m_xEmergeAnimation;
    Vesk_MetaValue m_xReturnAnimation;
};

class Talmor_BehaviourParams_BTA_GetSquadTargetingData : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTA_GetSquadTargetingData(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_GetSquadTargetingData() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Get Squad Targeting Data"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Told apart by index only, 0 to 2.
    Vesk_MetaValue m_axValues[3];
};

#endif
