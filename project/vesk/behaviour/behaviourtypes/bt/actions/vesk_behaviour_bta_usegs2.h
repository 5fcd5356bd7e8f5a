#ifndef VESK_BEHAVIOUR_BTA_USEGS2_H
#define VESK_BEHAVIOUR_BTA_USEGS2_H

// An action that sends the owner to a game-scene node: it hands the node to the brain,
// which makes a game-scene actor its top behaviour, or runs such an actor as its own
// child and mirrors the child's result.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_UseGS2 : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 5;

    Vesk_Behaviour_BTA_UseGS2(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_uNodeGUID(999), m_bRunAsChild(false), m_bTeleportToNode(false)
    {
    }
    ~Vesk_Behaviour_BTA_UseGS2() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;

    bool ResolveParams();
    u32 GetNodeGUID() const { return m_uNodeGUID; }
    bool GetRunAsChild() const { return m_bRunAsChild; }
    bool GetTeleportToNode() const { return m_bTeleportToNode; }
    // The use-node message: node GUID, teleport byte, force byte, two unused bytes.
    static const u32 uUSE_NODE_MESSAGE_SIZE = 8;

private:
    // A use-node message with this node and the force byte.
    Kelto_Message* AllocateUseNodeMessage(bool bForce) const;

    u32 m_uNodeGUID;
    bool m_bRunAsChild;
    bool m_bTeleportToNode;
};

#endif
