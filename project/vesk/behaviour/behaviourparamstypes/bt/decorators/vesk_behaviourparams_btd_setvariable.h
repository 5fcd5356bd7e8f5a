#ifndef VESK_BEHAVIOURPARAMS_BTD_SETVARIABLE_H
#define VESK_BEHAVIOURPARAMS_BTD_SETVARIABLE_H

// The parameters of the decorators that change variables around their child's run: one slot
// for each of the entry, the exit, the child's success and its failure. Set Variable keeps an
// assignment in each slot, Expr. Set Variable an expression.

#include "kelto/independent/core/kelto_any_expression.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

enum VESK_BTD_VARIABLE_EVENT : u32
{
    VESK_BTD_VARIABLE_EVENT_ENTRY = 0,
    VESK_BTD_VARIABLE_EVENT_EXIT = 1,
    VESK_BTD_VARIABLE_EVENT_SUCCESS = 2,
    VESK_BTD_VARIABLE_EVENT_FAILURE = 3,
    VESK_BTD_VARIABLE_EVENT_COUNT = 4,
};

const char* Vesk_BTD_GetVariableEventName(u32 uEvent);

// Reads a stored slot count: counts above the four slots are kept so their entries can be read
// and dropped; a count the bytes left cannot hold is refused with a report.
bool Vesk_BTD_ReadSlotCount(Kelto_Chunk_Stream& xStream, u32 uMinSlotBytes, const char* szClass, u32& ruCount);

// An unset target does not resolve, so the slot does nothing.
struct Vesk_BTD_Assignment
{
    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xValue;
};

struct Vesk_BTD_ExpressionSlot
{
    bool m_bEnabled = false;
    Kelto_Any_Expression m_xExpression;
};

class Vesk_BehaviourParams_BTD_SetVariable : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTD_SetVariable(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTD_SetVariable() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set Variable"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_BTD_Assignment m_axAssignments[VESK_BTD_VARIABLE_EVENT_COUNT];
};

class Vesk_BehaviourParams_BTD_ExprSetVariable : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_ExprSetVariable(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTD_ExprSetVariable() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Expr. Set Variable"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_BTD_ExpressionSlot m_axExpressions[VESK_BTD_VARIABLE_EVENT_COUNT];
};

#endif
