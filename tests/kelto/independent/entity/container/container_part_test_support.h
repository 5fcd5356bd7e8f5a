#ifndef CONTAINER_PART_TEST_SUPPORT_H
#define CONTAINER_PART_TEST_SUPPORT_H

// Single parts made through the registry under a parent that records what it is told, with the
// container system's timers and ticks run on a stepped clock.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

namespace container_part_test
{
// A collection stand-in: records SetEnabled with the game time, and answers colour requests with
// a set modulation (or not at all).
class RecordingParent : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    void SetEnabled(bool bEnabled) override
    {
        Kelto_ClientContainerInstance::SetEnabled(bEnabled);
        m_axEnabled.push_back({bEnabled, Kelto_Timers::GetGameTime()});
    }
    bool IsGraphColourActive(Kelto_ContainerColourModulation& rxColour) override
    {
        ++m_iAsked;
        if (m_pxGraphColour)
            return m_pxGraphColour->IsGraphColourActive(rxColour);
        if (!m_bTinting)
            return false;
        rxColour *= m_xTint;
        return true;
    }
    struct Change
    {
        bool bEnabled;
        f32 fTime;
    };
    std::vector<Change> m_axEnabled;
    bool m_bTinting = false;
    Kelto_ContainerColourModulation m_xTint;
    Kelto_ClientContainerInstance* m_pxGraphColour = nullptr;
    int m_iAsked = 0;
};

class PartFixture : public container_test::ContainerFixture
{
protected:
    static const u32 uGUID = 12300;

    void SetUp() override
    {
        ContainerFixture::SetUp();
        Kelto_Resource_System::SetCurrentResourceBank(uBANK);
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxInterface = std::make_unique<Kelto_ContainerInterface_ClientInstance>();
        m_pxParent = std::make_unique<RecordingParent>(nullptr, m_pxInterface.get(), nullptr);
        m_pxParent->SetUniqueID(0);
    }
    void TearDown() override
    {
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        m_apxParts.clear();
        m_pxParent.reset();
        m_pxInterface.reset();
        Kelto_Container_System::Reset();
        Kelto_Timers::SetGameTimeScale(1.0f);
        ContainerFixture::TearDown();
    }

    // The definition of that kind and hash, loaded, for the test to fill in.
    template <class TDefinition>
    TDefinition& Define(u32 uClassification, u32 uHash)
    {
        EXPECT_TRUE(container_test::AddPart(uClassification, uHash));
        return *static_cast<TDefinition*>(Kelto_Container_System::FindContainer(uHash));
    }
    // A part of the loaded definition under the recording parent, not yet initialised.
    template <class T>
    T* Make(u32 uHash)
    {
        Kelto_ClientContainerInstance* px = Kelto_Container_System::CreateClientInstance(uHash, m_pxInterface.get(), m_pxParent.get());
        EXPECT_NE(px, nullptr);
        if (!px)
            return nullptr;
        m_apxParts.push_back(px);
        px->SetUniqueID((u32)m_apxParts.size());
        return static_cast<T*>(px);
    }
    void Initialise(Kelto_ClientContainerInstance& rxPart)
    {
        Kelto_ContainerInitialiseContext xContext;
        xContext.m_uOwnerGuid = uGUID;
        rxPart.Initialise(m_pxParent.get(), xContext);
    }
    template <class T>
    T* MakeInitialised(u32 uHash)
    {
        T* px = Make<T>(uHash);
        if (px)
            Initialise(*px);
        return px;
    }
    void Destroy(Kelto_ClientContainerInstance* pxPart)
    {
        for (auto it = m_apxParts.begin(); it != m_apxParts.end(); ++it)
            if (*it == pxPart)
            {
                m_apxParts.erase(it);
                break;
            }
        Kelto_Container_System::DestroyClientInstance(pxPart);
    }
    // Frames of that length, each followed by the container system's timers and ticks.
    void Run(u32 uFrames, f32 fSeconds = 0.05f)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            m_xClock.StepFrames(1, fSeconds);
            Kelto_Container_System::UpdateTimers();
            Kelto_Container_System::UpdateTick();
        }
    }

    Kelto_TestClock m_xClock;
    std::unique_ptr<Kelto_ContainerInterface_ClientInstance> m_pxInterface;
    std::unique_ptr<RecordingParent> m_pxParent;
    std::vector<Kelto_ClientContainerInstance*> m_apxParts;
};
} // namespace container_part_test

#endif
