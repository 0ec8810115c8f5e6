#include "platform/d2xx/SimulatorConfig.h"

#include <charconv>
#include <cstdio>

namespace d2xx {

namespace {

struct TFaultName {
    std::string_view Name;
    TSimulatorFaultKind Kind;
};

constexpr TFaultName FaultNames[] = {
    {"nobridge", TSimulatorFaultKind::NoBridge},
    {"listfail", TSimulatorFaultKind::ListFail},
    {"serial", TSimulatorFaultKind::SerialUnreadable},
    {"open", TSimulatorFaultKind::OpenRefused},
    {"baud", TSimulatorFaultKind::BaudRefused},
    {"data", TSimulatorFaultKind::DataRefused},
    {"timeouts", TSimulatorFaultKind::TimeoutsRefused},
    {"latency", TSimulatorFaultKind::LatencyRefused},
    {"querywrite", TSimulatorFaultKind::QueryWriteFails},
    {"queryread", TSimulatorFaultKind::QueryReadFails},
    {"short", TSimulatorFaultKind::ShortReply},
    {"long", TSimulatorFaultKind::LongReply},
    {"markers", TSimulatorFaultKind::MarkersBetweenPairs},
    {"markerinpair", TSimulatorFaultKind::MarkerInsidePair},
    {"chanwrite", TSimulatorFaultKind::ChannelWriteFails},
    {"chanread", TSimulatorFaultKind::ChannelReadFails},
    {"chanshort", TSimulatorFaultKind::ChannelShortReply},
    {"wrongname", TSimulatorFaultKind::WrongName},
    {"longname", TSimulatorFaultKind::LongName},
    {"maskwrite", TSimulatorFaultKind::MaskWriteFails},
    {"maskread", TSimulatorFaultKind::MaskReadFails},
    {"masknoreply", TSimulatorFaultKind::MaskNoReply},
    {"maskrefused", TSimulatorFaultKind::MaskRefused},
    {"startwrite", TSimulatorFaultKind::StartWriteFails},
    {"lose", TSimulatorFaultKind::LoseByte},
    {"extra", TSimulatorFaultKind::ExtraByte},
    {"burst", TSimulatorFaultKind::Burst},
    {"unplug", TSimulatorFaultKind::Unplug},
    {"lockheld", TSimulatorFaultKind::LockHeld},
};

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

template <typename T> bool ParseNumber(std::string_view text, T& value)
{
    T parsed{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

bool Fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool ParseFault(std::string_view text, TSimulatorConfig& config, std::string* error)
{
    std::string_view name = text;
    TSimulatorFault fault;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
        name = text.substr(0, colon);
        if (!ParseNumber(text.substr(colon + 1), fault.Param) || fault.Param < 0)
            return Fail(error, "bad fault parameter: " + std::string(text));
    }
    for (const auto& entry : FaultNames) {
        if (entry.Name == name) {
            fault.Kind = entry.Kind;
            config.Faults.push_back(fault);
            return true;
        }
    }
    return Fail(error, "unknown fault: " + std::string(name));
}

} // namespace

bool TSimulatorConfig::Has(TSimulatorFaultKind kind) const
{
    for (const auto& fault : Faults)
        if (fault.Kind == kind)
            return true;
    return false;
}

const TSimulatorFault* TSimulatorConfig::ForBridge(TSimulatorFaultKind kind, int bridge) const
{
    for (const auto& fault : Faults)
        if (fault.Kind == kind && (fault.Param < 0 || fault.Param == bridge))
            return &fault;
    return nullptr;
}

std::int64_t TSimulatorConfig::Param(TSimulatorFaultKind kind, std::int64_t fallback) const
{
    for (const auto& fault : Faults)
        if (fault.Kind == kind)
            return fault.Param < 0 ? fallback : fault.Param;
    return fallback;
}

bool ParseSimulatorConfig(std::string_view text, TSimulatorConfig& config, std::string* error)
{
    TSimulatorConfig parsed;
    text = TrimSpaces(text);
    if (text.empty() || text == "1") {
        config = parsed;
        return true;
    }
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view item = TrimSpaces(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty())
            continue;
        auto equals = item.find('=');
        if (equals == std::string_view::npos)
            return Fail(error, "expected key=value: " + std::string(item));
        std::string_view key = TrimSpaces(item.substr(0, equals));
        std::string_view value = TrimSpaces(item.substr(equals + 1));
        bool ok = true;
        if (key == "hr")
            ok = ParseNumber(value, parsed.HeartRate) && parsed.HeartRate >= 20 &&
                 parsed.HeartRate <= 220;
        else if (key == "var")
            ok = ParseNumber(value, parsed.Variability) && parsed.Variability >= 0 &&
                 parsed.Variability <= 5;
        else if (key == "seed")
            ok = ParseNumber(value, parsed.Seed);
        else if (key == "speed")
            ok = ParseNumber(value, parsed.Speed) && parsed.Speed > 0 && parsed.Speed <= 1000;
        else if (key == "bridges")
            ok = ParseNumber(value, parsed.Bridges) && parsed.Bridges >= 0 && parsed.Bridges <= 16;
        else if (key == "channels")
            ok = ParseNumber(value, parsed.ChannelCount) && parsed.ChannelCount <= 64;
        else if (key == "file")
            parsed.SampleFile = std::string(value);
        else if (key == "fault") {
            while (!value.empty()) {
                auto plus = value.find('+');
                if (!ParseFault(TrimSpaces(value.substr(0, plus)), parsed, error))
                    return false;
                value =
                    plus == std::string_view::npos ? std::string_view() : value.substr(plus + 1);
            }
        } else
            return Fail(error, "unknown key: " + std::string(key));
        if (!ok)
            return Fail(error, "bad value: " + std::string(item));
    }
    config = std::move(parsed);
    return true;
}

std::string SimulatedSerialNumber(int bridge)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "QV3SIM%02d", bridge);
    return serial;
}

} // namespace d2xx
