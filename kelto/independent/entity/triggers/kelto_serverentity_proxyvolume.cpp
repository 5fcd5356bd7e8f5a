/*
 * Forwards a message to the entities that stand in a volume group when it arrives. HandleMessage
 * walks the entity list, where PassesClassTest checks the class and IsInside then checks the
 * place; who was inside is not remembered between messages. A container has to have all its parts
 * inside, while other entities are judged by a single position. In the chunk the volume group
 * comes first, followed from version 2 on by the class list and the operation that says how to use
 * it.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_proxyvolume.h"

#include <algorithm>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// The key by which IsInside asks an entity for its position. An entity that gives none counts as
// outside.
const u32 PROPERTY_POSITION = 0x02A6AF24;
// Physical-object flag bit 7: such a physics object is never addressed by area.
const u32 PHYSICAL_OBJECT_FLAG_LEFT_OUT = 0x80;
// The class list has a version of its own, apart from uVERSION_NUMBER. The reader accepts exactly
// this value, so raising it also means teaching the reader the old one.
const u32 COLLECTION_VERSION = 1;

Kelto_ReportLimiter s_xOperation;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_ProxyVolume>& Kelto_ServerEntity_ProxyVolume::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_ProxyVolume> s_xList(6);
    return s_xList;
}

// Excluding with an empty list shuts nobody out, so a new proxy volume reaches every class.
Kelto_ServerEntity_ProxyVolume::Kelto_ServerEntity_ProxyVolume(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup),
      m_uSpecifiedEntityTypeOperation(OPERATION_EXCLUDE)
{
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_ProxyVolume::~Kelto_ServerEntity_ProxyVolume()
{
    GetList().RemoveFromList(this);
    delete m_pxVolumeGroup;
}

Kelto_Entity_Server* Kelto_ServerEntity_ProxyVolume::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ProxyVolume(KeltoEntityClass_ProxyVolume, uGuid);
}

// With class 5 listed, OPERATION_EXCLUDE passes everything but 5 and OPERATION_ONLY passes 5
// alone. With an empty list the first passes every class and the second none.
bool Kelto_ServerEntity_ProxyVolume::PassesClassTest(u16 usClassification) const
{
    const bool bListed = std::find(m_ausSpecifiedEntityTypes.begin(), m_ausSpecifiedEntityTypes.end(),
                                   usClassification) != m_ausSpecifiedEntityTypes.end();
    switch (m_uSpecifiedEntityTypeOperation)
    {
    case OPERATION_EXCLUDE:
        return !bListed;
    case OPERATION_ONLY:
        return bListed;
    default:
        // An operation such as 2, which a chunk can supply, ends here: it is reported and every
        // class passes, listed or not.
        KELTO_LIMITED_ASSERTF(s_xOperation, "%s", "Unexpected value for \"m_uSpecifiedEntityTypeOperation\".");
        return true;
    }
}

bool Kelto_ServerEntity_ProxyVolume::IsContainerInside(Kelto_Entity_Server& rxContainer)
{
    const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(rxContainer.GetGuid(), false);
    if (!pxContainer || !pxContainer->GetServerInstance())
        return false;
    // Wholly inside: every part of the tree, the root included.
    struct PartIDs : Kelto_ContainerInstanceVisitor
    {
        void Visit(Kelto_ServerContainerInstance& rxInstance) override { m_auIDs.push_back(rxInstance.GetUniqueID()); }
        std::vector<u32> m_auIDs;
    } xParts;
    // The walk only gathers the part IDs; the positions are then asked of the container, one by
    // one.
    Kelto_ServerContainerInstance::VisitTree(pxContainer->GetServerInstance(), xParts);
    // One part outside is enough to refuse the container. A part counts by its position point, so
    // its shape may still reach out of the volume.
    for (u32 uID : xParts.m_auIDs)
        if (!m_pxVolumeGroup->ContainsPoint(pxContainer->GetPartPosition(uID)))
            return false;
    return true;
}

bool Kelto_ServerEntity_ProxyVolume::IsInside(Kelto_Entity_Server& rxEntity)
{
    const u16 usClassification = rxEntity.GetClassification();
    // Containers leave here and are judged by their parts, never by the position property used
    // below.
    if (usClassification == KeltoEntityClass_Container)
        return IsContainerInside(rxEntity);
    if (usClassification == KeltoEntityClass_PhysicsObject)
    {
        const Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(rxEntity.GetGuid());
        if (!pxObject || (pxObject->GetFlags() & PHYSICAL_OBJECT_FLAG_LEFT_OUT))
            return false;
    }
    Kelto_Any_Type xPosition;
    Kelto_Vector_3 xPoint;
    // The order of the tests matters: xPoint holds a real position only after both GetProperty and
    // GetValue have succeeded.
    return rxEntity.GetProperty(PROPERTY_POSITION, xPosition, Kelto_Any_Type()) && xPosition.GetValue(xPoint) &&
           m_pxVolumeGroup->ContainsPoint(xPoint);
}

bool Kelto_ServerEntity_ProxyVolume::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return true;
    Kelto_Classified_List_It<Kelto_Entity_Server> xIt(GetEntityList(), true);
    for (; !xIt.Done(); xIt.Next())
    {
        Kelto_Entity_Server* pxEntity = xIt.GetCurrent();
        // The class test goes first, so the costlier look at positions and container parts is made
        // only for classes that can receive the message.
        if (!PassesClassTest(pxEntity->GetClassification()) || !IsInside(*pxEntity))
            continue;
        // Passes on the sender's GUID from the message, so the volume does not put itself in the
        // sender's place.
        Kelto_Network::ForwardMessage(pxMessage, pxEntity->GetGuid(), pxMessage->GetFromGuid(),
                                      pxMessage->IsUsingGuaranteedDelivery(), false);
    }
    return true;
}

void Kelto_ServerEntity_ProxyVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<uOLDEST_VERSION> xReader(xStream);
    if (!xReader.ReadVersion(uVERSION_NUMBER, 0xFFFFFFFFu))
        return;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // The class list lies behind the group in the stream, so after a failed group its start is
    // unknown. The list and operation held before are kept.
    if (!m_pxVolumeGroup->Read(xStream))
    {
        KELTO_ASSERTF(false, "Proxy volume %u: its volume group could not be read whole", GetGuid());
        return;
    }
    // Set before the early returns below, so a version 1 chunk or a refused list gives a volume
    // that filters out no class.
    m_ausSpecifiedEntityTypes.clear();
    m_uSpecifiedEntityTypeOperation = OPERATION_EXCLUDE;
    if (xReader.GetVersion() < 2)
        return;
    u32 uCollectionVersion = 0;
    u32 uCount = 0;
    xStream >> uCollectionVersion;
    if (uCollectionVersion != COLLECTION_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
        return;
    }
    xStream >> uCount;
    // A class takes 2 bytes, so 7 bytes left allow at most 3. The test comes before resize, which
    // would otherwise allocate whatever a damaged count asks for.
    if (uCount > xStream.GetBytesLeft() / 2)
    {
        KELTO_ASSERTF(false, "Proxy volume %u: %u entity types do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    m_ausSpecifiedEntityTypes.resize(uCount);
    for (u32 u = 0; u < uCount; ++u)
        xStream >> m_ausSpecifiedEntityTypes[u];
    xStream >> m_uSpecifiedEntityTypeOperation;
}

void Kelto_ServerEntity_ProxyVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uVERSION_NUMBER;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_pxVolumeGroup->Write(xStream, false);
    // The cast fixes the count at the 4 bytes the reader takes, whatever the width of size_t.
    xStream << COLLECTION_VERSION << (u32)m_ausSpecifiedEntityTypes.size();
    for (u16 us : m_ausSpecifiedEntityTypes)
        xStream << us;
    xStream << m_uSpecifiedEntityTypeOperation;
}
