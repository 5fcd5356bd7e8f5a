/*
 * Keeps one table of function pointers, indexed by slot, and answers a create call by finding the
 * slot and calling what is stored there. Static registrar objects fill the table through the
 * Register functions, whose writes share one override rule in Store. GetSlot alone turns a
 * classification into an index, so registering and creating agree on the slot. Making a part takes
 * two steps: CreateContainer builds the definition and stamps its classification, then
 * CreateClientInstance or CreateServerInstance reads that classification back to choose the
 * creator. Nothing here locks the table.
 */
#include "kelto/independent/entity/container/kelto_containerregistry.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_blueprint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_constraint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_force.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_lights.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_pfx.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_physics.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_soundevent.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

namespace
{
// The creators for one classification. The three roles are filled independently, and null means
// nothing is registered for that role; the create functions test for it before they call.
struct Slot
{
    Kelto_ContainerRegistry::DefinitionCreator m_pfnDefinition = nullptr;
    Kelto_ContainerRegistry::ClientInstanceCreator m_pfnClientInstance = nullptr;
    // Stays null for 13 of the 19 engine kinds, since only six server creators are registered
    // below.
    Kelto_ContainerRegistry::ServerInstanceCreator m_pfnServerInstance = nullptr;
};

// The two entity creators sit outside the slots because they are not chosen by classification:
// there is one of each for the whole table.
struct Table
{
    // Engine kinds take indices 0 to 18, which leaves 19 to 31 for the game: 13 kinds, 0x8000 to
    // 0x800C.
    Slot m_axSlots[Kelto_ContainerRegistry::iCONTAINER_TYPES_MAX_NUMBER];
    Kelto_ContainerRegistry::ClientEntityCreator m_pfnClientEntity = nullptr;
    Kelto_ContainerRegistry::ServerEntityCreator m_pfnServerEntity = nullptr;
};

// Registrations run during static initialisation, in no set order: the table is made on first use.
Table& GetTable()
{
    static Table s_xTable;
    return s_xTable;
}

// The one write path for slots and entity creators alike. Both arguments must have the same
// function pointer type, so a creator of one role cannot be stored in the field of another.
template <class TCreator>
void Store(TCreator& rpfnSlot, TCreator pfnCreator, bool bOverride)
{
    // An occupied field changes only with override, which makes the result independent of static
    // initialisation order. If the engine's mesh registers first, the game's overriding mesh
    // replaces it; if the game's comes first, the engine's later call returns here. Between two
    // overriding registrations the later one stays.
    if (rpfnSlot && !bOverride)
        return;
    // A null creator is stored like any other, so a call with override and null empties the field
    // again.
    rpfnSlot = pfnCreator;
}

// The engine's definitions, first registration wins.
const Kelto_ContainerRegistrar_Container<Kelto_Container_Mesh> g_xMesh(KeltoContainerClass_Mesh, false);
// These objects are not read afterwards; constructing them is what registers. Within this
// translation unit they are constructed from top to bottom, but code in another unit that creates
// containers during its own static initialisation may run before them and find empty slots.
const Kelto_ContainerRegistrar_Container<Kelto_Container_SoundEvent> g_xSoundEvent(KeltoContainerClass_SoundEvent, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Collection> g_xCollection(KeltoContainerClass_Collection, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Attachment> g_xAttachment(KeltoContainerClass_Attachment, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_PFX> g_xPFX(KeltoContainerClass_PFX, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Corona> g_xCorona(KeltoContainerClass_Corona, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_LightShaft> g_xLightShaft(KeltoContainerClass_LightShaft, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Projector> g_xProjector(KeltoContainerClass_Projector, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Photon> g_xPhoton(KeltoContainerClass_Photon, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Strobe> g_xStrobe(KeltoContainerClass_Strobe, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_GraphColour> g_xGraphColour(KeltoContainerClass_GraphColour,
                                                                                    false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Health> g_xHealth(KeltoContainerClass_Health, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Physics> g_xPhysics(KeltoContainerClass_Physics, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_Blueprint> g_xBlueprint(KeltoContainerClass_Blueprint, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_RadialForce> g_xRadialForce(KeltoContainerClass_RadialForce,
                                                                                    false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_LinearForce> g_xLinearForce(KeltoContainerClass_LinearForce,
                                                                                    false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_TwoBodyConstraint>
    g_xTwoBodyConstraint(KeltoContainerClass_TwoBodyConstraint, false);
const Kelto_ContainerRegistrar_Container<Kelto_Container_OneBodyConstraint>
    g_xOneBodyConstraint(KeltoContainerClass_OneBodyConstraint, false);
// With this one, 19 definitions are registered, one for each engine kind. Raising
// KeltoContainerClass_NumEngineKinds for a new kind also moves the game slots up by one and leaves
// the game one slot fewer, unless iCONTAINER_TYPES_MAX_NUMBER grows too.
const Kelto_ContainerRegistrar_Container<Kelto_Container_WaypointBlocker>
    g_xWaypointBlocker(KeltoContainerClass_WaypointBlocker, false);
// The client instance kinds, first registration wins.
const Kelto_ContainerRegistrar_ClientInstance g_xClientCollection(KeltoContainerClass_Collection,
                                                                  &Kelto_ClientContainerInstance_Collection::Create, false);
// Client creators go into a different field of the same slot as the definitions, so it does not
// matter which of the two is registered first.
const Kelto_ContainerRegistrar_ClientInstance g_xClientSoundEvent(KeltoContainerClass_SoundEvent,
                                                                  &Kelto_ClientContainerInstance_SoundEvent::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientPFX(KeltoContainerClass_PFX, &Kelto_ClientContainerInstance_PFX::Create,
                                                           false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientCorona(KeltoContainerClass_Corona,
                                                              &Kelto_ClientContainerInstance_Corona::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientLightShaft(KeltoContainerClass_LightShaft,
                                                                  &Kelto_ClientContainerInstance_LightShaft::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientProjector(KeltoContainerClass_Projector,
                                                                 &Kelto_ClientContainerInstance_Projector::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientPhoton(KeltoContainerClass_Photon,
                                                              &Kelto_ClientContainerInstance_Photon::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientStrobe(KeltoContainerClass_Strobe,
                                                              &Kelto_ClientContainerInstance_Strobe::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientGraphColour(KeltoContainerClass_GraphColour,
                                                                   &Kelto_ClientContainerInstance_GraphColour::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientHealth(KeltoContainerClass_Health,
                                                              &Kelto_ClientContainerInstance_Health::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientPhysics(KeltoContainerClass_Physics,
                                                               &Kelto_ClientContainerInstance_Physics::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientBlueprint(KeltoContainerClass_Blueprint,
                                                                 &Kelto_ClientContainerInstance_Blueprint::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientMesh(KeltoContainerClass_Mesh, &Kelto_ClientContainerInstance_Mesh::Create,
                                                            false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientAttachment(KeltoContainerClass_Attachment,
                                                                  &Kelto_ClientContainerInstance_Attachment::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientRadialForce(KeltoContainerClass_RadialForce,
                                                                   &Kelto_ClientContainerInstance_RadialForce::Create, false);
const Kelto_ContainerRegistrar_ClientInstance g_xClientLinearForce(KeltoContainerClass_LinearForce,
                                                                   &Kelto_ClientContainerInstance_LinearForce::Create, false);
const Kelto_ContainerRegistrar_ClientInstance
    g_xClientTwoBodyConstraint(KeltoContainerClass_TwoBodyConstraint, &Kelto_ClientContainerInstance_TwoBodyConstraint::Create,
                               false);
const Kelto_ContainerRegistrar_ClientInstance
    g_xClientOneBodyConstraint(KeltoContainerClass_OneBodyConstraint, &Kelto_ClientContainerInstance_OneBodyConstraint::Create,
                               false);
// The last of 19 client creators: each engine kind with a definition above has one as well.
const Kelto_ContainerRegistrar_ClientInstance
    g_xClientWaypointBlocker(KeltoContainerClass_WaypointBlocker, &Kelto_ClientContainerInstance_WaypointBlocker::Create, false);
// The six kinds that have a server instance, in their order of registration.
const Kelto_ContainerRegistrar_ServerInstance g_xServerCollection(KeltoContainerClass_Collection,
                                                                  &Kelto_ServerContainerInstance_Collection::Create, false);
const Kelto_ContainerRegistrar_ServerInstance g_xServerHealth(KeltoContainerClass_Health,
                                                              &Kelto_ServerContainerInstance_Health::Create, false);
const Kelto_ContainerRegistrar_ServerInstance g_xServerMesh(KeltoContainerClass_Mesh, &Kelto_ServerContainerInstance_Mesh::Create,
                                                            false);
const Kelto_ContainerRegistrar_ServerInstance
    g_xServerTwoBodyConstraint(KeltoContainerClass_TwoBodyConstraint,
                               &Kelto_ServerContainerInstance_TwoBodyConstraint::Create, false);
const Kelto_ContainerRegistrar_ServerInstance
    g_xServerOneBodyConstraint(KeltoContainerClass_OneBodyConstraint,
                               &Kelto_ServerContainerInstance_OneBodyConstraint::Create, false);
// The remaining engine kinds get no server creator here, and CreateServerInstance answers null for
// them until one is registered.
const Kelto_ContainerRegistrar_ServerInstance g_xServerWaypointBlocker(KeltoContainerClass_WaypointBlocker,
                                                                       &Kelto_ServerContainerInstance_WaypointBlocker::Create,
                                                                       false);
// Registered without override, so an entity creator that the game registers with override is the
// one kept, whichever runs first.
const Kelto_ContainerRegistrar_ClientEntity g_xClientEntity(&Kelto_ClientEntity_Container::Create, false);
const Kelto_ContainerRegistrar_ServerEntity g_xServerEntity(&Kelto_ServerEntity_Container::Create, false);
} // namespace

// Maps the two separate classification ranges onto one dense array. Codes from 20 to 0x7FFF match
// neither branch and keep -1. Callers must test for a negative result before indexing the table.
int Kelto_ContainerRegistry::GetSlot(u32 uClassification)
{
    int iSlot = -1;
    if (uClassification >= 1 && uClassification <= KeltoContainerClass_NumEngineKinds)
        iSlot = (int)uClassification - 1;
    else if (uClassification >= KeltoContainerClass_GameFirst)
    {
        // Game kinds follow directly after the engine's: 0x8003 gives 3 + 19 = 22. The branch
        // condition keeps the subtraction from wrapping below zero.
        const u32 uSlot = uClassification - KeltoContainerClass_GameFirst + KeltoContainerClass_NumEngineKinds;
        // Compared as unsigned before the cast to int, so a huge code such as 0xFFFFFFFF is
        // rejected here instead of becoming a negative index.
        if (uSlot >= (u32)iCONTAINER_TYPES_MAX_NUMBER)
        {
            // The value is capped at the largest int because the message prints it with %d. The
            // slot stays -1, so the general report below is raised as well.
            KELTO_ASSERTF(false, "Index too large (%d), may need to increase iCONTAINER_TYPES_MAX_NUMBER.",
                          uSlot > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)uSlot);
        }
        else
            iSlot = (int)uSlot;
    }
    // Zero passes without a report here, so whether an unset classification is an error is left to
    // the caller: the Register functions and CreateContainer report it, the instance creators do
    // not.
    KELTO_ASSERTF(iSlot >= 0 || uClassification == 0, "Unknown KELTO_CONTAINER_CLASSIFICATION (%u)", uClassification);
    return iSlot;
}

// Stores how to build the definition for a classification. Nothing is built at this point, so
// registering is cheap enough for static initialisation and does not depend on other systems being
// up.
void Kelto_ContainerRegistry::RegisterContainer(u32 uClassification, DefinitionCreator pfnCreator, bool bOverride)
{
    const int iSlot = GetSlot(uClassification);
    if (iSlot < 0)
    {
        // Comes on top of the report from GetSlot, except for classification 0, where it is the
        // only one.
        KELTO_ASSERTF(false, "Failed to add Kelto container (class = %u) to registry.", uClassification);
        return;
    }
    Store(GetTable().m_axSlots[iSlot].m_pfnDefinition, pfnCreator, bOverride);
}

// Does not check that a definition exists for the classification. The roles are separate, so a
// game can replace the client side of an engine kind and leave its definition and server side as
// they were.
void Kelto_ContainerRegistry::RegisterClientInstance(u32 uClassification, ClientInstanceCreator pfnCreator,
                                                     bool bOverride)
{
    const int iSlot = GetSlot(uClassification);
    if (iSlot < 0)
    {
        KELTO_ASSERTF(false, "Failed to add container client instance (class = %u) to registry.", uClassification);
        return;
    }
    Store(GetTable().m_axSlots[iSlot].m_pfnClientInstance, pfnCreator, bOverride);
}

// Registering here is what gives a kind a server side; there is no separate flag that says whether
// a kind has one.
void Kelto_ContainerRegistry::RegisterServerInstance(u32 uClassification, ServerInstanceCreator pfnCreator,
                                                     bool bOverride)
{
    const int iSlot = GetSlot(uClassification);
    if (iSlot < 0)
    {
        KELTO_ASSERTF(false, "Failed to add container server instance (class = %u) to registry.", uClassification);
        return;
    }
    Store(GetTable().m_axSlots[iSlot].m_pfnServerInstance, pfnCreator, bOverride);
}

// There is no slot to look up, so this cannot fail; without override, a second registration is
// dropped silently.
void Kelto_ContainerRegistry::RegisterClientEntity(ClientEntityCreator pfnCreator, bool bOverride)
{
    Store(GetTable().m_pfnClientEntity, pfnCreator, bOverride);
}

void Kelto_ContainerRegistry::RegisterServerEntity(ServerEntityCreator pfnCreator, bool bOverride)
{
    Store(GetTable().m_pfnServerEntity, pfnCreator, bOverride);
}

// Builds a definition with the registered creator. The registry does not keep the pointer, so the
// object is the caller's to manage.
Kelto_Container* Kelto_ContainerRegistry::CreateContainer(u32 uClassification)
{
    const int iSlot = GetSlot(uClassification);
    Kelto_Container* pxContainer = nullptr;
    // The slot is tested before the table is touched, because -1 would index in front of the
    // array.
    if (iSlot >= 0 && iSlot < iCONTAINER_TYPES_MAX_NUMBER && GetTable().m_axSlots[iSlot].m_pfnDefinition)
        pxContainer = GetTable().m_axSlots[iSlot].m_pfnDefinition();
    // Three cases end here: a classification without a slot, a slot without a creator, and a
    // creator that returned null.
    if (!pxContainer)
    {
        KELTO_ASSERTF(false, "Failed to create Kelto_Container (classification = %u).", uClassification);
        return nullptr;
    }
    // A game class registered for an engine code answers the engine code.
    pxContainer->SetClassification(uClassification);
    return pxContainer;
}

// Chooses the creator by the definition's classification, not by its C++ type. A null definition,
// an unusable classification and a kind without a client creator all give null, so callers must
// handle null.
Kelto_ClientContainerInstance* Kelto_ContainerRegistry::CreateClientInstance(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    if (!pxDefinition)
        return nullptr;
    const u32 uClassification = pxDefinition->GetClassification();
    const int iSlot = GetSlot(uClassification);
    if (iSlot < 0 || iSlot >= iCONTAINER_TYPES_MAX_NUMBER || !GetTable().m_axSlots[iSlot].m_pfnClientInstance)
        return nullptr;
    Kelto_ClientContainerInstance* pxInstance =
        GetTable().m_axSlots[iSlot].m_pfnClientInstance(pxDefinition, pxInterface, pxParent);
    // Reported because a creator was registered and still produced nothing, unlike the plain null
    // above for a kind that has none. The null is still returned.
    KELTO_ASSERTF(pxInstance, "Failed to create Kelto_ClientContainerInstance (classification = %u).", uClassification);
    return pxInstance;
}

// Works as CreateClientInstance does, with the server context in place of the client interface.
Kelto_ServerContainerInstance* Kelto_ContainerRegistry::CreateServerInstance(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext,
    Kelto_ServerContainerInstance* pxParent)
{
    if (!pxDefinition)
        return nullptr;
    const int iSlot = GetSlot(pxDefinition->GetClassification());
    if (iSlot < 0 || iSlot >= iCONTAINER_TYPES_MAX_NUMBER || !GetTable().m_axSlots[iSlot].m_pfnServerInstance)
        return nullptr;
    // A null from the creator itself is passed on without a report, so the caller cannot tell it
    // from a kind that has no server instance.
    return GetTable().m_axSlots[iSlot].m_pfnServerInstance(pxDefinition, pxContext, pxParent);
}

// Unlike a kind without an instance creator, a missing entity creator is reported, since this file
// registers a default for it.
Kelto_Entity_Client* Kelto_ContainerRegistry::CreateClientEntity()
{
    if (!GetTable().m_pfnClientEntity)
    {
        KELTO_ASSERT(false, "Container client entity creation function is null!");
        return nullptr;
    }
    return GetTable().m_pfnClientEntity();
}

// The argument goes to the registered creator unchanged; the registry does not interpret it.
Kelto_Entity_Server* Kelto_ContainerRegistry::CreateServerEntity(u32 uArgument)
{
    if (!GetTable().m_pfnServerEntity)
    {
        KELTO_ASSERT(false, "Container server entity creation function is null!");
        return nullptr;
    }
    return GetTable().m_pfnServerEntity(uArgument);
}

// Returns the stored pointer without calling it. To restore a registration, pass the value back
// with override set; a null read from an empty slot then empties the slot again. Null is also the
// answer for a classification without a slot.
Kelto_ContainerRegistry::DefinitionCreator Kelto_ContainerRegistry::GetContainerCreator(u32 uClassification)
{
    const int iSlot = GetSlot(uClassification);
    return iSlot >= 0 ? GetTable().m_axSlots[iSlot].m_pfnDefinition : nullptr;
}

Kelto_ContainerRegistry::ClientInstanceCreator Kelto_ContainerRegistry::GetClientInstanceCreator(u32 uClassification)
{
    const int iSlot = GetSlot(uClassification);
    return iSlot >= 0 ? GetTable().m_axSlots[iSlot].m_pfnClientInstance : nullptr;
}

// Null is an ordinary answer here for an engine kind with no server side.
Kelto_ContainerRegistry::ServerInstanceCreator Kelto_ContainerRegistry::GetServerInstanceCreator(u32 uClassification)
{
    const int iSlot = GetSlot(uClassification);
    return iSlot >= 0 ? GetTable().m_axSlots[iSlot].m_pfnServerInstance : nullptr;
}
