#ifndef KELTO_CONTROLMAPPING_H
#define KELTO_CONTROLMAPPING_H

// Control mappings: each turns controller keys into one float per frame for
// one control of a control map. The map calls every mapping of a control once
// per frame with its active flag, weighs the outputs and keeps the strongest
// positive and the strongest negative one. The type numbers are part of the
// data format.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_ControlMap;

enum Kelto_ControlMapping_Type : u32
{
    KELTO_CONTROLMAPPING_BASE = 0,
    KELTO_CONTROLMAPPING_KEY = 1,
    KELTO_CONTROLMAPPING_TAPKEY = 2,
    KELTO_CONTROLMAPPING_HOLDKEY = 3,
    KELTO_CONTROLMAPPING_ANALOGUE = 4,
    KELTO_CONTROLMAPPING_COMBINATION = 5,
    KELTO_CONTROLMAPPING_CURSORPOSITION = 6,
    KELTO_CONTROLMAPPING_CUSTOM = 13,
};

// Key IDs from this value on are characters, which no mapping reads.
static const s32 KELTO_CONTROLMAPPING_FIRST_CHARACTER_ID = 1000;

// The record every creation path fills.
struct Kelto_ControlMapping_Params
{
    u32 m_uType = 0;
    s32 m_iKey = 0;
    s32 m_iSecondKey = 0;
    float m_fWeight = 1.0f;
    u8 m_bSecondAxis = 0;
    u8 m_bIgnoreDeadZone = 0;
    float m_fRampUpTime = 0.0f;
    float m_fRampDownTime = -1.0f;
    float m_fRotationTime = 0.0f;
    float m_fExponent = 1.0f;
    u32 m_uHoldType = 0;
    u32 m_uRampType = 0;
    float m_fHoldTime = 0.0f;
    u32 m_uNumTaps = 1;
    float m_fMaxTapTime = 0.0f;
    float m_fMaxTimeBetweenTaps = 0.0f;
    u8 m_bUpdateOnlyWhenActive = 0;
    float m_fStartThreshold = 0.0f;
    float m_fMinThreshold = 0.0f;
    float m_fMaxThreshold = 0.0f;
    float m_fGraphThreshold = 0.0f;
    float m_fGraphTime = 0.0f;
    u32 m_uGraph = 0;
};

class Kelto_ControlMapping
{
public:
    enum : u32
    {
        FLAG_ACTIVE = 1u,
        FLAG_UPDATE_ONLY_WHEN_ACTIVE = 2u,
        FLAG_IGNORE_DEAD_ZONE = 4u,
    };

    explicit Kelto_ControlMapping(float fWeight);
    explicit Kelto_ControlMapping(const Kelto_ControlMapping_Params& rxParams);
    // Deletes the rest of the chain.
    virtual ~Kelto_ControlMapping();

    virtual void Reset() = 0;
    virtual void Update(bool bActive, float& rfOut) = 0;
    virtual u32 GetType() const { return KELTO_CONTROLMAPPING_BASE; }
    virtual bool IsComposite() const { return false; }
    virtual s32 GetKeyID() const { return -1; }
    virtual void SetKeyID(s32) {}
    virtual void SetControlMap(Kelto_ControlMap* pxControlMap) { m_pxControlMap = pxControlMap; }
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    float GetWeight() const { return m_fWeight; }
    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    Kelto_ControlMapping* GetNext() const { return m_pxNext; }
    void SetNext(Kelto_ControlMapping* pxNext) { m_pxNext = pxNext; }
    void SetUpdateOnlyWhenActive(bool bOn);
    void SetIgnoreDeadZone(bool bOn);
    u32 GetFlags() const { return m_uFlags; }
    Kelto_ControlMap* GetControlMap() const { return m_pxControlMap; }

protected:
    // The controller port of the owning map (0 before the mapping is added).
    u32 GetPort() const;
    // The key's dead zone, or 0 when the mapping ignores dead zones.
    float GetKeyDeadZone(s32 iKey) const;
    float GetRawKeyValue(s32 iKey) const;
    // (raw - dead zone) / (1 - dead zone); above 0 while the key is held.
    float GetKeyLevel(s32 iKey) const;
    bool UpdatesNow() const;

    float m_fWeight;
    Kelto_ControlMapping* m_pxNext;
    Kelto_ControlMap* m_pxControlMap;
    u32 m_uFlags;

private:
    Kelto_ControlMapping(const Kelto_ControlMapping&) = delete;
    Kelto_ControlMapping& operator=(const Kelto_ControlMapping&) = delete;
};

// Key level, inverted level, press edge or release edge (hold types 0 to 3).
class Kelto_ControlMapping_Key : public Kelto_ControlMapping
{
public:
    explicit Kelto_ControlMapping_Key(const Kelto_ControlMapping_Params& rxParams);

    void Reset() override;
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_KEY; }
    s32 GetKeyID() const override { return m_iKeyID; }
    void SetKeyID(s32 iKey) override { m_iKeyID = iKey; }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

private:
    float Evaluate();

    s32 m_iKeyID;
    u32 m_uHoldType;
    float m_fStartThreshold;
    float m_fMinThreshold;
    float m_fMaxThreshold;
    float m_fPreviousRawValue;
    float m_fRawValue;
    float m_fLastOutput;
};

// 1.0 after a number of quick taps; the hold type chooses when.
class Kelto_ControlMapping_TapKey : public Kelto_ControlMapping
{
public:
    explicit Kelto_ControlMapping_TapKey(const Kelto_ControlMapping_Params& rxParams);

    void Reset() override;
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_TAPKEY; }
    s32 GetKeyID() const override { return m_iKeyID; }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

private:
    enum : u32
    {
        STATE_IDLE = 0,
        STATE_HELD = 1,
        STATE_RELEASED = 2,
    };

    s32 m_iKeyID;
    u32 m_uNumTaps;
    u32 m_uHoldType;
    float m_fMaxTapTime;
    float m_fMaxTimeBetweenTaps;
    u32 m_uState;
    u32 m_uTapCount;
    float m_fTimer;
};

// A value that grows or switches once the key has been held for a time.
class Kelto_ControlMapping_HoldKey : public Kelto_ControlMapping
{
public:
    explicit Kelto_ControlMapping_HoldKey(const Kelto_ControlMapping_Params& rxParams);

    void Reset() override;
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_HOLDKEY; }
    s32 GetKeyID() const override { return m_iKeyID; }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

private:
    s32 m_iKeyID;
    float m_fHoldTime;
    float m_fValue;
    u32 m_uHoldType;
    u32 m_uRampType;
    float m_fTimer;
};

// Sum (operation 1, clamped to -1..1) or product of two owned mappings.
class Kelto_ControlMapping_Combination : public Kelto_ControlMapping
{
public:
    Kelto_ControlMapping_Combination(Kelto_ControlMapping* pxControlMapping1, Kelto_ControlMapping* pxControlMapping2,
                                     float fWeight, u32 uOperation);
    ~Kelto_ControlMapping_Combination() override;

    void Reset() override;
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_COMBINATION; }
    bool IsComposite() const override { return true; }
    void SetControlMap(Kelto_ControlMap* pxControlMap) override;

    Kelto_ControlMapping* GetMapping(bool bSecond) const { return bSecond ? m_pxControlMapping2 : m_pxControlMapping1; }

private:
    Kelto_ControlMapping* m_pxControlMapping1;
    Kelto_ControlMapping* m_pxControlMapping2;
    float m_fValue;
    u32 m_uOperation;
};

// GUI cursor test against a widget's rectangle.
class Kelto_ControlMapping_CursorPosition : public Kelto_ControlMapping
{
public:
    Kelto_ControlMapping_CursorPosition(const float afRectangle[4], u32 uCursorType);
    Kelto_ControlMapping_CursorPosition(u32 uMenuPageHash, u32 uWidgetHash, u32 uCursorType, bool bKeepWidget);

    void Reset() override {}
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_CURSORPOSITION; }
    // Set by the GUI side when the cursor acted on the widget.
    void SetCursorEvent() { m_bCursorEvent = 1; }
    const float* GetRectangle() const { return m_afRectangle; }

private:
    // The page and widget whose screen rectangle the cursor follows, looked up at each update (a
    // page may be unloaded while the mapping lives); 0 for a fixed rectangle.
    u32 m_uWidgetPageHash;
    u32 m_uWidgetHash;
    float m_afRectangle[4];
    u32 m_uCursorType;
    u8 m_bCursorEvent;
};

// Base of mappings that a project supplies (type 13).
class Kelto_ControlMapping_Custom : public Kelto_ControlMapping
{
public:
    using Kelto_ControlMapping::Kelto_ControlMapping;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_CUSTOM; }
};

// Always 0.0.
class Kelto_ControlMapping_Null : public Kelto_ControlMapping_Custom
{
public:
    explicit Kelto_ControlMapping_Null(const Kelto_ControlMapping_Params& rxParams)
        : Kelto_ControlMapping_Custom(rxParams)
    {
    }
    void Reset() override {}
    void Update(bool bActive, float& rfOut) override;
};

#endif
