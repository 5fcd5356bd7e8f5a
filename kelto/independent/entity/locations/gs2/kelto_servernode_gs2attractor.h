#ifndef KELTO_SERVERNODE_GS2ATTRACTOR_H
#define KELTO_SERVERNODE_GS2ATTRACTOR_H

// A game-scene node that recruits one AI actor for itself. While active and free
// it pulses about four times a second, offering itself to nearby candidates (any
// actor, one named actor or actors of one blueprint; in rotation, nearest first or
// farthest first) until one accepts. The accepted actor walks to it running the
// en-route tree and then uses it like any game-scene node; when the actor lets go
// the attractor switches itself off. It derives virtually from the game-scene node
// so that a game class may join it with another class built on that node and still
// hold one node.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"

class Kelto_ServerEntity_PhysicalObject;

class Kelto_ServerNode_GS2Attractor : public virtual Kelto_ServerNode_GS2Node
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 5;
    static const u32 REGISTRY_LOG2_BINS = 5;
    static constexpr float PULSE_INTERVAL = 0.25f;

    enum : s32
    {
        ORDER_ROTATION = 0,
        ORDER_NEAREST_FIRST = 1,
        TARGET_ANY = 0,
        TARGET_SINGLE = 1,
        TARGET_BLUEPRINT = 2,
    };

    Kelto_ServerNode_GS2Attractor(u32 uGuid, u16 usClassification = 82);
    ~Kelto_ServerNode_GS2Attractor() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    virtual void Pulse();
    virtual void CancelAttraction();
    virtual void PulseEntity(Kelto_ServerEntity_PhysicalObject* pxEntity);

    bool IsAttracting() const { return m_uAttractedGuid != KELTO_GUID_UNREGISTERED_VALUE; }
    void SetAttractedGuid(u32 uGuid) { m_uAttractedGuid = uGuid; }
    u32 GetAttractedGuid() const { return m_uAttractedGuid; }
    Vesk_BehaviourTree* GetEnRouteTree() const;
    void StopAttractingMe(u32 uAttractedGuid);
    // The per-frame step with the frame's game time, which Update takes from the timers.
    void UpdatePulse(float fGameFrameTime);

    float GetRadius() const { return m_fRadius; }
    s32 GetOrderMode() const { return m_iOrderMode; }
    s32 GetTargetMode() const { return m_iTargetMode; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    const Kelto_Any_Blueprint& GetBlueprintFilter() const { return m_xBlueprintFilter; }
    u32 GetEnRouteTreeKey() const { return m_uEnRouteTreeKey; }
    bool OwnsEnRouteTree() const { return m_bOwnsEnRouteTree; }
    float GetPulseTimer() const { return m_fPulseTimer; }
    u32 GetPulseCounter() const { return m_uPulseCounter; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_GS2Attractor* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_GS2Attractor>& GetList();

protected:
    static const u32 KELTO_GUID_UNREGISTERED_VALUE = 999;

    // The attractor's own messages (its en-route tree, the relay to the attracted
    // actor), without the game-scene node's handler.
    bool HandleAttractorMessage(Kelto_Message* pxMessage);
    // Whether a candidate of the pass may be offered the attractor (modes 0 and 2).
    bool Qualifies(Kelto_ServerEntity_PhysicalObject* pxCandidate, float& rfDistanceSquared);
    void ReleaseEnRouteTree();

    u32 m_uPulseCounter;
    float m_fPulseTimer;
    float m_fRadius;
    s32 m_iOrderMode;
    s32 m_iTargetMode;
    u32 m_uTargetGuid;
    Kelto_Any_Blueprint m_xBlueprintFilter;
    u32 m_uAttractedGuid;
    u32 m_uEnRouteTreeKey;
    bool m_bOwnsEnRouteTree;
};

#endif
