#ifndef VESK_BEHAVIOUR_BTD_SETVARIABLE_H
#define VESK_BEHAVIOUR_BTD_SETVARIABLE_H

// The decorators that change variables around their child's run: a slot is applied when the
// decorator starts, when it is stopped (whether its child finished or was cut short), when the
// child succeeds and when it fails. A refused entry slot fails the start with nothing started.
// Set Variable assigns a value to a target; Expr. Set Variable evaluates an expression.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_VariableEvents : public Vesk_Behaviour_BTD_Base
{
public:
    Vesk_Behaviour_BTD_VariableEvents(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_VariableEvents() override {}

    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool OnStop() override;

protected:
    // False when the slot was refused; a slot with nothing to do answers true.
    virtual bool ApplySlot(u32 uEvent) = 0;
    // "D: <name>: ( <slot>, ... )" over the slots in use.
    void AppendSlotText(Kelto_String& rsText, const char* szSlot) const;

private:
    bool FinishWithChild();
};

class Vesk_Behaviour_BTD_SetVariable : public Vesk_Behaviour_BTD_VariableEvents
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTD_SetVariable(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_VariableEvents(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_SetVariable() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;

    bool ApplyAssignment(u32 uEvent);

protected:
    bool ApplySlot(u32 uEvent) override { return ApplyAssignment(uEvent); }
};

class Vesk_Behaviour_BTD_ExprSetVariable : public Vesk_Behaviour_BTD_VariableEvents
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uDEBUG_EXPRESSION_LENGTH = 64;

    Vesk_Behaviour_BTD_ExprSetVariable(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_VariableEvents(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_ExprSetVariable() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;

    bool ApplyExpression(u32 uEvent);

protected:
    bool ApplySlot(u32 uEvent) override { return ApplyExpression(uEvent); }
};

#endif
