#ifndef KELTO_CONTROLMAP_H
#define KELTO_CONTROLMAP_H

// A control map turns controller keys into the numbered controls of one user
// of input. Each control has a chain of mappings; every frame the strongest
// positive and the strongest negative weighted output of the chain (continued
// through the child maps) are added and scaled into the control's value.
// Built by code or from blueprints of type `ControlMap`.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_ControlMapping;
struct Kelto_ControlMapping_Params;

// Blueprint types of control maps and of their mappings.
static const u32 KELTO_CONTROLMAP_BLUEPRINT_TYPE = 0x25FE66DFu;
static const u32 KELTO_CONTROLMAPPING_BLUEPRINT_TYPE = 0xA0D660D1u;

class Kelto_ControlMap
{
public:
    Kelto_ControlMap();
    explicit Kelto_ControlMap(u32 uNumberOfMappings);
    ~Kelto_ControlMap();

    void Allocate(u32 uNumberOfMappings);
    void Free();
    u32 GetPort() const { return m_uPort; }
    void SetPort(u32 uPort) { m_uPort = uPort; }
    u32 GetNumberOfMappings() const { return m_uNumberOfMappings; }

    void AddMapping(u32 uControl, Kelto_ControlMapping* pxMapping);
    Kelto_ControlMapping* AddMappingFromParams(u32 uControl, const Kelto_ControlMapping_Params& rxParams);
    Kelto_ControlMapping* AddKeyMapping(u32 uControl, s32 iKey, u32 uHoldType);
    Kelto_ControlMapping* AddAnalogueMapping(u32 uControl, s32 iKey, s32 iSecondKey, bool bSecondAxis, float fWeight);
    // The tuning values stay the caller's; the mapping reads them every frame.
    Kelto_ControlMapping* AddAnalogueMapping(u32 uControl, s32 iKey, s32 iSecondKey, float fWeight,
                                             const float* pfRampUpTime, const float* pfRampDownTime,
                                             const float* pfRotationTime, bool bSecondAxis, const float* pfExponent,
                                             bool bIgnoreDeadZone);
    Kelto_ControlMapping* AddHoldKeyMapping(u32 uControl, s32 iKey, float fHoldTime);
    Kelto_ControlMapping* AddTapKeyMapping(u32 uControl, s32 iKey, float fMaxTapTime);
    Kelto_ControlMapping* AddCursorPositionMapping(u32 uControl, u32 uCursorType, u32 uMenuPageHash,
                                                   u32 uWidgetHash);
    Kelto_ControlMapping* AddCombinationMapping(u32 uControl, s32 iFirstKey, s32 iSecondKey);
    Kelto_ControlMapping* CreateMapping(const Kelto_ControlMapping_Params& rxParams);
    Kelto_ControlMapping* AddMappingFromBlueprint(u32 uControl, const Kelto_Blueprint* pxBlueprint);
    // One parameter hash per control, naming the mapping blueprints of that control.
    void AddMappingsFromBlueprint(u32 uControlMapBlueprintHash, const u32* puParameterHashes);
    void DeleteMappings(u32 uControl);

    static Kelto_ControlMapping* CreateMappingFromBlueprint(const Kelto_Blueprint* pxBlueprint);
    static u32 GetKeyIDFromBlueprint(const Kelto_Blueprint* pxBlueprint, bool bSecond);

    void Update();
    float GetValue(u32 uControl) const;
    void Activate() { m_bActive = true; }
    void Deactivate() { m_bActive = false; }
    bool IsActive() const { return m_bActive; }
    void ResetMappings();
    void ResetMappings(u32 uControl);
    u32 GetNumMappings(u32 uControl) const;
    Kelto_ControlMapping* GetCustomMapping(u32 uControl) const;
    // The first mapping of the control's chain; null when it has none.
    const Kelto_ControlMapping* GetFirstMapping(u32 uControl) const
    {
        return m_apxMappings && uControl < m_uNumberOfMappings ? m_apxMappings[uControl] : nullptr;
    }
    bool IsAnalogueControl(u32 uControl) const;

    s32 GetKeyIDForControl(u32 uControl, bool bSecond) const;
    void SetKeyIDForControl(u32 uControl, s32 iKey, bool bSecond);

    Kelto_ControlMap* GetChildControlMap(bool bCreate);
    bool AddChildControlMap(Kelto_ControlMap* pxMap);
    bool RemoveChildControlMap(Kelto_ControlMap* pxMap);

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // Into a map built with the same controls and mapping types; false (and
    // nothing read into the map) when the stored count of controls differs.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

private:
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uDepth);
    // False when refused; a mapping refused for its control number is destroyed.
    bool AddMappingChecked(u32 uControl, Kelto_ControlMapping* pxMapping);
    Kelto_ControlMapping* AddCreated(u32 uControl, Kelto_ControlMapping* pxMapping);

    u32 m_uPort;
    Kelto_ControlMap* m_pxChild;
    bool m_bActive;
    u32 m_uNumberOfMappings;
    Kelto_ControlMapping** m_apxMappings;
    float* m_pfScales;
    float* m_pfValues;

    Kelto_ControlMap(const Kelto_ControlMap&) = delete;
    Kelto_ControlMap& operator=(const Kelto_ControlMap&) = delete;
};

#endif
