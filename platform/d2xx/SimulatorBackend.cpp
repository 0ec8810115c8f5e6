#include "platform/d2xx/SimulatorBackend.h"

#include "platform/d2xx/SimulatedDevice.h"
#include "platform/ipc/NamedLock.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace d2xx {

namespace {

struct TJournal {
    std::mutex Lock;
    std::vector<std::uint8_t> Commands;
};

TJournal*& JournalSlot()
{
    static auto* journal = new TJournal;
    return journal;
}

TJournal& Journal()
{
    return *JournalSlot();
}

std::shared_ptr<const std::vector<int>> LoadSamples(const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto samples = std::make_shared<std::vector<int>>();
    std::ifstream file(path);
    if (!file)
        std::fprintf(stderr, "QORVEL3_SIMULATOR: cannot read samples from %s\n", path.c_str());
    double value = 0;
    while (file >> value)
        samples->push_back(static_cast<int>(value));
    return samples;
}

class TSimulatorBackend : public TBridgeBackend {
public:
    explicit TSimulatorBackend(const TSimulatorConfig& config)
        : FConfig(std::make_shared<const TSimulatorConfig>(config)),
          FSamples(LoadSamples(config.SampleFile))
    {
    }

    FT_STATUS CreateDeviceInfoList(DWORD& count) override
    {
        if (FConfig->Has(TSimulatorFaultKind::LockHeld))
            HoldOpenLock();
        if (FConfig->Has(TSimulatorFaultKind::ListFail))
            return FT_IO_ERROR;
        count = FConfig->Has(TSimulatorFaultKind::NoBridge) ? 0 : FConfig->Bridges;
        return FT_OK;
    }

    FT_STATUS SerialNumber(DWORD index, char* serial) override
    {
        if (FConfig->Has(TSimulatorFaultKind::NoBridge) ||
            index >= static_cast<DWORD>(FConfig->Bridges))
            return FT_DEVICE_NOT_FOUND;
        if (FConfig->ForBridge(TSimulatorFaultKind::SerialUnreadable, static_cast<int>(index)))
            return FT_EEPROM_READ_FAILED;
        std::string text = SimulatedSerialNumber(static_cast<int>(index));
        std::memcpy(serial, text.c_str(), text.size() + 1);
        return FT_OK;
    }

    FT_STATUS OpenBySerial(const char* serial, std::unique_ptr<TBridgePort>& port) override
    {
        if (FConfig->Has(TSimulatorFaultKind::NoBridge))
            return FT_DEVICE_NOT_FOUND;
        for (int bridge = 0; bridge < FConfig->Bridges; ++bridge) {
            if (SimulatedSerialNumber(bridge) != serial)
                continue;
            if (FConfig->ForBridge(TSimulatorFaultKind::OpenRefused, bridge))
                return FT_DEVICE_NOT_OPENED;
            port = std::make_unique<TSimulatedDevice>(FConfig, bridge, FSamples);
            return FT_OK;
        }
        return FT_DEVICE_NOT_FOUND;
    }

private:
    // Stands for another process that opens a device and does not let go.
    void HoldOpenLock()
    {
        std::lock_guard lock(FLockGuard);
        if (FHeldLock)
            return;
        FHeldLock = std::make_unique<ipc::TNamedLock>("QORVEL3_OPEN_MUTEX");
        if (FHeldLock->Create())
            FHeldLock->Wait(0);
    }

    std::shared_ptr<const TSimulatorConfig> FConfig;
    std::shared_ptr<const std::vector<int>> FSamples;
    std::mutex FLockGuard;
    std::unique_ptr<ipc::TNamedLock> FHeldLock;
};

struct TChoice {
    std::mutex Lock;
    std::shared_ptr<TBridgeBackend> InProcess;
    std::string EnvironmentText;
    std::shared_ptr<TBridgeBackend> FromEnvironment;
};

TChoice*& ChoiceSlot()
{
    static auto* choice = new TChoice;
    return choice;
}

TChoice& Choice()
{
    return *ChoiceSlot();
}

} // namespace

void ReleaseSimulatorState()
{
    delete JournalSlot();
    JournalSlot() = nullptr;
    delete ChoiceSlot();
    ChoiceSlot() = nullptr;
}

std::shared_ptr<TBridgeBackend> MakeSimulatorBackend(const TSimulatorConfig& config)
{
    return std::make_shared<TSimulatorBackend>(config);
}

void JournalCommand(std::uint8_t command)
{
    auto& journal = Journal();
    std::lock_guard lock(journal.Lock);
    journal.Commands.push_back(command);
}

std::vector<std::uint8_t> SimulatorCommands()
{
    auto& journal = Journal();
    std::lock_guard lock(journal.Lock);
    return journal.Commands;
}

void SetSimulatorConfig(const TSimulatorConfig& config)
{
    auto backend = MakeSimulatorBackend(config);
    {
        auto& journal = Journal();
        std::lock_guard lock(journal.Lock);
        journal.Commands.clear();
    }
    auto& choice = Choice();
    std::lock_guard lock(choice.Lock);
    choice.InProcess.swap(backend);
}

void ClearSimulatorConfig()
{
    std::shared_ptr<TBridgeBackend> old;
    {
        auto& journal = Journal();
        std::lock_guard lock(journal.Lock);
        journal.Commands.clear();
    }
    auto& choice = Choice();
    std::lock_guard lock(choice.Lock);
    choice.InProcess.swap(old);
}

std::shared_ptr<TBridgeBackend> CurrentBackend()
{
    auto& choice = Choice();
    std::lock_guard lock(choice.Lock);
    if (choice.InProcess)
        return choice.InProcess;
    const char* text = std::getenv("QORVEL3_SIMULATOR");
    if (!text)
        return FtdiBackend();
    if (!choice.FromEnvironment || choice.EnvironmentText != text) {
        TSimulatorConfig config;
        std::string error;
        if (!ParseSimulatorConfig(text, config, &error))
            std::fprintf(stderr, "QORVEL3_SIMULATOR: %s; using the defaults\n", error.c_str());
        choice.EnvironmentText = text;
        choice.FromEnvironment = MakeSimulatorBackend(config);
    }
    return choice.FromEnvironment;
}

} // namespace d2xx
