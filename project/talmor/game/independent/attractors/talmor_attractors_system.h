#ifndef TALMOR_ATTRACTORS_SYSTEM_H
#define TALMOR_ATTRACTORS_SYSTEM_H

// One game-side handler per compiled attractor the engine holds when the game starts, filed
// by attractor ID for the run. A handler is handed its attractor's blueprint when there is one.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;

class Talmor_AttractorHandler
{
public:
    virtual ~Talmor_AttractorHandler() {}
    // Called once, right after construction, when the attractor has a blueprint.
    virtual void ApplyBlueprint(Kelto_Blueprint* pxBlueprint);
};

class Talmor_Attractors_System
{
public:
    static const u32 BLUEPRINT_TYPE_ATTRACTOR = 0xC06926BDu;

    static void Initialise();
    // Deletes every filed handler and leaves the registry empty and usable.
    static void Shutdown();

    static u32 GetNumHandlers();
    // Null when the ID has none.
    static Talmor_AttractorHandler* FindHandler(u32 uAttractorID);
    // Tests count the handlers that were made and handed a blueprint.
    typedef Talmor_AttractorHandler* (*HandlerFactory)();
    static void SetHandlerFactory(HandlerFactory pfnFactory);

private:
    static Kelto_TemplateTree<u32, Talmor_AttractorHandler*> s_xAttractorHandlers;
};

#endif
