#ifndef VESK_BEHAVIOUR_BTM_REFERENCE_H
#define VESK_BEHAVIOUR_BTM_REFERENCE_H

// The Reference manager: runs another registered behaviour tree as its only
// child, chosen by the first of its parameters' references whose condition
// holds, and shows that child's result as its own. The tree is built under it
// when chosen and kept while the choice stays the same.

#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"

class Vesk_Behaviour_BTM_Reference : public Vesk_Behaviour_BTM_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTM_Reference(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTM_Reference() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    int GetStartOutcome() override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;
    u32 GetDebugColour() const override { return 0xFF808080u; }

    // Builds the selected tree as the child when the selection changed; false when nothing is
    // selected, the tree is not registered or cannot be built, or it is already being built
    // by a Reference above this one.
    virtual bool ResolveReference();
    // Drops the child tree while the node is not running (before a save is written); false while
    // it runs.
    virtual bool ReleaseReferencedTree();

    u32 GetReferencedTreeKey() const { return m_uReferencedTreeKey; }

private:
    // Whether a Reference above this node runs the tree of that key: building it again here
    // would nest copies without end.
    bool IsInstantiatedAbove(u32 uTreeKey) const;
    void MirrorChild();

    u32 m_uReferencedTreeKey;
};

#endif
