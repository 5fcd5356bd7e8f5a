#ifndef TALMOR_SERVERENTITY_AFFECTOR_WIND_H
#define TALMOR_SERVERENTITY_AFFECTOR_WIND_H

// The level's one wind: a direction placed in the level and a speed that wanders
// between a minimum and a maximum and now and then rises into a gust. The speed
// is always changing towards a target, holding, or deciding on the next change.
// The velocity goes to the clients in the wind's client update, which the
// periodic client-update list offers and the net-message layer sends whenever it
// moved by more than its threshold. The blueprint's settings are class-wide, as
// there is one wind.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;

static const u16 TALMOR_ENTITYCLASS_AFFECTOR_WIND = 32786;
// The wind blueprint type.
static const u32 TALMOR_WIND_BLUEPRINT_TYPE = 0x0037B008u;

// The wind's client update: the velocity.
struct Talmor_Msg_Wind_ClientUpdate
{
    static const u32 SIZE = 12;
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    void Write(Kelto_Message& rxMessage) const;
    bool Read(const Kelto_Message& rxMessage);
    static bool RegisterFields(u16 usMessageID, u16 usEntityClassification);
};

// The wind's create data; it travels as it is, without a replication description.
struct Talmor_Msg_Wind_ClientCreate
{
    static const u32 SIZE = 20;
    f32 m_fMaxWindSpeed = 0.0f;
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uBlueprintHashID = 0;

    void Write(Kelto_Message& rxMessage) const;
    bool Read(const Kelto_Message& rxMessage);
};

class Talmor_ServerEntity_Affector_Wind : public Kelto_Entity_Server
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 2;
    enum : u32
    {
        PARAM_BASE_WIND_SPEED = 0x6F74298Eu,
        PARAM_MAX_WIND_SPEED_VARIATION = 0x04429818u,
        PARAM_MAX_GUST_SPEED = 0xE5121CF4u,
        PARAM_GUST_INTERVAL = 0x32FF3D94u,
        PARAM_GUST_PROBABILITY = 0xB6135906u,
        PARAM_MIN_GUST_DURATION = 0xFCF461B5u,
        PARAM_MAX_GUST_DURATION = 0x3F2455C7u,
    };
    // A gust rises over half a second, of which the first frame already sees 0.1 s gone.
    static constexpr f32 GUST_CHANGE_DURATION = 0.5f;
    static constexpr f32 CHANGE_HEAD_START = 0.1f;

    // What the blueprint gave, shared by every instance.
    struct Settings
    {
        f32 fBaseSpeed = 0.0f;
        f32 fMaxSpeed = 0.0f;
        f32 fMinSpeed = 0.0f;
        f32 fGustSpeed = 0.0f;
        f32 fGustInterval = 0.0f;
        f32 fGustProbability = 0.0f;
        f32 fMaxGustDuration = 0.0f;
        f32 fMinGustDuration = 0.0f;
    };

    explicit Talmor_ServerEntity_Affector_Wind(u32 uGuid);
    ~Talmor_ServerEntity_Affector_Wind() override;

    // The registry's create function: the wind there is, or a new one.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_Affector_Wind* GetInstance();
    static Kelto_HashedList<Talmor_ServerEntity_Affector_Wind>& GetList();
    static Settings& GetSettings();

    // Kelto_Entity
    void PostLoadInitialise() override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // Kelto_Entity_Server
    bool IsWrittenToEntityChunk() override { return true; }
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;

    void FillCreateData(Talmor_Msg_Wind_ClientCreate& rxData) const;

    f32 GetCurrentSpeed() const { return m_fCurrentSpeed; }
    f32 GetLastGustCheckTime() const { return m_fLastGustCheckTime; }
    f32 GetTargetSpeed() const { return m_fTargetSpeed; }
    f32 GetStartSpeed() const { return m_fStartSpeed; }
    f32 GetChangeDuration() const { return m_fChangeDuration; }
    f32 GetChangeTimeLeft() const { return m_fChangeTimeLeft; }
    f32 GetHoldTimeLeft() const { return m_fHoldTimeLeft; }
    bool IsInGust() const { return m_bInGust; }
    const Kelto_Vector_3& GetVelocity() const { return m_xVelocity; }
    const Kelto_Vector_3& GetDirection() const { return m_xDirection; }
    void SetDirection(const Kelto_Vector_3& xDirection) { m_xDirection = xDirection; }

private:
    f32 m_fCurrentSpeed;
    f32 m_fLastGustCheckTime;
    f32 m_fTargetSpeed;
    f32 m_fStartSpeed;
    f32 m_fChangeDuration;
    f32 m_fChangeTimeLeft;
    f32 m_fHoldTimeLeft;
    bool m_bInGust;
    Kelto_Vector_3 m_xVelocity;
    Kelto_Vector_3 m_xDirection;
};

#endif
