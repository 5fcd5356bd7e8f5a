/*
 * Keeps coronas in a handle pool and submits the visible ones through a bounding volume tree that
 * points into that pool. Creating or destroying a corona marks the state as changed, and the next
 * Render that draws empties the tree before updating it from the pool. Setters look the handle up
 * and write straight to the record, doing nothing when there is none. Before Initialise and after
 * Shutdown there is no pool, so creation returns the invalid handle and lookups return null.
 */
#include "kelto/independent/specialfx/kelto_corona_system.h"

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

namespace
{
// The box is a cube around the position with the radius as half its side: x = 1 and radius 2 span
// -1 to 3.
void GetCoronaBounds(Kelto_Corona* pxCorona, Kelto_Bounding_Box& rxBox)
{
    const Kelto_Vector_3& p = pxCorona->m_xPosition;
    const f32 r = pxCorona->m_fRadius;
    rxBox = Kelto_Bounding_Box(p.x - r, p.x + r, p.y - r, p.y + r, p.z - r, p.z + r);
}

struct CoronaState
{
    Kelto_HandleMemPool<Kelto_Corona>* pxList = nullptr;
    bool bChanged = false;
    Kelto_DynamicBVH_PoolTree<Kelto_Corona> xTree{&GetCoronaBounds};
};

CoronaState& State()
{
    // Built on first use, so callers do not depend on the order in which statics are initialised.
    static CoronaState s_xState;
    return s_xState;
}

// The record of a handle; the pool reports -1 and handles that no block holds.
Kelto_Corona* Find(s32 iCorona)
{
    CoronaState& s = State();
    return s.pxList ? s.pxList->GetElementFromHandle(iCorona) : nullptr;
}

// Receives the coronas found by the tree query in Render. Hidden ones are dropped before the
// observer is told, so an observer hears only of coronas that are then submitted.
class CoronaVisitor
{
public:
    explicit CoronaVisitor(const u32& ruCamera) : m_ruCamera(ruCamera) {}
    void Visit(Kelto_Corona* pxCorona)
    {
        if (pxCorona->IsOptionSet(Kelto_Corona::OPTION_HIDDEN))
            return;
        if (pxCorona->m_pxObserver)
            pxCorona->m_pxObserver->OnCoronaVisible(*pxCorona);
        // The mask keeps the shift below 32, beyond which it is undefined; camera 33 therefore
        // shares bit 1 with camera 1.
        Kelto_SpecialFX_Hooks::Get().SubmitCorona(*pxCorona, 1u << (m_ruCamera & 31u));
    }

private:
    // Refers to the variable Render also hands to QueryVisible, so it must outlive the visitor,
    // and each visit reads its current value.
    const u32& m_ruCamera;
};

// The animation attachments' way to their coronas.
class AnimationCoronas : public Kelto_Animation_CoronaService
{
public:
    s32 CloneCorona(s32 iCorona) override { return Kelto_Corona_System::CloneCorona(iCorona); }
    void DestroyCorona(s32& riCorona) override { Kelto_Corona_System::DestroyCorona(riCorona); }
    bool HasCorona(s32 iCorona) override
    {
        return iCorona != KELTO_INVALID_HANDLE && Kelto_Corona_System::GetCoronaPointer(iCorona) != nullptr;
    }
    void SetCoronaPosition(s32 iCorona, const Kelto_Vector_3& xPosition) override
    {
        Kelto_Corona_System::SetPosition(iCorona, xPosition);
    }
    void SetCoronaDirection(s32 iCorona, const Kelto_Vector_3& xDirection) override
    {
        Kelto_Corona_System::SetDirection(iCorona, xDirection);
    }
};

AnimationCoronas& TheAnimationCoronas()
{
    static AnimationCoronas s_xCoronas;
    return s_xCoronas;
}
} // namespace

void Kelto_Corona_System::Initialise()
{
    CoronaState& s = State();
    // A repeated call keeps the existing pool and its coronas.
    if (!s.pxList)
        s.pxList = KELTO_NEW Kelto_HandleMemPool<Kelto_Corona>(CORONAS_PER_BLOCK, 0);
    Kelto_Animation_Services::SetCorona(&TheAnimationCoronas());
    Kelto_SpecialFX_Hooks::Get().CoronaInitialise();
}

void Kelto_Corona_System::Shutdown()
{
    CoronaState& s = State();
    Kelto_SpecialFX_Hooks::Get().CoronaShutdown();
    // Withdraws the service only if it is still this one, leaving a replacement registered by
    // other code in place.
    if (Kelto_Animation_Services::GetCorona() == &TheAnimationCoronas())
        Kelto_Animation_Services::SetCorona(nullptr);
    // The tree points into the list's blocks.
    s.xTree.Clear();
    delete s.pxList;
    s.pxList = nullptr;
    s.bChanged = false;
}

void Kelto_Corona_System::Reset()
{
    CoronaState& s = State();
    s.xTree.Clear();
    if (s.pxList)
        s.pxList->Clear();
}

s32 Kelto_Corona_System::CreateCorona()
{
    CoronaState& s = State();
    if (!s.pxList)
        return KELTO_INVALID_HANDLE;
    const s32 iCorona = s.pxList->AllocateHandle();
    if (iCorona == KELTO_INVALID_HANDLE)
        return KELTO_INVALID_HANDLE;
    Kelto_Corona* pxCorona = s.pxList->GetElementFromHandle(iCorona);
    // Starts from default values, whatever the slot held before.
    if (pxCorona)
        *pxCorona = Kelto_Corona();
    s.bChanged = true;
    return iCorona;
}

// A source without a record still yields a new corona, with default values. The invalid handle
// comes back only when creation fails.
s32 Kelto_Corona_System::CloneCorona(s32 iCorona)
{
    const s32 iClone = CreateCorona();
    if (iClone == KELTO_INVALID_HANDLE)
        return KELTO_INVALID_HANDLE;
    // Both pointers are fetched after CreateCorona, so neither is held across the allocation.
    Kelto_Corona* pxSource = iCorona != KELTO_INVALID_HANDLE ? Find(iCorona) : nullptr;
    Kelto_Corona* pxClone = Find(iClone);
    if (pxSource && pxClone)
    {
        // The observer is not among the copied fields, so the clone does not report to the
        // source's observer.
        pxClone->m_xPosition = pxSource->m_xPosition;
        pxClone->m_xDirection = pxSource->m_xDirection;
        pxClone->m_fRadius = pxSource->m_fRadius;
        pxClone->m_iTexture = pxSource->m_iTexture;
        pxClone->m_fParameter = pxSource->m_fParameter;
        for (u32 u = 0; u < 3; ++u)
            pxClone->m_afColour[u] = pxSource->m_afColour[u];
        pxClone->m_uFlags = pxSource->m_uFlags;
    }
    return iClone;
}

void Kelto_Corona_System::DestroyCorona(s32& riCorona)
{
    if (riCorona == KELTO_INVALID_HANDLE)
        return;
    CoronaState& s = State();
    if (s.pxList)
        s.pxList->FreeHandle(riCorona);
    // Clearing the caller's handle makes a second call with it harmless; other copies of the
    // handle are not touched.
    riCorona = KELTO_INVALID_HANDLE;
    s.bChanged = true;
}

Kelto_Corona* Kelto_Corona_System::GetCoronaPointer(s32 iCorona) { return Find(iCorona); }

void Kelto_Corona_System::SetPosition(s32 iCorona, const Kelto_Vector_3& xPosition)
{
    if (Kelto_Corona* pxCorona = Find(iCorona))
    {
        pxCorona->m_xPosition = xPosition;
        OnCoronaMoved(*pxCorona);
    }
}

void Kelto_Corona_System::SetRadius(s32 iCorona, f32 fRadius)
{
    if (Kelto_Corona* pxCorona = Find(iCorona))
    {
        pxCorona->m_fRadius = fRadius;
        OnCoronaMoved(*pxCorona);
    }
}

void Kelto_Corona_System::SetDirection(s32 iCorona, const Kelto_Vector_3& xDirection)
{
    // The direction plays no part in the bounds, so OnCoronaMoved is not called, unlike for
    // position and radius.
    if (Kelto_Corona* pxCorona = Find(iCorona))
        pxCorona->m_xDirection = xDirection;
}

void Kelto_Corona_System::SetTexture(s32 iCorona, s32 iTexture)
{
    if (Kelto_Corona* pxCorona = Find(iCorona))
        pxCorona->m_iTexture = iTexture;
}

void Kelto_Corona_System::SetColour(s32 iCorona, f32 fRed, f32 fGreen, f32 fBlue)
{
    if (Kelto_Corona* pxCorona = Find(iCorona))
    {
        pxCorona->m_afColour[0] = fRed;
        pxCorona->m_afColour[1] = fGreen;
        pxCorona->m_afColour[2] = fBlue;
    }
}

void Kelto_Corona_System::SetParameter(s32 iCorona, f32 fParameter)
{
    if (Kelto_Corona* pxCorona = Find(iCorona))
        pxCorona->m_fParameter = fParameter;
}

// uBit is a bit index and not a mask: index 3 changes the flag value 8.
void Kelto_Corona_System::SetOption(s32 iCorona, u32 uBit, bool bOn)
{
    KELTO_ASSERTF(uBit == Kelto_Corona::OPTION_HIDDEN || uBit == Kelto_Corona::OPTION_RENDER_A ||
                      uBit == Kelto_Corona::OPTION_RENDER_B || uBit == Kelto_Corona::OPTION_RENDER_C,
                  "Unknown corona option bit %u", uBit);
    // Where the assert does not stop execution, this still prevents an undefined shift.
    if (uBit >= 32)
        return;
    if (Kelto_Corona* pxCorona = Find(iCorona))
    {
        if (bOn)
            pxCorona->m_uFlags |= 1u << uBit;
        else
            pxCorona->m_uFlags &= ~(1u << uBit);
    }
}

void Kelto_Corona_System::OnCoronaMoved(Kelto_Corona&) {}

void Kelto_Corona_System::Render()
{
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    // Returning here leaves bChanged set, so the tree is still emptied on the next Render that
    // draws.
    if (!rxHooks.GetStaticFlag(RENDER_FLAG_CORONAS))
        return;
    // Read once, so that the start and stop calls stay paired even if the setting changes in
    // between.
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
        rxHooks.StartProfile(PROFILE_CORONAS, "SpecialFX - Coronas");
    CoronaState& s = State();
    if (s.bChanged)
    {
        // The tree may still point to records freed since the last Render, so it is emptied before
        // Update and the query use it.
        s.xTree.Clear();
        s.bChanged = false;
    }
    s.xTree.Update(s.pxList);
    rxHooks.CoronasBegin();
    u32 uCamera = 0;
    CoronaVisitor xVisitor(uCamera);
    s.xTree.QueryVisible(xVisitor, uCamera);
    rxHooks.CoronasEnd();
    if (bProfile)
        rxHooks.StopProfile(PROFILE_CORONAS);
}

// Stays true from a creation or destruction until Render empties the tree or Shutdown runs; moving
// a corona does not set it.
bool Kelto_Corona_System::HasChanged() { return State().bChanged; }

bool Kelto_Corona_System::IsInitialised() { return State().pxList != nullptr; }

const Kelto_DynamicBVH_PoolTree<Kelto_Corona>& Kelto_Corona_System::GetTree() { return State().xTree; }
