#ifndef KELTO_PC_STEAMWORKSCALLBACK_H
#define KELTO_PC_STEAMWORKSCALLBACK_H

// One wrapper for every game-platform notification this layer handles. An
// instance is a static object holding a plain handler; its owner either
// registers it as a callback (the handler runs for every such notification) or
// binds it to one asynchronous call (the handler runs once, when that call
// completes). Destroying an instance neither unregisters nor unbinds it.

#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"

class Kelto_PC_SteamworksCallbackCore : public Kelto_PC_SteamCallbackBase
{
public:
    enum Type : u32
    {
        TYPE_NOT_SET = 0,
        TYPE_CALLBACK = 1,
        TYPE_CALLRESULT = 2,
    };

    void Run(void* pvParam, bool bIOFailure, Kelto_PC_SteamAPICall xSteamAPICall) override;
    void Run(void* pvParam) override;
    virtual void Register(bool bGameServer);
    virtual void Unregister();
    virtual void Set(Kelto_PC_SteamAPICall xSteamAPICall);
    virtual void Unset();

    Kelto_PC_SteamAPICall GetAPICall() const { return m_xAPICall; }
    Type GetType() const { return m_eType; }

protected:
    Kelto_PC_SteamworksCallbackCore(s32 iCallbackID) : m_iCallbackID(iCallbackID) {}
    virtual void CallHandler(void* pvParam) = 0;

private:
    Kelto_PC_SteamAPICall m_xAPICall = 0;
    Type m_eType = TYPE_NOT_SET;
    const s32 m_iCallbackID;
};

template <class T>
class Kelto_PC_SteamworksCallback final : public Kelto_PC_SteamworksCallbackCore
{
public:
    typedef void (*Handler)(T* pxParam);

    explicit Kelto_PC_SteamworksCallback(Handler pfHandler)
        : Kelto_PC_SteamworksCallbackCore(T::kiCallbackID), m_pfHandler(pfHandler)
    {
    }
    int GetCallbackSizeBytes() override { return (int)sizeof(T); }

private:
    void CallHandler(void* pvParam) override
    {
        if (m_pfHandler)
            m_pfHandler(static_cast<T*>(pvParam));
    }

    Handler m_pfHandler;
};

#endif
