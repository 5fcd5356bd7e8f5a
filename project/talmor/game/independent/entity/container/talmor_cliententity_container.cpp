/*
 * Runs the client side of the game's containers. The server's create block sets the bottle index
 * and flags, which are put onto the meshes again after each state update. Damage messages become
 * impact effects, and messages of other kinds go on to the engine's handler. The entity reaches
 * most of its base through m_rxEngine, which is either its own BaseEngine or one handed to the
 * constructor. The mesh part adds one saved mark to the engine's record, and its line test reads
 * that mark to let some tests pass through.
 */
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

// ---------------------------------------------------------------------------
// The client container

Talmor_ClientEntity_Container::Talmor_ClientEntity_Container()
    : Kelto_Entity(KeltoEntityClass_Container, KELTO_GUID_UNREGISTERED), m_xBaseEngine(*this), m_rxEngine(m_xBaseEngine),
      m_iBottleIndex(-1), m_bMeshPhysicsFlag(true), m_bIgnoredByMoveTest0x400(true), m_bIgnoredByMoveTest0x4000(true)
{
}

// The engine handed in is kept by reference and must outlive the entity. The starting values stand
// until a create block arrives: -1 means no bottle, and the three flags are on.
Talmor_ClientEntity_Container::Talmor_ClientEntity_Container(Talmor_ClientContainerEngine& rxEngine)
    : Kelto_Entity(KeltoEntityClass_Container, KELTO_GUID_UNREGISTERED), m_xBaseEngine(*this), m_rxEngine(rxEngine),
      m_iBottleIndex(-1), m_bMeshPhysicsFlag(true), m_bIgnoredByMoveTest0x400(true), m_bIgnoredByMoveTest0x4000(true)
{
}

Kelto_Entity_Client* Talmor_ClientEntity_Container::Create()
{
    return KELTO_NEW Talmor_ClientEntity_Container();
}

Talmor_ClientEntity_Container* Talmor_ClientEntity_Container::FindByGUID(u32 uGuid)
{
    // The cast turns a container that is not the game's class into null.
    return dynamic_cast<Talmor_ClientEntity_Container*>(Kelto_ClientEntity_Container::FindByGUID(uGuid, true));
}

const Kelto_Container_Blueprint* Talmor_ClientEntity_Container::GetCameraComponent(u32 uHitPartID)
{
    // Parts are looked up through the root instance, so without one there is no component to find.
    Kelto_ClientContainerInstance* pxRoot = GetInstance();
    if (!pxRoot)
        return nullptr;
    // The hit part's own collection first: the part itself when it is one, else its parent.
    Kelto_ClientContainerInstance* pxPart = uHitPartID != uKELTO_CONTAINER_UNIQUE_ID_INVALID ? FindInstance(uHitPartID) : nullptr;
    Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(pxPart);
    if (!pxCollection && pxPart)
        pxCollection = Kelto_ClientContainerInstance_Collection::Cast(pxPart->GetParent());
    // A collection without the component is not the end of the search: it falls through to the
    // lookup over the container, as does an invalid part id.
    if (pxCollection)
        if (const Kelto_Container_Blueprint* pxBlueprint = pxCollection->FindBlueprint(uCAMERA_COMPONENT_BLUEPRINT_TYPE, false))
            return pxBlueprint;
    return FindBlueprintPart(uCAMERA_COMPONENT_BLUEPRINT_TYPE, false);
}

// ---------------------------------------------------------------------------
// The base's operations

u32 Talmor_ClientEntity_Container::BaseEngine::GetGuid()
{
    // The qualified names in these methods call the base's own version directly, whatever the
    // entity overrides.
    return m_rxEntity.Kelto_Entity::GetGuid();
}

Kelto_Vector_3 Talmor_ClientEntity_Container::BaseEngine::GetPosition()
{
    return m_rxEntity.Kelto_Entity_Renderable::GetPosition();
}

Kelto_Matrix_3x3 Talmor_ClientEntity_Container::BaseEngine::GetOrientation()
{
    return m_rxEntity.Kelto_Entity_Renderable::GetOrientation();
}

void Talmor_ClientEntity_Container::BaseEngine::ApplyMeshPhysicsFlag(bool bSet)
{
    Talmor_ClientContainerInstance_Mesh::ApplyMeshPhysicsFlag(m_rxEntity.GetInstance(), bSet);
}

void Talmor_ClientEntity_Container::BaseEngine::SetHidden(bool bHidden)
{
    m_rxEntity.Kelto_Entity_Renderable::SetHidden(bHidden);
}

bool Talmor_ClientEntity_Container::BaseEngine::IsBottleFound(s32 iIndex)
{
    // The sign is tested before the cast, since -1 would become index 4294967295.
    return iIndex >= 0 && g_xPlayerProfile.GetGeneralGameSettings().GetBottleFound((u32)iIndex);
}

void Talmor_ClientEntity_Container::BaseEngine::PlayImpactEffect(u32 uEffect, const Kelto_Vector_3& xPosition,
                                                                 const Kelto_Vector_3& xDirection,
                                                                 const Kelto_Vector_3& xNormal, u32 uAttackerGuid,
                                                                 const void*, s32)
{
    // The records carry no material response over the wire, so the surface is the container's own
    // material, as its contacts take it; the game's effects take no part value.
    Talmor_CollisionFX_System::StartLinkedImpactEffect(xPosition, xDirection, xNormal, uEffect, uAttackerGuid, GetGuid(),
                                                       Talmor_CollisionFX_System::GetMaterialLinkOf(GetGuid()));
}

bool Talmor_ClientEntity_Container::BaseEngine::HandleMessage(Kelto_Message* pxMessage)
{
    // The qualified call is essential here. A plain HandleMessage would reach the entity's
    // override, whose default case calls this method again, without end.
    return m_rxEntity.Kelto_ClientEntity_Container::HandleMessage(pxMessage);
}

bool Talmor_ClientEntity_Container::ReadGameCreateData(const u8* pucData, u32 uSize)
{
    // The size is tested before the first field is set, so a short block changes nothing. The
    // layout is that of the server's WriteGameCreateData: bytes 0 to 3 hold the bottle index, low
    // byte first, then one byte for each flag. For example FF FF FF FF 01 00 01 gives no bottle,
    // the mesh flag on, the 0x400 test not ignored and the 0x4000 test ignored.
    if (!pucData || uSize < uGAME_CREATE_DATA_SIZE)
        return false;
    m_iBottleIndex = static_cast<s32>(Kelto_Endian_LoadLE32(pucData));
    // Only bit 0 counts in this byte, while in the next two any value but zero means true.
    m_bMeshPhysicsFlag = (pucData[4] & 1) != 0;
    // This reaches only the meshes that exist now. With no root instance yet it does nothing, and
    // OnGameCreated puts the stored flag on later.
    m_rxEngine.ApplyMeshPhysicsFlag(m_bMeshPhysicsFlag);
    m_bIgnoredByMoveTest0x400 = pucData[5] != 0;
    m_bIgnoredByMoveTest0x4000 = pucData[6] != 0;
    return true;
}

void Talmor_ClientEntity_Container::OnGameCreated()
{
    // OnStateUpdated comes here after every rebuild, so these steps must bear repeating. They set
    // the same flag again and only ever hide the container, never show it.
    m_rxEngine.ApplyMeshPhysicsFlag(m_bMeshPhysicsFlag);
    // A bottle this profile has found stays out of sight.
    if (m_iBottleIndex >= 0 && m_rxEngine.IsBottleFound(m_iBottleIndex))
        m_rxEngine.SetHidden(true);
}

bool Talmor_ClientEntity_Container::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED:
    {
        Talmor_EntityDamage_ApplyToEntity xRecord;
        // A record that cannot be read plays nothing, but the message still counts as handled and
        // does not go on to the engine.
        if (Talmor_EntityDamage_Message_ApplyToEntity::Read(xRecord, *pxMessage))
            m_rxEngine.PlayImpactEffect(xRecord.m_uCollisionEffectHash, xRecord.m_xPosition, xRecord.m_xDirection,
                                        xRecord.m_xNormal, xRecord.m_uAttackerGuid, xRecord.m_pxMaterialResponse,
                                        xRecord.m_iContainerPartId);
        return true;
    }
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED:
    {
        Talmor_EntityDamage_ApplyExitToEntity xRecord;
        // Exit records take the same path to the effect as the entry records above, except that
        // they name no part.
        if (Talmor_EntityDamage_Message_ApplyExitToEntity::Read(xRecord, *pxMessage))
            PlayExitDamageEffect(xRecord.m_uCollisionEffectHash, xRecord.m_xPosition, xRecord.m_xDirection,
                                 xRecord.m_xNormal, xRecord.m_uAttackerGuid, xRecord.m_pxMaterialResponse);
        return true;
    }
    default:
        return m_rxEngine.HandleMessage(pxMessage);
    }
}

void Talmor_ClientEntity_Container::PlayExitDamageEffect(u32 uEffect, const Kelto_Vector_3& xPosition,
                                                         const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xNormal,
                                                         u32 uAttackerGuid, const void* pxMaterialResponse)
{
    // The part value -1 stands for the whole container.
    m_rxEngine.PlayImpactEffect(uEffect, xPosition, xDirection, xNormal, uAttackerGuid, pxMaterialResponse, -1);
}

// Gives a level diagonal of the container, pointing from it towards the quarter that xPosition
// lies in. Only the signs of the two projections matter, not the distance.
void Talmor_ClientEntity_Container::GetBulletCameraDirection(Kelto_Vector_3& rxOut, const Kelto_Vector_3& xPosition)
{
    const Kelto_Matrix_3x3 xOrientation = m_rxEngine.GetOrientation();
    // The container's forward axis, flattened.
    Kelto_Vector_3 xForward(xOrientation.e13, 0.0f, xOrientation.e33);
    // A forward axis that points nearly straight up or down has almost no length once flattened.
    // Below a length of 0.001 (0.000001 squared) the world's z axis stands in for it.
    if (xForward.MagnitudeSquared() <= 1.0e-6f)
        xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 xToContainer = m_rxEngine.GetPosition() - xPosition;
    xToContainer.y = 0.0f;
    // The sign of a tells front from back: it is above zero when the position lies behind the
    // container. The sign of b tells the two sides apart. Neither needs xForward to be of unit
    // length.
    const f32 a = xToContainer.Dot(xForward);
    const f32 b = (xToContainer ^ xForward).y;
    // With forward (0, 0, 1), the container at the origin and the position at (3, 0, -2),
    // xToContainer is (-3, 0, 2), a is 2 and b is 3, so the local direction is (0.707, 0, -0.707).
    // A zero a or b takes the second choice, so even a position straight above the container gives
    // a usable diagonal.
    const Kelto_Vector_3 xLocal(b > 0.0f ? fDIAGONAL : -fDIAGONAL, 0.0f, a > 0.0f ? -fDIAGONAL : fDIAGONAL);
    Kelto_Matrix_3x3 xFacing;
    Kelto_Matrix_3x3::FromDirection(xFacing, xForward);
    // Turns the diagonal from the container's flattened frame into the world's.
    rxOut = xLocal * xFacing;
}

// ---------------------------------------------------------------------------
// The game mesh part

void Talmor_Container_Mesh::Read(Kelto_Chunk_Stream& xStream, RecordFn pfnReadEngine, void* pvEngineMesh)
{
    // A record with no game version word goes to the engine's reader from its first byte, and the
    // mark keeps the value it had. The length test comes first so that a word is there to peek at.
    if (xStream.GetBytesLeft() < 4 || xStream.PeekU32() < uVERSION)
    {
        if (pfnReadEngine)
            pfnReadEngine(xStream, pvEngineMesh);
        return;
    }
    u32 uVersion = 0;
    // The word must come off the stream before the engine's reader starts, which expects its own
    // record next.
    xStream >> uVersion;
    if (pfnReadEngine)
        pfnReadEngine(xStream, pvEngineMesh);
    // The mark stands behind the engine's record, so that reader must stop exactly at its end or
    // the wrong byte is taken here.
    xStream >> m_bIgnoredByLineOfFireTests;
}

void Talmor_Container_Mesh::Write(Kelto_Chunk_Stream& xStream, RecordFn pfnWriteEngine, void* pvEngineMesh) const
{
    // The order of word, engine record and mark must match Read.
    xStream << uVERSION;
    if (pfnWriteEngine)
        pfnWriteEngine(xStream, pvEngineMesh);
    xStream << m_bIgnoredByLineOfFireTests;
}

namespace
{
// The engine's own mesh record of a game mesh definition.
void ReadEngineMesh(Kelto_Chunk_Stream& xStream, void* pvMesh)
{
    // The base's reader is named outright, since a virtual call would come back to the wrapper and
    // never end. The pointer must be the Talmor_Container_Mesh that was passed as void.
    static_cast<Talmor_Container_Mesh*>(pvMesh)->Kelto_Container_Mesh::ReadFromChunkStream(xStream);
}
void WriteEngineMesh(Kelto_Chunk_Stream& xStream, void* pvMesh)
{
    static_cast<const Talmor_Container_Mesh*>(pvMesh)->Kelto_Container_Mesh::WriteToChunkStream(xStream);
}
} // namespace

bool Talmor_Container_Mesh::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Read(xStream, &ReadEngineMesh, this);
    return true;
}

bool Talmor_Container_Mesh::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The const is dropped only to fit the callback's void pointer; WriteEngineMesh puts it back
    // before using the object.
    Write(xStream, &WriteEngineMesh, const_cast<Talmor_Container_Mesh*>(this));
    return true;
}

Kelto_ClientContainerInstance* Talmor_ClientContainerInstance_Mesh::Create(const Kelto_Container* pxDefinition,
                                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                           Kelto_ClientContainerInstance* pxParent)
{
    return new Talmor_ClientContainerInstance_Mesh(pxDefinition, pxInterface, pxParent);
}

bool Talmor_ClientContainerInstance_Mesh::LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    return TestLine(xQuery, rxResult);
}

bool Talmor_ClientContainerInstance_Mesh::TestLine(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    // The switch is on while the AI's and the actors' line-of-fire tests run. Mesh records of the
    // engine's own kind carry no mark.
    const Talmor_Container_Mesh* pxDefinition = dynamic_cast<const Talmor_Container_Mesh*>(GetDefinition());
    // All three conditions must hold for the line to pass through. A marked mesh is still hit by
    // other line tests, and an unmarked one is hit by every kind.
    if (pxDefinition && pxDefinition->IsIgnoredByLineOfFireTests() && Talmor_ClientEntity_PhysicalObject::IsAISightTest())
        return false;
    return Kelto_ClientContainerInstance_Mesh::LOSTest(xInput, rxResult);
}

void Talmor_ClientContainerInstance_Mesh::ApplyMeshPhysicsFlag(Kelto_ClientContainerInstance* pxRoot, bool bSet)
{
    class FlagVisitor : public Kelto_ClientContainerInstanceVisitor
    {
    public:
        explicit FlagVisitor(bool bSet) : m_bSet(bSet) {}
        void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
        {
            // The filter is a bit mask of part classes with only the mesh bit set, so the walk
            // asks for meshes alone.
            rxFilter = Kelto_ContainerTraversalMask::ClassFilter(1u << KeltoContainerClass_Mesh);
        }
        void Visit(Kelto_ClientContainerInstance& rxPart) override
        {
            Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(&rxPart);
            Kelto_Physics_Object* pxBody = pxMesh ? pxMesh->GetPhysicsObject() : nullptr;
            if (!pxBody)
                return;
            const u16 usFlags = pxBody->GetFlags();
            // The other flags are read first and written back unchanged: setting turns 0x01 into
            // 0x81, and clearing turns 0x81 into 0x01. The casts bring the int result of the bit
            // operations back to 16 bits.
            pxBody->SetFlags(m_bSet ? (u16)(usFlags | usMESH_PHYSICS_FLAG) : (u16)(usFlags & ~usMESH_PHYSICS_FLAG));
        }

    private:
        bool m_bSet;
    };
    // A container whose instances are not built yet has nothing to mark.
    if (!pxRoot)
        return;
    FlagVisitor xVisitor(bSet);
    pxRoot->Traverse(xVisitor);
}

// ---------------------------------------------------------------------------
// Registration

void Talmor_RegisterContainerClasses()
{
    Kelto_ContainerRegistry::RegisterClientEntity(&Talmor_ClientEntity_Container::Create, true);
    // These registrars are function statics, so they are built on the first call and live until
    // the program ends. Definition and instance share one classification, which pairs the game's
    // mesh record with the game's mesh part.
    static const Kelto_ContainerRegistrar_Container<Talmor_Container_Mesh> s_xMeshDefinition(
        Talmor_Container_Mesh::uCLASSIFICATION, true);
    static const Kelto_ContainerRegistrar_ClientInstance s_xMeshInstance(
        Talmor_Container_Mesh::uCLASSIFICATION, &Talmor_ClientContainerInstance_Mesh::Create, true);
}
