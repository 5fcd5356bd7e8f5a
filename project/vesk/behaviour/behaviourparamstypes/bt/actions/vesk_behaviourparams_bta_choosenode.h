#ifndef VESK_BEHAVIOURPARAMS_BTA_CHOOSENODE_H
#define VESK_BEHAVIOURPARAMS_BTA_CHOOSENODE_H

// The Choose Object action's parameters: where to search, the object-type
// item that gathers the candidates, the score items, the pick item and where
// the chosen object goes. The Can Choose Object condition carries the same
// choice; both read and write it through Vesk_ChooseNode_Choice.

#include <vector>

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Kelto_Chunk_Stream;
class Vesk_Behaviour;

class Vesk_ChooseNode_Choice
{
public:
    static const u32 uCHUNK_VERSION = 5;

    // szOwner names the params class in the constructor's report.
    explicit Vesk_ChooseNode_Choice(const char* szOwner);
    ~Vesk_ChooseNode_Choice();
    Vesk_ChooseNode_Choice(const Vesk_ChooseNode_Choice&) = delete;
    Vesk_ChooseNode_Choice& operator=(const Vesk_ChooseNode_Choice&) = delete;

    // The fields after the params base block of a block of the version. False after a report
    // when the rest of the block can no longer be read in step.
    bool ReadFields(Kelto_Chunk_Stream& xStream, u32 uVersion, const char* szClass);
    void WriteFields(Kelto_Chunk_Stream& xStream) const;
    bool HasItems() const { return m_pxObjectTypeScoreItem && m_pxPickItem; }

    // The selection for the behaviour: gathers, scores and picks; the chosen GUID comes back in
    // ruGuid. With bWrite the chosen object is written to m_xChosenObject and the result is
    // whether the write was taken.
    bool Choose(Vesk_Behaviour* pxBehaviour, bool bWrite, u32& ruGuid) const;
    // Writes an Object value of the GUID with the object-type item's classification.
    bool WriteChosen(Vesk_Behaviour* pxBehaviour, u32 uGuid) const;

    Vesk_MetaValue m_xRange;
    Vesk_MetaValue m_xPosition;
    Vesk_ChooseNode_ScoreItem_ObjectType* m_pxObjectTypeScoreItem;
    std::vector<Vesk_ChooseNode_ScoreItem*> m_xScoreItems;
    Vesk_ChooseNode_PickItem* m_pxPickItem;
    Vesk_MetaValue m_xChosenObject;
};


class Vesk_BehaviourParams_BTA_ChooseNode : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = Vesk_ChooseNode_Choice::uCHUNK_VERSION;

    Vesk_BehaviourParams_BTA_ChooseNode(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTA_ChooseNode() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Choose Object"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_ChooseNode_Choice m_xChoice;
};

// Reads a choice params block of either class; the base block is read by the caller's function.
bool Vesk_ChooseNode_ReadChoiceBlock(Kelto_Chunk_Stream& xStream, Vesk_ChooseNode_Choice& rxChoice,
                                     bool (*pfnReadBase)(Kelto_Chunk_Stream&, void*), void* pBase, const char* szClass);

#endif
