#ifndef KELTO_PRESENTATIONMESSAGES_H
#define KELTO_PRESENTATIONMESSAGES_H

// Where the full-screen movie player and the dynamic music system take the
// messages that level logic sends them: a movie to play (212) on the clients, a
// music track (107) on the clients and a music automation (134) on the server.
// Each system installs itself here once it exists; until then the message ends
// where it arrives.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

class Kelto_PresentationMessages
{
public:
    class Receiver
    {
    public:
        virtual ~Receiver() {}
        virtual void HandleMessage(Kelto_Message* pxMessage) = 0;
    };

    // Null removes it; the caller keeps ownership.
    static void InstallMoviePlayer(Receiver* pxReceiver);
    static void InstallDynamicMusic(Receiver* pxReceiver);
    // Hand the message to the system when it is installed; false when it is not.
    static bool ToMoviePlayer(Kelto_Message* pxMessage);
    static bool ToDynamicMusic(Kelto_Message* pxMessage);
};

#endif
