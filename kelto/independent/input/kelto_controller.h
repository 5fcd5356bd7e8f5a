#ifndef KELTO_CONTROLLER_H
#define KELTO_CONTROLLER_H

// A controller: one value per key for this frame and the previous one, 0.0
// released to fKELTO_CONTROLLER_INPUT_MAX fully pressed. Platform subclasses
// read their device in UpdateKeys; bots and tests set key values directly.
// A controller registers itself under its port with Kelto_Input for its whole life.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Vector_2;

static const float fKELTO_CONTROLLER_INPUT_MAX = 1.0f;

class Kelto_Controller
{
public:
    Kelto_Controller(u32 uPort, u32 uNumKeys, u32 uType);
    virtual ~Kelto_Controller();

    virtual void Refresh() {}
    virtual bool IsStandardPad() const { return false; }
    virtual const char* GetKeyDebugName(u32 uKey) const;
    virtual void GetKeyDebugPosition(u32 uKey, Kelto_Vector_2& rxOut) const;
    virtual bool IsConnected() const { return true; }
    // The positive and negative key of the axis that the key belongs to.
    virtual bool GetAxisRelatives(u32 uKey, u32& ruPositive, u32& ruNegative) const;
    virtual float GetDeadZone(u32 uKey) const;
    virtual bool IsAnyKeyPressed(bool bIncludeExcluded) const;
    virtual bool IsAnyKeyJustPressed(bool bIncludeExcluded) const;
    virtual bool IsExcludedFromAnyKey(u32 uKey) const;
    virtual void UpdateKeys() {}
    virtual void UpdateKeysPost() {}

    // This frame's values become the previous ones, then the device is read.
    void Update();
    float GetKeyValue(u32 uKey) const;
    float GetPreviousKeyValue(u32 uKey) const;
    void SetKeyValue(u32 uKey, float fValue);
    float GetAxisValue(u32 uPositiveKey, u32 uNegativeKey) const;
    float GetAxisValue(u32 uKey) const;
    u32 GetNumKeys() const { return m_uNumKeys; }
    u32 GetPort() const { return m_uPort; }
    u32 GetType() const { return m_uType; }
    // Keys 4 to 7 of a standard pad, one direction at a time.
    void SetDpadValues(float fFirst, float fSecond, float fThird, float fFourth);

protected:
    u32 m_uPort;
    u32 m_uNumKeys;
    u32 m_uType;
    float* m_pfKeyValues;
    float* m_pfPreviousKeyValues;

private:
    Kelto_Controller(const Kelto_Controller&) = delete;
    Kelto_Controller& operator=(const Kelto_Controller&) = delete;
};

#endif
