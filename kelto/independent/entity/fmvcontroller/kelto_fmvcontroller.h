#ifndef KELTO_FMVCONTROLLER_H
#define KELTO_FMVCONTROLLER_H

// Level-placed full-motion-video controllers (class 86) play a named movie
// into the texture "/FMV_Output.bmp"; speakers (class 88) place its sound in
// the world. The server halves keep the links, forward play and stop to their
// client halves and fire event 13 when the movie has ended; the client halves
// drive the video layer and report the end back with message 208. A film has ended once every
// machine that plays it has reported its end (a machine that leaves is no longer waited for), or,
// since the server knows no film's length, a while after the first machine's end.

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_activatable.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

// What the controller asks of one movie played into a texture.
class Kelto_FMV_VideoRenderer
{
public:
    enum : u32
    {
        STATE_CREATED = 1,
        STATE_ENDED = 6,
        STATE_STOPPED = 7,
        STATE_FAILED = 8,
    };
    virtual ~Kelto_FMV_VideoRenderer() {}
    virtual void SetFlags(u32 uFlags) = 0;
    virtual void SetMixerHash(u32 uHash) = 0;
    virtual void SetMixerPresetHash(u32 uHash) = 0;
    virtual u32 GetState() = 0;
    virtual bool Open(const char* szName, s32 iTextureID, u32 uFlags) = 0;
    virtual void Seek(float fSeconds) = 0;
    virtual void Play() = 0;
    virtual float GetTime() = 0;
    virtual void AddSpeaker(const Kelto_Vector_3& xPosition, float fRange0, float fRange1) = 0;
    // Stops the movie; the layer deletes the renderer, at once or once its worker lets go.
    virtual void Stop(bool bImmediate) = 0;
};

// The video layer and texture lookup the controllers use. Until the
// presentation system installs one there is no video to play on this server.
class Kelto_FMV_VideoLayer
{
public:
    virtual ~Kelto_FMV_VideoLayer() {}
    virtual Kelto_FMV_VideoRenderer* CreateRenderer() = 0;
    // -1 when there is no texture of that name.
    virtual s32 FindTextureByName(const char* szName) = 0;

    static void Install(Kelto_FMV_VideoLayer* pxLayer);
    static Kelto_FMV_VideoLayer* Get();
};

// The 56-byte create record of a client controller.
struct Kelto_Message_FMVController_ClientCreate
{
    static const u32 s_FMVNameLength = 48;
    static const u32 SIZE = 56;

    char m_acFMVName[s_FMVNameLength];
    u32 m_uVideoFlags;
    float m_fResumeTime;

    explicit Kelto_Message_FMVController_ClientCreate(const class Kelto_ServerEntity_FMVController& xController);
    Kelto_Message_FMVController_ClientCreate() : m_acFMVName(), m_uVideoFlags(0), m_fResumeTime(-1.0f) {}
    void Write(u8* pucData) const;
    // From data of at least SIZE bytes; false (reported) when the name is not terminated.
    bool Read(const void* pvData);
};

typedef Kelto_Collection_BinaryTree<u32, u8> Kelto_FMV_GuidSet;

class Kelto_ServerEntity_FMVController : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 3;
    static const u16 EVENT_FMV_COMPLETE = 13;
    // How long after the first machine's end the others may take to end the film: their playback
    // starts when the start reaches them and runs at their own pace.
    static constexpr float fOTHERS_END_WITHIN = 20.0f;

    explicit Kelto_ServerEntity_FMVController(u32 uGuid);
    ~Kelto_ServerEntity_FMVController() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    const Kelto_String& GetFMVName() const { return m_xFMVName; }
    u32 GetVideoFlags() const { return m_uVideoFlags; }
    float GetResumeTime() const { return m_fResumeTime; }
    Kelto_FMV_GuidSet& GetLinkedSpeakers() { return m_xLinkedSpeakers; }
    // From a start (play or trigger) sent to the clients until a stop or the film's end.
    bool IsFilmPlaying() const { return m_bFilmPlaying; }
    // The machines that play the film and have not ended it: bit N for machine N (0: this one).
    u32 GetMachinesPlaying() const { return m_uMachinesPlaying; }

    static Kelto_HashedList<Kelto_ServerEntity_FMVController>& GetList();
    static Kelto_ServerEntity_FMVController* Find(u32 uGuid);
    static Kelto_Entity_Server* Create(u32 uGuid);

private:
    void ForwardToClients(const Kelto_Message* pxMessage);
    // The film starts on every machine of a player, and on this one when it can show video.
    void StartFilm();
    // A client's (or this machine's) report that its playback ended; always handled.
    bool TakePlayComplete(const Kelto_Message& rxMessage);
    // Forgets the machines that have left; fires the completion once no machine plays the film.
    void EndFilmIfEnded();

    Kelto_String m_xFMVName;
    u32 m_uVideoFlags;
    Kelto_FMV_GuidSet m_xLinkedSpeakers;
    float m_fResumeTime;
    u32 m_uSoundMixerHash;
    u32 m_uMixerPresetHash;
    bool m_bFilmPlaying;
    u32 m_uMachinesPlaying;
    // The synchronised time of the first machine's end; negative before it.
    float m_fFirstEndTime;
};

class Kelto_ServerEntity_FMVSpeaker : public Kelto_ServerEntity_ActivatableWithPosition
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 1;

    explicit Kelto_ServerEntity_FMVSpeaker(u32 uGuid);
    ~Kelto_ServerEntity_FMVSpeaker() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    Kelto_FMV_GuidSet& GetLinkedControllers() { return m_xLinkedControllers; }

    static Kelto_HashedList<Kelto_ServerEntity_FMVSpeaker>& GetList();
    static Kelto_ServerEntity_FMVSpeaker* Find(u32 uGuid);
    static Kelto_Entity_Server* Create(u32 uGuid);

private:
    float m_afAudioRange[2];
    Kelto_FMV_GuidSet m_xLinkedControllers;
};

class Kelto_ClientEntity_FMVController : public Kelto_ClientEntity_Activatable
{
public:
    explicit Kelto_ClientEntity_FMVController(u32 uGuid);
    ~Kelto_ClientEntity_FMVController() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void PostCreateInitialise() override;

    bool IsPlaying() const { return m_bPlaying; }
    const Kelto_String& GetFMVName() const { return m_xFMVName; }
    float GetResumeTime() const { return m_fResumeTime; }
    u32 GetVideoFlags() const { return m_uVideoFlags; }
    Kelto_FMV_VideoRenderer* GetVideoRenderer() const { return m_pxVideoRenderer; }
    const Kelto_Collection_LinkedList<u32>& GetSpeakerGuids() const { return m_xSpeakerGuids; }

    static Kelto_HashedList<Kelto_ClientEntity_FMVController>& GetList();
    static Kelto_ClientEntity_FMVController* Find(u32 uGuid);
    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);

private:
    void CreateRenderer();
    void StopAndDeleteRenderer();
    void SendPlayComplete();
    void Play();
    void Stop();

    Kelto_String m_xFMVName;
    u32 m_uVideoFlags;
    bool m_bPlaying;
    Kelto_Collection_LinkedList<u32> m_xSpeakerGuids;
    float m_fResumeTime;
    u32 m_uSoundMixerHash;
    u32 m_uMixerPresetHash;
    Kelto_FMV_VideoRenderer* m_pxVideoRenderer;
};

class Kelto_ClientEntity_FMVSpeaker : public Kelto_ClientEntity_ActivatableWithPosition
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 1;

    explicit Kelto_ClientEntity_FMVSpeaker(u32 uGuid);
    ~Kelto_ClientEntity_FMVSpeaker() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    float GetAudioRange(u32 uIndex) const { return m_afAudioRange[uIndex & 1]; }

    static Kelto_HashedList<Kelto_ClientEntity_FMVSpeaker>& GetList();
    static Kelto_ClientEntity_FMVSpeaker* Find(u32 uGuid);
    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);

private:
    float m_afAudioRange[2];
};

#endif
