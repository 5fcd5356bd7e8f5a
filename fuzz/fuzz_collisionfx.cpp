// The collision-effect messages as a client machine's handlers receive them from its server:
// each record of the input is {kind byte, time byte, data length byte, data}; the kind picks the
// effect update (204) or the decal message (205), or, for other values, one frame of the
// collision effects a quarter second later; the time byte sets the update's stamp around the
// synchronised time (so that old, older and newest updates are all met). The client's effects
// are the engine's particle-and-sound kind over a particle template the inputs can name (hash
// 1) and one they cannot; decals go to a decal set the inputs can name (hash 2). After every
// input the table is emptied: no entry, effect or message may be left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"

namespace
{
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

class ClientCFXSystem : public Kelto_CollisionFX_System
{
public:
    static Kelto_CollisionFX_System* Create() { return new ClientCFXSystem(); }
    // A client machine makes its effects from the records only.
    Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport&, s32) override { return nullptr; }
};

void AddTemplates()
{
    Kelto_PFX_TrailTemplateStorage::Get().Add(3, new Kelto_PFX_Trail_Template(), "fuzz_trail");
    Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
    pxTemplate->m_uNumSources = 1;
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxTemplate->m_pxSources[0].m_bIsTrail = true;
    pxTemplate->m_pxSources[0].m_uTemplateHash = 3;
    pxTemplate->m_fDuration = 0.5f;
    pxTemplate->m_uFlags = 0;
    pxTemplate->m_uSoundEventHash = 0;
    Kelto_PFX_EffectTemplateStorage::Get().Add(1, pxTemplate, "fuzz_hit");
    std::vector<Kelto_Decal_Material_Data> axData(1);
    axData[0].m_uMaterialID = 4;
    std::vector<Kelto_Decal_Set> axSets(1);
    axSets[0].m_uSetID = 2;
    axSets[0].m_uMaterialID = 4;
    axSets[0].m_axDecals.resize(1);
    Kelto_Decal_Manager::SetMaterialData(axData);
    Kelto_Decal_Manager::SetSets(axSets);
    Kelto_Decal_Manager::BuildTables(false);
}

std::vector<u8> Record(u8 ucKind, u8 ucTime, const std::vector<u8>& aucData)
{
    std::vector<u8> au = {ucKind, ucTime, (u8)aucData.size()};
    au.insert(au.end(), aucData.begin(), aucData.end());
    return au;
}

void WriteSeeds()
{
    Kelto_CollisionFX_ClientUpdate xUpdate;
    xUpdate.m_uNumEntries = 2;
    Kelto_CollisionFX_ClientUpdateEntry& rxWorld = xUpdate.m_axEntries[0];
    rxWorld.m_uGuid1 = 100004;
    rxWorld.m_uFlags = KELTO_CFX_PFX_STARTED | KELTO_CFX_SOUND_STARTED;
    rxWorld.m_uPFXEffectID = 1;
    rxWorld.m_uSoundEventID = 5;
    rxWorld.m_fVolume = 0.5f;
    rxWorld.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    Kelto_CollisionFX_ClientUpdateEntry& rxPair = xUpdate.m_axEntries[1];
    rxPair.m_uGuid1 = 1001;
    rxPair.m_uGuid2 = 300000;
    rxPair.m_iType = 3;
    rxPair.m_uFlags = KELTO_CFX_PFX_STARTED;
    rxPair.m_uPFXEffectID = 1;
    rxPair.m_uPFXFlags = 0x80;
    Kelto_BitPacker xStarted(Kelto_CollisionFX_System::uBITPACKER_SIZE);
    xUpdate.Pack(xStarted);
    rxWorld.m_uFlags = KELTO_CFX_POSITION_CHANGED | KELTO_CFX_NORMAL_CHANGED | KELTO_CFX_VOLUME_CHANGED;
    rxPair.m_uFlags = 0;
    Kelto_BitPacker xMoved(Kelto_CollisionFX_System::uBITPACKER_SIZE);
    xUpdate.Pack(xMoved);
    Kelto_CollisionFX_CreateDecal xDecal;
    xDecal.m_xParameters.m_uID = 2;
    xDecal.m_xParameters.m_uIndex = 0;
    xDecal.m_xParameters.m_fScale = 2.0f;
    xDecal.m_xParameters.m_fRotation = 1.0f;
    xDecal.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xDecal.SetTangent(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Kelto_BitPacker xDecalPacker(64);
    xDecal.Pack(xDecalPacker);
    auto Bytes = [](const Kelto_BitPacker& x) {
        u32 uSize = 0;
        const u8* puc = x.GetPackedData(uSize);
        return std::vector<u8>(puc, puc + uSize);
    };
    std::vector<u8> au = Record(0, 128, Bytes(xStarted));
    std::vector<u8> auMore = Record(2, 0, {});
    au.insert(au.end(), auMore.begin(), auMore.end());
    auMore = Record(0, 140, Bytes(xMoved));
    au.insert(au.end(), auMore.begin(), auMore.end());
    auMore = Record(0, 100, Bytes(xMoved));
    au.insert(au.end(), auMore.begin(), auMore.end());
    auMore = Record(1, 0, Bytes(xDecalPacker));
    au.insert(au.end(), auMore.begin(), auMore.end());
    auMore = Record(0, 150, {});
    au.insert(au.end(), auMore.begin(), auMore.end());
    kelto_fuzz::WriteSeed("start_move_decal_stop", au);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pxTime = &kelto_fuzz::StartMessageNetwork(false, 1);
    Kelto_PFX_System::Initialise();
    AddTemplates();
    Kelto_CollisionFX_System::SetProjectFactory(&ClientCFXSystem::Create);
    Kelto_CollisionFX_System::Initialise();
    if (!Kelto_CollisionFX_System::GetInstance())
        __builtin_trap();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const kelto_fuzz::MessageLeakCheck xLeaks;
    size_t u = 0;
    while (u + 3 <= uSize)
    {
        const u8 ucKind = pucData[u] % 3;
        const float fOffset = ((float)pucData[u + 1] - 128.0f) / 32.0f;
        const u32 uLength = std::min<u32>(pucData[u + 2], static_cast<u32>(uSize - u - 3));
        u += 3;
        if (ucKind == 2)
        {
            g_pxTime->Tick();
            Kelto_CollisionFX_System::Update();
            Kelto_PFX_System::UpdateDependencies();
        }
        else
        {
            const u16 usID = ucKind == 0 ? KELTO_MSG_COLLISIONFX_CLIENTUPDATE : KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL;
            kelto_fuzz::DeliverMessage(usID, pucData + u, uLength, [ucKind, fOffset](Kelto_Message* pxMessage) {
                pxMessage->SetTime(Kelto_Timers::GetSyncedTime() + fOffset);
                if (ucKind == 0)
                    Kelto_CollisionFX_System::HandleClientUpdateMessage(pxMessage);
                else
                    Kelto_CollisionFX_System::HandleCreateDecalMessage(pxMessage);
            });
        }
        u += uLength;
        if (Kelto_CollisionFX_System::GetNumEntries() > 100000)
            __builtin_trap();
    }
    Kelto_CollisionFX_System::Reset();
    Kelto_PFX_System::ClearAll();
    if (Kelto_CollisionFX_System::GetNumEntries() != 0)
        __builtin_trap();
    xLeaks.Check();
    return 0;
}
