/*
 * Keeps a table of the paths that content packages provide, loads the content data files, and
 * holds the list of retail units. The table is emptied and refilled as a whole, and queries hash
 * the path before looking it up. LoadResources creates the resource bank and loads the resource
 * files; LoadAssets loads the remaining kinds and then works through the units listed by that
 * time. Listed units belong to the list, which UnloadNamedObjects empties by deleting them. The
 * table and the list are shared static state without locks.
 */
#include "kelto/independent/network/dlc/kelto_dlc_system.h"

#include <cstdio>

#include "project/talmor/game/independent/network/talmor_stats.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{
typedef Kelto_Collection_BinaryTree<u32, Kelto_DLC_FileRecord> FileTable;

// Built on first use, so the table exists even if another static object's constructor asks for it.
FileTable& Files()
{
    static FileTable s_xFiles;
    return s_xFiles;
}

const char* const DATA_FOLDER = "DLCData\\";
const char* const RESOURCE_EXTENSION = ".rsrc";
const char* const ASSET_EXTENSION = ".mdat";
const char* const STREAM_EXTENSION = ".strm";
const u32 TEXT_PAGE_PARAMETER = 0xA7193E5Du;

Kelto_DLC_RetailUnit* s_pxFirstUnit = nullptr;
Kelto_DLC_RetailUnit* s_pxLastUnit = nullptr;
u32 s_uNumUnits = 0;

// Drops one separator at most: "/maps/a" becomes "maps/a", but "//maps/a" becomes "/maps/a". The
// path must not be null; the callers test that first.
const char* SkipLeadingSlash(const char* szPath)
{
    return (szPath[0] == '/' || szPath[0] == '\\') ? szPath + 1 : szPath;
}

bool Command_OpenStore(bool bHelp)
{
    if (!bHelp)
        Kelto_DLC_System::OpenStore();
    return true;
}

void LoadFoundFile(const char* szPath)
{
    Kelto_DLC_System::LoadFile(szPath);
}
} // namespace

void Kelto_DLC_System::Initialise()
{
    Platform_DLC_Initialise();
    // The content lists are read once at start-up, and again whenever new content arrives.
    RebuildFileTable();
    // The game registers its unload callbacks.
    Talmor_Leaderboards::RegisterLevelList();
    Kelto_CommandConsole::AddCmd_Void(u"Network.DLC.OpenStore", &Command_OpenStore);
}

void Kelto_DLC_System::Shutdown()
{
    ClearFileTable();
    UnloadNamedObjects();
    Kelto_Resource_System::DestroyResourceBank(RESOURCE_BANK_HASH);
    // Last, because ClearFileTable above still calls into the platform layer.
    Platform_DLC_Shutdown();
}

void Kelto_DLC_System::ResetForLevel()
{
    Kelto_Resource_System::DestroyResourceBank(RESOURCE_BANK_HASH);
}

void Kelto_DLC_System::RebuildFileTable()
{
    // Old records must go first: AddFileRecord keeps an existing entry, so a stale one would win
    // over a new one for the same path.
    ClearFileTable();
    Platform_DLC_LoadFileLists();
}

void Kelto_DLC_System::ClearFileTable()
{
    Platform_DLC_Reset();
    Files().Clear();
}

bool Kelto_DLC_System::IsDLCFile(const char* szPath)
{
    return szPath && IsDLCFileHash(Kelto_GetHashID(SkipLeadingSlash(szPath)));
}

bool Kelto_DLC_System::IsDLCFileHash(u32 uHash)
{
    return Files().Find(uHash).IsValid();
}

// The result points into the table's own node, so it must not be kept across ClearFileTable or
// RebuildFileTable.
const Kelto_DLC_FileRecord* Kelto_DLC_System::FindDLCFile(const char* szPath)
{
    if (!szPath)
        return nullptr;
    FileTable::Node* pxNode = Files().Find(Kelto_GetHashID(SkipLeadingSlash(szPath))).GetNode();
    return pxNode ? &pxNode->m_xValue : nullptr;
}

// 0 can mean an unlisted path or a record whose value is 0; IsDLCFile tells the two apart.
u32 Kelto_DLC_System::GetFileRecordValue(const char* szPath)
{
    const Kelto_DLC_FileRecord* pxRecord = FindDLCFile(szPath);
    return pxRecord ? pxRecord->uValue : 0;
}

bool Kelto_DLC_System::AddFileRecord(u32 uPathHash, const Kelto_DLC_FileRecord& rxRecord)
{
    return Files().Insert(uPathHash, rxRecord) != nullptr;
}

u32 Kelto_DLC_System::GetNumFileRecords()
{
    return (u32)Files().GetSize();
}

// LoadFoundFile returns nothing, so the search does not learn of a file that failed to load;
// LoadFile reports it.
void Kelto_DLC_System::LoadFilesWithExtension(const char* szExtension)
{
    Kelto_FileAccess::Platform_FindFiles(DATA_FOLDER, szExtension, &LoadFoundFile, true, false);
    Kelto_FileAccess::Platform_FindFiles(DATA_FOLDER, szExtension, &LoadFoundFile, true, true);
}

void Kelto_DLC_System::LoadResources()
{
    Kelto_Resource_System::CreateResourceBank(RESOURCE_BANK_HASH, "DLC", 3);
    LoadFilesWithExtension(RESOURCE_EXTENSION);
}

// The order matters for units: one listed while the stream files load is still registered at the
// end, but comes too late for LoadTextPages.
void Kelto_DLC_System::LoadAssets()
{
    LoadFilesWithExtension(ASSET_EXTENSION);
    LoadTextPages();
    LoadFilesWithExtension(STREAM_EXTENSION);
    RegisterRetailUnits();
}

bool Kelto_DLC_System::LoadFile(const char* szPath)
{
    if (Kelto_Chunk_LoadFile(szPath))
        return true;
    KELTO_ASSERTF(false, "Kelto_DLC_System: Failed to load %s when loading DLC Assets.", szPath ? szPath : "");
    return false;
}

void Kelto_DLC_System::OpenStore()
{
    Platform_DLC_OpenStore();
}

// On true the list owns the unit and later deletes it, so it must come from new. On false
// ownership does not change: a unit refused as a duplicate type stays with the caller. Units are
// appended, so walks follow the order of listing.
bool Kelto_DLC_System::AddRetailUnit(Kelto_DLC_RetailUnit* pxUnit)
{
    if (!pxUnit || pxUnit->m_bListed || FindRetailUnit(pxUnit->GetBlueprintTypeHash()))
        return false;
    pxUnit->m_pxPrevious = s_pxLastUnit;
    pxUnit->m_pxNext = nullptr;
    if (s_pxLastUnit)
        s_pxLastUnit->m_pxNext = pxUnit;
    else
        s_pxFirstUnit = pxUnit;
    s_pxLastUnit = pxUnit;
    pxUnit->m_bListed = true;
    ++s_uNumUnits;
    return true;
}

void Kelto_DLC_System::UnlinkRetailUnit(Kelto_DLC_RetailUnit* pxUnit)
{
    // An unlisted unit has null neighbours and would pass for the only entry below, which would
    // set both ends of the list to null. The destructor calls this for every unit, listed or not.
    if (!pxUnit->m_bListed)
        return;
    if (pxUnit->m_pxPrevious)
        pxUnit->m_pxPrevious->m_pxNext = pxUnit->m_pxNext;
    else
        s_pxFirstUnit = pxUnit->m_pxNext;
    if (pxUnit->m_pxNext)
        pxUnit->m_pxNext->m_pxPrevious = pxUnit->m_pxPrevious;
    else
        s_pxLastUnit = pxUnit->m_pxPrevious;
    pxUnit->m_pxNext = pxUnit->m_pxPrevious = nullptr;
    pxUnit->m_bListed = false;
    --s_uNumUnits;
}

Kelto_DLC_RetailUnit* Kelto_DLC_System::FindRetailUnit(u32 uBlueprintTypeHash)
{
    for (Kelto_DLC_RetailUnit* px = s_pxFirstUnit; px; px = px->m_pxNext)
        if (px->GetBlueprintTypeHash() == uBlueprintTypeHash)
            return px;
    return nullptr;
}

u32 Kelto_DLC_System::GetNumRetailUnits()
{
    return s_uNumUnits;
}

void Kelto_DLC_System::UnloadNamedObjects()
{
    // The callbacks run while the units still exist.
    RunUnloadCallbacks();
    // Each delete runs the unit's destructor, which unlinks it and moves s_pxFirstUnit on; that is
    // what ends the loop.
    while (s_pxFirstUnit)
        delete s_pxFirstUnit;
}

void Kelto_DLC_System::LoadTextPages()
{
    for (Kelto_DLC_RetailUnit* px = s_pxFirstUnit; px; px = px->m_pxNext)
    {
        const Kelto_Blueprint* pxRoot = Kelto_Blueprint_System::GetRootBlueprint(px->GetBlueprintTypeHash(), 0);
        // Units without the parameter are skipped here, since the empty default below would
        // otherwise produce the path "\".
        if (!pxRoot || !pxRoot->FindParameter(TEXT_PAGE_PARAMETER, true))
            continue;
        const Kelto_String xPage = pxRoot->GetBlueprintValueString(TEXT_PAGE_PARAMETER, "");
        const char* szPage = xPage.GetString() ? xPage.GetString() : "";
        char acPath[128];
        // A name too long for its path is refused rather than loaded cut short.
        const int iLength = snprintf(acPath, sizeof(acPath), "%s\\%s", szPage, szPage);
        // snprintf returns the length the full text needs. The name appears twice with one
        // separator, so 63 characters need 127 and fit with the terminator, while 64 need 129 and
        // are skipped.
        if (iLength < 0 || (size_t)iLength >= sizeof(acPath))
            continue;
        Kelto_GUIMenu_System::LoadTextPage(acPath, Kelto_GetHashID(szPage), -1, false);
    }
}

void Kelto_DLC_System::RegisterRetailUnits()
{
    for (Kelto_DLC_RetailUnit* px = s_pxFirstUnit; px; px = px->m_pxNext)
        Platform_DLCNamedObjectHook(px, px->GetBlueprintTypeHash());
}
