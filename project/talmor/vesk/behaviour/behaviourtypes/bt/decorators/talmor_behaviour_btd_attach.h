#ifndef TALMOR_BEHAVIOUR_BTD_ATTACH_H
#define TALMOR_BEHAVIOUR_BTD_ATTACH_H

// Links the soldier's physical object to a parent entity (at a marker of it) with physics for
// as long as its subtree runs, and unlinks it when stopped. It mirrors its child's end.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTD_Attach : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTD_Attach(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTD_Attach() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    // After a saved game is loaded: an active decorator links its owner again.
    void OnRefresh() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool IsDebugTextFormatted() const override { return false; }
    // The parent GUID and marker hash from the parameters; false when either does not resolve.
    virtual bool ResolveAttachment();

    u32 GetParentGUID() const { return m_uParentGuid; }
    u32 GetMarkerHash() const { return m_uMarkerHash; }

private:
    bool Attach();
    void Detach();

    u32 m_uParentGuid;
    u32 m_uMarkerHash;
};

#endif
