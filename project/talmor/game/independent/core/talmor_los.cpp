/*
 * Answers line-of-sight queries by combining a world query with a walk over the tree of renderable
 * entities, where a functor decides which entities count. The queries write into one shared
 * result: the world hit goes in first, and the entity pass then replaces it only with something
 * nearer. The functor carries the pointer to that result, so the pass reads its starting distance
 * from there and leaves its hits there. Since the next query overwrites the same object, a caller
 * must copy whatever it wants to keep.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/core/talmor_los.h"

#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
Kelto_LOS_Result s_xResult;
// Null selects the client actors' ragdoll list; a set test applies to every no-ragdoll functor
// from then on.
Talmor_LOS_NoRagdollFunctor::RagdollTest s_pfnRagdollTest = nullptr;

bool Contains(const u32* auList, u32 uCount, u32 uValue)
{
    for (u32 u = 0; u < uCount; ++u)
        if (auList[u] == uValue)
            return true;
    return false;
}

// Returns the same object each time, which is why use is confined to the main thread: two queries
// at once would mix their hits.
Kelto_LOS_Result& SharedResult()
{
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "The game's line-of-sight result is used off the main thread");
    return s_xResult;
}

void RunEntityPass(const Kelto_LOS_InputData* pxInput, const Talmor_LOS_Functor& xFunctor)
{
    Talmor_LOS::EntityPass(Kelto_Entity_Renderable::GetRawRenderableBVH(), pxInput, xFunctor);
}

// The world query into the shared result, then the entity pass limited to the world hit.
Kelto_LOS_Result* QueryWorldThenEntities(const Kelto_LOS_InputData& xInput, const Talmor_LOS_Functor& xFunctor)
{
    Kelto_LOS_Result& rxResult = SharedResult();
    // Assigned in place, so the result pointer the functor already holds stays valid and now sees
    // the world's distance.
    rxResult = *Kelto_LOS::QueryWorld(xInput);
    if (rxResult.m_bHitWorld)
    {
        // With a wall hit at 12 on a ray of range 50, the entities are tested with a range of 12,
        // so nothing behind the wall can win. The caller's input is const and stays as it was.
        Kelto_LOS_InputData xShortened = xInput;
        xShortened.m_fInitialMaximumRange = rxResult.m_fDistanceToIntersection;
        RunEntityPass(&xShortened, xFunctor);
        // An entity in front of the wall replaces it as the hit, so the result never claims both.
        if (rxResult.m_uEntityHit != 0)
            rxResult.m_bHitWorld = false;
    }
    else
    {
        RunEntityPass(&xInput, xFunctor);
    }
    return &rxResult;
}
} // namespace

Talmor_LOS_PhysicsObjectFunctor::Talmor_LOS_PhysicsObjectFunctor(Kelto_LOS_Result* pxResult, u32 uNumGuidExceptions,
                                                                 const u32* auGuid)
    : Talmor_LOS_Functor(pxResult), m_uNumGuidExceptions(uNumGuidExceptions), m_auGuid(auGuid)
{
    // The functor keeps the caller's pointer, so the list must outlive it. A count without a list
    // is reset to zero, which keeps Accepts from reading through null; no GUID is excluded then.
    if (uNumGuidExceptions != 0 && auGuid == nullptr)
    {
        KELTO_ASSERT(false, "Improper usage");
        m_uNumGuidExceptions = 0;
    }
}

bool Talmor_LOS_PhysicsObjectFunctor::Accepts(Kelto_Entity_Renderable* pxEntity) const
{
    const u16 usClassification = pxEntity->GetClassification();
    if (usClassification != KeltoEntityClass_PhysicsObject && usClassification != KeltoEntityClass_Lift)
        return false;
    return !Contains(m_auGuid, m_uNumGuidExceptions, pxEntity->GetGuid());
}

Talmor_LOS_ExceptionFunctor::Talmor_LOS_ExceptionFunctor(Kelto_LOS_Result* pxResult,
                                                         u32 uNumClassificationExceptions,
                                                         const u16* ausClassification, u32 uNumGuidExceptions,
                                                         const u32* auGuid)
    : Talmor_LOS_Functor(pxResult), m_uNumClassificationExceptions(uNumClassificationExceptions),
      m_ausClassification(ausClassification), m_uNumGuidExceptions(uNumGuidExceptions), m_auGuid(auGuid)
{
    // Each list is checked on its own, so a missing classification list still leaves the GUID
    // exceptions working, and the reverse.
    if (uNumClassificationExceptions != 0 && ausClassification == nullptr)
    {
        KELTO_ASSERT(false, "Improper usage");
        m_uNumClassificationExceptions = 0;
    }
    if (uNumGuidExceptions != 0 && auGuid == nullptr)
    {
        KELTO_ASSERT(false, "Improper usage");
        m_uNumGuidExceptions = 0;
    }
}

bool Talmor_LOS_ExceptionFunctor::Accepts(Kelto_Entity_Renderable* pxEntity) const
{
    const u16 usClassification = pxEntity->GetClassification();
    for (u32 u = 0; u < m_uNumClassificationExceptions; ++u)
        if (m_ausClassification[u] == usClassification)
            return false;
    return !Contains(m_auGuid, m_uNumGuidExceptions, pxEntity->GetGuid());
}

bool Talmor_LOS_NoRagdollFunctor::Accepts(Kelto_Entity_Renderable* pxEntity) const
{
    // The client actors' ragdoll list, unless another test is installed.
    if (s_pfnRagdollTest)
        return !s_pfnRagdollTest(pxEntity);
    return !Talmor_ClientEntity_Actor::IsInRagdollList(pxEntity);
}

// Passing null brings back the default ragdoll list.
void Talmor_LOS_NoRagdollFunctor::SetRagdollTest(RagdollTest pfnTest) { s_pfnRagdollTest = pfnTest; }

Kelto_LOS_Result& Talmor_LOS::GetSharedResult() { return SharedResult(); }

// Walks the tree without recursion and keeps the nearest accepted hit. The functor's result must
// already hold a valid distance, from a world query or Initialise, because boxes are culled
// against it. On an early return the result stays untouched, so an earlier world hit stands.
void Talmor_LOS::EntityPass(const Kelto_DynamicBVH& xTree, const Kelto_LOS_InputData* pxInput,
                            const Talmor_LOS_Functor& xFunctor)
{
    if (!pxInput)
    {
        KELTO_ASSERT(false, "LOS, input data is null");
        return;
    }
    if (!Kelto_Network::IsClient())
    {
        KELTO_ASSERT(false, "Only valid to test LOS with Functor on clients");
        return;
    }
    const Kelto_DynamicBVH_Node* pxNodes = xTree.GetNodes();
    if (!pxNodes)
        return;
    Kelto_LOS_Result& rxResult = *xFunctor.GetResult();
    const Kelto_LOS_InputData& xInput = *pxInput;

    float afInverse[3];
    const float afDirection[3] = {xInput.m_xDirection.x, xInput.m_xDirection.y, xInput.m_xDirection.z};
    // Direction components close to zero get an inverse of 0 instead of a huge or infinite
    // quotient.
    for (u32 u = 0; u < 3; ++u)
        afInverse[u] = Kelto_Maths::Abs(afDirection[u]) < Kelto_DynamicBVH::MIN_DIRECTION ? 0.0f : 1.0f / afDirection[u];
    const Kelto_Vector_3 xOneOverBeta(afInverse[0], afInverse[1], afInverse[2]);

    float fDistance = rxResult.m_fDistanceToIntersection;
    // The box test writes the entry distance into its last argument, so it gets a copy and
    // fDistance stays the culling limit.
    float fRootDistance = fDistance;
    if (!pxNodes[0].m_xBox.IntersectsRay(xInput.m_xStart, xOneOverBeta, fRootDistance))
        return;

    // Depth-first with both children pushed: the stack never holds more entries
    // than the tree has nodes, so a tree deeper than the usual 32 levels moves
    // its stack to the heap instead of being cut short.
    const u32 uNumNodes = xTree.GetNumNodes();
    u32 auStack[Kelto_DynamicBVH::STACK_SIZE];
    std::vector<u32> auDeepStack;
    u32* puStack = auStack;
    u32 uCapacity = Kelto_DynamicBVH::STACK_SIZE;
    u32 uDepth = 0;
    puStack[uDepth++] = 0;
    while (uDepth)
    {
        const u32 uNode = puStack[--uDepth];
        if (uNode >= uNumNodes)
            continue;
        const Kelto_DynamicBVH_Node& xNode = pxNodes[uNode];
        if (xNode.m_pxObject)
        {
            Kelto_Entity_Renderable* pxEntity = xNode.m_pxObject;
            if (xInput.m_uEntityToIgnore != 0 && pxEntity->GetGuid() == xInput.m_uEntityToIgnore)
                continue;
            // The filter runs first, so a rejected entity never touches the result. Each hit
            // shortens the limit for the boxes tested afterwards.
            if (xFunctor.Accepts(pxEntity) && pxEntity->TestLineOfSight(xInput, rxResult))
                fDistance = rxResult.m_fDistanceToIntersection;
            continue;
        }
        const u32 c = xNode.m_uFirstChild;
        // Node 0 is the root and can't be a child, so 0 marks a node without children. Siblings
        // lie side by side at c and c + 1.
        if (c == 0 || c + 1 >= uNumNodes)
            continue;
        float fLeftDistance = fDistance;
        float fRightDistance = fDistance;
        const bool bLeft = pxNodes[c].m_xBox.IntersectsRay(xInput.m_xStart, xOneOverBeta, fLeftDistance);
        const bool bRight = pxNodes[c + 1].m_xBox.IntersectsRay(xInput.m_xStart, xOneOverBeta, fRightDistance);
        // Checked before the pushes because one step can add two entries: with a capacity of 32, a
        // depth of 31 already moves the stack. The pending entries are copied before puStack is
        // switched over.
        if (uDepth + 2 > uCapacity)
        {
            auDeepStack.assign(puStack, puStack + uDepth);
            auDeepStack.resize(uNumNodes + 2);
            puStack = auDeepStack.data();
            uCapacity = static_cast<u32>(auDeepStack.size());
        }
        // The nearer child is pushed last and so popped first. With left at 4 and right at 9, left
        // is walked first; a hit there at 5 then culls the boxes below right that start beyond 5.
        if (bLeft && bRight && fRightDistance > fLeftDistance)
        {
            puStack[uDepth++] = c + 1;
            puStack[uDepth++] = c;
        }
        else
        {
            if (bLeft)
                puStack[uDepth++] = c;
            if (bRight)
                puStack[uDepth++] = c + 1;
        }
    }
}

Kelto_LOS_Result* Talmor_LOS::QueryWorldAndPhysicsObjects(const Kelto_LOS_InputData& xInput,
                                                          u32 uNumGuidExceptions, const u32* auGuid)
{
    const Talmor_LOS_PhysicsObjectFunctor xFunctor(&SharedResult(), uNumGuidExceptions, auGuid);
    return QueryWorldThenEntities(xInput, xFunctor);
}

Kelto_LOS_Result* Talmor_LOS::QueryPhysicsObjects(const Kelto_LOS_InputData& xInput, u32 uNumGuidExceptions,
                                                  const u32* auGuid)
{
    Kelto_LOS_Result& rxResult = SharedResult();
    // No world query fills the result here, so it must be reset to the full range, or the previous
    // query's distance would limit this one.
    rxResult.Initialise(xInput.m_fInitialMaximumRange);
    const Talmor_LOS_PhysicsObjectFunctor xFunctor(&rxResult, uNumGuidExceptions, auGuid);
    RunEntityPass(&xInput, xFunctor);
    return &rxResult;
}

Kelto_LOS_Result* Talmor_LOS::QueryWorldAndEntities(const Kelto_LOS_InputData& xInput,
                                                    u32 uNumClassificationExceptions, const u16* ausClassification,
                                                    u32 uNumGuidExceptions, const u32* auGuid)
{
    const Talmor_LOS_ExceptionFunctor xFunctor(&SharedResult(), uNumClassificationExceptions, ausClassification,
                                               uNumGuidExceptions, auGuid);
    Kelto_LOS_Result* pxResult = QueryWorldThenEntities(xInput, xFunctor);
    static const u32 s_uLOSCategory = Kelto_GetHashID("LOS");
    // Debug drawing only: the arrow runs from the start to the final distance, after entities have
    // had their chance to shorten it.
    if (pxResult && Kelto_Primitive_Render::IsCategoryEnabled(s_uLOSCategory))
        Kelto_Primitive_Render::AddArrowIfEnabled(
            xInput.m_xStart, xInput.m_xStart + xInput.m_xDirection * pxResult->m_fDistanceToIntersection, 0x20FF8000,
            0.125f, 0.0f);
    return pxResult;
}

Kelto_LOS_Result* Talmor_LOS::QueryWorldAndEntitiesExceptRagdolls(const Kelto_LOS_InputData& xInput)
{
    const Talmor_LOS_NoRagdollFunctor xFunctor(&SharedResult());
    return QueryWorldThenEntities(xInput, xFunctor);
}
