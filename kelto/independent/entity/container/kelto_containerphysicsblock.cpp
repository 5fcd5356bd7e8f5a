/*
 * Stores the bodies and networked positions of one container's parts in blocks keyed by unique ID,
 * and applies server-side impulses to its instance tree. State and bodies may arrive in either
 * order: a network state is kept in its block until a mesh registers a body, and Update then moves
 * the bodies to the stored states. The server overwrites a single state per block, while other
 * machines feed an interpolator. Registers are found by owner GUID through one shared map and
 * reach the live tree through the interface handle, so both must be set before bodies register.
 */
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"

#include <cmath>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// The map is built on the first call, so it exists whenever a register first needs it. It holds
// plain pointers and owns nothing; a register takes itself out when it is destroyed or renamed.
std::map<u32, Kelto_ContainerPhysicsBlockRegister*>& Registers()
{
    static std::map<u32, Kelto_ContainerPhysicsBlockRegister*> s_xRegisters;
    return s_xRegisters;
}

// Bodies of these two types go on the container system's external-movement list; a body of another
// type still joins its block but is not listed.
bool IsMoved(u32 uType)
{
    return uType == KELTO_PHYSICS_OBJECT_DYNAMIC || uType == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
}

// The limit applies to the squared length, so a vector counts as zero up to a length of 0.001.
bool IsNearZero(const Kelto_Vector_3& x)
{
    return x.MagnitudeSquared() <= 1e-6f;
}

Kelto_Matrix_3x3 ToMatrix(const Kelto_Quat& xQuat)
{
    Kelto_Matrix_3x3 xMatrix;
    xQuat.ToMatrix(xMatrix);
    return xMatrix;
}

// Listing and unlisting a body both build their identifier here, with the same zero context hash,
// so that the two calls name the same entry.
Kelto_ContainerInstanceIdentifier MovementIdentifier(u32 uHandle, u32 uUniqueID)
{
    Kelto_ContainerInstanceIdentifier xIdentifier;
    xIdentifier.m_xHandle = uHandle;
    xIdentifier.m_uUniqueID = uUniqueID;
    xIdentifier.m_uContextHash = 0;
    return xIdentifier;
}
} // namespace

Kelto_ContainerPhysicsBlock::Kelto_ContainerPhysicsBlock()
    : m_uUniqueID(0xFFFFFFFFu), m_pxPhysics(nullptr), m_ucFlag(0), m_uMovementID(0xFFFFFFFFu)
{
}

Kelto_ContainerPhysicsBlock::~Kelto_ContainerPhysicsBlock() = default;

void Kelto_ContainerPhysicsBlock::BindInterpolator()
{
    // The body and the interpolator can arrive in either order, so this runs after each change of
    // either one and does nothing until an interpolator exists. Without a body the lag type is 1.
    if (!m_pxInterpolator)
        return;
    // A body with a collision description plays back with the physical objects' lag.
    m_pxInterpolator->SetTimeLagType(m_pxPhysics && m_pxPhysics->GetCollisionProxyData() ? 2 : 1);
}

Kelto_ContainerPhysicsBlockRegister::Kelto_ContainerPhysicsBlockRegister()
    : m_iNumDynamic(0), m_uOwnerGuid(uNO_OWNER), m_uInterfaceHandle(uNO_HANDLE)
{
}

Kelto_ContainerPhysicsBlockRegister::~Kelto_ContainerPhysicsBlockRegister()
{
    // The entry is erased only when it points to this register, because another register may hold
    // the same GUID and must stay findable.
    auto xIt = Registers().find(m_uOwnerGuid);
    if (xIt != Registers().end() && xIt->second == this)
        Registers().erase(xIt);
    // A body still on the movement list would be asked after its blocks are gone.
    for (auto& xEntry : m_xBlocks)
        if (xEntry.second->m_pxPhysics)
            ReleaseBlockPhysics(*xEntry.second);
}

Kelto_ContainerPhysicsBlockRegister* Kelto_ContainerPhysicsBlockRegister::FindByOwnerGUID(u32 uGuid)
{
    auto xIt = Registers().find(uGuid);
    return xIt == Registers().end() ? nullptr : xIt->second;
}

// Moves the register to a new key in the shared map. Interpolators made earlier are not told of
// the new GUID, so it should be set before the first network state arrives.
void Kelto_ContainerPhysicsBlockRegister::SetOwnerGUID(u32 uGuid)
{
    auto xIt = Registers().find(m_uOwnerGuid);
    if (xIt != Registers().end() && xIt->second == this)
        Registers().erase(xIt);
    m_uOwnerGuid = uGuid;
    // A GUID already present keeps its register.
    Registers().emplace(uGuid, this);
}

// The returned reference stays valid while other blocks are added or removed, because each block
// is allocated on its own and the map holds just the pointer. pbExisted may be null when the
// caller does not care.
Kelto_ContainerPhysicsBlock& Kelto_ContainerPhysicsBlockRegister::FindOrAdd(u32 uUniqueID, bool* pbExisted)
{
    auto xIt = m_xBlocks.find(uUniqueID);
    if (pbExisted)
        *pbExisted = xIt != m_xBlocks.end();
    if (xIt != m_xBlocks.end())
        return *xIt->second;
    std::unique_ptr<Kelto_ContainerPhysicsBlock> pxBlock(new Kelto_ContainerPhysicsBlock);
    pxBlock->m_uUniqueID = uUniqueID;
    Kelto_ContainerPhysicsBlock& rxBlock = *pxBlock;
    m_xBlocks.emplace(uUniqueID, std::move(pxBlock));
    return rxBlock;
}

// Unlike FindOrAdd this never creates a block, so it suits queries that must leave the register
// unchanged.
Kelto_ContainerPhysicsBlock* Kelto_ContainerPhysicsBlockRegister::Find(u32 uUniqueID) const
{
    auto xIt = m_xBlocks.find(uUniqueID);
    return xIt == m_xBlocks.end() ? nullptr : xIt->second.get();
}

// The map is ordered by key, so this is the block with the lowest unique ID, whether or not it has
// a body.
Kelto_ContainerPhysicsBlock* Kelto_ContainerPhysicsBlockRegister::GetFirst() const
{
    return m_xBlocks.empty() ? nullptr : m_xBlocks.begin()->second.get();
}

void Kelto_ContainerPhysicsBlockRegister::SetBlockPhysics(Kelto_ContainerPhysicsBlock& rxBlock, Kelto_Physics_Object* pxPhysics,
                                                          u32 uRegisteringID)
{
    // The old body goes first, while the block still holds its pointer and movement ID; assigning
    // over them would leave the old entry on the movement list and the count one too high. A null
    // pxPhysics therefore amounts to a plain release.
    ReleaseBlockPhysics(rxBlock);
    rxBlock.m_pxPhysics = pxPhysics;
    rxBlock.BindInterpolator();
    if (!pxPhysics)
        return;
    if (IsMoved(pxPhysics->GetType()))
    {
        // The identifier contains the interface handle, which the release reads again from the
        // register. The handle must not change while a body is listed, or the release would name a
        // different entry.
        Kelto_Container_System::RegisterForExternalMovement(MovementIdentifier(m_uInterfaceHandle, uRegisteringID));
        // Released under the same ID: a block keyed by its collection would otherwise leave the
        // mesh's identifier behind, which a rebuilt mesh of that ID would answer.
        rxBlock.m_uMovementID = uRegisteringID;
    }
    // Every body that joins a block is counted, whatever its type, and ReleaseBlockPhysics takes
    // off one for each body it drops.
    ++m_iNumDynamic;
}

// Detaches the body but leaves the block with its server state or samples, which is what lets a
// rebuilt mesh resume from the last position. A block without a body is left alone, so a repeated
// release cannot upset the count.
void Kelto_ContainerPhysicsBlockRegister::ReleaseBlockPhysics(Kelto_ContainerPhysicsBlock& rxBlock)
{
    if (!rxBlock.m_pxPhysics)
        return;
    // The movement ID is set only for a body that was put on the list; for others there is no
    // entry to remove.
    if (rxBlock.m_uMovementID != 0xFFFFFFFFu)
        Kelto_Container_System::UnregisterForExternalMovement(MovementIdentifier(m_uInterfaceHandle, rxBlock.m_uMovementID));
    rxBlock.m_uMovementID = 0xFFFFFFFFu;
    --m_iNumDynamic;
    KELTO_ASSERT((m_iNumDynamic >= 0), "m_iNumDynamic is < 0 - something's gone wrong with our counting.");
    if (m_iNumDynamic < 0)
        m_iNumDynamic = 0;
    rxBlock.m_pxPhysics = nullptr;
    rxBlock.BindInterpolator();
}

void Kelto_ContainerPhysicsBlockRegister::ReleaseAll()
{
    for (auto& xEntry : m_xBlocks)
        ReleaseBlockPhysics(*xEntry.second);
    KELTO_ASSERT((m_iNumDynamic == 0), "Physics-blocks haven't be unregistered correctly");
}

// A block is erased together with its stored state. Run between the release of a tree and its
// rebuilding, this would discard the positions that the new bodies should pick up.
void Kelto_ContainerPhysicsBlockRegister::Purge()
{
    // erase returns the following iterator, so the loop header leaves out the increment and each
    // branch advances by itself.
    for (auto xIt = m_xBlocks.begin(); xIt != m_xBlocks.end();)
        xIt = xIt->second->m_pxPhysics ? std::next(xIt) : m_xBlocks.erase(xIt);
}

void Kelto_ContainerPhysicsBlockRegister::MovePhysics(Kelto_Physics_Object* pxPhysics, const Kelto_Vector_3& xPosition,
                                                      const Kelto_Matrix_3x3& xOrientation)
{
    if (!pxPhysics)
        return;
    const Kelto_Vector_3 xCurrent = pxPhysics->GetPosition();
    // The squared distance is compared, so the limit is 0.001 units: a shift of 0.0005 gives
    // 2.5e-7 and is skipped, while one of 0.002 gives 4e-6 and is written.
    if ((xPosition - xCurrent).MagnitudeSquared() > 1e-6f)
    {
        // A position of exactly zero on all three axes is taken to mean that the body has not been
        // placed yet. Driving it from there would sweep it across the world, so it is teleported.
        if (xCurrent.x == 0.0f && xCurrent.y == 0.0f && xCurrent.z == 0.0f)
            pxPhysics->TeleportPosition(xPosition);
        else
            pxPhysics->SetPosition(xPosition);
    }
    const Kelto_Matrix_3x3& xCurrentOrientation = pxPhysics->GetOrientation();
    bool bDiffers = false;
    // Here the limit applies to each matrix element directly, not to a square, and one differing
    // element is enough. The loop stops at the first row that differs.
    for (int i = 0; i < 3 && !bDiffers; ++i)
        bDiffers = std::fabs(xOrientation.m_axRows[i].x - xCurrentOrientation.m_axRows[i].x) > 1e-6f ||
                   std::fabs(xOrientation.m_axRows[i].y - xCurrentOrientation.m_axRows[i].y) > 1e-6f ||
                   std::fabs(xOrientation.m_axRows[i].z - xCurrentOrientation.m_axRows[i].z) > 1e-6f;
    if (bDiffers)
        pxPhysics->SetOrientation(xOrientation, false);
}

// Chooses the source of the block's state: a server state wins over an interpolator. True means
// that a source was found, even if MovePhysics then saw no difference worth writing.
bool Kelto_ContainerPhysicsBlockRegister::ApplyBlockState(Kelto_ContainerPhysicsBlock& rxBlock)
{
    Kelto_Physics_Object* pxPhysics = rxBlock.m_pxPhysics;
    if (!pxPhysics)
        return false;
    if (rxBlock.m_pxServerState)
    {
        MovePhysics(pxPhysics, rxBlock.m_pxServerState->m_xPosition, ToMatrix(rxBlock.m_pxServerState->m_xOrientation));
        return true;
    }
    if (!rxBlock.m_pxInterpolator)
        return false;
    KELTO_ASSERT(pxPhysics->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, "Physics object should be external control!");
    Kelto_Vector_3 xPosition, xVelocity;
    Kelto_Matrix_3x3 xOrientation;
    rxBlock.m_pxInterpolator->GetPosition(xPosition, xVelocity);
    rxBlock.m_pxInterpolator->GetOrientation(xOrientation);
    MovePhysics(pxPhysics, xPosition, xOrientation);
    return true;
}

Kelto_ClientContainerInstance* Kelto_ContainerPhysicsBlockRegister::FindClientPart(u32 uOwnerGuid, u32 uUniqueID)
{
    const Kelto_ContainerPhysicsBlockRegister* pxRegister = FindByOwnerGUID(uOwnerGuid);
    // Each step may fail: there may be no register for the GUID, no handle set yet, or no
    // interface under the handle. All of these end in null.
    Kelto_ContainerInterface_ClientInstance* pxInterface =
        pxRegister && pxRegister->m_uInterfaceHandle != uNO_HANDLE ? Kelto_Container_System::FindInterface(pxRegister->m_uInterfaceHandle)
                                                                   : nullptr;
    return pxInterface ? pxInterface->GetInstanceByUniqueID(uUniqueID) : nullptr;
}

s32 Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(s32 iHandle) const
{
    Kelto_ContainerInterface_ClientInstance* pxInterface =
        m_uInterfaceHandle == uNO_HANDLE ? nullptr : Kelto_Container_System::FindInterface(m_uInterfaceHandle);
    Kelto_ClientContainerInstance* pxMesh = pxInterface ? pxInterface->FindMeshByPhysicsHandle(iHandle) : nullptr;
    // A unique ID with its top bit set comes out negative, for example 0x80000001 as -2147483647,
    // so callers must compare with -1 and not test for a negative result.
    return pxMesh ? (s32)pxMesh->GetUniqueID() : -1;
}

s32 Kelto_ContainerPhysicsBlockRegister::FindUniqueIDByPhysicsHandle(u32 uOwnerGuid, s32 iHandle)
{
    const Kelto_ContainerPhysicsBlockRegister* pxRegister = FindByOwnerGUID(uOwnerGuid);
    return pxRegister ? pxRegister->FindUniqueIDByPhysicsHandle(iHandle) : -1;
}

bool Kelto_ContainerPhysicsBlockRegister::GetBlockState(const Kelto_ContainerPhysicsBlock& xBlock, Kelto_Vector_3& rxPosition,
                                                        Kelto_Quat& rxOrientation, f32& rfTime)
{
    if (xBlock.m_pxServerState)
    {
        rxPosition = xBlock.m_pxServerState->m_xPosition;
        rxOrientation = xBlock.m_pxServerState->m_xOrientation;
        // A server state carries no timestamp, so the time is reported as 0.
        rfTime = 0.0f;
        return true;
    }
    const Kelto_PosAndOriInterpolator* pxInterpolator = xBlock.m_pxInterpolator.get();
    if (!pxInterpolator || pxInterpolator->GetLatestEntry() == Kelto_PosAndOriInterpolator::iNO_POSITIONS)
        return false;
    rxPosition = pxInterpolator->GetLastReportedPosition();
    rxOrientation = pxInterpolator->GetLastReportedOrientation();
    // Taking off the time offset gives a time on the scale that SetBlockNetworkState accepts and
    // compares, so the result can be passed straight back to it.
    rfTime = pxInterpolator->GetLastReportedTime() - pxInterpolator->GetTimeOffset();
    return true;
}

// Gives a block without state of its own the newest state of its parent, then places its body
// there at once. It returns false, with the block untouched, when the parent has no state either.
bool Kelto_ContainerPhysicsBlockRegister::InheritParentState(Kelto_ContainerPhysicsBlock* pxBlock,
                                                             Kelto_ContainerPhysicsBlock* pxParent)
{
    if (!pxBlock || !pxParent)
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    f32 fTime = 0.0f;
    if (!GetBlockState(*pxParent, xPosition, xOrientation, fTime))
        return false;
    // Going through the network entry point stores the copy in the form this machine uses: a
    // server state on the server, a sample elsewhere.
    SetBlockNetworkState(pxBlock->m_uUniqueID, xPosition, xOrientation, fTime);
    const bool bApplied = ApplyBlockState(*pxBlock);
    // The velocities are looked up under the parent's ID, since the position came from the parent
    // too.
    if (bApplied)
        ApplyServerVelocities(pxBlock->m_pxPhysics, pxParent->m_uUniqueID, false);
    return bApplied;
}

// Does nothing away from the server, so callers need not check the network role themselves.
void Kelto_ContainerPhysicsBlockRegister::ApplyServerVelocities(Kelto_Physics_Object* pxPhysics, u32 uUniqueID,
                                                                bool bUseForcedState)
{
    if (!pxPhysics || !Kelto_Network::IsServer())
        return;
    Kelto_ServerEntity_Container* pxServer = Kelto_ServerEntity_Container::FindByGUID(m_uOwnerGuid, true);
    if (!pxServer)
    {
        KELTO_ASSERTF(pxServer, "Null server entity container %u.", m_uOwnerGuid);
        return;
    }
    Kelto_Vector_3 xLinear(0.0f, 0.0f, 0.0f), xAngular(0.0f, 0.0f, 0.0f);
    if (!pxServer->GetPartVelocities(uUniqueID, xLinear, xAngular, bUseForcedState))
        return;
    // Two near-zero vectors are not written, so this call does not stop a body that is already
    // moving.
    if (!IsNearZero(xLinear) || !IsNearZero(xAngular))
        pxPhysics->SetVelocities(xLinear, xAngular);
}

void Kelto_ContainerPhysicsBlockRegister::Update()
{
    // With no blocks the function ends before DropInitialVelocities, so initial velocities stay
    // pending until there is a block to consider.
    if (m_xBlocks.empty())
        return;
    // Stays null on other machines, which then only move their bodies and leave before the server
    // steps at the end.
    Kelto_ServerEntity_Container* pxServer = nullptr;
    bool bForced = false;
    if (Kelto_Network::IsServer())
    {
        pxServer = Kelto_ServerEntity_Container::FindByGUID(m_uOwnerGuid, true);
        KELTO_ASSERT(pxServer, "Null server entity.");
        bForced = pxServer && pxServer->GetInitialVelocities() != nullptr;
    }
    for (auto& xEntry : m_xBlocks)
    {
        Kelto_ContainerPhysicsBlock& rxBlock = *xEntry.second;
        // State may have arrived before the mesh was built; it stays in the block until a body
        // registers.
        if (!rxBlock.m_pxPhysics)
            continue;
        // Normally only a block with a server state receives velocities, but while initial
        // velocities are pending every block with a body does.
        if (pxServer && (rxBlock.m_pxServerState || bForced))
            ApplyServerVelocities(rxBlock.m_pxPhysics, rxBlock.m_uUniqueID, false);
        ApplyBlockState(rxBlock);
    }
    if (!pxServer)
        return;
    // Dropped after the loop and not inside it, so that all blocks see the same pending velocities
    // and the next update does not apply them again.
    if (bForced)
        pxServer->DropInitialVelocities();
    if (!pxServer->IsInUpdatableList())
        pxServer->ScanPhysics(true);
}

// uBlockID selects the block and may be the collection's ID when parts share a body; uOwnID is the
// registering mesh and goes on the movement list. The body's starting state is taken from the
// block itself, then from the parent block, and otherwise only velocities are applied.
bool Kelto_ContainerPhysicsBlockRegister::RegisterPhysicsBlock(Kelto_Physics_Object* pxPhysics, u32 uBlockID, u32 uOwnID,
                                                               bool bInheritFromParent, u8 ucFlag)
{
    if (uBlockID == 0xFFFFFFFFu || uOwnID == 0xFFFFFFFFu)
    {
        KELTO_ASSERT(false, "Invalid container unique ID");
        return false;
    }
    bool bExisted = false;
    Kelto_ContainerPhysicsBlock& rxBlock = FindOrAdd(uBlockID, &bExisted);
    KELTO_ASSERTF(rxBlock.GetPhysics() == nullptr,
                  "Collection has more than one enabled mesh with shared dynamic physics turned on! (entity %u)", m_uOwnerGuid);
    rxBlock.m_ucFlag = ucFlag;
    SetBlockPhysics(rxBlock, pxPhysics, uOwnID);
    // A block that was already there may hold state from an earlier tree or an early message, so
    // that state is applied and the parent is not consulted.
    if (bExisted)
        return ApplyBlockState(rxBlock);
    // Shifting off the low byte gives the parent's ID: block 0x0203 looks for block 0x02. When
    // that block exists its result is final, and the forced velocities below are not applied.
    if (bInheritFromParent)
        if (Kelto_ContainerPhysicsBlock* pxParent = Find(uBlockID >> 8))
            return InheritParentState(&rxBlock, pxParent);
    ApplyServerVelocities(pxPhysics, uBlockID, true);
    return false;
}

void Kelto_ContainerPhysicsBlockRegister::SetBlockNetworkState(u32 uUniqueID, const Kelto_Vector_3& xPosition,
                                                               const Kelto_Quat& xOrientation, f32 fTime)
{
    if (uUniqueID == 0xFFFFFFFFu)
        return;
    // Adding the block on demand is what lets state arrive ahead of the part it belongs to.
    Kelto_ContainerPhysicsBlock& rxBlock = FindOrAdd(uUniqueID, nullptr);
    if (Kelto_Network::IsServer())
    {
        // The server keeps one state and overwrites it, so fTime is not used here and the latest
        // call wins.
        if (!rxBlock.m_pxServerState)
            rxBlock.m_pxServerState.reset(new Kelto_ContainerPhysicsBlock_ServerState);
        rxBlock.m_pxServerState->m_xPosition = xPosition;
        rxBlock.m_pxServerState->m_xOrientation = xOrientation;
        return;
    }
    if (!rxBlock.m_pxInterpolator)
    {
        rxBlock.m_pxInterpolator.reset(new Kelto_PosAndOriInterpolator);
        rxBlock.m_pxInterpolator->SetOwnerGuid(m_uOwnerGuid);
        rxBlock.BindInterpolator();
    }
    Kelto_PosAndOriInterpolator& rxInterpolator = *rxBlock.m_pxInterpolator;
    // With no sample yet there is nothing to be a repeat of.
    const bool bFirst = rxInterpolator.GetLatestEntry() == Kelto_PosAndOriInterpolator::iNO_POSITIONS;
    const f32 fLast = rxInterpolator.GetLastReportedTime() - rxInterpolator.GetTimeOffset();
    // With the last sample at 10.00, a state for 10.03 is dropped as a repeat and one for 10.05 is
    // added. The difference is absolute, so a state for 9.90 is passed on as well.
    if (bFirst || std::fabs(fLast - fTime) > fSAMPLE_SPACING)
        rxInterpolator.AddSample(xPosition, xOrientation, fTime);
}

void Kelto_ContainerPhysicsBlockRegister::SetBlockNetworkStates(u32 uCount, const Kelto_ContainerPhysicsRecord* pxRecords,
                                                                f32 fTime)
{
    // A null array is treated as empty. All records share one time, and each is filtered against
    // the samples of its own block.
    for (u32 u = 0; pxRecords && u < uCount; ++u)
        SetBlockNetworkState(pxRecords[u].m_uUniqueID, pxRecords[u].m_xPosition, pxRecords[u].m_xOrientation, fTime);
}

// ---------------------------------------------------------------------------
// Impulses

namespace
{
// The mesh definition of child (low byte - 1) of the collection, looked through an attachment;
// false when the slot holds no mesh.
bool FindChildMeshDefinition(Kelto_ClientContainerInstance* pxRoot, u32 uUniqueID,
                             Kelto_ClientContainerInstance_Collection*& rpxCollection,
                             const Kelto_Container_Attachment*& rpxAttachment, const Kelto_Container_Mesh*& rpxMesh)
{
    // Both outputs are cleared first, so they can be tested after any return. A true result does
    // not promise a mesh, so callers must still check rpxMesh.
    rpxAttachment = nullptr;
    rpxMesh = nullptr;
    // The upper bits of the ID name the collection and the low byte is the child's index plus one:
    // 0x0503 is child 2 of collection 0x05, which must then have at least three children. A low
    // byte of 0 names no child.
    rpxCollection = pxRoot ? Kelto_ClientContainerInstance_Collection::Cast(pxRoot->FindCollectionInstance(uUniqueID >> 8))
                           : nullptr;
    if (!rpxCollection || (uUniqueID & 0xFFu) == 0)
        return false;
    const u32 uIndex = (uUniqueID & 0xFFu) - 1;
    if (uIndex >= rpxCollection->GetCollection().GetNumChildren())
        return false;
    rpxCollection->GetCollection().GetMeshForChild(uIndex, rpxAttachment, rpxMesh);
    if (!rpxMesh)
    {
        // An attachment following the shared body counts even without a mesh.
        return rpxAttachment != nullptr;
    }
    return true;
}

// Bit 0x40 must be set with 0x10 and 0x100 both clear: 0x42 passes, while 0x50 and 0x140 do not.
bool SharesDynamicBody(const Kelto_Container_Mesh& xMesh)
{
    return (xMesh.m_uMeshFlags & 0x40u) && !(xMesh.m_uMeshFlags & 0x10u) && !(xMesh.m_uMeshFlags & 0x100u);
}

// The radial impulse as each mesh of the walk takes it.
class RadialImpulseVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    RadialImpulseVisitor(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xOffset,
                         const Kelto_ApplyForceData& xForce, s32 iHandle)
        : m_xCentre(xCentre), m_xDirection(xDirection), m_xOffset(xOffset), m_xForce(xForce), m_iHandle(iHandle)
    {
    }
    // Limits the walk to mesh instances, so that Visit is not offered collections or attachments.
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask::ClassFilter(1u << KeltoContainerClass_Mesh);
    }
    void Visit(Kelto_ClientContainerInstance& rxInstance) override
    {
        Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(&rxInstance);
        Kelto_Physics_Object* pxPhysics = pxMesh ? pxMesh->GetPhysicsObject() : nullptr;
        // Bodies under external control are skipped, because they follow their stored state and
        // not impulses.
        if (!pxPhysics || pxPhysics->GetType() != KELTO_PHYSICS_OBJECT_DYNAMIC)
            return;
        if (m_iHandle != -1 && pxPhysics->GetHandle() != m_iHandle)
            return;
        const Kelto_AVector3& xBodyA = pxPhysics->GetBodyPosition();
        const Kelto_Vector_3 xBody(xBodyA.x, xBodyA.y, xBodyA.z);
        const bool bZero = m_xDirection.x == 0.0f && m_xDirection.y == 0.0f && m_xDirection.z == 0.0f;
        // The length of this vector serves as the distance for the falloff, also when a direction
        // is given. A direction of (0, 0, 3) pushes along z with the force for distance 3, however
        // far the body is from the centre.
        Kelto_Vector_3 xDir = bZero ? xBody - m_xCentre : m_xDirection;
        const f32 fLength = xDir.Magnitude();
        if (fLength > 0.0f)
            xDir = xDir * (1.0f / fLength);
        KELTO_ASSERT(fLength < 1.0e8f, "Very large length, probably due to bad data.");
        // A body exactly at the far distance still passes this test.
        if (m_xForce.m_fFarDistance < fLength)
            return;
        const f32 fStrength = m_xForce.GetForceAtDistance(fLength);
        if (fStrength == 0.0f)
            return;
        // A body exactly on the centre has no direction away from it and was not normalised above,
        // so it is pushed along positive y.
        if (fLength == 0.0f)
            xDir = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        pxMesh->ApplyLinearImpulse(xDir * fStrength, m_xOffset + xBody, m_xForce.m_bVelocityChange);
    }

private:
    Kelto_Vector_3 m_xCentre;
    Kelto_Vector_3 m_xDirection;
    Kelto_Vector_3 m_xOffset;
    // Held by reference, so the force data must outlive the visitor; ApplyRadial keeps the visitor
    // on its stack for a single traversal.
    const Kelto_ApplyForceData& m_xForce;
    s32 m_iHandle;
};
} // namespace

void Kelto_ContainerImpulses::ApplyRadial(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xCentre,
                                          const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xOffset,
                                          const Kelto_ApplyForceData& xForce, s32 iPhysicsHandle)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only server can call ApplyLinearImpulseFromMsg!");
        return;
    }
    if (!pxRoot)
        return;
    RadialImpulseVisitor xVisitor(xCentre, xDirection, xOffset, xForce, iPhysicsHandle);
    pxRoot->Traverse(xVisitor);
}

// Decided from the definitions, so the part itself need not have an instance, though its
// collection must. An attachment with a marker hash rules sharing out, whatever the mesh flags
// say.
bool Kelto_ContainerImpulses::IsPhysicsSharedWithParent(Kelto_ClientContainerInstance* pxRoot, u32 uUniqueID)
{
    Kelto_ClientContainerInstance_Collection* pxCollection = nullptr;
    const Kelto_Container_Attachment* pxAttachment = nullptr;
    const Kelto_Container_Mesh* pxMesh = nullptr;
    if (!FindChildMeshDefinition(pxRoot, uUniqueID, pxCollection, pxAttachment, pxMesh) || !pxMesh)
        return false;
    if (pxAttachment && pxAttachment->m_uMarkerHash != 0)
        return false;
    return SharesDynamicBody(*pxMesh);
}

Kelto_ContainerPhysicsBlock* Kelto_ContainerImpulses::FindBlock(Kelto_ClientContainerInstance* pxRoot,
                                                                const Kelto_ContainerPhysicsBlockRegister& xRegister, u32 uUniqueID)
{
    // The part's own block comes first; the collection's block is a fallback for parts that have
    // none because they share its body.
    if (Kelto_ContainerPhysicsBlock* pxBlock = xRegister.Find(uUniqueID))
        return pxBlock;
    if (!pxRoot || uUniqueID == 0)
        return nullptr;
    Kelto_ContainerPhysicsBlock* pxParent = xRegister.Find(uUniqueID >> 8);
    return pxParent && IsPhysicsSharedWithParent(pxRoot, uUniqueID) ? pxParent : nullptr;
}

// Finds the instance, redirects to whatever moves it if asked, falls back to the definitions when
// that gives nothing, and applies the impulse only if the result is a mesh.
void Kelto_ContainerImpulses::ApplyLinear(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xImpulse,
                                          const Kelto_Vector_3& xPoint, u32 uUniqueID, bool bIgnoreMass, bool bFindPhysicsOwner)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only server can call ApplyLinearImpulse!");
        return;
    }
    if (!pxRoot)
        return;
    Kelto_ClientContainerInstance* pxTarget = pxRoot->FindInstance(uUniqueID);
    // An externally controlled part is carried by another body, so an impulse on its own mesh
    // would not move it. The search goes on to the shared mesh of the collection, the mesh it is
    // attached to, or its parent.
    if (bFindPhysicsOwner && pxTarget && pxTarget->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL))
    {
        Kelto_ClientContainerInstance* pxInstance = pxTarget;
        Kelto_ClientContainerInstance_Attachment* pxAttachment =
            Kelto_ClientContainerInstance_Attachment::Cast(pxInstance->GetAttachmentParent());
        if (pxAttachment)
        {
            if (pxAttachment->GetAttachmentDefinition().ShouldAttachToPhysicsObject())
            {
                Kelto_ClientContainerInstance_Collection* pxCollection =
                    Kelto_ClientContainerInstance_Collection::Cast(pxInstance->GetParent());
                pxTarget = pxCollection ? pxCollection->GetSharedPhysicsMesh() : nullptr;
            }
            else if (Kelto_ClientContainerInstance* pxParentMesh = pxAttachment->GetAttachedInstance())
            {
                KELTO_ASSERT(pxParentMesh != pxInstance, "Attached to self in infinite loop!");
                pxTarget = pxParentMesh;
            }
            else
                pxTarget = pxInstance->GetParent();
        }
        else
            pxTarget = pxInstance->GetParent();
    }
    // Reached when the part has no instance, and also when the redirection above ended in null.
    // The collection's shared mesh then stands in, provided the definitions show that the part
    // follows or shares that body.
    if (bFindPhysicsOwner && !pxTarget)
    {
        Kelto_ClientContainerInstance_Collection* pxCollection = nullptr;
        const Kelto_Container_Attachment* pxAttachment = nullptr;
        const Kelto_Container_Mesh* pxMesh = nullptr;
        if (!FindChildMeshDefinition(pxRoot, uUniqueID, pxCollection, pxAttachment, pxMesh) ||
            pxCollection->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL))
            return;
        const bool bFollowsBody = pxAttachment && pxAttachment->ShouldAttachToPhysicsObject();
        // This is the test of IsPhysicsSharedWithParent. pxMesh is checked because an attachment
        // without a mesh also gets this far.
        const bool bShares = !(pxAttachment && pxAttachment->m_uMarkerHash != 0) && pxMesh && SharesDynamicBody(*pxMesh);
        if (!bFollowsBody && !bShares)
            return;
        pxTarget = pxCollection->GetSharedPhysicsMesh();
    }
    if (Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(pxTarget))
        pxMesh->ApplyLinearImpulse(xImpulse, xPoint, bIgnoreMass);
}

// There is no search for a mesh that moves the part, as ApplyLinear has: the impulse goes to the
// named part, and nothing happens if that is not a mesh.
void Kelto_ContainerImpulses::ApplyRotational(Kelto_ClientContainerInstance* pxRoot, const Kelto_Vector_3& xVector,
                                              u32 uUniqueID, bool bFlag)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only server can call ApplyRotationalImpulse!");
        return;
    }
    if (Kelto_ClientContainerInstance_Mesh* pxMesh =
            Kelto_ClientContainerInstance_Mesh::Cast(pxRoot ? pxRoot->FindInstance(uUniqueID) : nullptr))
        pxMesh->ApplyRotationalImpulse(xVector, bFlag);
}
