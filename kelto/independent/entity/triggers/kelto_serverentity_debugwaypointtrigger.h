#ifndef KELTO_SERVERENTITY_DEBUGWAYPOINTTRIGGER_H
#define KELTO_SERVERENTITY_DEBUGWAYPOINTTRIGGER_H

// A level designer's marker: a point with a model, a title and eight lines of
// text that the clients show near it, and a trigger that fires its level
// events while one of the game's named objects (the players' actors) is within
// a radius. The clients get the marker as one fixed-size record.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

// The record the clients draw from: the create message's body, little-endian.
struct Kelto_DebugWaypointTrigger_ClientData
{
    static const u32 uSIZE = 452;
    static const u32 uNUM_TEXTS = 9;
    static const u32 uTEXT_SIZE = 41;
    enum ClientFlags : u32
    {
        CLIENT_FLAG_RADIUS_TEST = 1u << 0,
        CLIENT_FLAG_HIDE_MODEL = 1u << 1,
        CLIENT_FLAG_ALWAYS_SHOW_TITLE = 1u << 2,
        CLIENT_FLAG_VIEW_TEST = 1u << 3,
        CLIENT_FLAG_LINE_OF_SIGHT = 1u << 4,
        CLIENT_FLAG_ACTIVE = 1u << 5,
        CLIENT_FLAG_ANIMATED = 1u << 6,
        CLIENT_FLAG_FIXED_SCREEN_POSITION = 1u << 7,
    };

    u32 m_uSkinHash = 0;
    u32 m_uAnimationHash = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    f32 m_fRadius = 5.0f;
    f32 m_fDisplayTime = -1.0f;
    f32 m_afColour[3] = {255.0f, 255.0f, 255.0f};
    u32 m_uClientFlags = 0;
    // The title, then text lines 1 to 8, each zero-terminated.
    char m_aacText[uNUM_TEXTS][uTEXT_SIZE] = {};

    void Write(u8* pucBytes) const;
    void Read(const u8* pucBytes);
};

class Kelto_ServerEntity_DebugWaypointTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 CURRENT_VERSION = 15;
    static const u32 uNUM_TEXT_LINES = 8;
    enum SettingsFlags : u32
    {
        SETTING_RADIUS_TRIGGERING = 1u << 0,
        SETTING_ALWAYS_SHOW_TITLE = 1u << 1,
        SETTING_VIEW_TEST = 1u << 2,
        SETTING_LINE_OF_SIGHT = 1u << 3,
        SETTING_ANIMATED = 1u << 4,
        SETTING_FIXED_SCREEN_POSITION = 1u << 5,
    };
    enum TriggerState : u32
    {
        STATE_TRIGGERED = 1u << 0,
        STATE_HIDE_MODEL = 1u << 1,
    };

    explicit Kelto_ServerEntity_DebugWaypointTrigger(u32 uGuid);
    ~Kelto_ServerEntity_DebugWaypointTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    // The description of the flags update (152) of this class; false for any other message.
    static bool RegisterNetMsg(u16 usMsgID, u16 usEntityClassification);
    static void RegisterConsoleItems();
    // The game's objects that may trigger by radius (the players' actors); the array is copied.
    static void SetTriggeringGuids(const u32* puGuids, u32 uCount);
    static u32 GetNumTriggeringGuids();
    static bool IsEnabled();
    static bool ShouldRenderMessages();
    static bool ShouldRenderShapes();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTrigger() override;
    void OnUntrigger() override;
    void OnDestruction() override;
    bool ShouldTrigger() override { return false; }
    bool ShouldUntrigger() override { return false; }
    bool IsTriggered() override { return (m_uTriggerState & STATE_TRIGGERED) != 0; }

    Kelto_DebugWaypointTrigger_ClientData& GetClientData() { return m_xClientData; }
    u32 GetSettingsFlags() const { return m_uSettingsFlags; }
    void SetSettingsFlags(u32 uFlags) { m_uSettingsFlags = uFlags; }
    u32 GetTriggerState() const { return m_uTriggerState; }
    const Kelto_String& GetTitle() const { return m_xTitle; }
    const Kelto_String& GetTextLine(u32 uIndex) const { return m_axText[uIndex]; }
    void RecomputeClientFlags();

private:
    void RefillTextBuffers();

    Kelto_String m_xTitle;
    Kelto_String m_axText[uNUM_TEXT_LINES];
    u32 m_uSettingsFlags;
    u32 m_uTriggerState;
    Kelto_DebugWaypointTrigger_ClientData m_xClientData;
};

#endif
