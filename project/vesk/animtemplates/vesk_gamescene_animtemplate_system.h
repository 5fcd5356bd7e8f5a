#ifndef VESK_GAMESCENE_ANIMTEMPLATE_SYSTEM_H
#define VESK_GAMESCENE_ANIMTEMPLATE_SYSTEM_H

// Every game-scene animation template loaded during the run, found by ID and
// by meta tags. Levels add their templates and never remove them: the first
// template loaded under an ID stays in use until the AI framework shuts down.

#include "kelto/independent/core/kelto_types.h"

class Kelto_MetaTag_Query;
class Vesk_Gamescene_AnimTemplate;

// The game's object that the template system keeps for the run.
class Vesk_Gamescene_AnimTemplate_GameInterface
{
public:
    virtual ~Vesk_Gamescene_AnimTemplate_GameInterface() {}
};

class Vesk_Gamescene_AnimTemplate_System
{
public:
    typedef Vesk_Gamescene_AnimTemplate_GameInterface* (*GameInterfaceFactory)();

    static void Initialise();
    // Deletes every template; pointers handed out before are invalid afterwards.
    static void Shutdown();

    // False when the ID is registered already; the caller keeps (and deletes) the template.
    static bool RegisterTemplate(Vesk_Gamescene_AnimTemplate* pxTemplate);
    static Vesk_Gamescene_AnimTemplate* GetTemplate(u32 uTemplateID);
    // The first template registered under the tag list the query finds, 0xFFFFFFFF for none.
    static u32 FindTemplateID(const Kelto_MetaTag_Query& xQuery);

    static u32 GetNumTemplates();
    // The game installs the maker of its interface object before start-up.
    static void SetGameInterfaceFactory(GameInterfaceFactory pfnFactory);
    static Vesk_Gamescene_AnimTemplate_GameInterface* GetGameInterface();
};

#endif
