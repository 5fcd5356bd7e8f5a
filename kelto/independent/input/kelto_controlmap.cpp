/*
 * Combines input mappings into one value per control. Each control holds a chain of mappings, and
 * Update folds that chain, plus the same control's chain in linked child maps, into a stored float
 * that GetValue hands out. Mappings are built from parameter records, from blueprints or directly,
 * and all these routes end in AddMappingChecked, which links them in and makes the map their
 * owner. Allocate must have sized the map first, since a control is a plain index below that size.
 * Key lookups and type queries look at the head of a chain, so the order of adding matters.
 */
#include "kelto/independent/input/kelto_controlmap.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/input/kelto_controlmapping_analogue.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"

namespace
{
// Written at the head of each record, so a nested child record carries its own copy.
const u32 CONTROLMAP_RECORD_VERSION = 1;
// Lists of mapping blueprints are numbered with two digits.
const u32 MAPPING_LIST_DIGITS = 2;

// Parameters of `ControlMapping` blueprints.
const u32 PARAM_MAPPING_TYPE = 0xB9AD9108u;
// Read for key, tap and hold mappings. Analogue mappings take their two keys from PARAM_KEY1 and
// PARAM_KEY2 instead.
const u32 PARAM_KEY = 0x00AFED57u;
const u32 PARAM_KEY1 = 0xBA0BCAF9u;
const u32 PARAM_KEY2 = 0xD3255F3Du;
const u32 PARAM_HOLD_TYPE = 0xE1510C79u;
// Ends up as the weight of a single mapping, which is separate from the per-control factor in
// m_pfScales. Update multiplies by both.
const u32 PARAM_SCALE = 0x0683094Au;
const u32 PARAM_IGNORE_DEAD_ZONE = 0xDDED59E2u;
const u32 PARAM_UPDATE_ONLY_WHEN_ACTIVE = 0xC2402066u;
const u32 PARAM_START_THRESHOLD = 0xEFD478C6u;
const u32 PARAM_MIN_THRESHOLD = 0xF3E13A59u;
const u32 PARAM_MAX_THRESHOLD = 0xD79A0F87u;
const u32 PARAM_NUM_TAPS = 0xF108CDAFu;
const u32 PARAM_MAX_TAP_TIME = 0xDA82041Au;
const u32 PARAM_MAX_TIME_BETWEEN_TAPS = 0x9B293F1Eu;
const u32 PARAM_HOLD_TIME = 0xF510CE73u;
const u32 PARAM_RAMP_TYPE = 0x74E348DFu;
const u32 PARAM_SECOND_AXIS = 0x72E1B931u;
const u32 PARAM_RAMP_UP_TIME = 0xCFBFCFBBu;
const u32 PARAM_RAMP_DOWN_TIME = 0x5A40637Au;
const u32 PARAM_ROTATION_TIME = 0xF119E315u;
const u32 PARAM_EXPONENT = 0xFB330A5Cu;
const u32 PARAM_GRAPH_THRESHOLD = 0xFBB7315Eu;
const u32 PARAM_GRAPH_TIME = 0xC5E81641u;
const u32 PARAM_GRAPH = 0x41707FC1u;
const u32 PARAM_OPERATION = 0xFD3E5F9Au;
// Both hold the hash of another `ControlMapping` blueprint rather than a key.
const u32 PARAM_MAPPING1 = 0xAA4A563Eu;
const u32 PARAM_MAPPING2 = 0xAA4A563Fu;

// Combinations name their parts, which may be combinations in turn; data
// that names itself must not recurse without end.
const u32 MAX_COMBINATION_DEPTH = 8;
// Child maps nested in one stored record.
const u32 MAX_CHILD_DEPTH = 16;

// Builds a mapping from data without linking it to a map, so the caller owns the result. uDepth
// counts the combinations already entered above this one; outside callers start at 0. Null comes
// back for a missing blueprint, a type with no case below, or a combination nested too deep.
Kelto_ControlMapping* CreateFromBlueprint(const Kelto_Blueprint* pxBlueprint, u32 uDepth)
{
    if (!pxBlueprint)
        return nullptr;
    const u32 uType = pxBlueprint->GetBlueprintValueUInt(PARAM_MAPPING_TYPE, 0);
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = uType;
    // The test goes by numeric range, so the value of a type, not its case below, decides whether
    // it gets these shared parameters. A new type placed outside the range would keep the record's
    // own defaults for them.
    if (uType >= KELTO_CONTROLMAPPING_KEY && uType <= KELTO_CONTROLMAPPING_ANALOGUE)
    {
        xParams.m_fWeight = pxBlueprint->GetBlueprintValueFloat(PARAM_SCALE, 1.0f);
        xParams.m_bIgnoreDeadZone = pxBlueprint->GetBlueprintValueBool(PARAM_IGNORE_DEAD_ZONE, false) ? 1 : 0;
        xParams.m_bUpdateOnlyWhenActive =
            pxBlueprint->GetBlueprintValueBool(PARAM_UPDATE_ONLY_WHEN_ACTIVE, false) ? 1 : 0;
    }
    switch (uType)
    {
    case KELTO_CONTROLMAPPING_KEY:
        xParams.m_iKey = static_cast<s32>(pxBlueprint->GetBlueprintValueUInt(PARAM_KEY, 0));
        xParams.m_uHoldType = pxBlueprint->GetBlueprintValueUInt(PARAM_HOLD_TYPE, 0);
        xParams.m_fStartThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_START_THRESHOLD, 0.0f);
        xParams.m_fMinThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_MIN_THRESHOLD, 0.0f);
        xParams.m_fMaxThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_THRESHOLD, 0.0f);
        return KELTO_NEW Kelto_ControlMapping_Key(xParams);
    case KELTO_CONTROLMAPPING_TAPKEY:
        xParams.m_iKey = static_cast<s32>(pxBlueprint->GetBlueprintValueUInt(PARAM_KEY, 0));
        xParams.m_uHoldType = pxBlueprint->GetBlueprintValueUInt(PARAM_HOLD_TYPE, 0);
        xParams.m_uNumTaps = pxBlueprint->GetBlueprintValueUInt(PARAM_NUM_TAPS, 1);
        xParams.m_fMaxTapTime = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_TAP_TIME, 0.25f);
        xParams.m_fMaxTimeBetweenTaps = pxBlueprint->GetBlueprintValueFloat(PARAM_MAX_TIME_BETWEEN_TAPS, 1.0f);
        return KELTO_NEW Kelto_ControlMapping_TapKey(xParams);
    case KELTO_CONTROLMAPPING_HOLDKEY:
        xParams.m_iKey = static_cast<s32>(pxBlueprint->GetBlueprintValueUInt(PARAM_KEY, 0));
        xParams.m_uHoldType = pxBlueprint->GetBlueprintValueUInt(PARAM_HOLD_TYPE, 0);
        xParams.m_fHoldTime = pxBlueprint->GetBlueprintValueFloat(PARAM_HOLD_TIME, 0.0f);
        xParams.m_uRampType = pxBlueprint->GetBlueprintValueUInt(PARAM_RAMP_TYPE, 0);
        return KELTO_NEW Kelto_ControlMapping_HoldKey(xParams);
    case KELTO_CONTROLMAPPING_ANALOGUE:
        xParams.m_iKey = static_cast<s32>(pxBlueprint->GetBlueprintValueUInt(PARAM_KEY1, 0));
        xParams.m_iSecondKey = static_cast<s32>(pxBlueprint->GetBlueprintValueUInt(PARAM_KEY2, 0));
        xParams.m_fStartThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_START_THRESHOLD, 0.0f);
        xParams.m_fMinThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_MIN_THRESHOLD, 0.0f);
        xParams.m_bSecondAxis = pxBlueprint->GetBlueprintValueBool(PARAM_SECOND_AXIS, false) ? 1 : 0;
        xParams.m_fRampUpTime = pxBlueprint->GetBlueprintValueFloat(PARAM_RAMP_UP_TIME, 0.0f);
        xParams.m_fRampDownTime = pxBlueprint->GetBlueprintValueFloat(PARAM_RAMP_DOWN_TIME, 0.0f);
        xParams.m_fRotationTime = pxBlueprint->GetBlueprintValueFloat(PARAM_ROTATION_TIME, 0.0f);
        xParams.m_fExponent = pxBlueprint->GetBlueprintValueFloat(PARAM_EXPONENT, 1.0f);
        xParams.m_fGraphThreshold = pxBlueprint->GetBlueprintValueFloat(PARAM_GRAPH_THRESHOLD, 0.0f);
        xParams.m_fGraphTime = pxBlueprint->GetBlueprintValueFloat(PARAM_GRAPH_TIME, 0.0f);
        xParams.m_uGraph = pxBlueprint->GetBlueprintValueHash(PARAM_GRAPH, 0);
        return KELTO_NEW Kelto_ControlMapping_Analogue(xParams);
    case KELTO_CONTROLMAPPING_COMBINATION: {
        // Combinations are accepted at depths 0 to 7. A blueprint that names itself as its first
        // part therefore yields eight nested combinations, and the ninth call stops here with
        // null.
        if (uDepth >= MAX_COMBINATION_DEPTH)
        {
            KELTO_ASSERTF(false, "Failed to create mapping for blueprint with ID 0x%x.", pxBlueprint->GetHashID());
            return nullptr;
        }
        const u32 uOperation = pxBlueprint->GetBlueprintValueUInt(PARAM_OPERATION, 0);
        // A part that can't be created comes back as null, and the combination is built around it
        // all the same. KeyIDOf has to cope with such a null part.
        Kelto_ControlMapping* pxFirst = CreateFromBlueprint(
            Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE,
                                                 pxBlueprint->GetBlueprintValueHash(PARAM_MAPPING1, 0)),
            uDepth + 1);
        Kelto_ControlMapping* pxSecond = CreateFromBlueprint(
            Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE,
                                                 pxBlueprint->GetBlueprintValueHash(PARAM_MAPPING2, 0)),
            uDepth + 1);
        // The weight is fixed at 1, because the scale parameter is read just for the types in the
        // range test above. Scaling in the data has to sit on the parts.
        return KELTO_NEW Kelto_ControlMapping_Combination(pxFirst, pxSecond, 1.0f, uOperation);
    }
    // Custom mappings land here too: they can be made from a parameter record, but not from a
    // blueprint.
    default:
        KELTO_ASSERTF(false, "Failed to create mapping for blueprint with ID 0x%x.", pxBlueprint->GetHashID());
        return nullptr;
    }
}
} // namespace

// Starts with a count of 0 and null arrays. The loops and index checks below go by the count, so
// an empty map can be updated, queried and destroyed before Allocate has run.
Kelto_ControlMap::Kelto_ControlMap()
    : m_uPort(0), m_pxChild(nullptr), m_bActive(true), m_uNumberOfMappings(0), m_apxMappings(nullptr),
      m_pfScales(nullptr), m_pfValues(nullptr)
{
}

// Delegates first so that the array pointers are null by the time Allocate tests them; otherwise
// its guard would read uninitialised members.
Kelto_ControlMap::Kelto_ControlMap(u32 uNumberOfMappings) : Kelto_ControlMap()
{
    Allocate(uNumberOfMappings);
}

// Takes linked child maps down as well. A child that has to outlive this map must be detached with
// RemoveChildControlMap beforehand.
Kelto_ControlMap::~Kelto_ControlMap()
{
    Free();
}

// Sets the number of controls, which then stays fixed until Free. A second call is refused, since
// replacing the arrays would lose the mappings they hold. A count of 0 leaves the map empty, and
// it can still be allocated later.
void Kelto_ControlMap::Allocate(u32 uNumberOfMappings)
{
    if (m_apxMappings || m_pfScales || m_pfValues)
    {
        KELTO_ASSERT(false, "We already have a control map allocated.");
        return;
    }
    if (uNumberOfMappings == 0)
        return;
    m_uNumberOfMappings = uNumberOfMappings;
    m_apxMappings = KELTO_NEW Kelto_ControlMapping*[uNumberOfMappings];
    m_pfScales = KELTO_NEW float[uNumberOfMappings];
    m_pfValues = KELTO_NEW float[uNumberOfMappings];
    // New arrays of pointers and floats hold indeterminate values. The null heads mark empty
    // chains, and a scale of 1 leaves the folded value unchanged.
    for (u32 u = 0; u < uNumberOfMappings; ++u)
    {
        m_apxMappings[u] = nullptr;
        m_pfScales[u] = 1.0f;
        m_pfValues[u] = 0.0f;
    }
}

// Returns the map to its empty state, after which Allocate may be called again. The port and the
// active flag are kept. Pointers are nulled after deletion, so a second call does nothing.
void Kelto_ControlMap::Free()
{
    if (m_apxMappings)
        for (u32 u = 0; u < m_uNumberOfMappings; ++u)
            delete m_apxMappings[u];
    delete[] m_apxMappings;
    delete[] m_pfScales;
    delete[] m_pfValues;
    m_apxMappings = nullptr;
    m_pfScales = nullptr;
    m_pfValues = nullptr;
    m_uNumberOfMappings = 0;
    // The child's destructor frees its own child in turn, so this one delete releases the whole
    // list of child maps.
    delete m_pxChild;
    m_pxChild = nullptr;
}

// Drops the result, so a caller can't tell whether the mapping was taken. After an index out of
// range the pointer is already deleted; use AddMappingChecked where that matters.
void Kelto_ControlMap::AddMapping(u32 uControl, Kelto_ControlMapping* pxMapping)
{
    AddMappingChecked(uControl, pxMapping);
}

// Takes ownership on success and appends to the control's chain. On failure, what happens to the
// mapping depends on the cause: a duplicate is left alone because this map still holds it, while
// an index out of range gets it deleted. In neither case may the caller delete it.
bool Kelto_ControlMap::AddMappingChecked(u32 uControl, Kelto_ControlMapping* pxMapping)
{
    if (!pxMapping)
        return false;
    // The search covers the chains of all controls, not just uControl. A mapping has a single next
    // link, so putting it in a second place would join two chains or close a loop, and it would
    // later be deleted twice. Child maps are not searched.
    for (u32 u = 0; u < m_uNumberOfMappings; ++u)
    {
        for (const Kelto_ControlMapping* pxMappingToTest = m_apxMappings[u]; pxMappingToTest;
             pxMappingToTest = pxMappingToTest->GetNext())
        {
            if (pxMappingToTest == pxMapping)
            {
                KELTO_ASSERT(pxMappingToTest != pxMapping, "mapping added more than once, this will cause a crash");
                return false;
            }
        }
    }
    // In an unallocated map the count is 0, so any index is refused here.
    if (uControl >= m_uNumberOfMappings)
    {
        KELTO_ASSERT(false, "Requested mapping is greater than the number of mappings available. Cannot store mapping.");
        // Nobody else holds it: the map that refused it disposes of it.
        delete pxMapping;
        return false;
    }
    // The mapping is told its map before it is linked, so nothing in a chain lacks that link.
    pxMapping->SetControlMap(this);
    if (!m_apxMappings[uControl])
        m_apxMappings[uControl] = pxMapping;
    else
    {
        // Appending at the tail keeps the first mapping added as the head, which is the one that
        // IsAnalogueControl, GetCustomMapping and the key lookups consult.
        Kelto_ControlMapping* pxTail = m_apxMappings[uControl];
        while (pxTail->GetNext())
            pxTail = pxTail->GetNext();
        pxTail->SetNext(pxMapping);
    }
    return true;
}

// Turns a refusal into null. The pointer can't be returned in that case, as AddMappingChecked may
// just have deleted it.
Kelto_ControlMapping* Kelto_ControlMap::AddCreated(u32 uControl, Kelto_ControlMapping* pxMapping)
{
    return AddMappingChecked(uControl, pxMapping) ? pxMapping : nullptr;
}

// The route on which a platform can substitute its own mapping, because CreateMapping asks the
// hook first. The key, hold, tap and short analogue helpers below all come through here.
Kelto_ControlMapping* Kelto_ControlMap::AddMappingFromParams(u32 uControl, const Kelto_ControlMapping_Params& rxParams)
{
    return AddCreated(uControl, CreateMapping(rxParams));
}

Kelto_ControlMapping* Kelto_ControlMap::AddKeyMapping(u32 uControl, s32 iKey, u32 uHoldType)
{
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_KEY;
    xParams.m_iKey = iKey;
    xParams.m_uHoldType = uHoldType;
    return AddMappingFromParams(uControl, xParams);
}

Kelto_ControlMapping* Kelto_ControlMap::AddAnalogueMapping(u32 uControl, s32 iKey, s32 iSecondKey, bool bSecondAxis,
                                                           float fWeight)
{
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_ANALOGUE;
    xParams.m_iKey = iKey;
    xParams.m_iSecondKey = iSecondKey;
    xParams.m_bSecondAxis = bSecondAxis ? 1 : 0;
    xParams.m_fWeight = fWeight;
    return AddMappingFromParams(uControl, xParams);
}

// Builds the mapping directly instead of through CreateMapping, so the platform hook is not asked.
Kelto_ControlMapping* Kelto_ControlMap::AddAnalogueMapping(u32 uControl, s32 iKey, s32 iSecondKey, float fWeight,
                                                           const float* pfRampUpTime, const float* pfRampDownTime,
                                                           const float* pfRotationTime, bool bSecondAxis,
                                                           const float* pfExponent, bool bIgnoreDeadZone)
{
    Kelto_ControlMapping_Analogue* pxMapping = KELTO_NEW Kelto_ControlMapping_Analogue(
        iKey, iSecondKey, fWeight, pfRampUpTime, pfRampDownTime, pfRotationTime, bSecondAxis, pfExponent);
    // Has to come before AddCreated, which deletes the mapping if the control is out of range.
    pxMapping->SetIgnoreDeadZone(bIgnoreDeadZone);
    return AddCreated(uControl, pxMapping);
}

Kelto_ControlMapping* Kelto_ControlMap::AddHoldKeyMapping(u32 uControl, s32 iKey, float fHoldTime)
{
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_HOLDKEY;
    xParams.m_iKey = iKey;
    xParams.m_fHoldTime = fHoldTime;
    return AddMappingFromParams(uControl, xParams);
}

// Sets just the key, tap time and hold type; the number of taps and the time between taps keep the
// defaults of the parameter record.
Kelto_ControlMapping* Kelto_ControlMap::AddTapKeyMapping(u32 uControl, s32 iKey, float fMaxTapTime)
{
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_TAPKEY;
    xParams.m_iKey = iKey;
    xParams.m_fMaxTapTime = fMaxTapTime;
    xParams.m_uHoldType = 3;
    return AddMappingFromParams(uControl, xParams);
}

Kelto_ControlMapping* Kelto_ControlMap::AddCursorPositionMapping(u32 uControl, u32 uCursorType, u32 uMenuPageHash,
                                                                 u32 uWidgetHash)
{
    return AddCreated(uControl,
                      KELTO_NEW Kelto_ControlMapping_CursorPosition(uMenuPageHash, uWidgetHash, uCursorType, false));
}

// Assembles the two key mappings by hand, since a parameter record has one type and CreateMapping
// has no case for combinations. The map links the combination alone; the two parts never enter a
// chain of their own.
Kelto_ControlMapping* Kelto_ControlMap::AddCombinationMapping(u32 uControl, s32 iFirstKey, s32 iSecondKey)
{
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_KEY;
    xParams.m_iKey = iFirstKey;
    Kelto_ControlMapping* pxFirst = KELTO_NEW Kelto_ControlMapping_Key(xParams);
    xParams.m_iKey = iSecondKey;
    Kelto_ControlMapping* pxSecond = KELTO_NEW Kelto_ControlMapping_Key(xParams);
    return AddCreated(uControl, KELTO_NEW Kelto_ControlMapping_Combination(pxFirst, pxSecond, 1.0f, 0));
}

// Returns a mapping that is not yet linked, owned by the caller. One supplied by the platform hook
// is treated like the others from then on: the map links it and deletes it with `delete`, so it
// must have been allocated to match.
Kelto_ControlMapping* Kelto_ControlMap::CreateMapping(const Kelto_ControlMapping_Params& rxParams)
{
    // A platform may supply its own mapping for the record.
    if (const void* pvPlatformMapping = Platform_ControlMapFindHook(this, &rxParams))
        return static_cast<Kelto_ControlMapping*>(const_cast<void*>(pvPlatformMapping));
    switch (rxParams.m_uType)
    {
    case KELTO_CONTROLMAPPING_KEY:
        return KELTO_NEW Kelto_ControlMapping_Key(rxParams);
    case KELTO_CONTROLMAPPING_TAPKEY:
        return KELTO_NEW Kelto_ControlMapping_TapKey(rxParams);
    case KELTO_CONTROLMAPPING_HOLDKEY:
        return KELTO_NEW Kelto_ControlMapping_HoldKey(rxParams);
    case KELTO_CONTROLMAPPING_ANALOGUE:
        return KELTO_NEW Kelto_ControlMapping_Analogue(rxParams);
    case KELTO_CONTROLMAPPING_CUSTOM:
        return KELTO_NEW Kelto_ControlMapping_Null(rxParams);
    default:
        KELTO_ASSERT(false, "unhandled mapping type");
        return nullptr;
    }
}

// Starts the nesting count at 0. Unlike CreateMapping, this route doesn't consult the platform
// hook.
Kelto_ControlMapping* Kelto_ControlMap::CreateMappingFromBlueprint(const Kelto_Blueprint* pxBlueprint)
{
    return CreateFromBlueprint(pxBlueprint, 0);
}

Kelto_ControlMapping* Kelto_ControlMap::AddMappingFromBlueprint(u32 uControl, const Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return nullptr;
    return AddCreated(uControl, CreateMappingFromBlueprint(pxBlueprint));
}

// Fills the whole map from one control map blueprint. puParameterHashes is indexed by control and
// must hold at least as many entries as the map has controls. Mappings are added to what is
// already there, so calling this twice doubles the chains.
void Kelto_ControlMap::AddMappingsFromBlueprint(u32 uControlMapBlueprintHash, const u32* puParameterHashes)
{
    const Kelto_Blueprint* pxMapBlueprint =
        Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAP_BLUEPRINT_TYPE, uControlMapBlueprintHash);
    if (!pxMapBlueprint)
    {
        KELTO_ASSERTF(false, "Control Map blueprint %08x does not exist - controls will be missing!",
                      uControlMapBlueprintHash);
        return;
    }
    if (!puParameterHashes)
        return;
    for (u32 uControl = 0; uControl < m_uNumberOfMappings; ++uControl)
    {
        // One parameter may name a single mapping, a numbered list of them, or both. The single
        // one is added first and so comes ahead of the list in the chain.
        const u32 uParameter = puParameterHashes[uControl];
        const u32 uMappingHash = pxMapBlueprint->GetBlueprintValueHash(uParameter, 0);
        if (const Kelto_Blueprint* pxMapping =
                Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, uMappingHash))
            AddMappingFromBlueprint(uControl, pxMapping);
        Kelto_Collection_Vector<Kelto_Hash_ID> xList;
        const u32 uCount = pxMapBlueprint->ReadArrayParameter(uParameter, MAPPING_LIST_DIGITS, xList);
        // Tests the list size as well as the returned count, so a count larger than the list can't
        // index past its end. Entries without a blueprint are skipped, and the rest close up in
        // the chain.
        for (u32 u = 0; u < uCount && u < xList.GetSize(); ++u)
            if (const Kelto_Blueprint* pxMapping =
                    Kelto_Blueprint_System::GetBlueprint(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, xList[u]))
                AddMappingFromBlueprint(uControl, pxMapping);
    }
}

// Empties one control's chain in this map; child maps keep theirs. The value already stored for
// the control stays readable until the next Update or ResetMappings.
void Kelto_ControlMap::DeleteMappings(u32 uControl)
{
    if (uControl >= m_uNumberOfMappings)
    {
        KELTO_ASSERT(false, "Control map index is out of range.");
        return;
    }
    delete m_apxMappings[uControl];
    m_apxMappings[uControl] = nullptr;
}

// Recomputes the stored value of each control. Mappings in child maps are updated from here with
// this map's active flag, and the result goes into this map's array; the child's own values and
// scales play no part.
void Kelto_ControlMap::Update()
{
    for (u32 uControl = 0; uControl < m_uNumberOfMappings; ++uControl)
    {
        float fPositive = 0.0f;
        float fNegative = 0.0f;
        // This map's chain, then the same control's chain in each child.
        for (const Kelto_ControlMap* pxMap = this; pxMap; pxMap = pxMap->m_pxChild)
        {
            // Children normally have the same number of controls as their parent. One that is
            // empty or smaller ends the walk for this control.
            if (!pxMap->m_apxMappings || uControl >= pxMap->m_uNumberOfMappings)
                break;
            for (Kelto_ControlMapping* pxMapping = pxMap->m_apxMappings[uControl]; pxMapping;
                 pxMapping = pxMapping->GetNext())
            {
                const float fWeight = pxMapping->GetWeight();
                float fValue = 0.0f;
                // Inactive mappings are updated as well, since IsActive is asked afterwards and
                // may depend on this call. Only their value is left out.
                pxMapping->Update(m_bActive, fValue);
                if (!pxMapping->IsActive())
                    continue;
                const float v = fValue * fWeight;
                // Keeps the strongest value in each direction instead of summing, so two keys
                // bound to the same action don't count double.
                if (v >= 0.0f)
                    fPositive = v > fPositive ? v : fPositive;
                else
                    fNegative = v < fNegative ? v : fNegative;
            }
        }
        // Opposite directions cancel. Weighted values of 0.9, 0.4 and -0.5 leave 0.9 and -0.5,
        // which add up to 0.4; a scale of 2 makes that 0.8. With no active mapping the result is
        // 0.
        m_pfValues[uControl] = (fNegative + fPositive) * m_pfScales[uControl];
    }
}

// Returns what the last Update stored, without polling the mappings, so repeated calls between two
// updates agree.
float Kelto_ControlMap::GetValue(u32 uControl) const
{
    if (uControl >= m_uNumberOfMappings)
    {
        KELTO_ASSERT(false, "Control map index is out of range.");
        return 0.0f;
    }
    return m_pfValues[uControl];
}

void Kelto_ControlMap::ResetMappings()
{
    for (u32 u = 0; u < m_uNumberOfMappings; ++u)
        ResetMappings(u);
}

// Resets the mappings in this map's own chain and clears the stored value at once, so GetValue
// gives 0 without waiting for an Update.
void Kelto_ControlMap::ResetMappings(u32 uControl)
{
    if (uControl >= m_uNumberOfMappings)
    {
        KELTO_ASSERT(false, "Control map index is out of range.");
        return;
    }
    for (Kelto_ControlMapping* pxMapping = m_apxMappings[uControl]; pxMapping; pxMapping = pxMapping->GetNext())
        pxMapping->Reset();
    m_pfValues[uControl] = 0.0f;
}

// Counts this map's own chain. Mappings that child maps contribute to the control are not
// included.
u32 Kelto_ControlMap::GetNumMappings(u32 uControl) const
{
    if (uControl >= m_uNumberOfMappings)
    {
        KELTO_ASSERT(false, "Requested mapping is greater than the number of mappings available. Can't find number of "
                            "mappings requested.");
        return 0;
    }
    u32 uCount = 0;
    for (const Kelto_ControlMapping* pxMapping = m_apxMappings[uControl]; pxMapping; pxMapping = pxMapping->GetNext())
        ++uCount;
    return uCount;
}

// Finds a custom mapping only at the head of the chain, so it has to be the first one added to its
// control. An index out of range gives null without an assert.
Kelto_ControlMapping* Kelto_ControlMap::GetCustomMapping(u32 uControl) const
{
    if (uControl >= m_uNumberOfMappings)
        return nullptr;
    Kelto_ControlMapping* pxHead = m_apxMappings[uControl];
    return (pxHead && pxHead->GetType() == KELTO_CONTROLMAPPING_CUSTOM) ? pxHead : nullptr;
}

// Judged by the head alone: a control whose first mapping is a key counts as not analogue even if
// an analogue mapping follows.
bool Kelto_ControlMap::IsAnalogueControl(u32 uControl) const
{
    if (uControl >= m_uNumberOfMappings)
        return false;
    const Kelto_ControlMapping* pxHead = m_apxMappings[uControl];
    return pxHead && pxHead->GetType() == KELTO_CONTROLMAPPING_ANALOGUE;
}

namespace
{
// Finds the key behind a mapping, going down through combinations. bSecond picks the part at each
// level and then the axis key if the part is analogue. Other types have one key and return it for
// either value of bSecond.
s32 KeyIDOf(const Kelto_ControlMapping* pxMapping, bool bSecond, s32 iNone, u32 uDepth)
{
    // Depth 8 is still allowed here: CreateFromBlueprint makes combinations down to depth 7, so
    // their deepest parts sit at depth 8. A missing part also gives iNone.
    if (!pxMapping || uDepth > MAX_COMBINATION_DEPTH)
        return iNone;
    switch (pxMapping->GetType())
    {
    case KELTO_CONTROLMAPPING_ANALOGUE: {
        s32 iFirst = 0, iSecond = 0;
        static_cast<const Kelto_ControlMapping_Analogue*>(pxMapping)->GetKeyIDs(iFirst, iSecond);
        return bSecond ? iSecond : iFirst;
    }
    case KELTO_CONTROLMAPPING_COMBINATION:
        return KeyIDOf(static_cast<const Kelto_ControlMapping_Combination*>(pxMapping)->GetMapping(bSecond), bSecond,
                       iNone, uDepth + 1);
    default:
        return pxMapping->GetKeyID();
    }
}
} // namespace

// Reports the key of the first mapping on the control, or the port's key count if there is none.
// Callers must compare with that count, as 0 is not the marker for a missing key here.
s32 Kelto_ControlMap::GetKeyIDForControl(u32 uControl, bool bSecond) const
{
    // No key index reaches the key count.
    const s32 iNone = static_cast<s32>(Kelto_Input::GetNumKeys(m_uPort));
    if (!m_apxMappings || uControl >= m_uNumberOfMappings || !m_apxMappings[uControl])
        return iNone;
    return KeyIDOf(m_apxMappings[uControl], bSecond, iNone, 0);
}

// Rebinds the head of the chain and leaves later mappings on their keys. bSecond matters for
// analogue mappings alone. A control without mappings is left as it is, with no assert.
void Kelto_ControlMap::SetKeyIDForControl(u32 uControl, s32 iKey, bool bSecond)
{
    if (!m_apxMappings || uControl >= m_uNumberOfMappings || !m_apxMappings[uControl])
        return;
    Kelto_ControlMapping* pxHead = m_apxMappings[uControl];
    if (pxHead->GetType() == KELTO_CONTROLMAPPING_ANALOGUE)
        static_cast<Kelto_ControlMapping_Analogue*>(pxHead)->SetAxisKeyID(iKey, bSecond);
    else
        pxHead->SetKeyID(iKey);
}

// Reads the key from the data without building a mapping. Absence is reported as 0, unlike
// GetKeyIDForControl, which answers with the key count. Combinations also give 0, since their keys
// sit in other blueprints.
u32 Kelto_ControlMap::GetKeyIDFromBlueprint(const Kelto_Blueprint* pxBlueprint, bool bSecond)
{
    if (!pxBlueprint)
        return 0;
    switch (pxBlueprint->GetBlueprintValueUInt(PARAM_MAPPING_TYPE, 0))
    {
    case KELTO_CONTROLMAPPING_KEY:
    case KELTO_CONTROLMAPPING_TAPKEY:
    case KELTO_CONTROLMAPPING_HOLDKEY:
        return pxBlueprint->GetBlueprintValueUInt(PARAM_KEY, 0);
    case KELTO_CONTROLMAPPING_ANALOGUE:
        return pxBlueprint->GetBlueprintValueUInt(bSecond ? PARAM_KEY2 : PARAM_KEY1, 0);
    default:
        return 0;
    }
}

// A child made here has the same number of controls but empty chains, and this map owns it.
// Without bCreate the result may be null.
Kelto_ControlMap* Kelto_ControlMap::GetChildControlMap(bool bCreate)
{
    if (bCreate && !m_pxChild)
        m_pxChild = KELTO_NEW Kelto_ControlMap(m_uNumberOfMappings);
    return m_pxChild;
}

// Appends a map to the end of the child list and takes ownership of it. On false the caller still
// owns the map, unless it was in the list already. The control counts must match because Update
// uses one index throughout the list, and the new map must have no child of its own.
bool Kelto_ControlMap::AddChildControlMap(Kelto_ControlMap* pxMap)
{
    if (!pxMap || pxMap == this || !pxMap->m_apxMappings || pxMap->m_pxChild ||
        pxMap->m_uNumberOfMappings != m_uNumberOfMappings)
        return false;
    Kelto_ControlMap* pxLast = this;
    while (pxLast->m_pxChild)
    {
        // Already in the chain: linking it again would close a loop.
        if (pxLast->m_pxChild == pxMap)
            return false;
        pxLast = pxLast->m_pxChild;
    }
    pxLast->m_pxChild = pxMap;
    return true;
}

// Unlinks a map from anywhere in the child list and hands ownership back to the caller.
bool Kelto_ControlMap::RemoveChildControlMap(Kelto_ControlMap* pxMap)
{
    if (!pxMap)
        return false;
    for (Kelto_ControlMap* pxParent = this; pxParent->m_pxChild; pxParent = pxParent->m_pxChild)
    {
        if (pxParent->m_pxChild == pxMap)
        {
            // Joins the list around the removed map: with A, B, C, taking out B leaves A, C.
            // Clearing B's link then keeps its destructor from deleting C, which is still in use.
            pxParent->m_pxChild = pxMap->m_pxChild;
            pxMap->m_pxChild = nullptr;
            return true;
        }
    }
    return false;
}

// Writes version, control count and port, then the mappings, then a flag and perhaps the child's
// record in the same layout. ReadFromChunkStream must keep exactly this order.
void Kelto_ControlMap::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << CONTROLMAP_RECORD_VERSION << m_uNumberOfMappings << m_uPort;
    // A control without mappings leaves no trace in the stream, so the reading map needs the same
    // controls filled as the writing one, or the values after it would shift.
    for (u32 u = 0; u < m_uNumberOfMappings; ++u)
        if (m_apxMappings[u])
            m_apxMappings[u]->WriteToChunkStream(xStream);
    const bool bHasChild = m_pxChild != nullptr;
    xStream << bHasChild;
    if (m_pxChild)
        m_pxChild->WriteToChunkStream(xStream);
}

bool Kelto_ControlMap::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadFromChunkStream(xStream, 0);
}

// Restores state into mappings that already exist; it creates child maps where needed, but no
// mappings. False can come from a nested child, and by then this map has already been changed.
bool Kelto_ControlMap::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uDepth)
{
    u32 uVersion = 0, uNumberOfMappings = 0, uPort = 0;
    xStream >> uVersion >> uNumberOfMappings >> uPort;
    // The record is read back into a map built with the same controls; any
    // other count would walk a chain table of another size.
    if (uNumberOfMappings != m_uNumberOfMappings)
    {
        KELTO_ASSERTF(false, "Control map record holds %u controls, the map %u.", uNumberOfMappings,
                      m_uNumberOfMappings);
        return false;
    }
    // Set after the count has been checked, so a record that doesn't fit leaves the map untouched,
    // though the stream has moved past its first three values.
    m_uPort = uPort;
    for (u32 u = 0; u < m_uNumberOfMappings; ++u)
        if (m_apxMappings[u])
            m_apxMappings[u]->ReadFromChunkStream(xStream);
    bool bHasChild = false;
    xStream >> bHasChild;
    if (!bHasChild)
        return true;
    // Stored data decides how deep children nest: a bound keeps the stack safe.
    Kelto_ControlMap* pxChild = uDepth < MAX_CHILD_DEPTH ? GetChildControlMap(true) : nullptr;
    // Null means the depth bound was reached. The outermost map reads at depth 0 and depths 0 to
    // 15 may descend, so sixteen nested children load and a seventeenth fails the read.
    if (!pxChild)
    {
        KELTO_ASSERT(false, "Failed to get a child control map when ReadingFromChunkStream");
        return false;
    }
    return pxChild->ReadFromChunkStream(xStream, uDepth + 1);
}
