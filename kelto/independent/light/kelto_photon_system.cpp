/*
 * Keeps one process-wide state: the handle table that owns the photons, the tree over the usable
 * ones, the cached sunlight photon and the light-type toggles. A change to the photon set only
 * marks the tree stale; UpdatePhotonBVH clears and rebuilds it and raises the rendering flag, and
 * creation and destruction are refused until EndRendering lowers that flag. GetPhotonBVH returns
 * null while the tree is stale, so a frame changes its photons first, then calls UpdatePhotonBVH,
 * queries the tree and calls EndRendering. Animation code reaches the same photons by handle
 * through a service that Initialise installs and Shutdown withdraws.
 */
#include "kelto/independent/light/kelto_photon_system.h"

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_tree.h"

namespace
{
struct PhotonSystemState
{
    Kelto_HandleMemPool<Kelto_Photon>* pxTable = nullptr;
    Kelto_Photon_Tree* pxTree = nullptr;
    // Raised by UpdatePhotonBVH and lowered by EndRendering; Initialise, Reset and Shutdown lower
    // it too, so a freeze does not survive them.
    bool bRendering = false;
    // Starts true, so GetPhotonBVH refuses the tree until a first UpdatePhotonBVH has run.
    bool bTreeStale = true;
    // Not owned: it points at a photon in the table, so whatever frees that photon has to null it
    // as well.
    Kelto_Photon* pxSunlight = nullptr;
    // Indexed by LightType. The console variables hold the addresses of these elements, so the
    // array must stay where it is for as long as they are registered.
    bool abToggle[Kelto_Photon_System::LIGHT_TYPE_COUNT] = {true, true, true, true, true, true};
};

// Built on first use and kept until the program ends, so the addresses given to the console stay
// valid across Shutdown and a later Initialise.
PhotonSystemState& State()
{
    static PhotonSystemState s_xState;
    return s_xState;
}

void RegisterConsoleItems()
{
    // Same order as the LightType enum, because one index picks both the name and the toggle:
    // index 3 ties the Sunlight name to LIGHT_TYPE_SUNLIGHT.
    static const Kelto_UnicodeChar* const s_awszNames[Kelto_Photon_System::LIGHT_TYPE_COUNT] = {
        u"Render.Deferred.LightTypes.Cuboid",   u"Render.Deferred.LightTypes.Sphere",
        u"Render.Deferred.LightTypes.SphereSegment", u"Render.Deferred.LightTypes.Sunlight",
        u"Render.Deferred.LightTypes.Spotlight", u"Render.Deferred.LightTypes.Projector"};
    for (u32 u = 0; u < Kelto_Photon_System::LIGHT_TYPE_COUNT; ++u)
    {
        // Initialise can run more than once; a variable registered earlier already points at the
        // same toggle and is left alone.
        if (Kelto_CommandConsole::FindVar(s_awszNames[u]))
            continue;
        if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(s_awszNames[u], &State().abToggle[u]))
            pxVar->SetAccessFlags(2);
    }
}

// The platform's light hook: nothing to set up on this server.
void PlatformLightHook() {}

// Animation attachments hold their photons by handle.
class AnimationPhotons : public Kelto_Animation_PhotonService
{
public:
    bool HasPhoton(s32 iPhoton) override { return Find(iPhoton) != nullptr; }
    // An attachment holding -1 gives null here, which DestroyPhoton ignores outside rendering.
    void DestroyPhoton(s32 iPhoton) override { Kelto_Photon_System::DestroyPhoton(Find(iPhoton)); }
    void SetPhotonTransform(s32 iPhoton, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        if (Kelto_Photon* pxPhoton = Find(iPhoton))
        {
            pxPhoton->SetPosition(xPosition);
            pxPhoton->SetOrientation(xOrientation);
        }
    }
    void UpdateProjection(s32 iPhoton) override
    {
        if (Kelto_Photon* pxPhoton = Find(iPhoton))
            pxPhoton->UpdateProjectorVolume();
    }

private:
    // An attachment without a photon holds -1, which is no error here.
    static Kelto_Photon* Find(s32 iPhoton)
    {
        // The -1 case is filtered out before GetPhoton, which asserts on that handle.
        return iPhoton == KELTO_INVALID_HANDLE ? nullptr : Kelto_Photon_System::GetPhoton(iPhoton);
    }
};

AnimationPhotons& TheAnimationPhotons()
{
    static AnimationPhotons s_xService;
    return s_xService;
}
} // namespace

void Kelto_Photon_System::Initialise()
{
    PhotonSystemState& s = State();
    // A second Initialise keeps the existing table and its photons; only the flags and the cached
    // sun start afresh, and the next UpdatePhotonBVH finds the sun again.
    if (!s.pxTable)
        s.pxTable = KELTO_NEW Kelto_HandleMemPool<Kelto_Photon>(PHOTONS_PER_BLOCK, 0);
    if (!s.pxTree)
        s.pxTree = KELTO_NEW Kelto_Photon_Tree();
    s.bTreeStale = true;
    s.bRendering = false;
    s.pxSunlight = nullptr;
    PlatformLightHook();
    RegisterConsoleItems();
    Kelto_Animation_Services::SetPhoton(&TheAnimationPhotons());
}

void Kelto_Photon_System::Reset()
{
    PhotonSystemState& s = State();
    KELTO_ASSERT(s.pxTable, "s_pxDynamicPhotonList\nReset called when not Initialised - crash imminent.");
    if (!s.pxTable)
        return;
    // Clearing the table ends every photon, so the tree leaves and the sunlight pointer that refer
    // to them are dropped in the same call.
    s.pxTable->Clear();
    if (s.pxTree)
        s.pxTree->Clear();
    s.pxSunlight = nullptr;
    s.bTreeStale = true;
    s.bRendering = false;
    PlatformLightHook();
}

void Kelto_Photon_System::Shutdown()
{
    // Withdrawn only if the installed service is still this one; a service set by someone else
    // stays.
    if (Kelto_Animation_Services::GetPhoton() == &TheAnimationPhotons())
        Kelto_Animation_Services::SetPhoton(nullptr);
    PhotonSystemState& s = State();
    // The tree goes before the table because its leaves point at the table's photons.
    delete s.pxTree;
    s.pxTree = nullptr;
    delete s.pxTable;
    s.pxTable = nullptr;
    s.pxSunlight = nullptr;
    s.bRendering = false;
    s.bTreeStale = true;
    PlatformLightHook();
}

bool Kelto_Photon_System::IsInitialised() { return State().pxTable != nullptr; }

Kelto_Photon* Kelto_Photon_System::CreatePhoton()
{
    PhotonSystemState& s = State();
    if (s.bRendering)
    {
        KELTO_ASSERT(false, "Code bug: call to CreatePhoton during rendering (after UpdatePhotonBVH)");
        return nullptr;
    }
    if (!s.pxTable)
        return nullptr;
    const int iHandle = s.pxTable->AllocateHandle();
    if (iHandle == KELTO_INVALID_HANDLE)
        return nullptr;
    Kelto_Photon* pxPhoton = s.pxTable->GetElementFromHandle(iHandle);
    if (!pxPhoton)
        return nullptr;
    // The handle is stored first, as SetDefaults keeps it. DestroyPhoton later reads it back to
    // find the slot.
    pxPhoton->SetHandle(iHandle);
    pxPhoton->SetDefaults();
    s.bTreeStale = true;
    return pxPhoton;
}

void Kelto_Photon_System::DestroyPhoton(Kelto_Photon* pxPhoton)
{
    PhotonSystemState& s = State();
    if (s.bRendering)
    {
        KELTO_ASSERT(false, "Code bug: call to DestroyPhoton during rendering (after UpdatePhotonBVH)");
        return;
    }
    if (!pxPhoton || !s.pxTable)
        return;
    const s32 iHandle = pxPhoton->GetHandle();
    KELTO_ASSERT(iHandle != KELTO_INVALID_HANDLE, "invalid handle");
    if (iHandle == KELTO_INVALID_HANDLE)
        return;
    // The slot must lead back to this very photon. A stale or foreign pointer whose handle now
    // belongs to another photon is turned away instead of freeing that other one.
    Kelto_Photon* pxPhotonTest = s.pxTable->GetElementFromHandle(iHandle);
    KELTO_ASSERT(pxPhotonTest == pxPhoton, "pointer mismatch");
    if (pxPhotonTest != pxPhoton)
        return;
    // Done before the slot is freed, so GetSunlightPhoton cannot return a destroyed photon.
    if (s.pxSunlight == pxPhoton)
        s.pxSunlight = nullptr;
    s.pxTable->FreeHandle(iHandle);
    s.bTreeStale = true;
}

Kelto_Photon* Kelto_Photon_System::GetPhoton(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(false, "Invalid handle!");
        return nullptr;
    }
    PhotonSystemState& s = State();
    return s.pxTable ? s.pxTable->GetElementFromHandle(iHandle) : nullptr;
}

void Kelto_Photon_System::UpdatePhotonBVH()
{
    PhotonSystemState& s = State();
    if (s.bRendering)
    {
        KELTO_ASSERT(false, "Code bug: UpdatePhotonBVH() called multiple times a frame");
        return;
    }
    // Raised before the check for a tree, so the freeze holds even without one and EndRendering is
    // still needed.
    s.bRendering = true;
    if (!s.pxTree)
        return;
    // An emptied tree is built anew by the Update below, which drops leaves of destroyed photons.
    // The stale flag goes down here, so GetPhotonBVH works from now on.
    if (s.bTreeStale)
    {
        s.pxTree->Clear();
        s.bTreeStale = false;
    }
    // Asks for the sun to be cached. On a frame that only refits, the iterator is not started and
    // the sun found at the last build stays.
    Kelto_Photon_Iterator xIterator(true);
    s.pxTree->Update(xIterator);
}

void Kelto_Photon_System::EndRendering() { State().bRendering = false; }

bool Kelto_Photon_System::IsRendering() { return State().bRendering; }

bool Kelto_Photon_System::IsTreeStale() { return State().bTreeStale; }

Kelto_Photon_Tree* Kelto_Photon_System::GetPhotonBVH()
{
    PhotonSystemState& s = State();
    // A photon created after EndRendering makes the tree stale again, so queries get null until
    // the next UpdatePhotonBVH.
    if (s.bTreeStale)
    {
        KELTO_ASSERT(false, "Code bug: Photon BVH being used when invalid!");
        return nullptr;
    }
    return s.pxTree;
}

Kelto_Photon* Kelto_Photon_System::GetSunlightPhoton() { return State().pxSunlight; }

void Kelto_Photon_System::SetSunlightPhoton(Kelto_Photon* pxPhoton) { State().pxSunlight = pxPhoton; }

void Kelto_Photon_System::MarkTreeStale() { State().bTreeStale = true; }

bool Kelto_Photon_System::GetLightTypeToggle(LightType eType)
{
    // An out-of-range type reads as off, and the setter ignores it, so the array is not indexed
    // past its end.
    return eType < LIGHT_TYPE_COUNT ? State().abToggle[eType] : false;
}

void Kelto_Photon_System::SetLightTypeToggle(LightType eType, bool bOn)
{
    if (eType < LIGHT_TYPE_COUNT)
        State().abToggle[eType] = bOn;
}

Kelto_HandleMemPool<Kelto_Photon>* Kelto_Photon_System::GetTable() { return State().pxTable; }
