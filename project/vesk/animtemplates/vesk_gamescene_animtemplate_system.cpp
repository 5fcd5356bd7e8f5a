/*
 * Keeps the loaded templates in two indexes over the same pointers: a tree keyed by ID, which owns
 * them, and a library searched by meta tags. RegisterTemplate fills both, GetTemplate reads the
 * tree and FindTemplateID the library, handing back an ID for GetTemplate. All state is static,
 * and nothing here takes a lock. The factory has to be set before Initialise, which makes the game
 * interface object that Shutdown deletes.
 */
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"

#include <cstdarg>
#include <cstdio>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"

namespace
{
const u32 uTEMPLATE_LIBRARY_BUCKETS = 128;

// Compares instead of subtracting because the values are unsigned: 0x80000001 against 0 must give
// 1, while their difference read as an int would be negative.
int CompareTemplateIDs(u32 uA, u32 uB)
{
    return uA < uB ? -1 : (uA > uB ? 1 : 0);
}

typedef Kelto_TemplateTree<u32, Vesk_Gamescene_AnimTemplate*, &CompareTemplateIDs> TemplateRegistry;

TemplateRegistry& Registry()
{
    static TemplateRegistry s_xTemplateRegistry;
    return s_xTemplateRegistry;
}

Kelto_MetaTaggedResource_Library<Vesk_Gamescene_AnimTemplate>& Library()
{
    static Kelto_MetaTaggedResource_Library<Vesk_Gamescene_AnimTemplate> s_xTemplateLibrary(uTEMPLATE_LIBRARY_BUCKETS);
    return s_xTemplateLibrary;
}

// Owned here; null before Initialise, after Shutdown, or when no factory was set.
Vesk_Gamescene_AnimTemplate_GameInterface* s_pxGameInterface = nullptr;
Vesk_Gamescene_AnimTemplate_System::GameInterfaceFactory s_pfnGameInterfaceFactory = nullptr;

// Data that matches twice stays so for every actor at every frame.
Kelto_ReportLimiter s_xTemplateMatchReports;

void DeleteRegisteredTemplate(u32, Vesk_Gamescene_AnimTemplate** ppxTemplate)
{
    delete *ppxTemplate;
    *ppxTemplate = nullptr;
}
} // namespace

void Vesk_Gamescene_AnimTemplate_System::Initialise()
{
    // A repeated Initialise replaces the old interface object instead of leaking it. Registered
    // templates are left alone.
    delete s_pxGameInterface;
    s_pxGameInterface = s_pfnGameInterfaceFactory ? s_pfnGameInterfaceFactory() : nullptr;
}

void Vesk_Gamescene_AnimTemplate_System::Shutdown()
{
    // The library points at templates the registry is about to delete, so it is emptied first. The
    // tree's nodes go last, since the traversal needs them to reach each template. The factory
    // stays set, so a later Initialise can make a new interface object.
    Library().Clear();
    Registry().Traverse(&DeleteRegisteredTemplate);
    Registry().RemoveAll();
    delete s_pxGameInterface;
    s_pxGameInterface = nullptr;
}

bool Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(Vesk_Gamescene_AnimTemplate* pxTemplate)
{
    // Add refuses an ID already in use. Returning before the library is touched keeps both indexes
    // in step and leaves ownership with the caller; after success the registry owns the template.
    if (!pxTemplate || !Registry().Add(pxTemplate->GetID(), pxTemplate))
        return false;
    Library().Register(pxTemplate->GetID(), pxTemplate);
    return true;
}

Vesk_Gamescene_AnimTemplate* Vesk_Gamescene_AnimTemplate_System::GetTemplate(u32 uTemplateID)
{
    if (uTemplateID == Vesk_Gamescene_AnimTemplate::uNO_TEMPLATE)
        return nullptr;
    // Find gives the address of the stored pointer, or null when the ID is not there.
    Vesk_Gamescene_AnimTemplate** ppxTemplate = Registry().Find(uTemplateID, false);
    return ppxTemplate ? *ppxTemplate : nullptr;
}

u32 Vesk_Gamescene_AnimTemplate_System::FindTemplateID(const Kelto_MetaTag_Query& xQuery)
{
    Kelto_MetaTaggedResource_Library<Vesk_Gamescene_AnimTemplate>::ResourceList xFound;
    if (!Library().FindResource(xQuery, xFound) || xFound.GetSize() == 0)
        return Vesk_Gamescene_AnimTemplate::uNO_TEMPLATE;
    // Several matches are reported as a data error, yet the first is still returned. The limiter
    // is asked only when there is something to report.
    if (xFound.GetSize() > 1 && s_xTemplateMatchReports.Allow())
    {
        char acText[2048];
        Kelto_StringBuffer<256> xQueryText;
        xQuery.AppendToText(xQueryText, &Kelto_MetaTag_Library::GetGlobal());
        int iUsed = std::snprintf(acText, sizeof(acText),
                                  "We have found %u matches for this query, expecting at most 1.\nQuery: %s\nTemplates found:",
                                  xFound.GetSize(), xQueryText.GetString());
        // snprintf returns the length it wanted to write, so iUsed can pass the end of the buffer.
        // With 2040 characters used, a line of 12 makes 2052, and the test against 2048 ends the
        // loop before the remaining size would wrap.
        for (u32 u = 0; u < xFound.GetSize() && iUsed >= 0 && (size_t)iUsed < sizeof(acText); ++u)
            iUsed += std::snprintf(acText + iUsed, sizeof(acText) - (size_t)iUsed, "\n\t0x%08X", xFound[u]->GetID());
        KELTO_ASSERTF(false, "%s", acText);
    }
    return xFound[0]->GetID();
}

u32 Vesk_Gamescene_AnimTemplate_System::GetNumTemplates()
{
    return (u32)Registry().GetNumberOfNodes();
}

void Vesk_Gamescene_AnimTemplate_System::SetGameInterfaceFactory(GameInterfaceFactory pfnFactory)
{
    s_pfnGameInterfaceFactory = pfnFactory;
}

Vesk_Gamescene_AnimTemplate_GameInterface* Vesk_Gamescene_AnimTemplate_System::GetGameInterface()
{
    return s_pxGameInterface;
}
