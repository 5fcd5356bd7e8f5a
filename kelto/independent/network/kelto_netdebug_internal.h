/*
 * Declares one block of settings, stores and histories, handed out by reference, so what one part
 * writes the others read directly. The log writers take the transport type, the pair of periods
 * and the machine reader's schedule from it. No lock guards it, so it belongs to the main thread.
 */
#ifndef KELTO_NETDEBUG_INTERNAL_H
#define KELTO_NETDEBUG_INTERNAL_H

// The state the traffic statistics' counting, log files and display share.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/network/kelto_netdebug.h"

struct Kelto_NetDebug_LogOverride
{
    bool bOverridden = false;
    bool bLogSent = true;
    bool bLogReceived = false;
    u32 eLevel = 0;
};

struct Kelto_NetDebug_State
{
    bool bEnabled = false;
    bool bLogging = false;
    bool bPaused = false;
    bool bAllocatedStores = false;
    s32 eTransportType = KELTO_NETDEBUG_TRANSPORT_UDP;
    u32 uDisplayMode = 0;
    f32 fMonitorPeriod = 0.25f;
    f32 fInactivityThreshold = 0.01f;
    bool bRemoveInactive = true;
    Kelto_NetDebug_LogOverride xOverride;

    Kelto_NetDebug_PacketStore xByMessageType;
    Kelto_NetDebug_PacketStore xByEntityType;
    Kelto_NetDebug_KeyList xMessageKeys;
    Kelto_NetDebug_KeyList xEntityKeys;
    Kelto_NetDebug_PeriodInfo axPeriod[2];
    // Always 0 or 1, and the same index picks the period in axPeriod and the counter in each key's
    // axCounter. Log rows read the other one, uCurrentPeriod ^ 1.
    u32 uCurrentPeriod = 0;

    // About 104,000 bytes held inline (2000 samples of 13 four-byte values), so an instance is too
    // big for most stacks.
    Kelto_NetDebug_FrameData axFrames[KELTO_NETDEBUG_FRAME_HISTORY] = {};
    u32 uFramePosition = 0;
    u32 uFrameCount = 0;
    f32 fLastCloseTime = 0.0f;
    u32 uAccumulatedBytes = 0;
    f32 fAccumulatedSeconds = 0.0f;

    Kelto_NetDebug_TrackedMessage* pxTracked = nullptr;
    u32 uNumTracked = 0;

    // Display settings.
    f32 fTimeScale = 1.0f;
    f32 fRightHandScale = 1.0f;
    f32 fLeftHandScale = 1.0f;
    bool bShowKey = true;
    bool bRenderDataStatic = false;
    f32 fMessageScale = 0.1f;
    f32 fScaleBytes = 0.1f;
    f32 fScaleBytesPerSec = 0.01f;
    f32 afLayout[4] = {0.05f, 0.05f, 0.9f, 0.9f};
    s32 aiPanel[4] = {0, 0, 0, 0};
    s32 iGraphWidth = 0;

    // Log files.
    f32 fNextMachineRowTime = 0.0f;
    Kelto_NetDebug_MachineReader pfnMachineReader = nullptr;
};

Kelto_NetDebug_State& Kelto_NetDebug_GetState();

// Seconds of the engine clock at the moment of the call.
f32 Kelto_NetDebug_Now();

#endif
