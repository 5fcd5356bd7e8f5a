#ifndef VESK_BEHAVIOUR_BT_BASE_H
#define VESK_BEHAVIOUR_BT_BASE_H

// What every behaviour-tree node adds to a behaviour: the node ID and tree key
// that find its parameters again (a save keeps those, never the pointer), the
// parameters it was bound to, and its one debug line.

#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

class Vesk_Behaviour_BT_Base : public Vesk_Behaviour
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BT_Base(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BT_Base() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // The display name of the parameters GetParams finds.
    const char* GetName() const override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    void SetTreeKey(u32 uTreeKey) override { m_uTreeKey = uTreeKey; }
    u32 GetTreeKey() const override { return m_uTreeKey; }
    u32 GetNodeID() const override { return m_uNodeID; }
    // The bound parameters, else the tree's node of this ID; a node that cannot be found
    // again gives the default parameters ("BT Node") for good.
    const Vesk_BehaviourParams* GetParams() const override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    // The node's debug line; false when it draws none.
    virtual bool GetDebugText(Kelto_String& rsText);

protected:
    // Whether the line is a format string to the font system (only the Loop's is not).
    virtual bool IsDebugTextFormatted() const { return true; }

private:
    u32 m_uNodeID;
    u32 m_uTreeKey;
    mutable const Vesk_BehaviourParams* m_pxParams;
    mutable Kelto_String m_xName;
};

#endif
