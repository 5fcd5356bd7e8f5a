#ifndef KELTO_SERVERENTITY_CONSOLEVAR_H
#define KELTO_SERVERENTITY_CONSOLEVAR_H

// The server half of a console-variable entity: it relays change messages to the
// client halves on every machine, mirrors a time trigger's clock or a counted
// trigger's count into the variable, and fires events 2 and 4 when a boolean
// variable flips.

#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_ConsoleVar : public Kelto_Entity_Server
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 1;
    enum Flags : u32
    {
        FLAG_TRACK_ELAPSED = 1,
        FLAG_LAST_BOOLEAN = 2,
    };
    static constexpr f32 fSEND_INTERVAL = 0.1f;

    explicit Kelto_ServerEntity_ConsoleVar(u32 uGuid);
    ~Kelto_ServerEntity_ConsoleVar() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_ConsoleVar>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }

    void TrackEntity();
    void SendIfChanged(s32 iValue);
    void SendIfChanged(f32 fValue);
    void SendChange(f32 fValue, bool bForce);
    Kelto_CommandConsole_VarRepository::Var* FindConsoleVar();

    u32 GetTrackedGuid() const { return m_uEntityToTrackGuid; }
    u32 GetFlags() const { return m_uFlags; }

private:
    s32 m_eType;
    u32 m_uEntityToTrackGuid;
    u32 m_uFlags;
    f32 m_fLastSendTime;
};

#endif
