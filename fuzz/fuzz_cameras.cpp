// The cameras' outside inputs on arbitrary bytes. The first byte picks what the rest is:
// even, the lines of a camera file ("default.cam.txt") through the fly camera's file reader
// (every accepted line must fill a slot 0 to 9 with finite numbers it spelled out); odd,
// payloads of the two level messages that start and stop camera shakes (118, 119), cut
// into messages of the sizes the input gives, into the shake system, with a shake
// blueprint loaded so that starts can succeed, and a frame of updates after each.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/camera/kelto_flycam.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/shakes/kelto_shake_system.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uSHAKE = 0x51A79E10u;

void ReadCameraLines(const uint8_t* pucData, size_t uSize)
{
    std::string sLine;
    for (size_t u = 0; u <= uSize; ++u)
    {
        if (u < uSize && pucData[u] != '\n' && pucData[u] != 0)
        {
            if (pucData[u] != '\r' && sLine.size() < 1022)
                sLine.push_back(static_cast<char>(pucData[u]));
            continue;
        }
        Kelto_FlyCam_FileStorage xStorage;
        if (xStorage.ReadLine(sLine.c_str()))
        {
            // An accepted line names its slot in its first field and stores finite numbers only.
            const int iSlot = std::atoi(sLine.c_str());
            if (iSlot < 0 || iSlot > 9)
                __builtin_trap();
            Kelto_Vector_3 xPosition;
            Kelto_Matrix_3x3 xOrientation;
            xStorage.GetPosRot(iSlot, xPosition, xOrientation);
            const f32 af[] = {xPosition.x, xPosition.y, xPosition.z, xOrientation.e11, xOrientation.e12,
                              xOrientation.e13, xOrientation.e21, xOrientation.e22, xOrientation.e23,
                              xOrientation.e31, xOrientation.e32, xOrientation.e33};
            for (f32 f : af)
                if (!std::isfinite(f))
                    __builtin_trap();
        }
        sLine.clear();
    }
}

void SendShakeMessages(const uint8_t* pucData, size_t uSize)
{
    size_t u = 0;
    while (u < uSize)
    {
        const u16 usID = (pucData[u] & 1) ? KELTO_MSG_STOP_SHAKE_EVENT : KELTO_MSG_START_SHAKE_EVENT;
        const u32 uLength = (pucData[u] >> 1) % 13;
        ++u;
        const u32 uTake = static_cast<u32>(std::min<size_t>(uLength, uSize - u));
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uTake, 0, uTake ? pucData + u : nullptr);
        if (!pxMessage)
            return;
        Kelto_Shake_System::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        u += uTake;
        g_xClock.m_iNow += 20000000;
        Platform_Update();
        Kelto_Shake_System::Update();
        Kelto_Shake_System::ApplyShakes();
    }
}

void WriteSeeds()
{
    const char szFile[] = "\x00" "1 1 2 3 1 0 0 0 1 0 0 0 1\r\n10 1 2 3\n03 1 2 3\n4  1 2 3\n5 1 2\n6 -1.5f +2. 3 0 1\n";
    kelto_fuzz::WriteSeed("camera_file", std::vector<u8>(szFile, szFile + sizeof(szFile) - 1));
    std::vector<u8> auc = {0x01, 8 << 1};
    for (u32 uWord : {uSHAKE, 999u})
        for (int i = 0; i < 4; ++i)
            auc.push_back(static_cast<u8>(uWord >> (8 * i)));
    auc.push_back((8 << 1) | 1);
    for (u32 uWord : {uSHAKE, 999u})
        for (int i = 0; i < 4; ++i)
            auc.push_back(static_cast<u8>(uWord >> (8 * i)));
    auc.push_back(3 << 1);
    auc.push_back(1);
    auc.push_back(2);
    auc.push_back(3);
    kelto_fuzz::WriteSeed("shake_messages", auc);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Blueprint_System::Initialise();
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_Shake_System::BLUEPRINT_TYPE, 8);
    Kelto_Blueprint* pxBlueprint = new Kelto_Blueprint;
    pxBlueprint->SetHashes(uSHAKE, 0);
    Kelto_Blueprint_Parameter xRadius;
    xRadius.m_uHashID = 0xC50717EBu;
    xRadius.m_xValue.SetFloat(50.0f);
    Kelto_Blueprint_Parameter xDuration;
    xDuration.m_uHashID = 0xF6FF363Du;
    xDuration.m_xValue.SetFloat(0.5f);
    pxBlueprint->GetParameterTable().Preallocate(2);
    pxBlueprint->GetParameterTable().Add(xRadius);
    pxBlueprint->GetParameterTable().Add(xDuration);
    pxType->GetBlueprints().Insert(uSHAKE, pxBlueprint);
    Kelto_Camera::ResetCurrentCamera();
    Kelto_Shake_System::Initialise();
    // The shake blueprint lives for the whole run.
    std::atexit([] {
        Kelto_Shake_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize == 0 || uSize > (1u << 14))
        return 0;
    if ((pucData[0] & 1) == 0)
        ReadCameraLines(pucData + 1, uSize - 1);
    else
        SendShakeMessages(pucData + 1, uSize - 1);
    Kelto_Shake_System::StopAllShakes();
    return 0;
}
