#ifndef VESK_BEHAVIOUR_BTD_MOVEMENT_H
#define VESK_BEHAVIOUR_BTD_MOVEMENT_H

// Decorators for the movement below them. Movement Speed and Modify Path Find do nothing by
// themselves: the brain finds the nearest one above a movement that asks, active or not. Lock
// Node marks a location node occupied from its start to its stop.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_Speed : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTD_Speed(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_Speed() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    // The params' speed read afresh; 0.5 when it does not resolve to a float.
    f32 GetSpeed();
};

class Vesk_Behaviour_BTD_ModifyPathFind : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTD_ModifyPathFind(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_ModifyPathFind() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
};

class Vesk_Behaviour_BTD_LockNode : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_LockNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_uNodeGUID(999) {}
    ~Vesk_Behaviour_BTD_LockNode() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool OnStop() override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual bool ResolveNode();
    // Frees the node whatever else occupied it meanwhile: occupiers are not counted.
    void SetNodeLocked(bool bLocked);
    u32 GetNodeGUID() const { return m_uNodeGUID; }

private:
    u32 m_uNodeGUID;
};

#endif
