/*
 * Declares the engine's implementation of the expression service interface, through which
 * expression code works on blackboards and entities without including their headers. Calls arrive
 * through the base class pointer installed at start-up, and the class adds no data members, so its
 * methods depend only on their arguments and on engine state.
 */
#ifndef KELTO_ENGINE_EXPRESSIONSERVICES_H
#define KELTO_ENGINE_EXPRESSIONSERVICES_H

// The engine's answers to what expressions and flow graphs reach: blackboards,
// server entities and their properties, the server's property service and the
// level's static message blocks.

#include "kelto/independent/core/kelto_any_expression.h"

class Kelto_Engine_ExpressionServices : public Kelto_Any_ExpressionServices
{
public:
    bool GetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID, Kelto_Any_Type& rxOut) override;
    bool SetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID, const Kelto_Any_Type& xValue) override;
    const char* GetBlackboardName(Kelto_Blackboard* pxBlackboard) override;
    const char* GetVariableName(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID) override;

    // Entities are named by GUID throughout, never by pointer, so a caller holds nothing that
    // could dangle when an entity is removed.
    bool ServerEntityExists(u32 uGUID) override;
    bool GetEntityProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                           const Kelto_Any_Type& xArgument) override;
    bool SetEntityProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                           const Kelto_Any_Type& xArgument) override;
    bool GetServerProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                           const Kelto_Any_Type& xArgument) override;
    bool SetServerProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                           const Kelto_Any_Type& xArgument) override;

    // Blackboards made here are released with DestroyBlackboard; ReadBlackboard fills one that
    // already exists and does not allocate it.
    Kelto_Blackboard* CreateBlackboard() override;
    void DestroyBlackboard(Kelto_Blackboard* pxBlackboard) override;
    bool ReadBlackboard(Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream) override;
    void WriteBlackboard(const Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream) override;
    u32 GetBlackboardHashID(const Kelto_Blackboard* pxBlackboard) override;

    void SendStaticMessageBlock(u16 usBlockIndex, u32 uSenderGUID, f32 fExtraDelay) override;

    // The one object the engine installs at start-up.
    static Kelto_Engine_ExpressionServices& Get();
};

#endif
