// Control maps from stored records. An input that begins with a "BLUE" chunk is read as
// blueprints, and every blueprint read is made into a mapping (control-map blueprints also
// into whole maps, through their parameters) that then runs for a few frames of scripted
// keys. Any other input is a control-map record read into a map built by code with a mapping
// of every kind and a child map; the map runs, and written again it must read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/input/kelto_controller.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/input/kelto_input.h"

namespace
{

constexpr u32 NUM_CONTROLS = 8;
constexpr u32 NUM_KEYS = 16;

class Controller : public Kelto_Controller
{
public:
    Controller() : Kelto_Controller(0, NUM_KEYS, 7) {}
};

Controller* g_pxController = nullptr;
kelto_fuzz::Clock g_xClock;

void Frames(Kelto_ControlMap& xMap, const uint8_t* pucKeys, size_t uKeys)
{
    for (u32 uFrame = 0; uFrame < 6; ++uFrame)
    {
        g_xClock.m_iNow += 125000000;
        Platform_Update();
        Kelto_Input::Update();
        for (u32 uKey = 0; uKey < NUM_KEYS; ++uKey)
        {
            const u8 uc = uKeys ? pucKeys[(uFrame * NUM_KEYS + uKey) % uKeys] : 0;
            g_pxController->SetKeyValue(uKey, (uc & 1) ? (float)(uc >> 1) / 127.0f : 0.0f);
        }
        xMap.Update();
        for (u32 u = 0; u < NUM_CONTROLS; ++u)
            xMap.GetValue(u);
        if (uFrame == 2)
            xMap.Deactivate();
        if (uFrame == 3)
            xMap.Activate();
    }
}

// Every kind the map can make, one per control, some chained.
void Build(Kelto_ControlMap& xMap)
{
    static const float s_fRampUp = 0.2f, s_fRampDown = 0.1f, s_fRotation = 0.3f, s_fExponent = 2.0f;
    xMap.AddKeyMapping(0, 1, 0);
    xMap.AddKeyMapping(0, 2, 2);
    xMap.AddTapKeyMapping(1, 3, 0.25f);
    xMap.AddHoldKeyMapping(2, 4, 0.5f);
    xMap.AddAnalogueMapping(3, 5, 6, false, 1.0f);
    xMap.AddAnalogueMapping(4, 7, 8, 0.5f, &s_fRampUp, &s_fRampDown, &s_fRotation, true, &s_fExponent, false);
    xMap.AddCombinationMapping(5, 9, 10);
    xMap.AddCursorPositionMapping(6, 1, 0x1234, 0x5678);
    Kelto_ControlMapping_Params xParams;
    xParams.m_uType = KELTO_CONTROLMAPPING_KEY;
    xParams.m_iKey = 11;
    xParams.m_fStartThreshold = 0.3f;
    xMap.AddMappingFromParams(7, xParams);
    xMap.GetChildControlMap(true)->AddTapKeyMapping(1, 12, 0.2f);
}

void ReadRecord(const uint8_t* pucData, size_t uSize)
{
    Kelto_ControlMap xMap(NUM_CONTROLS);
    Build(xMap);
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xMap.ReadFromChunkStream(s); });
    Frames(xMap, pucData, uSize);
    if (!bRead)
        return;
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xMap.WriteToChunkStream(s); });
    Kelto_ControlMap xCopy(NUM_CONTROLS);
    Build(xCopy);
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xCopy.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xCopy.WriteToChunkStream(s); });
}

void ReadBlueprints(const uint8_t* pucData, size_t uSize)
{
    Kelto_Blueprint_System::Initialise();
    {
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
        alignas(4) u32 auHeader[4] = {};
        if (xStream.GetNewChunkID(auHeader) && xStream.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE))
        {
            Kelto_Chunk_Blueprints::Process(auHeader, xStream);
            xStream.EndChunkRead(false);
        }
    }
    Kelto_ControlMap xMap(NUM_CONTROLS);
    u32 uMade = 0;
    const u32 uNumTypes = Kelto_Blueprint_System::GetNumTypes();
    for (u32 uType = 0; uType < uNumTypes && uType < 8; ++uType)
    {
        const u32 uTypeHashID = Kelto_Blueprint_System::GetTypeHashByIndex(uType);
        const u32 uNumBlueprints = Kelto_Blueprint_System::GetNumBlueprintsInType(uTypeHashID);
        for (u32 u = 0; u < uNumBlueprints && u < 32; ++u)
        {
            const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprintByIndex(uTypeHashID, u);
            if (!pxBlueprint)
                continue;
            Kelto_ControlMap::GetKeyIDFromBlueprint(pxBlueprint, false);
            Kelto_ControlMap::GetKeyIDFromBlueprint(pxBlueprint, true);
            xMap.AddMappingFromBlueprint(uMade++ % NUM_CONTROLS, pxBlueprint);
            if (uTypeHashID != KELTO_CONTROLMAP_BLUEPRINT_TYPE)
                continue;
            // The map's own parameters name the mapping blueprints of each control.
            u32 auParameters[NUM_CONTROLS] = {};
            for (u32 uParameter = 0; uParameter < NUM_CONTROLS && uParameter < pxBlueprint->GetNumParameters(true);
                 ++uParameter)
                if (const Kelto_Blueprint_Parameter* pxParameter = pxBlueprint->GetParameter(uParameter, true))
                    auParameters[uParameter] = pxParameter->m_uHashID;
            Kelto_ControlMap xFromBlueprint(NUM_CONTROLS);
            xFromBlueprint.AddMappingsFromBlueprint(pxBlueprint->GetHashID(), auParameters);
            Frames(xFromBlueprint, pucData, uSize);
        }
    }
    Frames(xMap, pucData, uSize);
    Kelto_Blueprint_System::Shutdown();
}

void WriteSeeds()
{
    Kelto_ControlMap xMap(NUM_CONTROLS);
    Build(xMap);
    kelto_fuzz::WriteSeed("record", kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xMap.WriteToChunkStream(s); }));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Timers::SetClock(&g_xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_Input::Initialise();
    g_pxController = new Controller;
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    if (uSize >= 4 && pucData[0] == 'B' && pucData[1] == 'L' && pucData[2] == 'U' && pucData[3] == 'E')
        ReadBlueprints(pucData, uSize);
    else
        ReadRecord(pucData, uSize);
    return 0;
}
