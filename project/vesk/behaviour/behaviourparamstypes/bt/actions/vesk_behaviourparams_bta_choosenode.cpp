/*
 * Loads, saves and runs an object choice. A block is read by checking the version, then the params
 * base block, then the choice's own fields, whose layout depends on that version; writing produces
 * the newest layout only. Choosing prepares the object-type item, the score items and the pick
 * item, gathers candidates in range, lets each score item add to or reject them, and has the pick
 * item select one of the rest. The choice owns its items, and a failed load can leave it partly
 * filled, so the read result has to be checked.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"

#include <new>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

namespace
{
const u32 uCHOOSE_NODE_TYPE = 109;

// Returns null when nothing could be created or the created item reports another type. That check
// is what makes the cast valid, since the factory is only known to return the general score item.
Vesk_ChooseNode_ScoreItem_ObjectType* CreateObjectTypeItem()
{
    Vesk_ChooseNode_ScoreItem* pxItem = Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE);
    // The game may answer with its own subclass of the object-type kind.
    if (pxItem && pxItem->GetType() != VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE)
    {
        delete pxItem;
        return nullptr;
    }
    return static_cast<Vesk_ChooseNode_ScoreItem_ObjectType*>(pxItem);
}

Vesk_MetaValue ConstantOf(const Kelto_Any_Type& xValue) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue); }
} // namespace

// Starts with a range of 50 around the origin and the best-pick item. These values hold until a
// block is read.
Vesk_ChooseNode_Choice::Vesk_ChooseNode_Choice(const char* szOwner)
    : m_xRange(ConstantOf(Kelto_Any_Type(50.0f))),
      m_xPosition(ConstantOf(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)))),
      m_pxObjectTypeScoreItem(CreateObjectTypeItem()),
      m_pxPickItem(Vesk_ChooseNode_PickItem::Create(VESK_CHOOSENODE_PICKITEM_BEST))
{
    KELTO_ASSERTF(m_pxObjectTypeScoreItem, "%s - we must always have this allocated", szOwner);
}

// Deletes the items the choice owns. Null pointers, such as a pick item that could not be created,
// are harmless to delete.
Vesk_ChooseNode_Choice::~Vesk_ChooseNode_Choice()
{
    delete m_pxObjectTypeScoreItem;
    for (Vesk_ChooseNode_ScoreItem* pxItem : m_xScoreItems)
        delete pxItem;
    m_xScoreItems.clear();
    delete m_pxPickItem;
}

// Needs both the object-type and the pick item present, which Vesk_ChooseNode_ReadChoiceBlock
// checks beforehand. Fields have no markers, so each version test must match what that version
// wrote, in the same order.
bool Vesk_ChooseNode_Choice::ReadFields(Kelto_Chunk_Stream& xStream, u32 uVersion, const char* szClass)
{
    bool bItemsValid = true;
    if (uVersion >= 2)
        xStream >> bItemsValid;
    if (!bItemsValid)
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - bad chunk data", szClass);
        return false;
    }
    // Blocks before version 2 hold no range or position, so they get 5000 around the origin rather
    // than the constructor's 50.
    m_xRange = ConstantOf(Kelto_Any_Type(5000.0f));
    m_xPosition = ConstantOf(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    if (uVersion >= 2 &&
        (!m_xRange.ReadFromChunkStream(xStream) || !m_xPosition.ReadFromChunkStream(xStream) ||
         !m_pxObjectTypeScoreItem->ReadFromChunkStream(xStream)))
        return false;

    u32 uCount = 0;
    if (uVersion >= 1)
        xStream >> uCount;
    // Every item takes its type word and at least the smallest item block.
    if (uCount > xStream.GetBytesLeft() / (4 + Vesk_ChooseNode_ScoreItem::uMIN_BLOCK_BYTES))
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - bad chunk data", szClass);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uType = 0;
        xStream >> uType;
        Vesk_ChooseNode_ScoreItem* pxItem = Vesk_ChooseNode_ScoreItem::Create(uType);
        if (!pxItem)
        {
            KELTO_ASSERTF(false, "%s::ReadFromChunkStream - could not create score item", szClass);
            return false;
        }
        // Stored before it is read, so the destructor frees the item even when its block fails.
        m_xScoreItems.push_back(pxItem);
        if (!pxItem->ReadFromChunkStream(xStream))
            return false;
    }

    // Blocks before version 5 name no pick item, so the current one stays, which on a new choice
    // is the best-pick item.
    u32 uPickType = m_pxPickItem->GetType();
    if (uVersion >= 5)
        xStream >> uPickType;
    if (uPickType != m_pxPickItem->GetType())
    {
        delete m_pxPickItem;
        m_pxPickItem = Vesk_ChooseNode_PickItem::Create(uPickType);
        // The pointer stays null here, so HasItems turns false and later choices fail instead of
        // using a deleted item.
        if (!m_pxPickItem)
        {
            KELTO_ASSERTF(false, "%s::ReadFromChunkStream - could not create pick item", szClass);
            return false;
        }
    }
    if (uVersion >= 5 && !m_pxPickItem->ReadFromChunkStream(xStream))
        return false;

    // Version 0 has no score items, only this dropped number and then the two reference words. It
    // is read purely to bring the stream to the reference.
    if (uVersion == 0)
    {
        s32 iDropped = 0;
        xStream >> iDropped;
    }
    // The oldest blocks named the output variable by its reference alone.
    Kelto_Any_BlackboardVar xReference(0, 0);
    if (uVersion < 3)
    {
        xStream >> xReference.m_uBlackboardHashID;
        xStream >> xReference.m_uVariableHashID;
    }
    m_xChosenObject = Vesk_MetaValue();
    m_xChosenObject.SetValueAny(Kelto_Any_Type(xReference));
    if (uVersion >= 3 && !m_xChosenObject.ReadFromChunkStream(xStream))
        return false;
    // Version 4 has one extra byte after the output variable. Stepping over it leaves the stream
    // at the end of the block.
    if (uVersion == 4)
        xStream.Skip(1);
    return true;
}

void Vesk_ChooseNode_Choice::WriteFields(Kelto_Chunk_Stream& xStream) const
{
    // Without both items only a false flag is written, and ReadFields refuses such a block.
    const bool bItemsValid = HasItems();
    xStream << bItemsValid;
    if (!bItemsValid)
        return;
    m_xRange.WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
    m_pxObjectTypeScoreItem->WriteToChunkStream(xStream);
    xStream << static_cast<u32>(m_xScoreItems.size());
    for (const Vesk_ChooseNode_ScoreItem* pxItem : m_xScoreItems)
    {
        xStream << pxItem->GetType();
        pxItem->WriteToChunkStream(xStream);
    }
    xStream << m_pxPickItem->GetType();
    m_pxPickItem->WriteToChunkStream(xStream);
    m_xChosenObject.WriteToChunkStream(xStream);
}

// Fails when an item cannot prepare, the range or position has no value, no candidate survives or
// the pick fails. The object-type item's scoring is finished right after gathering, the other
// items' after all scoring is done.
bool Vesk_ChooseNode_Choice::Choose(Vesk_Behaviour* pxBehaviour, bool bWrite, u32& ruGuid) const
{
    Vesk_ChooseNode_ScoreItem_ObjectType* pxObjectType = m_pxObjectTypeScoreItem;
    if (!pxObjectType || pxObjectType->GetType() != VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE)
        return false;

    // The first item that cannot prepare ends the walk; the pick item prepares whatever came before.
    bool bOk = pxObjectType->PrepareForScoring(pxBehaviour);
    for (Vesk_ChooseNode_ScoreItem* pxItem : m_xScoreItems)
    {
        if (!bOk)
            break;
        bOk = pxItem->PrepareForScoring(pxBehaviour);
    }
    bOk = m_pxPickItem ? m_pxPickItem->PrepareForPicking(pxBehaviour) && bOk : false;
    if (!bOk)
        return false;

    f32 fRange = 0.0f;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (!m_xRange.GetValueAs(pxBehaviour, fRange) || !m_xPosition.GetValueAs(pxBehaviour, xPosition))
        return false;

    // The candidate array is sized for every object of the kind, not only those in range. It is
    // kept between choices (main thread only, one choice at a time): a fresh array per choice
    // cost more than the gathering itself.
    const u32 uMax = pxObjectType->GetMaxObjectCount();
    static std::vector<Vesk_ChooseNode_ObjectData> s_axCandidates;
    // The array only grows: after a choice over 300 objects, one over 40 reuses the same storage.
    // Entries from uCount on may therefore be left over from earlier choices and must not be read.
    if (s_axCandidates.size() < uMax)
    {
        try
        {
            s_axCandidates.resize(uMax);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    Vesk_ChooseNode_ObjectData* pxData = s_axCandidates.data();
    u32 uCount = 0;
    pxObjectType->BuildObjectDataList(pxBehaviour, fRange, xPosition, pxData, uCount, uMax);
    pxObjectType->FinishScoring();

    // A rejection moves the last candidate into the gap, to be scored next by the same item.
    for (Vesk_ChooseNode_ScoreItem* pxItem : m_xScoreItems)
    {
        u32 i = 0;
        while (i < uCount)
        {
            const f32 fScore = pxItem->ScoreNode(pxBehaviour, pxData[i]);
            // Zero keeps a candidate without raising its score; a negative score or NaN rejects
            // it. With 5 candidates and a rejection at index 1, entry 4 is copied to index 1,
            // uCount becomes 4 and index 1 is scored again, so the order is not kept.
            if (fScore >= 0.0f)
            {
                pxData[i].m_fScore += fScore;
                ++i;
            }
            else
                pxData[i] = pxData[--uCount];
        }
    }
    for (Vesk_ChooseNode_ScoreItem* pxItem : m_xScoreItems)
        pxItem->FinishScoring();
    if (uCount == 0)
        return false;

    u32 uIndex = 0;
    if (!m_pxPickItem->PickNode(pxData, uCount, uIndex) || uIndex >= uCount)
        return false;
    // Set before the write, so the caller has the GUID even when the write is refused.
    ruGuid = pxData[uIndex].m_pxObject->GetGuid();
    return !bWrite || WriteChosen(pxBehaviour, ruGuid);
}

// The classification comes from the object-type item, so the stored value has the kind of object
// that was searched for.
bool Vesk_ChooseNode_Choice::WriteChosen(Vesk_Behaviour* pxBehaviour, u32 uGuid) const
{
    if (!m_pxObjectTypeScoreItem)
        return false;
    const Kelto_Any_Object xObject(uGuid, m_pxObjectTypeScoreItem->GetObjectClassification());
    return m_xChosenObject.SetValue(pxBehaviour, Kelto_Any_Type(xObject), Kelto_Any_Type());
}

// pBase is handed to pfnReadBase untouched, so the caller must pass the exact pointer type that
// its function casts back to.
bool Vesk_ChooseNode_ReadChoiceBlock(Kelto_Chunk_Stream& xStream, Vesk_ChooseNode_Choice& rxChoice,
                                     bool (*pfnReadBase)(Kelto_Chunk_Stream&, void*), void* pBase, const char* szClass)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(Vesk_ChooseNode_Choice::uCHUNK_VERSION, 0xFFFFFFFFu))
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szClass, xReader.GetVersion());
        return false;
    }
    if (!rxChoice.HasItems())
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - we must always the object and pick item allocated", szClass);
        return false;
    }
    return pfnReadBase(xStream, pBase) && rxChoice.ReadFields(xStream, xReader.GetVersion(), szClass);
}

Vesk_BehaviourParams_BTA_ChooseNode::Vesk_BehaviourParams_BTA_ChooseNode(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_xChoice("Vesk_BehaviourParams_BTA_ChooseNode")
{
}

bool Vesk_BehaviourParams_BTA_ChooseNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCHOOSE_NODE_TYPE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_ChooseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return Vesk_ChooseNode_ReadChoiceBlock(
        xStream, m_xChoice,
        [](Kelto_Chunk_Stream& xIn, void* pThis) {
            // The qualified name bypasses virtual dispatch. A plain call would come back to this
            // override and recurse.
            return static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(pThis)->Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xIn);
        },
        this, "Vesk_BehaviourParams_BTA_ChooseNode");
}

void Vesk_BehaviourParams_BTA_ChooseNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xChoice.WriteFields(xStream);
}
