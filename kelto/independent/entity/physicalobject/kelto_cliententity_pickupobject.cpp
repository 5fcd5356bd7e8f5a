/*
 * Shows a pickup's replicated state on the client and keeps the pickups searchable by box. The
 * state bits drive everything: ApplyPickupState compares old and new to play effects, while Update
 * passes the current state on to the container instance, if there is one. ApplyBlueprint has to
 * run before PostCreateInitialise, which creates the container from the definition stored there.
 * All pickups share one registry, one effects interface and one tree, which GetTree refills on
 * demand.
 */
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_timers.h"

namespace
{
const u32 ATTACHMENT_LIST_KEY = 0x8AF75923u;

struct ClientPickupStatics
{
    Kelto_HashedList<Kelto_ClientEntity_PickupObject> xRegistry{4};
    Kelto_ClientEntity_PickupObject::Tree xTree;
    // Set whenever a pickup is constructed or destroyed, so that GetTree refills the tree even
    // within a frame it has already served.
    bool bTreeDirty = true;
    std::vector<Kelto_ClientEntity_PickupObject*> apxObjects;
    Kelto_PickupObject_Effects* pxEffects = nullptr;
    Kelto_ClientEntity_PickupObject::ContainerWrapperFactory pfnWrapperFactory = nullptr;
};

ClientPickupStatics& S()
{
    // Built on first use, so static objects elsewhere can call in during start-up whatever their
    // order.
    static ClientPickupStatics s_x;
    return s_x;
}

void PickupBounds(Kelto_ClientEntity_PickupObject* pxPickup, Kelto_Bounding_Box& rxBox)
{
    pxPickup->GetLineOfSightAABB(rxBox);
}
} // namespace

// The physical object is a virtual base, so when a game class derives from this one, the base
// initialisers here are skipped and the game class must pass the classification itself.
Kelto_ClientEntity_PickupObject::Kelto_ClientEntity_PickupObject(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      m_pxContainerWrapper(nullptr), m_uContainerDefinition(0), m_uIdleEffect(0), m_uPickupState(0)
{
    SetBlueprintTypeHash(uPICKUPS_TYPE_HASH);
    S().xRegistry.AddToList(this, true);
    // The installed factory makes the wrapper, which hangs the container on the pickup's animation.
    if (S().pfnWrapperFactory)
        m_pxContainerWrapper = S().pfnWrapperFactory(*this);
    S().bTreeDirty = true;
}

Kelto_ClientEntity_PickupObject::~Kelto_ClientEntity_PickupObject()
{
    StopIdleEffect();
    // The entry is removed only if the GUID leads back to this object; another pickup found under
    // it stays registered.
    if (S().xRegistry.FindEntity(GetGuid(), false) == this)
        S().xRegistry.RemoveFromList(this);
    S().bTreeDirty = true;
    RemoveFromUpdatableList();
    // The pickup owns its wrapper. It goes while the physical object it was made for still exists,
    // since virtual bases are destroyed last.
    delete m_pxContainerWrapper;
    m_pxContainerWrapper = nullptr;
}

void Kelto_ClientEntity_PickupObject::SetEffects(Kelto_PickupObject_Effects* pxEffects) { S().pxEffects = pxEffects; }

// The factory is read only in the constructor, so pickups made before it is installed stay without
// a wrapper.
void Kelto_ClientEntity_PickupObject::SetContainerWrapperFactory(ContainerWrapperFactory pfnFactory)
{
    S().pfnWrapperFactory = pfnFactory;
}

// Stores the bits without playing effects or hiding anything; ApplyPickupState is the path that
// reacts to a change.
void Kelto_ClientEntity_PickupObject::ReadPickupState(Kelto_Chunk_Stream& xStream) { xStream >> m_uPickupState; }

void Kelto_ClientEntity_PickupObject::SetAvailableInputState()
{
    if (!m_pxContainerWrapper)
        return;
    Kelto_PhysicalObject_InputState xState;
    m_pxContainerWrapper->GetDefaultInputState(xState);
    m_pxContainerWrapper->SetInputState(xState);
}

void Kelto_ClientEntity_PickupObject::SetCollectedInputState()
{
    if (!m_pxContainerWrapper)
        return;
    Kelto_PhysicalObject_InputState xState;
    xState.SetNumInputs(1);
    xState.SetInput(0, uCOLLECTED_INPUT);
    m_pxContainerWrapper->SetInputState(xState);
}

void Kelto_ClientEntity_PickupObject::GetDefaultInputState(Kelto_PhysicalObject_InputState& rxState)
{
    // Without a wrapper the caller's state is left as it came in.
    if (m_pxContainerWrapper)
        m_pxContainerWrapper->GetDefaultInputState(rxState);
}

void Kelto_ClientEntity_PickupObject::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_ClientEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    // A definition of 0, also the result of a null blueprint, keeps PostCreateInitialise from
    // creating a container.
    m_uContainerDefinition = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uCONTAINER_KEY, 0) : 0;
}

void Kelto_ClientEntity_PickupObject::PostCreateInitialise()
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uAttachmentType = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uATTACHMENT_TYPE_KEY, 0) : 0;
    // A non-zero type also means pxBlueprint is not null, which the array read below relies on.
    if (uAttachmentType != 0)
    {
        Kelto_PhysicalObject_AttachmentManager* pxManager = GetAttachmentManager();
        Kelto_Collection_Vector<Kelto_Hash_ID> xList;
        const u32 uCount = pxBlueprint->ReadArrayParameter(ATTACHMENT_LIST_KEY, 2, xList);
        for (u32 u = 0; u < uCount; ++u)
            if (ShouldCreateAttachment(u))
                pxManager->CreateAttachment(Kelto_Blueprint_System::GetBlueprint(uAttachmentType, xList[u]), 0, 0, 0);
    }
    // The pickup's skin came with its creation: the container can hang on its animation now.
    if (m_pxContainerWrapper && m_uContainerDefinition && !m_pxContainerWrapper->HasInstance())
    {
        Kelto_PhysicalObject_InputState xState;
        m_pxContainerWrapper->GetDefaultInputState(xState);
        m_pxContainerWrapper->Create(m_uContainerDefinition, xState, true);
    }
    // A pickup that arrives already collected starts no idle effect; it gets one when
    // ApplyPickupState sees it return.
    if (IsActive() && !IsCollected() && !m_uIdleEffect)
        m_uIdleEffect = PlayBlueprintEffect(uIDLE_EFFECT_KEY);
}

// Returns 0 if the blueprint, its parameter or the effects interface is missing. Callers keep only
// the idle handle; collect and respawn effects are started and not tracked.
u32 Kelto_ClientEntity_PickupObject::PlayBlueprintEffect(u32 uParameterHash)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uTemplate = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uParameterHash, 0) : 0;
    if (!uTemplate || !S().pxEffects)
        return 0;
    return S().pxEffects->CreateWithDirection(uTemplate, GetPosition(), Kelto_Vector_3(0.0f, -1.0f, 0.0f),
                                              uEFFECT_FLAGS, KELTO_GUID_UNREGISTERED);
}

void Kelto_ClientEntity_PickupObject::StopIdleEffect()
{
    if (m_uIdleEffect && S().pxEffects)
        S().pxEffects->StopEffect(m_uIdleEffect, true);
    // Cleared even with no effects interface, so a second call does nothing and a new idle effect
    // can be stored.
    m_uIdleEffect = 0;
}

// Only a change of the collected bit plays effects. Going from 0x0 to 0x1 collects, 0x1 to 0x3
// plays nothing, and 0x3 to 0x2 respawns, because bit 0x1 has cleared.
void Kelto_ClientEntity_PickupObject::ApplyPickupState(u32 uState)
{
    const bool bWasCollected = IsCollected();
    m_uPickupState = uState;
    const bool bCollected = IsCollected();
    // With a container instance the object is not hidden here; Update switches the container's
    // input instead.
    if (!HasContainerInstance())
        SetHidden(bCollected);
    if (!GetBlueprint())
        return;
    if (bCollected && !bWasCollected)
    {
        StopIdleEffect();
        PlayBlueprintEffect(uCOLLECT_EFFECT_KEY);
    }
    else if (!bCollected && bWasCollected)
    {
        // Stopped first, because the next line overwrites the only copy of the handle.
        StopIdleEffect();
        m_uIdleEffect = PlayBlueprintEffect(uIDLE_EFFECT_KEY);
        PlayBlueprintEffect(uRESPAWN_EFFECT_KEY);
    }
}

void Kelto_ClientEntity_PickupObject::Update()
{
    if (!HasContainerInstance())
        return;
    // The input is set before the wrapper updates, so the instance works from the current state in
    // this same call.
    if (IsCollected())
        SetCollectedInputState();
    else
        SetAvailableInputState();
    m_pxContainerWrapper->Update();
}

void Kelto_ClientEntity_PickupObject::Render()
{
    if (HasContainerInstance())
        m_pxContainerWrapper->Render(0, 0);
    else
        Kelto_ClientEntity_PhysicalObject::Render();
}

// ---------------------------------------------------------------------------
// Registry and tree

Kelto_HashedList<Kelto_ClientEntity_PickupObject>* Kelto_ClientEntity_PickupObject::GetRegistry()
{
    return &S().xRegistry;
}

// Refills the tree at most once per frame unless pickups come or go. If two calls fall in frame
// 10, the second returns the tree as it is; a pickup constructed between them sets the dirty flag,
// the tree is emptied, and the second call fills it again.
Kelto_ClientEntity_PickupObject::Tree& Kelto_ClientEntity_PickupObject::GetTree()
{
    ClientPickupStatics& s = S();
    if (s.bTreeDirty)
    {
        s.xTree.Clear();
        s.bTreeDirty = false;
    }
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!s.xTree.IsEmpty() && s.xTree.GetLastUpdateFrame() == uFrame)
        return s.xTree;
    // Clearing keeps the vector's capacity, so later refills seldom allocate.
    s.apxObjects.clear();
    {
        Kelto_HashedList_It<Kelto_ClientEntity_PickupObject> xIt(&s.xRegistry, true);
        for (; !xIt.IsFinished(); xIt.Next())
            s.apxObjects.push_back(xIt.GetCurrent());
    }
    s.xTree.Update(s.apxObjects.data(), static_cast<u32>(s.apxObjects.size()), &PickupBounds, uFrame);
    return s.xTree;
}

// Leaves the registry alone; the next GetTree finds the tree empty and fills it again, even in the
// same frame.
void Kelto_ClientEntity_PickupObject::ClearTree() { S().xTree.Clear(); }
