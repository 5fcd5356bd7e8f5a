#ifndef KELTO_TEST_CHAT_H
#define KELTO_TEST_CHAT_H

// A chat platform that carries nothing: the chat core's own checks, ring and
// texts run without any voice or text transport behind them.

#include "kelto/independent/network/online/kelto_chat.h"

class Kelto_TestQuietChat : public Kelto_Chat
{
public:
    u32 GetClassHash() const override { return 0x7E570003u; }
    void PlatformInitialise() override { SetMagicNumber(KELTO_CHAT_MAGIC_NUMBER); }
    void PlatformShutdown() override { SetMagicNumber(0); }
    void PlatformUpdate() override {}
    void AddPlayer(const Kelto_NetPlayerID&) override {}
    void RemovePlayer(const Kelto_NetPlayerID&) override {}
    bool IsPlayerTalking(const Kelto_NetPlayerID&) override { return false; }
    bool IsLocalMicAttached() override { return false; }
};

#endif
