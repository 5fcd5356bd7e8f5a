/*
 * Answers single-hit ray queries against the static world, the entities or both. Each query resets
 * s_xResult to the ray's range, lets the tests shorten its distance as they find nearer hits, then
 * draws the ray as a debug arrow. The debug category has to be registered through Initialise
 * before those arrows are filed under it.
 */
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"

Kelto_LOS_Result Kelto_LOS::s_xResult;

namespace
{
u32 s_uLOSDebugCategory = 0;
}

void Kelto_LOS::Initialise()
{
    s_uLOSDebugCategory = Kelto_Primitive_Render::RegisterDebugFlag("LOS", false);
}

void Kelto_LOS::Shutdown() {}

void Kelto_LOS::BeginFrame() {}

bool Kelto_LOS::QueryStaticWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    if (!Kelto_Physics_Environment::RayQuery(xInput, rxResult))
        return false;
    // Needs the hash that RayQuery has just written, so the lookup runs after a hit.
    rxResult.m_pxMaterial = Kelto_MaterialResponse_System::GetMaterialResponse(rxResult.m_uMaterialHash, true);
    return true;
}

Kelto_LOS_Result* Kelto_LOS::QueryWorld(const Kelto_LOS_InputData& xInput)
{
    s_xResult.Initialise(xInput.m_fInitialMaximumRange);
    s_xResult.m_bHitWorld = QueryStaticWorld(xInput, s_xResult);
    DebugRenderRay(xInput, 0x20FFFF00u);
    return &s_xResult;
}

Kelto_LOS_Result* Kelto_LOS::QueryEntities(const Kelto_LOS_InputData& xInput)
{
    s_xResult.Initialise(xInput.m_fInitialMaximumRange);
    Kelto_Entity_System::QueryLOS(&xInput, &s_xResult);
    DebugRenderRay(xInput, 0x20FF8000u);
    return &s_xResult;
}

// The world goes first so that its hit can shorten the entity search. With range 100, a wall at 40
// and an entity at 25, the result ends at 25 with m_bHitWorld false; an entity at 60 is out of
// range and the wall stays.
Kelto_LOS_Result* Kelto_LOS::QueryWorldAndEntities(const Kelto_LOS_InputData& xInput)
{
    s_xResult.Initialise(xInput.m_fInitialMaximumRange);
    if (QueryStaticWorld(xInput, s_xResult))
    {
        // Entities behind the world hit are culled by the shortened range.
        Kelto_LOS_InputData xShortened = xInput;
        xShortened.m_fInitialMaximumRange = s_xResult.m_fDistanceToIntersection;
        Kelto_Entity_System::QueryLOS(&xShortened, &s_xResult);
        s_xResult.m_bHitWorld = s_xResult.m_uEntityHit == 0;
    }
    else
    {
        Kelto_Entity_System::QueryLOS(&xInput, &s_xResult);
    }
    DebugRenderRay(xInput, 0x20FF0000u);
    return &s_xResult;
}

// Reads the shared result, so it must run after the query has filled it.
void Kelto_LOS::DebugRenderRay(const Kelto_LOS_InputData& xInput, u32 uColour)
{
    const Kelto_Vector_3 xEnd = xInput.m_xStart + xInput.m_xDirection * s_xResult.m_fDistanceToIntersection;
    Kelto_Primitive_Render::SetDrawParameters(1.0f, s_uLOSDebugCategory, true);
    Kelto_Primitive_Render::AddArrowIfEnabled(xInput.m_xStart, xEnd, uColour, 0.125f, 0.0f);
}
