#ifndef VESK_BEHAVIOURPARAMS_GS2_H
#define VESK_BEHAVIOURPARAMS_GS2_H

// The parameter records of the three game-scene behaviours, read with the trees that
// game-scene nodes, links and attractors carry. Level logic can change a node record's
// waiting parameters at run time; behaviours built before keep what they copied.

#include "project/vesk/behaviour/vesk_behaviourparams.h"

class Vesk_BehaviourParams_GS2Node : public Vesk_BehaviourParams
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // Mask word, flag byte and its padding, template, exit condition and two timeouts.
    static const u32 uSET_NODE_PARAMS_PAYLOAD = 24;

    Vesk_BehaviourParams_GS2Node(u32 uParamsType = VESK_BP_TYPE_GS2_NODE, u32 uBehaviourType = VESK_BEHAVIOUR_TYPE_GS2_NODE);
    ~Vesk_BehaviourParams_GS2Node() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "GS2 Node"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;

    bool m_bFinishAtOnce;
    u32 m_uAnimTemplateId;
    s32 m_eExitCondition;
    f32 m_fMinTimeout;
    f32 m_fMaxTimeout;
};

class Vesk_BehaviourParams_GS2Spline : public Vesk_BehaviourParams
{
public:
    static const u32 uCHUNK_VERSION = 5;

    Vesk_BehaviourParams_GS2Spline(u32 uParamsType = VESK_BP_TYPE_GS2_SPLINE,
                                   u32 uBehaviourType = VESK_BEHAVIOUR_TYPE_GS2_SPLINE);
    ~Vesk_BehaviourParams_GS2Spline() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "GS2 Spline"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uAnimTemplateId;
    s32 m_eMoveMode;
    f32 m_fOffsetRadius;
    bool m_bKeepMomentum;
    bool m_bUseOffsetRadius;
    bool m_bAuxFlag;
    s32 m_iRetries;
};

class Vesk_BehaviourParams_GS2AttractorEnRoute : public Vesk_BehaviourParams
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_GS2AttractorEnRoute(u32 uParamsType = VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE,
                                             u32 uBehaviourType = VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE);
    ~Vesk_BehaviourParams_GS2AttractorEnRoute() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "GS2 Attractor En-Route"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool m_bUseOffsetRadius;
    f32 m_fOffsetRadius;
    s32 m_iRetries;
};

#endif
