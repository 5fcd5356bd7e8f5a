/*
 * Holds one receiver pointer per system and calls it directly with each message, answering false
 * when none is installed.
 */
#include "kelto/independent/network/kelto_presentationmessages.h"

namespace
{
// Neither receiver is owned here: install null before destroying one, or the next message goes
// through a dangling pointer.
Kelto_PresentationMessages::Receiver* s_pxMoviePlayer = nullptr;
Kelto_PresentationMessages::Receiver* s_pxDynamicMusic = nullptr;
} // namespace

void Kelto_PresentationMessages::InstallMoviePlayer(Receiver* pxReceiver) { s_pxMoviePlayer = pxReceiver; }

void Kelto_PresentationMessages::InstallDynamicMusic(Receiver* pxReceiver) { s_pxDynamicMusic = pxReceiver; }

bool Kelto_PresentationMessages::ToMoviePlayer(Kelto_Message* pxMessage)
{
    if (!s_pxMoviePlayer)
        return false;
    s_pxMoviePlayer->HandleMessage(pxMessage);
    return true;
}

bool Kelto_PresentationMessages::ToDynamicMusic(Kelto_Message* pxMessage)
{
    if (!s_pxDynamicMusic)
        return false;
    s_pxDynamicMusic->HandleMessage(pxMessage);
    return true;
}
