#ifndef TALMOR_BEHAVIOUR_BTA_POSITIONS_H
#define TALMOR_BEHAVIOUR_BTA_POSITIONS_H

// Actions that hand positions to the rest of the tree, each finishing within its start:
// the point a distance behind a node, and an emerge point of a cover point chosen against
// the threat, with the animations to step out to it and back. Get Squad Targeting Data
// only finishes.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Kelto_ServerEntity_Node;
class Kelto_ServerNode_Coverpoint;
class Vesk_Project_Brain;

// Column 2 of the node's orientation.
Kelto_Vector_3 Talmor_GetNodeFacing(const Kelto_ServerEntity_Node& xNode);
// The emerge and return animations of an emerge point: its side of the cover point and
// the kind of cover choose a pair of the AI's cover animation table. False for straight
// ahead of high cover, which has none.
bool Talmor_GetCoverAnimations(Kelto_ServerNode_Coverpoint& rxCover, const Kelto_Vector_3& xEmergePosition,
                               u32& ruEmerge, u32& ruReturn);
// Animation hash values carry this type.
const u32 uTALMOR_ANIMATION_HASH_TYPE = 0x002DC211;

class Talmor_Behaviour_BTA_FindPositionBehindNode : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_FindPositionBehindNode(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_FindPositionBehindNode() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    u32 m_uNodeGUID;
    f32 m_fDistance;
};

class Talmor_Behaviour_BTA_SelectEmergePoint : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    explicit Talmor_Behaviour_BTA_SelectEmergePoint(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_SelectEmergePoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    // Draws the index among the acceptable emerge points (0 to count - 1); tests choose.
    using IndexPicker = u32 (*)(u32 uCount);
    static void SetIndexPicker(IndexPicker pfnPicker);

    Kelto_Vector_3 m_xThreatPosition;
    u32 m_uCoverPointGUID;
    Kelto_Vector_3 m_xEmergePosition;
    Kelto_Quat m_xEmergeOrientation;
    bool m_bUseThreat;

private:
    bool SelectEmergePoint();
};

class Talmor_Behaviour_BTA_GetSquadTargetingData : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTA_GetSquadTargetingData(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_GetSquadTargetingData() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String&) override { return false; }
};

#endif
