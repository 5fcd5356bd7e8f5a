/*
 * Makes a handler for each compiled attractor through a replaceable factory, offers it the
 * attractor's blueprint and files it by ID in a static tree that FindHandler reads. The engine's
 * attractor system and the blueprints have to be there before Initialise, and a factory set after
 * it has no effect on the handlers already made. The tree's handlers are owned here until
 * Shutdown.
 */
#include "project/talmor/game/independent/attractors/talmor_attractors_system.h"

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"

Kelto_TemplateTree<u32, Talmor_AttractorHandler*> Talmor_Attractors_System::s_xAttractorHandlers;

namespace
{
Talmor_AttractorHandler* MakeAttractorHandler()
{
    return KELTO_NEW Talmor_AttractorHandler();
}

Talmor_Attractors_System::HandlerFactory s_pfnHandlerFactory = &MakeAttractorHandler;
} // namespace

void Talmor_AttractorHandler::ApplyBlueprint(Kelto_Blueprint*) {}

// Null puts the default factory back, so Initialise can call the pointer without a check.
void Talmor_Attractors_System::SetHandlerFactory(HandlerFactory pfnFactory)
{
    s_pfnHandlerFactory = pfnFactory ? pfnFactory : &MakeAttractorHandler;
}

void Talmor_Attractors_System::Initialise()
{
    // Reports when the engine's attractor system was never created; nothing is filed then.
    Kelto_Attractor_System* pxSystem = Kelto_Attractor_System::GetInstance();
    if (!pxSystem)
        return;
    for (s32 i = 0; i < pxSystem->GetNumCompiledAttractors(); ++i)
    {
        const u32 uID = pxSystem->GetCompiledAttractor(i)->GetID();
        Talmor_AttractorHandler* pxHandler = s_pfnHandlerFactory();
        if (Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_ATTRACTOR, uID))
            pxHandler->ApplyBlueprint(pxBlueprint);
        // The handler filed first under an ID stays; a later one would be lost otherwise.
        if (!s_xAttractorHandlers.Add(uID, pxHandler))
            delete pxHandler;
    }
}

void Talmor_Attractors_System::Shutdown()
{
    // The tree holds plain pointers, so the handlers are deleted by hand before RemoveAll drops
    // the nodes; the other order would lose them.
    s_xAttractorHandlers.VisitInOrder([](u32, Talmor_AttractorHandler*& rpxHandler) {
        delete rpxHandler;
        rpxHandler = nullptr;
        return true;
    });
    s_xAttractorHandlers.RemoveAll();
}

u32 Talmor_Attractors_System::GetNumHandlers()
{
    return static_cast<u32>(s_xAttractorHandlers.GetNumberOfNodes());
}

Talmor_AttractorHandler* Talmor_Attractors_System::FindHandler(u32 uAttractorID)
{
    Talmor_AttractorHandler** ppxHandler = s_xAttractorHandlers.Find(uAttractorID, false);
    return ppxHandler ? *ppxHandler : nullptr;
}
