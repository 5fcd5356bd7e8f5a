/*
 * Loads and saves the four event slots of the Send Messages decorator. The class methods handle
 * the version word and the nested base block, then pass the slot array to two free functions.
 * Fields are matched by order alone, so the reading and writing sides must change together.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Event id, code and the shortest string (its length word).
const u32 uMIN_EVENT_BYTES = 4 + 2 + 4;
} // namespace

bool Vesk_BTD_ReadSendMessagesEvents(Kelto_Chunk_Stream& xStream, Vesk_BTD_SendMessages_Event* pxEvents)
{
    u32 uNumEvents = 0;
    xStream >> uNumEvents;
    KELTO_ASSERTF(uNumEvents <= VESK_BTD_SENDMESSAGES_LASTEVENT, "Too many events saved in behaviour!\n");
    // The product is taken in 64 bits: 429496730 events times 10 bytes would wrap to 4 in 32 bits
    // and pass the test. Five events need at least 50 bytes left.
    if (static_cast<u64>(uNumEvents) * uMIN_EVENT_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Send Messages block - %u events do not fit in the %u bytes left", uNumEvents,
                      xStream.GetBytesLeft());
        return false;
    }
    // A count below four leaves the later slots as they were.
    for (u32 u = 0; u < uNumEvents; ++u)
    {
        // Entries beyond the four slots are read to stay in step, then dropped.
        Vesk_BTD_SendMessages_Event xDropped;
        Vesk_BTD_SendMessages_Event& rxEvent = u < VESK_BTD_SENDMESSAGES_LASTEVENT ? pxEvents[u] : xDropped;
        xStream >> rxEvent.m_uEventID;
        xStream >> rxEvent.m_uCode;
        // The slot has no field for the string, but it must be passed over for the next event ID
        // to be found.
        xStream.SkipStringObject();
    }
    return true;
}

void Vesk_BTD_WriteSendMessagesEvents(Kelto_Chunk_Stream& xStream, const Vesk_BTD_SendMessages_Event* pxEvents)
{
    // Unset slots are written too, since position alone tells the reader which slot an entry
    // belongs to.
    xStream << VESK_BTD_SENDMESSAGES_LASTEVENT;
    for (u32 u = 0; u < VESK_BTD_SENDMESSAGES_LASTEVENT; ++u)
    {
        xStream << pxEvents[u].m_uEventID;
        xStream << pxEvents[u].m_uCode;
        // Holds the place of the string that the reader skips.
        xStream << KELTO_CHUNK_NULL_STRING;
    }
}

bool Vesk_BehaviourParams_BTD_SendMessages::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_SEND_MESSAGES || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_SendMessages::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_SendMessages", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    return Vesk_BTD_ReadSendMessagesEvents(xStream, m_axEvents);
}

void Vesk_BehaviourParams_BTD_SendMessages::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteSendMessagesEvents(xStream, m_axEvents);
}
