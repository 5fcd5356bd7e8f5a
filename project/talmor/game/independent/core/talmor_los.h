#ifndef TALMOR_LOS_H
#define TALMOR_LOS_H

// The game's line-of-sight queries: the static world first, then the client
// entities of the renderable BVH that the query's filter lets through. Every
// query overwrites one shared result (separate from the engine's) and returns
// its address: main thread only, valid until the next game query.

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/maths/kelto_los_records.h"

class Kelto_Entity_Renderable;

// Decides which entities an entity pass tests.
class Talmor_LOS_Functor
{
public:
    explicit Talmor_LOS_Functor(Kelto_LOS_Result* pxResult) : m_pxResult(pxResult) {}
    virtual ~Talmor_LOS_Functor() {}
    virtual bool Accepts(Kelto_Entity_Renderable* pxEntity) const = 0;
    Kelto_LOS_Result* GetResult() const { return m_pxResult; }

protected:
    Kelto_LOS_Result* m_pxResult;
};

// Physics objects and lifts whose GUID is not in the list.
class Talmor_LOS_PhysicsObjectFunctor : public Talmor_LOS_Functor
{
public:
    Talmor_LOS_PhysicsObjectFunctor(Kelto_LOS_Result* pxResult, u32 uNumGuidExceptions, const u32* auGuid);
    bool Accepts(Kelto_Entity_Renderable* pxEntity) const override;

private:
    u32 m_uNumGuidExceptions;
    const u32* m_auGuid;
};

// Every entity whose classification and GUID are in neither list.
class Talmor_LOS_ExceptionFunctor : public Talmor_LOS_Functor
{
public:
    Talmor_LOS_ExceptionFunctor(Kelto_LOS_Result* pxResult, u32 uNumClassificationExceptions,
                                const u16* ausClassification, u32 uNumGuidExceptions, const u32* auGuid);
    bool Accepts(Kelto_Entity_Renderable* pxEntity) const override;

private:
    u32 m_uNumClassificationExceptions;
    const u16* m_ausClassification;
    u32 m_uNumGuidExceptions;
    const u32* m_auGuid;
};

// Every entity except client actors that have become ragdolls.
class Talmor_LOS_NoRagdollFunctor : public Talmor_LOS_Functor
{
public:
    // Answers whether the entity is a client actor in the client actors' ragdoll list.
    typedef bool (*RagdollTest)(Kelto_Entity_Renderable* pxEntity);

    explicit Talmor_LOS_NoRagdollFunctor(Kelto_LOS_Result* pxResult) : Talmor_LOS_Functor(pxResult) {}
    bool Accepts(Kelto_Entity_Renderable* pxEntity) const override;

    // Replaces the client actors' ragdoll-list test (null: theirs again).
    static void SetRagdollTest(RagdollTest pfnTest);
};

class Talmor_LOS
{
public:
    static Kelto_LOS_Result* QueryWorldAndPhysicsObjects(const Kelto_LOS_InputData& xInput, u32 uNumGuidExceptions,
                                                         const u32* auGuid);
    // The entity pass only; the result starts from the input's range.
    static Kelto_LOS_Result* QueryPhysicsObjects(const Kelto_LOS_InputData& xInput, u32 uNumGuidExceptions,
                                                 const u32* auGuid);
    static Kelto_LOS_Result* QueryWorldAndEntities(const Kelto_LOS_InputData& xInput,
                                                   u32 uNumClassificationExceptions, const u16* ausClassification,
                                                   u32 uNumGuidExceptions, const u32* auGuid);
    static Kelto_LOS_Result* QueryWorldAndEntitiesExceptRagdolls(const Kelto_LOS_InputData& xInput);

    // Walks the tree nearest boxes first and lets each accepted leaf lower the
    // functor's result. Only where this machine runs the client side.
    static void EntityPass(const Kelto_DynamicBVH& xTree, const Kelto_LOS_InputData* pxInput,
                           const Talmor_LOS_Functor& xFunctor);

    static Kelto_LOS_Result& GetSharedResult();

    // Set while an AI line-of-sight query runs (Talmor_LOS_AIQueryScope): entity hit tests
    // then pass over entities that are transparent to the AI.
    static bool IsAIQuery() { return s_bAIQuery; }

private:
    friend class Talmor_LOS_AIQueryScope;
    static inline bool s_bAIQuery = false;
};

// Marks the AI line-of-sight queries made while it lives; cleared however the scope is left.
class Talmor_LOS_AIQueryScope
{
public:
    Talmor_LOS_AIQueryScope() : m_bWasSet(Talmor_LOS::s_bAIQuery) { Talmor_LOS::s_bAIQuery = true; }
    ~Talmor_LOS_AIQueryScope() { Talmor_LOS::s_bAIQuery = m_bWasSet; }
    Talmor_LOS_AIQueryScope(const Talmor_LOS_AIQueryScope&) = delete;
    Talmor_LOS_AIQueryScope& operator=(const Talmor_LOS_AIQueryScope&) = delete;

private:
    bool m_bWasSet;
};

#endif
