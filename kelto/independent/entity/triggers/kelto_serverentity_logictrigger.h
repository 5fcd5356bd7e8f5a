/*
 * Declares the gate's data and the interface through which messages, properties and chunks reach
 * it. The input count and the input array form one unit that ReadFromChunkStream replaces and
 * FreeInputs clears. Evaluate turns that unit into a result, and SendResult picks the message
 * block to go with it.
 */
#ifndef KELTO_SERVERENTITY_LOGICTRIGGER_H
#define KELTO_SERVERENTITY_LOGICTRIGGER_H

// A logic gate for level scripting: numbered boolean inputs switched by
// messages, combined by AND, OR or XOR. Triggered, or when an input change
// flips the result, it sends the static messages of the result.

#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_ServerEntity_LogicTrigger : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 KELTO_SERVERENTITY_LOGICTRIGGER_VERSION_NUMBER = 3;
    // Bytes one input takes in the chunk: a four-byte ID and a four-byte state. It must follow any
    // change to what is streamed for an input, as the count check depends on it.
    static const u32 uINPUT_SIZE = 8;
    enum LogicType : u32
    {
        LOGIC_AND = 0,
        LOGIC_OR = 1,
        LOGIC_XOR = 2,
    };
    enum Flags : u32
    {
        FLAG_SEND_ON_CHANGE = 1,
    };
    struct Input
    {
        u32 m_uID = 0;
        // Bit 0 is the on/off value. Switching an input leaves the other bits alone, and they are
        // saved with it.
        u32 m_uState = 0;
    };

    explicit Kelto_ServerEntity_LogicTrigger(u16 usClassification);
    Kelto_ServerEntity_LogicTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_LogicTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    bool Evaluate() const;
    u32 GetNumberOfInputs() const { return m_uNumberOfInputs; }
    // The index is not checked and must be below GetNumberOfInputs().
    const Input& GetInput(u32 uIndex) const { return m_pxInputs[uIndex]; }
    u32 GetLogicType() const { return m_uLogicType; }
    u32 GetFlags() const { return m_uFlags; }
    const Kelto_StaticMessageBlockRef& GetBlockIfTrue() const { return m_xBlockIfTrue; }
    const Kelto_StaticMessageBlockRef& GetBlockIfFalse() const { return m_xBlockIfFalse; }

private:
    void SendResult(bool bResult);
    void FreeInputs();

    u32 m_uNumberOfInputs;
    // Owned by this object: null while there are no inputs, otherwise an array of
    // m_uNumberOfInputs entries.
    Input* m_pxInputs;
    u32 m_uLogicType;
    Kelto_StaticMessageBlockRef m_xBlockIfTrue;
    Kelto_StaticMessageBlockRef m_xBlockIfFalse;
    u32 m_uFlags;
};

#endif
