/*
 * Takes a message that has reached the client and routes it by its ID. A message must first be
 * accepted by the entity system. Small payloads are size-checked and decoded here, then applied
 * through static systems; others are passed on whole to the system concerned. IDs without a case
 * go to the platform layer, and if that declines them, to the handler registered by the project.
 * Every case but the default returns, so a message handled in the switch is not offered to those
 * two.
 */
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"

#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_presentationmessages.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"

void Kelto_Client::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || !Kelto_Entity_System::IsClientMessageAccepted(pxMessage))
        return;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_SET_FSFX_NEW:
    {
        // Three four-byte fields: the template hash at 0, the value at 4 and the time at 8. The
        // size is checked before the first read.
        if (!Kelto_Network::CheckDataSize(pxMessage, 12))
            return;
        u32 uTemplateHash = 0;
        pxMessage->ReadU32(0, uTemplateHash);
        // A zero hash is dropped quietly, ahead of the lookup that would report it as a template
        // not found.
        if (uTemplateHash == 0)
            return;
        // Looked up only to prove that the template exists; SetValue below takes the hash again.
        if (!Kelto_FSFX_System::GetTemplate(uTemplateHash))
        {
            KELTO_ASSERTF(false, "Message is attempting to set FSFX Template 0x%X, which could not be found.",
                          uTemplateHash);
            return;
        }
        f32 fValue = 0.0f;
        f32 fTime = 0.0f;
        pxMessage->ReadF32(4, fValue);
        pxMessage->ReadF32(8, fTime);
        Kelto_FSFX_System::SetValue(uTemplateHash, fValue, fTime);
        return;
    }
    case KELTO_MSG_DIALOGUE_PLAYLINE:
    case KELTO_MSG_DIALOGUE_PLAYLINEONENTITY:
    case KELTO_MSG_DIALOGUE_CANCELSUBTITLE:
    case KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER:
    case KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER:
    case KELTO_MSG_DIALOGUE_GRAPH_PLAY_LINE:
    case KELTO_MSG_DIALOGUE_GRAPH_STOP_LINE:
        // The message goes on whole, with no size check here, so the dialogue system has to check
        // the payload against the ID itself.
        Kelto_Dialogue_System::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_SOUND_MIXER_PRESET_QUEUE:
    case KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE:
    {
        KELTO_ASSERT(pxMessage->GetDataSize() != 0, "no mixer preset data");
        // The empty case is tested again because the assert only reports it; this test is what
        // leaves the handler.
        if (pxMessage->GetDataSize() == 0 || !Kelto_Network::CheckDataSize(pxMessage, 8))
            return;
        u32 uPreset = 0;
        f32 fFadeTime = 0.0f;
        pxMessage->ReadU32(0, uPreset);
        pxMessage->ReadF32(4, fFadeTime);
        // Both IDs share one layout, the preset at 0 and the fade time at 4, so only the call
        // differs.
        if (pxMessage->GetID() == KELTO_MSG_SOUND_MIXER_PRESET_QUEUE)
            Kelto_Sound_Mixer_System::QueuePreset(uPreset, fFadeTime);
        else
            Kelto_Sound_Mixer_System::UnqueuePreset(uPreset, fFadeTime);
        return;
    }
    case KELTO_MSG_DYNAMIC_MUSIC_TRIGGER:
    case KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION:
        // The dynamic music system takes its messages from the slot it installs itself in.
        Kelto_PresentationMessages::ToDynamicMusic(pxMessage);
        return;
    case KELTO_MSG_START_SHAKE_EVENT:
    case KELTO_MSG_STOP_SHAKE_EVENT:
        Kelto_Shake_System::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
        // Consumed without effect. Without this case the ID would fall through to the platform and
        // project handlers below.
        return;
    case KELTO_MSG_NETMSGUPDATE:
        // The payload is handed over as raw bytes together with the message's own time, so its
        // layout is left to the packet reader.
        Kelto_NetMsg_System::ProcessPacketOnClient(static_cast<const u8*>(pxMessage->GetConstData()),
                                                   static_cast<u16>(pxMessage->GetDataSize()), pxMessage->GetTime());
        return;
    case KELTO_MSG_VALIDCLIENTGUID:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return;
        u32 uGuid = 0;
        pxMessage->ReadU32(0, uGuid);
        Kelto_Network::SetClientGuidsReceived(uGuid);
        // The message also serves as a time sample: its own time and the current server latency
        // are used, not anything from the payload.
        Kelto_Timers::UpdateSyncedTime(pxMessage->GetTime(), Kelto_Network::GetServerLatency(), true);
        return;
    }
    case KELTO_MSG_PLAYERDISCONNECTED:
        // The payload is optional. An empty message still disconnects, but leaves the disconnect
        // reason as it was.
        if (pxMessage->GetDataSize() != 0)
        {
            if (!Kelto_Network::CheckDataSize(pxMessage, 8))
                return;
            u32 uReason = 0;
            // The reason is the second word of the eight bytes; the first is not read here.
            pxMessage->ReadU32(4, uReason);
            Kelto_Network::SetDisconnectReason(uReason);
        }
        Kelto_Network::SetConnected(false);
        return;
    case KELTO_MSG_EXPLOSION_CREATE:
        KELTO_ASSERT(false, "Explosion system deprecated");
        // The ID is reported and then dropped, so the project handler does not see it.
        return;
    case KELTO_MSG_ENVTEXTUREANIMATION:
        Kelto_TextureAnimation::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_SKIP_CUTSCENES:
        // A player may skip only what players may skip, whatever machine asks.
        Kelto_Cutscene_System::SkipCameraCutscenes(true);
        return;
    case KELTO_MSGID_BEGIN_PLAYER_TELEPORT:
        Kelto_Teleport_System::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_ATTRACTOR_FLAGS:
    case KELTO_MSG_SET_ATTRACTOR_LINKS:
        Kelto_Attractor_System::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS:
        Kelto_StreamingBackgroundSound_System::HandleMessage(pxMessage);
        return;
    case KELTO_MSG_COLLISIONFX_CLIENTUPDATE:
        Kelto_CollisionFX_System::HandleClientUpdateMessage(pxMessage);
        return;
    case KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL:
        Kelto_CollisionFX_System::HandleCreateDecalMessage(pxMessage);
        return;
    case KELTO_MSG_PLAY_FULLSCREEN_FMV:
        Kelto_PresentationMessages::ToMoviePlayer(pxMessage);
        return;
    default:
        break;
    }
    // True means the platform layer has dealt with the message, and the project handler is then
    // not called.
    if (Platform_Network_HandleClientMessage(pxMessage))
        return;
    Kelto_Network_MessageHandler pfnHandler = Kelto_Network::GetProjectClientMessageHandler();
    // With no project handler registered, the message is reported here and then dropped.
    KELTO_ASSERT(pfnHandler, "Unhandled message");
    if (pfnHandler)
        pfnHandler(pxMessage);
}
