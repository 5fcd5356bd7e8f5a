#ifndef TALMOR_MESSAGEBUFFER_H
#define TALMOR_MESSAGEBUFFER_H

// Outgoing game messages held back for a while. The messages of one shot form a group and
// carry the bullet path node they belong to, so that a bullet camera following the shot can
// let them out node by node in time with the slowed-down bullet; everything else goes out
// when its delay has run down.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

class Talmor_MessageBuffer
{
public:
    static constexpr u32 CAPACITY = 32;

    static void Initialise();
    static void Shutdown();
    static void Update();

    // The first group after Initialise is 2.
    static u32 NewGroup();
    // Takes the message over; a delay of 0 or less sends it at once.
    static void AddMessage(Kelto_Message* pxMessage, f32 fDelaySeconds, u32 uStep);

    static void ReleaseGroupUpTo(u32 uStep, u32 uGroup);
    static void ShiftGroupSteps(u32 uStep, u32 uGroup);
    // Step 0: any step.
    static void DiscardMessages(u16 usMessageID, u32 uGroup, u32 uStep);
    static void FlushGroup(u32 uGroup);

    static bool IsActive();
    static u32 GetNumHeld();
    // The held entry's step and group; false past the end.
    static bool GetHeld(u32 uIndex, u32& ruStep, u32& ruGroup);
};

#endif
