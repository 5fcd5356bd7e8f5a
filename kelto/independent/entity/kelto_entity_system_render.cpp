// The entity system's frame steps that are not about game state: rendering the
// visible renderables, debug rendering of chosen entities and categories, the
// per-classification timing statistics, and the "Entity." console items.

#include <cctype>
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include <cstdlib>
#include <map>
#include <string>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_renderview.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityhandlingstats.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"

namespace
{
const int CPU_PROFILE_ENTITY_RENDER = 28;
const int CPU_PROFILE_DEBUG = 77;
const u32 CPU_PROFILE_DEBUG_CATEGORY = 69;
const u32 DEBUG_SET_LOG2_BINS = 5;

// These switches live in one file-wide instance because RegisterConsoleItems hands the addresses
// of several of its fields to the console. The instance must therefore keep its address for as
// long as those variables exist; moving a bound field into a temporary or reallocated object would
// leave the console writing to dead memory.
struct RenderState
{
    bool bDebugRenderEnabled = true;
    bool bRenderingUsesBVH = true;
    bool bClientPosOriRender = false;
    bool bServerPosOriRender = false;
    // In metres, as the command's help text prints it. The console keeps it between 5 and 999.9,
    // and Command_DeactivateDistantEntities squares it before comparing.
    float fDeactivateDistance = 50.0f;
    bool bStatisticsForced = false;
    bool bCategoriesRegistered = false;
};

RenderState g_xRender;

// The set is a function-local static, so it is built on first use and does not depend on the order
// in which source files initialise their globals. The server set, the category sequence, the
// statistics and the published values below are held the same way.
Kelto_HashedList<Kelto_Entity_Client>& ClientDebugSet()
{
    static Kelto_HashedList<Kelto_Entity_Client> s_xSet(DEBUG_SET_LOG2_BINS);
    return s_xSet;
}

Kelto_HashedList<Kelto_Entity_Server>& ServerDebugSet()
{
    static Kelto_HashedList<Kelto_Entity_Server> s_xSet(DEBUG_SET_LOG2_BINS);
    return s_xSet;
}

Kelto_FunctionSequencer& DebugRenderSequence()
{
    static Kelto_FunctionSequencer s_xSequence;
    return s_xSequence;
}

// Array order must match the STATS_ values in the header: 0 is the client update, 1 the client
// render, 2 the server update. An index out of range falls back to the client update, so 7 returns
// the same object as 0 instead of reading past the array.
Kelto_EntityHandlingStats& StatsByIndex(u32 uWhich)
{
    static Kelto_EntityHandlingStats s_axStats[3] = {Kelto_EntityHandlingStats("ClientEntityUpdate"),
                                                     Kelto_EntityHandlingStats("ClientEntityRender"),
                                                     Kelto_EntityHandlingStats("ServerEntityUpdate")};
    return s_axStats[uWhich < 3 ? uWhich : 0];
}

// Joins two separate debug drawers behind one parameterless function, because a category holds a
// single function pointer.
void RenderAIControlledDebugInfo()
{
    Kelto_ServerEntity_PhysicalObject::BrainsDebugRender();
    Kelto_ServerEntity_Container::DoRenderAIControlledDebugInfo();
}

void RenderSpawnersDebugInfo()
{
    Kelto_ServerNode_SpawnController::RenderAllDebugInfo();
    Kelto_ServerNode_SpawnPoint::RenderAllDebugInfo();
}

// The label does double duty: it is shown as the step's name, and its hash becomes the step's ID
// in the sequence. The function text is a description passed along to the sequencer; changing it
// does not change what runs.
struct Category
{
    const char* szLabel;
    const char* szFunctionText;
    Kelto_FunctionSequencer::Function pfnFunction;
};

// Table order becomes run order in the sequence. Labels must stay distinct, since enabling,
// toggling and removing a category all go through the label's hash, and renaming a label changes
// the ID that callers have to pass.
const Category g_axCategories[] = {
    {"AI Controlled", "&RenderAIControlledDebugInfo", &RenderAIControlledDebugInfo},
    {"All", "&Kelto_Entity::DoRenderDebugInfo", &Kelto_Entity::DoRenderDebugInfo},
    {"Damage Volumes", "&Kelto_ServerEntity_MultiDamageVolume::DoRenderDebugInfo",
     &Kelto_ServerEntity_MultiDamageVolume::DoRenderDebugInfo},
    // The game-scene nodes, then the game-scene splines.
    {"GS2", "&RenderGS2DebugInfo", &Kelto_ServerNode_GS2Node::RenderAllDebugInfo},
    {"Renderables", "&Kelto_Entity_Renderable::DoRenderDebugInfo", &Kelto_Entity_Renderable::DoRenderDebugInfo},
    {"Spawners", "&RenderSpawnersDebugInfo", &RenderSpawnersDebugInfo},
    {"Volume Triggers", "&Kelto_ServerEntity_VolumeTrigger::DoRenderDebugInfo",
     &Kelto_ServerEntity_VolumeTrigger::DoRenderDebugInfo},
    {"Client Containers", "&Kelto_ClientEntity_Container::DoRenderDebugInfo", &Kelto_ClientEntity_Container::DoRenderDebugInfo},
    {"Server Containers", "&Kelto_ServerEntity_Container::DoRenderDebugInfo", &Kelto_ServerEntity_Container::DoRenderDebugInfo},
};

// Values published for the debug-variable browser live here, not in the
// per-frame records, so a variable never points at a record freed by the
// next frame's refill.
struct PublishedValue
{
    unsigned uCount = 0;
    float fTime = 0.0f;
};

// Keyed by the full variable name. A std::map does not move its elements when others are inserted,
// so the addresses given to console variables stay good while the map grows. Nothing here erases
// an entry, and erasing one would leave its variable pointing at freed memory.
std::map<std::string, PublishedValue>& Published()
{
    static std::map<std::string, PublishedValue> s_xValues;
    return s_xValues;
}

// Publishes one value under a console name, creating the variable the first time and re-pointing
// it on later calls. Kind 2 exposes the float time; the other kinds expose the unsigned count. The
// value must outlive the variable, which is why callers pass entries of Published().
void AddVarNarrow(const char* szName, PublishedValue& rxValue, u32 uKind)
{
    Kelto_UnicodeChar wszName[Kelto_EntityHandlingStats::NAME_LENGTH];
    Kelto_StringUtil::UTF8ToWide(szName, wszName, Kelto_EntityHandlingStats::NAME_LENGTH);
    Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(wszName);
    if (pxVar)
    {
        if (uKind == 2)
            pxVar->SetDataPointer(&rxValue.fTime);
        else
            pxVar->SetDataPointer(&rxValue.uCount);
        return;
    }
    // The variable's type is fixed at creation, so the kind passed for a given name has to stay
    // the same from call to call. Creation can yield null, in which case there is nothing to mark
    // read-only.
    pxVar = uKind == 2 ? Kelto_CommandConsole::AddVar_Float(wszName, &rxValue.fTime, 0.0f, 1e30f)
                       : Kelto_CommandConsole::AddVar_UInt(wszName, &rxValue.uCount, 0, 0x7FFFFFFF);
    if (pxVar)
        pxVar->SetReadOnly();
}

// The text's leading decimal digits as a GUID; false when there are none.
bool ParseLeadingGuid(const char* szText, u32& ruGuid, std::string& rsRest)
{
    if (!szText)
        return false;
    const char* pc = szText;
    while (*pc == ' ' || *pc == '\t')
        ++pc;
    // Checking for a digit first matters because strtoul also accepts a sign, and "-5" would
    // otherwise turn into a huge GUID. The cast to unsigned char is needed because isdigit is
    // undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(*pc)))
        return false;
    char* pcEnd = nullptr;
    const unsigned long ulGuid = std::strtoul(pc, &pcEnd, 10);
    // Where unsigned long is wider than 32 bits, 4294967296 is refused here instead of being cut
    // down to GUID 0 by the cast below.
    if (ulGuid > 0xFFFFFFFFul)
        return false;
    ruGuid = static_cast<u32>(ulGuid);
    // What follows the digits is handed back with blanks and line ends trimmed from both sides: "
    // 42 both " gives GUID 42 and "both", while "42" alone gives an empty rest. No separator is
    // required, so "42both" reads the same as "42 both".
    std::string sRest(pcEnd);
    const std::size_t uFirst = sRest.find_first_not_of(" \t\r\n");
    const std::size_t uLast = sRest.find_last_not_of(" \t\r\n");
    rsRest = uFirst == std::string::npos ? std::string() : sRest.substr(uFirst, uLast - uFirst + 1);
    return true;
}

// Null counts as empty, so callers can pass the console's text straight in. Spaces and tabs are
// skipped; a line end is not, and makes the text non-empty.
bool IsEmptyText(const char* szText)
{
    if (!szText)
        return true;
    while (*szText == ' ' || *szText == '\t')
        ++szText;
    return *szText == 0;
}

// A case-sensitive substring test, not a word match: "client/server" contains both words, while
// "Server" does not contain "server".
bool Contains(const std::string& sText, const char* szWord) { return sText.find(szWord) != std::string::npos; }

// The server entity wins when both lists hold the GUID; the client list is a fallback. Entities
// marked for destruction are skipped in both lookups, so the property commands do not report on
// something about to go away.
Kelto_Entity* FindAnyEntity(u32 uGuid)
{
    Kelto_Entity* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
    if (!pxEntity)
        pxEntity = Kelto_Entity_System::FindClientEntity(uGuid, true);
    return pxEntity;
}

// Collects properties by ID; the first report of an ID wins.
class PropertyCollector : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uPropertyID, const Kelto_Any_Type& xValue, u32 uKind, u32 uAccess, const char* szName,
                     const char* szDescription) override
    {
        // Leaving early keeps the first record and also avoids building the strings of a
        // duplicate. When several entities are enumerated into one collector, the name and
        // description printed are therefore those of the first entity that reported the ID.
        if (m_xEntries.count(uPropertyID))
            return;
        m_xEntries.emplace(uPropertyID, Kelto_Entity_PropertyRecord{uPropertyID, xValue, uKind, uAccess,
                                                                    Kelto_String(szName ? szName : ""),
                                                                    Kelto_String(szDescription ? szDescription : ""),
                                                                    Kelto_String(), Kelto_String()});
    }
    // Gives printf a real, terminated string even when the Kelto_String is empty. The returned
    // pointer may belong to the argument, so use it while that string is alive and unchanged.
    static const char* Text(const Kelto_String& xText) { return xText.IsEmpty() ? "" : xText.GetString(); }
    // Ordered by property ID, so the console prints in ascending ID order however the entities
    // happened to report them.
    std::map<u32, Kelto_Entity_PropertyRecord> m_xEntries;
};

// The untimed counterpart of the statistics object's HandleList: it applies the same renderer to
// the same list but records nothing. CanHandle must be asked before Handle for each entry.
template <class T> void DrawList(Kelto_Classified_List<T>* pxList)
{
    const Kelto_RenderableRenderer xRenderer;
    Kelto_Classified_List_It<T> xIt(pxList, true);
    for (; !xIt.Done(); xIt.Next())
        if (xRenderer.CanHandle(xIt.GetCurrent()))
            xRenderer.Handle(xIt.GetCurrent());
}

// The untimed visitor for the tree walk. Its result tells the walk whether the renderable was
// actually drawn; Render swaps in Kelto_EntityStatsVisitor when timings are wanted.
struct PlainRenderVisitor
{
    bool Visit(Kelto_Entity_Renderable* pxRenderable)
    {
        const Kelto_RenderableRenderer xRenderer;
        if (!xRenderer.CanHandle(pxRenderable))
            return false;
        xRenderer.Handle(pxRenderable);
        return true;
    }
};

// The occlusion map first (the walk has tested the frustum itself), then an installed view.
bool IsVisibleThroughView(const Kelto_Bounding_Box& xBox, bool bFrustumTest, bool bIsLeaf)
{
    // Both tests must pass for a box to count as visible, and the occlusion test short-circuits
    // the view test. With no view installed, the occlusion answer alone decides.
    if (!Kelto_Visibility_System::IsVisible(xBox, false, bIsLeaf))
        return false;
    Kelto_Entity_RenderView* pxView = Kelto_Entity_RenderView::Get();
    return !pxView || pxView->IsVisible(xBox, bFrustumTest, bIsLeaf);
}

// Shared by the plain and the timed visitor, so both draw the same set of renderables. If the view
// is missing or cannot supply planes, a null plane pointer is passed, as xPlanes then holds
// nothing usable; if nothing could hide a node, the null callback spares a call per node.
template <class TVisitor> void WalkVisible(TVisitor& rxVisitor)
{
    Kelto_Entity_RenderView* pxView = Kelto_Entity_RenderView::Get();
    Kelto_FrustumPlanes xPlanes;
    // The current camera's five frustum planes, through the installed view.
    const bool bPlanes = pxView && pxView->GetFrustumPlanes(xPlanes);
    // Without a view or an occlusion map nothing can hide a node, and nothing is asked.
    const bool bAsk = pxView || Kelto_Visibility_System::GetOcclusionMap();
    Kelto_Entity_Renderable::GetRawRenderableBVH().VisitVisibleLeaves(rxVisitor, bPlanes ? &xPlanes : nullptr,
                                                                      bAsk ? &IsVisibleThroughView : nullptr);
}

bool Command_LogEntityProfiling(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Logs the current state of entity profiling");
        return true;
    }
    Kelto_Entity_System::LogStatistics();
    return true;
}

// Sets inactive every active entity of the list whose squared distance from the camera exceeds the
// limit, and counts them.
template <class T, class TPosition>
u32 DeactivateFarOnes(Kelto_HashedList<T>& rxList, bool bCamera, const Kelto_Vector_3& xCamera, f32 fLimitSquared,
                      TPosition pfnPosition)
{
    // Without a camera the position passed in means nothing, so no entity is touched and the
    // command reports zero.
    if (!bCamera)
        return 0;
    u32 uCount = 0;
    for (Kelto_HashedList_It<T> xIt(&rxList, true); !xIt.IsFinished(); xIt.Next())
    {
        T* px = xIt.GetCurrent();
        // Comparing squares avoids a square root. With the default 50 m the limit is 2500: an
        // entity offset by (30, 40, 0) gives 900 + 1600 = 2500 and stays active, because the test
        // is strict, while (30, 41, 0) gives 2581 and is switched off. Entities already inactive
        // are neither touched nor counted.
        if (px->IsActive() && (pfnPosition(*px) - xCamera).MagnitudeSquared() > fLimitSquared)
        {
            px->SetActive(false);
            ++uCount;
        }
    }
    return uCount;
}

// Runs the same distance sweep over several kinds of server entity and prints one count per kind.
// The kinds keep their position in different places, so each call passes its own small function
// for fetching it.
bool Command_DeactivateDistantEntities(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf(
            "deactivates entities which are further than a set dist from the camera (currently %.0fm)",
            static_cast<double>(g_xRender.fDeactivateDistance));
        return true;
    }
    Kelto_CommandConsole::Printf("Deactivated...");
    // p is the current camera's position, through the installed render view; without a view nothing is far.
    Kelto_Entity_RenderView* pxView = Kelto_Entity_RenderView::Get();
    Kelto_Vector_3 xCamera;
    // Stays false when there is no view or the view has no camera; the counts below are then zero
    // but the report is still printed.
    const bool bCamera = pxView && pxView->GetCameraPosition(xCamera);
    const f32 fLimit = g_xRender.fDeactivateDistance * g_xRender.fDeactivateDistance;
    Kelto_CommandConsole::Printf("- %u containers",
                                 DeactivateFarOnes(*Kelto_ServerEntity_Container::GetList(), bCamera, xCamera, fLimit,
                                                   [](const Kelto_ServerEntity_Container& x) { return x.GetBasePosition(); }));
    Kelto_CommandConsole::Printf("- %u dynamic-lights",
                                 DeactivateFarOnes(Kelto_ServerEntity_DynamicLight::GetList(), bCamera, xCamera, fLimit,
                                                   [](const Kelto_ServerEntity_DynamicLight& x) {
                                                       return x.GetDescription().m_xPosition;
                                                   }));
    Kelto_CommandConsole::Printf("- %u light-shafts",
                                 DeactivateFarOnes(Kelto_ServerEntity_LightShaft::GetList(), bCamera, xCamera, fLimit,
                                                   [](const Kelto_ServerEntity_LightShaft& x) {
                                                       return x.GetDescription().m_xPosition;
                                                   }));
    Kelto_CommandConsole::Printf("- %u physical-objects", 0u);
    Kelto_CommandConsole::Printf("- %u PFX-effects",
                                 DeactivateFarOnes(Kelto_ServerEntity_PFX_Effect::GetList(), bCamera, xCamera, fLimit,
                                                   [](const Kelto_ServerEntity_PFX_Effect& x) {
                                                       return x.GetPositionValue();
                                                   }));
    // The server volume triggers (Kelto_ServerEntity_VolumeTrigger::GetList()) by their distance to the volume.
    Kelto_CommandConsole::Printf("- %u volume-trigger", 0u);
    Kelto_CommandConsole::Printf("...%u entities now active.", StatsByIndex(2).m_uNumHandled);
    return true;
}

// The three handlers from here on fit the console's string-command signature, which carries an
// extra flag they ignore, to the public Command_ functions. Keeping the bodies public lets other
// consoles call them without that flag.
bool Command_ToggleGuidHandler(const char* szText, bool, bool bHelp)
{
    return Kelto_Entity_System::Command_ToggleGuid(szText, bHelp);
}

bool Command_EnumeratePropertiesHandler(const char* szText, bool, bool bHelp)
{
    return Kelto_Entity_System::Command_EnumerateProperties(szText, bHelp);
}

bool Command_GetPropertyHandler(const char* szText, bool, bool bHelp)
{
    return Kelto_Entity_System::Command_GetProperty(szText, bHelp);
}

// Casts a ray from the camera, takes the GUID of the entity it hits and passes it to
// Command_ToggleGuid together with the typed word. It returns true when there is no camera or
// nothing was hit: the command was understood, there was just nothing to toggle.
bool Command_ToggleThisForDebugRendering(const char* szText, bool, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Toggles the entity in the centre of the screen for debug rendering.");
        Kelto_CommandConsole::Printf("Adds only to server list by default. Use client/server/both/all to specify.");
        return true;
    }
    Kelto_Entity_RenderView* pxView = Kelto_Entity_RenderView::Get();
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // The current camera's position and orientation, through the installed render view.
    if (!pxView || !pxView->GetCameraPosition(xPosition) || !pxView->GetCameraOrientation(xOrientation))
        return true;
    const u32 uLocalController = 1000;
    const Kelto_ClientEntity_ActorController* pxController = Kelto_ClientEntity_ActorController::Find(uLocalController);
    // The ray starts at the camera, so the body the local controller drives could be the first
    // thing in its way; its GUID is left out of the query. If no controller is found, the
    // controller's own GUID stands in for it.
    const u32 uIgnore = pxController ? pxController->GetPuppetGUID() : uLocalController;
    // The third column of the camera's orientation is the ray's direction. A controller without a
    // registered puppet is turned into the query's own "no entity" value, since the two markers
    // belong to different systems.
    const Kelto_LOS_InputData xInput(xPosition, Kelto_Vector_3(xOrientation.e13, xOrientation.e23, xOrientation.e33),
                                     uIgnore == KELTO_GUID_UNREGISTERED ? Kelto_LOS::uNO_ENTITY : uIgnore);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
    // Zero here means the ray ended on something that is not an entity, or on nothing.
    if (!pxResult->m_uEntityHit)
        return true;
    char szLine[128];
    // Rebuilds the text form the toggle command parses: a hit on entity 57 with "client" typed
    // becomes "57 client", and with nothing typed becomes "57 ", which falls under the default
    // list rules.
    Kelto_PrintfToBfr(szLine, "%u %s", sizeof(szLine), true, pxResult->m_uEntityHit, szText ? szText : "");
    return Kelto_Entity_System::Command_ToggleGuid(szLine, false);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Debug-render sets and categories

bool Kelto_Entity_System::IsClientDebugRendered(Kelto_Entity_Client* pxEntity)
{
    // The lookup is by GUID but the answer is by pointer, so a different entity that happens to
    // carry the same GUID is not mistaken for this one. Null gives false, which the add and remove
    // functions rely on.
    return pxEntity && ClientDebugSet().FindEntity(pxEntity->GetGuid(), false) == pxEntity;
}

void Kelto_Entity_System::AddClientDebugRender(Kelto_Entity_Client* pxEntity)
{
    // Testing membership first keeps an entity from being listed twice, which would draw it twice
    // per frame.
    if (pxEntity && !IsClientDebugRendered(pxEntity))
        ClientDebugSet().AddToList(pxEntity, false);
}

// Harmless for null and for entities not in the set. DebugRender calls straight into what the set
// holds, so an entity must be out of it before its memory goes.
void Kelto_Entity_System::RemoveClientDebugRender(Kelto_Entity_Client* pxEntity)
{
    if (IsClientDebugRendered(pxEntity))
        ClientDebugSet().RemoveFromList(pxEntity);
}

// Server entities have a set of their own because a server entity and its client counterpart can
// share a GUID, and each side is toggled separately.
bool Kelto_Entity_System::IsServerDebugRendered(Kelto_Entity_Server* pxEntity)
{
    return pxEntity && ServerDebugSet().FindEntity(pxEntity->GetGuid(), false) == pxEntity;
}

void Kelto_Entity_System::AddServerDebugRender(Kelto_Entity_Server* pxEntity)
{
    if (pxEntity && !IsServerDebugRendered(pxEntity))
        ServerDebugSet().AddToList(pxEntity, false);
}

void Kelto_Entity_System::RemoveServerDebugRender(Kelto_Entity_Server* pxEntity)
{
    if (IsServerDebugRendered(pxEntity))
        ServerDebugSet().RemoveFromList(pxEntity);
}

// Rebuilds the sequence from the table with each category switched off. Calling it again does not
// duplicate steps, but it resets what had been enabled.
void Kelto_Entity_System::RegisterDebugRenderCategories()
{
    Kelto_FunctionSequencer& rxSequence = DebugRenderSequence();
    // This also discards categories added through AddDebugRenderCategory, so those have to be
    // added after this call, and added again if it is repeated.
    rxSequence.Clear();
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(g_axCategories); ++u)
    {
        const Category& x = g_axCategories[u];
        const u32 uID = Kelto_GetHashID(x.szLabel);
        // The sequence has just been emptied, so pushing the first entry to the front and the rest
        // to the back reproduces the table's order.
        if (u == 0)
            rxSequence.PushFront(uID, x.pfnFunction, x.szFunctionText, x.szLabel, CPU_PROFILE_DEBUG_CATEGORY);
        else
            rxSequence.PushBack(uID, x.pfnFunction, x.szFunctionText, x.szLabel, CPU_PROFILE_DEBUG_CATEGORY);
        // The step must already be in the sequence, as it is found by its ID. Starting disabled
        // keeps debug drawing off until someone asks for the category.
        rxSequence.SetEnabled(uID, false);
    }
    rxSequence.SetName(u"Entity.DebugRender");
    g_xRender.bCategoriesRegistered = true;
}

// Empties the whole sequence, including categories the game added itself.
void Kelto_Entity_System::RemoveDebugRenderCategories()
{
    DebugRenderSequence().Clear();
    g_xRender.bCategoriesRegistered = false;
}

namespace
{
// A linear scan over the steps, tolerating null ones. The add and remove functions use it so that
// Remove is called for IDs that are present.
bool HasDebugRenderCategory(const Kelto_FunctionSequencer& rxSequence, u32 uLabelHash)
{
    for (u32 u = 0; u < rxSequence.GetNumSteps(); ++u)
        if (rxSequence.GetStep(u) && rxSequence.GetStep(u)->m_uID == uLabelHash)
            return true;
    return false;
}
} // namespace

// Adding an ID that already exists replaces it: the old step is taken out, the new one goes to the
// end of the run order and starts switched off, even if the old one was enabled.
void Kelto_Entity_System::AddDebugRenderCategory(u32 uLabelHash, void (*pfnFunction)(), const char* szFunctionText,
                                                 const char* szLabel, u32 uCPUProfileType)
{
    Kelto_FunctionSequencer& rxSequence = DebugRenderSequence();
    if (HasDebugRenderCategory(rxSequence, uLabelHash))
        rxSequence.Remove(uLabelHash);
    rxSequence.PushBack(uLabelHash, pfnFunction, szFunctionText, szLabel, uCPUProfileType);
    rxSequence.SetEnabled(uLabelHash, false);
}

void Kelto_Entity_System::RemoveDebugRenderCategory(u32 uLabelHash)
{
    // Removing an unknown category does nothing, so callers need not track whether they added it.
    if (HasDebugRenderCategory(DebugRenderSequence(), uLabelHash))
        DebugRenderSequence().Remove(uLabelHash);
}

bool Kelto_Entity_System::IsDebugRenderCategoryEnabled(u32 uLabelHash)
{
    return DebugRenderSequence().IsEnabled(uLabelHash);
}

void Kelto_Entity_System::ToggleDebugRenderCategory(u32 uLabelHash)
{
    DebugRenderSequence().SetEnabled(uLabelHash, !DebugRenderSequence().IsEnabled(uLabelHash));
}

void Kelto_Entity_System::SetDebugRenderEnabled(bool bEnabled) { g_xRender.bDebugRenderEnabled = bEnabled; }

bool Kelto_Entity_System::IsDebugRenderEnabled() { return g_xRender.bDebugRenderEnabled; }

void Kelto_Entity_System::SetRenderingUsesBVH(bool bUsesBVH) { g_xRender.bRenderingUsesBVH = bUsesBVH; }

// ---------------------------------------------------------------------------
// Frame steps

void Kelto_Entity_System::Render()
{
    Kelto_CPUProfile_Scope xProfile(CPU_PROFILE_ENTITY_RENDER, "Entity Render");
    Platform_EntityRenderBeginHook();
    // Sampled once so that recounting, drawing and publishing agree within a frame; asking again
    // later could change the answer midway and publish figures that were not gathered.
    const bool bStatistics = AreStatisticsActive();
    Kelto_EntityHandlingStats& rxStats = StatsByIndex(1);
    // The records keep adding up their times until the level resets.
    if (bStatistics)
        rxStats.Recount(Kelto_Entity_Renderable::GetAllRenderablesList());
    // With the tree switched off the whole render list is drawn with no visibility test, which
    // helps tell a culling problem from a drawing problem. The statistics path goes through the
    // same list, timed.
    if (!g_xRender.bRenderingUsesBVH)
    {
        if (bStatistics)
            rxStats.HandleList(Kelto_Entity_Renderable::GetRenderList(), Kelto_RenderableRenderer());
        else
            DrawList(Kelto_Entity_Renderable::GetRenderList());
    }
    else if (bStatistics)
    {
        const Kelto_RenderableRenderer xRenderer;
        Kelto_EntityStatsVisitor xVisitor(&rxStats, &xRenderer);
        // On this path the visitor does the counting while the tree is walked, so the count has to
        // start from zero or it would carry over from the previous frame. Start and Stop bracket
        // the whole walk, so the total includes the cost of visibility tests as well as drawing.
        rxStats.m_uNumHandled = 0;
        rxStats.Start();
        WalkVisible(xVisitor);
        rxStats.Stop();
    }
    else
    {
        PlainRenderVisitor xVisitor;
        WalkVisible(xVisitor);
    }
    if (bStatistics)
    {
        char szPath[Kelto_DebugVariableSystem::SELECTED_PATH_LENGTH];
        Kelto_StringUtil::WideToUTF8(Kelto_DebugVariableSystem::GetSelectedPath(), szPath, sizeof(szPath));
        // Tries all nine pairs of three statistics objects and three kinds (entity count, handled
        // count, time). PublishStatistics returns early for those the browser's selected path does
        // not lie in, so usually little is published.
        for (u32 uKind = 0; uKind < 3; ++uKind)
            for (u32 uWhich = 0; uWhich < 3; ++uWhich)
                PublishStatistics(StatsByIndex(uWhich), szPath, uKind);
    }
    // Pairs with the begin hook at the top. There is no early return between them, and one added
    // there would leave the platform's frame section open.
    Platform_EntityRenderEndHook();
}

void Kelto_Entity_System::DebugRender()
{
    // The master switch covers both the chosen entities and the categories, without altering which
    // of them are selected.
    if (!g_xRender.bDebugRenderEnabled)
        return;
    Kelto_CPUProfile_Scope xProfile(CPU_PROFILE_DEBUG, "Debug");
    // Hashed once: the step runs every frame.
    static const u32 s_uEntitiesCategory = Kelto_GetHashID("Entities");
    // Set before the entities draw, so that their primitives are filed under the "Entities"
    // category. The category functions run after both sets and follow these parameters unless they
    // set their own.
    Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uEntitiesCategory, true);
    {
        Kelto_HashedList_It<Kelto_Entity_Client> xIt(&ClientDebugSet(), true);
        for (; !xIt.IsFinished(); xIt.Next())
            xIt.GetCurrent()->RenderDebugInfo();
    }
    {
        Kelto_HashedList_It<Kelto_Entity_Server> xIt(&ServerDebugSet(), true);
        for (; !xIt.IsFinished(); xIt.Next())
            xIt.GetCurrent()->RenderDebugInfo();
    }
    DebugRenderSequence().Run();
}

// ---------------------------------------------------------------------------
// Statistics

bool Kelto_Entity_System::AreStatisticsActive()
{
    // Timing costs time itself, so it runs when the debug-variable browser is in use or when
    // something has forced it on.
    return g_xRender.bStatisticsForced || Kelto_DebugVariableSystem::IsActive();
}

void Kelto_Entity_System::SetStatisticsForced(bool bForced) { g_xRender.bStatisticsForced = bForced; }

Kelto_EntityHandlingStats& Kelto_Entity_System::GetStatistics(u32 uWhich) { return StatsByIndex(uWhich); }

// Copies per-classification figures into lasting storage and exposes them as console variables,
// but just for the part of the tree being looked at. The kind selects the figure: 0 the number of
// entities, 1 the number handled, 2 the time taken.
void Kelto_Entity_System::PublishStatistics(Kelto_EntityHandlingStats& rxStats, const char* szPath, u32 uKind)
{
    if (uKind > 2)
    {
        KELTO_ASSERTF(false, "Unexpected DVS type found %d", static_cast<int>(uKind));
        return;
    }
    const char* szVarName = rxStats.GetVarName(uKind);
    // The selected path must begin with this statistic's name, not the other way round. If the
    // name were "A.Time", the paths "A.Time" and "A.Time.Door" would pass, while "A" would publish
    // nothing.
    if (!szPath || !Kelto_StringUtil::StartsWith(szPath, szVarName, true))
        return;
    Kelto_EntityHandlingStats::ClassificationTree::Iterator xIt = rxStats.m_xClassifications.Begin();
    for (; xIt.IsValid(); xIt.Next())
    {
        Kelto_EntityClassificationStats& rxRecord = xIt.GetValue();
        char szName[Kelto_EntityHandlingStats::NAME_LENGTH];
        Kelto_PrintfToBfr(szName, "%s.%s", sizeof(szName), true, szVarName,
                          Kelto_Network::GetEntityClassificationName(rxRecord.m_usClassification));
        // The first use of a name creates a zeroed entry; later frames overwrite that entry in
        // place, so the variable already bound to it shows the new figures.
        PublishedValue& rxValue = Published()[szName];
        rxValue.uCount = uKind == 0 ? rxRecord.m_uNumEntities : rxRecord.m_uNumHandled;
        rxValue.fTime = rxRecord.m_fTimeTaken;
        AddVarNarrow(szName, rxValue, uKind);
        // Per-entity times are published only for the time kind and only once the browser has gone
        // into this classification. Without this, a variable would be created for each timed
        // entity of every class.
        if (uKind != 2 || !Kelto_StringUtil::StartsWith(szPath, szName, true))
            continue;
        Kelto_Collection_LinkedList<Kelto_EntityHandlingTimer>::Iterator xTiming = rxRecord.m_xTimings.Begin();
        for (; xTiming.IsValid(); ++xTiming)
        {
            char szGuidName[Kelto_EntityHandlingStats::NAME_LENGTH];
            // The GUID is printed as a signed number, so values above 2147483647 appear negative
            // in the variable's name; distinct GUIDs still give distinct names.
            Kelto_PrintfToBfr(szGuidName, "%s.%d", sizeof(szGuidName), true, szName,
                              static_cast<int>(xTiming.GetData()->m_uGuid));
            PublishedValue& rxGuidValue = Published()[szGuidName];
            rxGuidValue.fTime = xTiming.GetData()->m_fTimeTaken;
            // Kind 2 is passed explicitly, since a single entity has a time but no counts.
            AddVarNarrow(szGuidName, rxGuidValue, 2);
        }
    }
}

// Writes the client and server update figures to the debug output. Counts read as handled/total:
// "3/10" means three of ten entities were handled.
void Kelto_Entity_System::LogStatistics()
{
    const char* const aszNames[2] = {"Client-entities", "Server-entities"};
    // Index 1, the render statistics, is left out; aszNames must stay in step with this list.
    const u32 auWhich[2] = {0, 2};
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_EntityHandlingStats& rxStats = StatsByIndex(auWhich[u]);
        Kelto_DebugPrintf("\n********************************************************************************\n");
        Kelto_DebugPrintf("%s - %d classifications %d/%d updating...\n\n", aszNames[u],
                          static_cast<int>(rxStats.m_xClassifications.GetSize()),
                          static_cast<int>(rxStats.m_uNumHandled), static_cast<int>(rxStats.m_uNumEntities));
        Kelto_EntityHandlingStats::ClassificationTree::Iterator xIt = rxStats.m_xClassifications.Begin();
        for (; xIt.IsValid(); xIt.Next())
        {
            const Kelto_EntityClassificationStats& rxRecord = xIt.GetValue();
            Kelto_DebugPrintf("-\"%s\"=> %d/%d handling takes %.3fms\n",
                              Kelto_Network::GetEntityClassificationName(rxRecord.m_usClassification),
                              static_cast<int>(rxRecord.m_uNumHandled), static_cast<int>(rxRecord.m_uNumEntities),
                              static_cast<double>(rxRecord.m_fTimeTaken));
        }
        Kelto_DebugPrintf("********************************************************************************\n\n");
    }
}

// Clears the gathered records of all three objects. Values already copied into Published() are
// left as they were until the next publish overwrites them.
void Kelto_Entity_System::ClearStatistics()
{
    for (u32 u = 0; u < 3; ++u)
        StatsByIndex(u).Clear();
}

// ---------------------------------------------------------------------------
// Console items

void Kelto_Entity_System::RegisterConsoleItems()
{
    // Nothing is registered before the console exists, and nothing is remembered for later, so
    // this has to be called once the console is up.
    if (!Kelto_CommandConsole::IsInitialised())
        return;
    // The operator's console reaches these as well as the browser and menus.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DEFAULT);
    Kelto_CommandConsole::AddCmd_Void(u"Entity.LogEntityProfiling", &Command_LogEntityProfiling);
    // Console variables are bound to the fields themselves: a change typed in the console takes
    // effect the next time the field is read, with no callback in between.
    Kelto_CommandConsole::AddVar_Bool(u"Entity.ClientEntitiesPosOriRender", &g_xRender.bClientPosOriRender);
    Kelto_CommandConsole::AddVar_Bool(u"Entity.ServerEntitiesPosOriRender", &g_xRender.bServerPosOriRender);
    Kelto_CommandConsole::AddVar_Bool(u"Entity.RenderingUsesBVH", &g_xRender.bRenderingUsesBVH);
    Kelto_CommandConsole::AddCmd_Void(u"Entity.DeactivateDistantEntities", &Command_DeactivateDistantEntities);
    Kelto_CommandConsole::AddVar_Float(u"Entity.DeactivateDistance", &g_xRender.fDeactivateDistance, 5.0f, 999.9f);
    Kelto_CommandConsole::AddCmd_String(u"Entity.DebugRender.ToggleGuid", &Command_ToggleGuidHandler);
    Kelto_CommandConsole::AddCmd_String(u"ToggleThisForDebugRendering", &Command_ToggleThisForDebugRendering);
    Kelto_CommandConsole::AddCmd_String(u"Entity.EnumerateProperties", &Command_EnumeratePropertiesHandler);
    Kelto_CommandConsole::AddCmd_String(u"Entity.GetProperty", &Command_GetPropertyHandler);
    for (u32 u = 0; u < 3; ++u)
    {
        // The totals can be bound directly because the three statistics objects last for the
        // program's lifetime, unlike the per-classification records, which need copies. Their
        // variables are read-only so that a typed value cannot disturb the measurements.
        Kelto_EntityHandlingStats& rxStats = StatsByIndex(u);
        Kelto_UnicodeChar wszName[Kelto_EntityHandlingStats::NAME_LENGTH];
        Kelto_StringUtil::UTF8ToWide(rxStats.GetVarName(0), wszName, Kelto_EntityHandlingStats::NAME_LENGTH);
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(
                wszName, reinterpret_cast<unsigned*>(&rxStats.m_uNumEntities), 0, 0x7FFFFFFF))
            pxVar->SetReadOnly();
        Kelto_StringUtil::UTF8ToWide(rxStats.GetVarName(1), wszName, Kelto_EntityHandlingStats::NAME_LENGTH);
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(
                wszName, reinterpret_cast<unsigned*>(&rxStats.m_uNumHandled), 0, 0x7FFFFFFF))
            pxVar->SetReadOnly();
        Kelto_StringUtil::UTF8ToWide(rxStats.GetVarName(2), wszName, Kelto_EntityHandlingStats::NAME_LENGTH);
        if (Kelto_CommandConsole::Var* pxVar =
                Kelto_CommandConsole::AddVar_Float(wszName, &rxStats.m_fTimeTaken, 0.0f, 1e30f))
            pxVar->SetReadOnly();
    }
}

// Flips an entity in the server set, the client set or both. Given "42" with entities on both
// sides, only the server one is toggled; if just a client entity exists, that one is. "42 client"
// touches the client set and "42 both" touches both.
bool Kelto_Entity_System::Command_ToggleGuid(const char* szText, bool bHelp)
{
    if (bHelp || IsEmptyText(szText))
    {
        Kelto_CommandConsole::Printf("Toggles the entity with the specified guid for debug rendering.");
        Kelto_CommandConsole::Printf("Toggles only on the server list by default.");
        Kelto_CommandConsole::Printf("Usage: Entity.DebugRender.ToggleGuid <GUID> <client/server/both/all>");
        return true;
    }
    u32 uGuid = 0;
    std::string sWord;
    // Text without a leading number is reported as a failed command, whereas a GUID that matches
    // no entity still counts as success.
    if (!ParseLeadingGuid(szText, uGuid, sWord))
        return false;
    bool bServerFound = false;
    if (sWord.empty() || Contains(sWord, "server") || Contains(sWord, "both") || Contains(sWord, "all"))
    {
        if (Kelto_Entity_Server* pxServer = FindServerEntity(uGuid, true))
        {
            bServerFound = true;
            // Each set is flipped on its own, so "both" does not bring them into line: if the
            // server entity is already shown and the client one is not, the result is the reverse.
            if (IsServerDebugRendered(pxServer))
                RemoveServerDebugRender(pxServer);
            else
                AddServerDebugRender(pxServer);
        }
    }
    else
    {
        bServerFound = FindServerEntity(uGuid, true) != nullptr;
    }
    Kelto_Entity_Client* pxClient = FindClientEntity(uGuid, true);
    const bool bClientWord = Contains(sWord, "client") || Contains(sWord, "both") || Contains(sWord, "all");
    // The client entity is taken when a word asks for it, or when no word was given and the server
    // list had no match. Hence the server lookup has to come first.
    if (pxClient && (bClientWord || (sWord.empty() && !bServerFound)))
    {
        if (IsClientDebugRendered(pxClient))
            RemoveClientDebugRender(pxClient);
        else
            AddClientDebugRender(pxClient);
    }
    return true;
}

// Gathers properties into one collector and prints them afterwards, so duplicates reported under
// the same ID collapse into one line. A GUID narrows the listing to one entity; without one, a
// sample of every classification present is used.
bool Kelto_Entity_System::Command_EnumerateProperties(const char* szText, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Enumerates entity properties available.");
        Kelto_CommandConsole::Printf("Usage: Entity.EnumerateProperties <optional guid>");
    }
    PropertyCollector xCollector;
    if (!IsEmptyText(szText))
    {
        u32 uGuid = 0;
        std::string sRest;
        if (!ParseLeadingGuid(szText, uGuid, sRest))
        {
            Kelto_CommandConsole::Printf("Could not resolve the command arguments to a guid.");
            return true;
        }
        Kelto_Entity* pxEntity = FindAnyEntity(uGuid);
        if (!pxEntity)
        {
            Kelto_CommandConsole::Printf("Could not find an entity with guid %u.", uGuid);
            return true;
        }
        pxEntity->EnumerateProperties(xCollector);
        Kelto_CommandConsole::Printf("Properties for entity with guid %u:", uGuid);
    }
    else
    {
        // One entity per classification is asked, on the footing that entities of a class offer
        // the same properties. The map is shared by both lists, so a classification met on the
        // server side is not asked again on the client side.
        std::map<u16, bool> xSeen;
        {
            Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true);
            for (; !xIt.Done(); xIt.Next())
                if (!xSeen[xIt.GetCurrent()->GetClassification()])
                {
                    xSeen[xIt.GetCurrent()->GetClassification()] = true;
                    xIt.GetCurrent()->EnumerateProperties(xCollector);
                }
        }
        Kelto_Classified_List_It<Kelto_Entity_Client> xIt(Kelto_Entity_Client::GetEntityList(), true);
        for (; !xIt.Done(); xIt.Next())
            if (!xSeen[xIt.GetCurrent()->GetClassification()])
            {
                xSeen[xIt.GetCurrent()->GetClassification()] = true;
                xIt.GetCurrent()->EnumerateProperties(xCollector);
            }
        Kelto_CommandConsole::Printf("Properties for all entities:");
    }
    for (const auto& rxEntry : xCollector.m_xEntries)
        Kelto_CommandConsole::Printf("%s: %s", PropertyCollector::Text(rxEntry.second.m_xName),
                                     PropertyCollector::Text(rxEntry.second.m_xDescription));
    return true;
}

bool Kelto_Entity_System::Command_GetProperty(const char* szText, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Fetches a property from the specified entity.");
        Kelto_CommandConsole::Printf("Usage: Entity.GetProperty <guid> <property 0> <property 1> ...");
        return true;
    }
    u32 uGuid = 0;
    std::string sRest;
    if (!ParseLeadingGuid(szText, uGuid, sRest))
    {
        Kelto_CommandConsole::Printf("Could not find a guid in the command arguments.");
        return true;
    }
    // The typed text and the property names are both lowered, making the match case-insensitive;
    // the name is still printed in its original case.
    for (char& rc : sRest)
        rc = static_cast<char>(std::tolower(static_cast<unsigned char>(rc)));
    Kelto_Entity* pxEntity = FindAnyEntity(uGuid);
    if (!pxEntity)
    {
        Kelto_CommandConsole::Printf("Could not find an entity with guid %u.", uGuid);
        return true;
    }
    PropertyCollector xCollector;
    pxEntity->EnumerateProperties(xCollector);
    for (const auto& rxEntry : xCollector.m_xEntries)
    {
        const char* szName = PropertyCollector::Text(rxEntry.second.m_xName);
        std::string sLower = szName;
        for (char& rc : sLower)
            rc = static_cast<char>(std::tolower(static_cast<unsigned char>(rc)));
        // The search runs backwards from what the usage line suggests: each property name is
        // looked for inside the typed text, which is not split into words. Names containing spaces
        // therefore work, and typing "maxhealth" also prints a property called "health". The empty
        // name is skipped because it would be found in any text.
        if (sLower.empty() || sRest.find(sLower) == std::string::npos)
            continue;
        Kelto_Any_Type xValue;
        // An entity may list a property and still not supply its value, so a failed fetch is
        // reported and the remaining names are still tried.
        if (!pxEntity->GetProperty(rxEntry.first, xValue, Kelto_Any_Type()))
        {
            Kelto_CommandConsole::Printf("%s: property not found", szName);
            continue;
        }
        Kelto_String xText;
        xValue.AppendToString(xText);
        Kelto_CommandConsole::Printf("%s: %s", szName, PropertyCollector::Text(xText));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Line of sight

void Kelto_Entity_System::QueryLineOfSight(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult)
{
    // On a null argument the result is left as the caller had it.
    if (!pxInput || !pxResult)
    {
        KELTO_ASSERT(false, "LOS, input or output data is null");
        return;
    }
    // A client tests the renderables through their tree; otherwise the registered physical objects
    // are tested one by one. The two paths may hit different things for the same ray, since they
    // look at different sets of entities.
    if (Kelto_Network::IsClient())
    {
        // Starting from the caller's result keeps the distance found by earlier tests, so an
        // entity counts only if it is nearer than what has already been hit.
        Kelto_LOS_Result xResult = *pxResult;
        Kelto_Entity_Renderable::GetRawRenderableBVH().QueryLOS(*pxInput, xResult);
        *pxResult = xResult;
        return;
    }
    Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(Kelto_ServerEntity_PhysicalObject::GetRegistry(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ServerEntity_PhysicalObject* pxObject = xIt.GetCurrent();
        // Inactive objects cannot block the ray. The ignored entity is skipped along with objects
        // whose direct parent it is: ignoring 57 skips object 57 and an object parented to 57, but
        // not one parented to that child. The visiting order does not affect the nearest distance,
        // because each test can only lower it.
        if (pxObject->IsActive() && pxObject->GetGuid() != pxInput->m_uEntityToIgnore &&
            pxObject->GetParentGuid() != pxInput->m_uEntityToIgnore)
            pxObject->TestLineOfSight(*pxInput, *pxResult);
    }
}
