/*
 * Declares the state of a template group and a read-only view of it for other code. The chunk
 * readers fill two owned entry arrays and two lists of words; the trigger methods, Update and the
 * state change handler then work from these. The indexed getters make no range check, so callers
 * must stay below the matching count.
 */
#ifndef KELTO_SERVERENTITY_TEMPLATE_H
#define KELTO_SERVERENTITY_TEMPLATE_H

// What remains of one placement of a template in an expanded level: the entity that stands
// for the group. It passes its activation, freezing and destruction on to its members,
// offers numbered inputs and outputs bound to static message blocks, fires a list of inputs
// once after loading, and relays proxy-target messages to a proxy trigger named in them.

#include "kelto/independent/collections/deprecated/kelto_heaparray.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_ServerEntity_Template : public Kelto_Entity_Server
{
public:
    // Written at the front of the chunk, where it tells the reader which fields follow.
    static const u32 uVERSION_NUMBER = 15;
    enum Flags : u32
    {
        FLAG_INITIAL_INPUTS_FIRED = 1,
        FLAG_KEPT = 2,
    };
    enum : u16
    {
        EVENT_TEMPLATE_ACTIVATED = 351,
        EVENT_TEMPLATE_DEACTIVATED = 352,
    };
    // A numbered input or output: the ID a trigger names and the block sent for it. IDs need not
    // differ, but only the first entry with a given ID can fire.
    struct Entry
    {
        u32 m_uID = 0;
        Kelto_StaticMessageBlockRef m_xBlock;
    };

    Kelto_ServerEntity_Template(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_Template() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Template>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool IsWrittenToEntityChunk() override { return true; }

    void TriggerInput(u32 uID);
    void TriggerOutput(u32 uID);
    void HandleProxyTriggerMessage(const Kelto_Message* pxSourceMessage);

    s32 GetNumInputs() const { return m_iNumInputs; }
    s32 GetNumOutputs() const { return m_iNumOutputs; }
    // With no inputs the array is null, so even index 0 needs a count above zero.
    const Entry& GetInput(s32 i) const { return m_axInputs[i]; }
    const Entry& GetOutput(s32 i) const { return m_axOutputs[i]; }
    u32 GetNumMembers() const { return m_xMemberGuids.GetSize(); }
    u32 GetMember(u32 u) const { return *m_xMemberGuids[u]; }
    u32 GetNumInputsToTrigger() const { return m_xInputsToTrigger.GetSize(); }
    u32 GetInputToTrigger(u32 u) const { return *m_xInputsToTrigger[u]; }
    const Kelto_Vector_3& GetPositionRef() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientationRef() const { return m_xOrientation; }
    bool IsMaster() const { return m_bMaster; }
    u32 GetFlags() const { return m_uFlags; }

private:
    static void FireFirst(const Entry* pxEntries, s32 iCount, u32 uID, u32 uSender);
    // Replaces one array and its count together; on a refused count both keep their values.
    bool ReadEntries(Kelto_Chunk_Stream& xStream, u32 uVersion, Entry*& rpxEntries, s32& riCount);
    static bool ReadWords(Kelto_Chunk_Stream& xStream, Kelto_HeapArray<u32>& rxWords, const char* szWhat, u32 uGuid);
    void WriteEntries(Kelto_Chunk_Stream& xStream, const Entry* pxEntries, s32 iCount);
    void FreeAll();
    template <class Each> void ForEachMember(Each fnEach);

    // Each count belongs to the array declared after it. The entity owns both arrays and frees
    // them in FreeAll.
    s32 m_iNumInputs;
    Entry* m_axInputs;
    s32 m_iNumOutputs;
    Entry* m_axOutputs;
    // GUIDs and not pointers, so a member can be destroyed on its own without leaving a stale
    // pointer here.
    Kelto_HeapArray<u32> m_xMemberGuids;
    // These are IDs to look up in m_axInputs, not indices into it. Update fires them in this
    // order.
    Kelto_HeapArray<u32> m_xInputsToTrigger;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    bool m_bMaster;
    u32 m_uFlags;
};

#endif
