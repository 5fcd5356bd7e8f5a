/*
 * Declares two parameter blocks over a common base: one adds a single stored value, the other adds
 * none and differs by its type, name and version.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_PLAYDIALOGUE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_PLAYDIALOGUE_H

// The Play Dialogue action's parameters: the dialogue event whose line the soldier's
// situation picks.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_PlayDialogue : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Written at the head of each block and handed to the version check on reading. Version 0 is
    // the form without an event.
    static const u32 uCHUNK_VERSION = 1;
    // The editor's "AI Dialogue Type" enumeration.
    static const u32 uDIALOGUE_EVENT_ENUMERATION = 0x570A73FA;

    Talmor_BehaviourParams_BTA_PlayDialogue(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_PlayDialogue() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "TL Play Dialogue"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Starts as a blackboard value typed as the enumeration above, with entry 0, and stays so when
    // a version 0 block is read into a fresh object.
    Vesk_MetaValue m_xDialogueEvent;
};

// The Player Post GS2 action's parameters: none of its own.
class Talmor_BehaviourParams_BTA_PlayerPostGS2 : public Vesk_BehaviourParams_BTA_Base
{
public:
    // A field added here needs a higher version and a test in the reader, as the dialogue event
    // has.
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTA_PlayerPostGS2(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_PlayerPostGS2() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Player Post GS2"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
