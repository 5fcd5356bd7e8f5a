#ifndef VESK_CHOOSENODE_PICKITEMS_H
#define VESK_CHOOSENODE_PICKITEMS_H

// The last step of node choice: from the candidates that survived the score
// items, each with its summed score, pick the one the node writes out. A pick
// item may reorder the array; the index it gives refers to the array as it
// leaves it. Kinds 1 to 3 cache their parameter in themselves, shared by every
// brain that runs the tree.

#include "kelto/independent/core/kelto_types.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Kelto_Chunk_Stream;
class Vesk_Behaviour;

enum VESK_CHOOSENODE_PICKITEM_TYPE : u32
{
    VESK_CHOOSENODE_PICKITEM_BEST = 0,
    VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_COUNT = 1,
    VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_PERCENT = 2,
    VESK_CHOOSENODE_PICKITEM_RANDOM_NEAR_BEST = 3,
};

class Vesk_ChooseNode_PickItem
{
public:
    // The game's factory answers first; null from it falls through to the framework.
    using ProjectFactory = Vesk_ChooseNode_PickItem* (*)(u32 uType);
    static void SetProjectFactory(ProjectFactory pfnFactory);
    static ProjectFactory GetProjectFactory();
    static Vesk_ChooseNode_PickItem* Create(u32 uType);

    explicit Vesk_ChooseNode_PickItem(u32 uType) : m_uType(uType) {}
    virtual ~Vesk_ChooseNode_PickItem() {}

    // False when the block was refused or the stream ran short.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    virtual bool PrepareForPicking(Vesk_Behaviour*) { return true; }
    // Called only with uCount >= 1; on true ruIndex < uCount.
    virtual bool PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex) = 0;
    virtual void FinishPicking() {}
    virtual Vesk_ChooseNode_PickItem* Clone() const = 0;

    u32 GetType() const { return m_uType; }

protected:
    // Descending by score; equal scores end in no defined order.
    static void SortByScore(Vesk_ChooseNode_ObjectData* pxData, u32 uCount);
    // The kind's own version, then the base block; false when refused.
    bool ReadKindHeader(Kelto_Chunk_Stream& xStream);
    void WriteKindHeader(Kelto_Chunk_Stream& xStream) const;

    u32 m_uType;
};

class Vesk_ChooseNode_PickItem_Best : public Vesk_ChooseNode_PickItem
{
public:
    Vesk_ChooseNode_PickItem_Best() : Vesk_ChooseNode_PickItem(VESK_CHOOSENODE_PICKITEM_BEST) {}
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override { return ReadKindHeader(xStream); }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override { WriteKindHeader(xStream); }
    bool PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex) override;
    Vesk_ChooseNode_PickItem* Clone() const override { return new Vesk_ChooseNode_PickItem_Best(*this); }
};

class Vesk_ChooseNode_PickItem_RandomFromTopCount : public Vesk_ChooseNode_PickItem
{
public:
    Vesk_ChooseNode_PickItem_RandomFromTopCount();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForPicking(Vesk_Behaviour* pxBehaviour) override;
    bool PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex) override;
    Vesk_ChooseNode_PickItem* Clone() const override { return new Vesk_ChooseNode_PickItem_RandomFromTopCount(*this); }

    Vesk_MetaValue m_xCount;
    u32 m_uCachedCount = 5;
};

// Kinds 2 and 3 share their parameter, a percentage.
class Vesk_ChooseNode_PickItem_Percent : public Vesk_ChooseNode_PickItem
{
public:
    explicit Vesk_ChooseNode_PickItem_Percent(u32 uType);
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool PrepareForPicking(Vesk_Behaviour* pxBehaviour) override;

    Vesk_MetaValue m_xPercent;
    f32 m_fCachedPercent = 10.0f;
};

class Vesk_ChooseNode_PickItem_RandomFromTopPercent : public Vesk_ChooseNode_PickItem_Percent
{
public:
    Vesk_ChooseNode_PickItem_RandomFromTopPercent()
        : Vesk_ChooseNode_PickItem_Percent(VESK_CHOOSENODE_PICKITEM_RANDOM_FROM_TOP_PERCENT)
    {
    }
    bool PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex) override;
    Vesk_ChooseNode_PickItem* Clone() const override { return new Vesk_ChooseNode_PickItem_RandomFromTopPercent(*this); }
};

class Vesk_ChooseNode_PickItem_RandomNearBest : public Vesk_ChooseNode_PickItem_Percent
{
public:
    Vesk_ChooseNode_PickItem_RandomNearBest()
        : Vesk_ChooseNode_PickItem_Percent(VESK_CHOOSENODE_PICKITEM_RANDOM_NEAR_BEST)
    {
    }
    bool PickNode(Vesk_ChooseNode_ObjectData* pxData, u32 uCount, u32& ruIndex) override;
    Vesk_ChooseNode_PickItem* Clone() const override { return new Vesk_ChooseNode_PickItem_RandomNearBest(*this); }
};

#endif
