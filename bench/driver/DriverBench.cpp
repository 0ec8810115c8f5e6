// Driver hot paths: stream decoding against the link's byte rate, and the CPU the data
// thread takes per second of streaming. --quick runs a short version for CI.

#include "driver/QorvelDriver.h"
#include "driver/StreamDecoder.h"
#include "platform/d2xx/SimulatorConfig.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double LinkBytesPerSecond = 125000.0 / 10; // 8N1: ten bits a byte

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void DecoderThroughput(std::size_t frames)
{
    std::vector<std::uint8_t> stream;
    stream.reserve(frames * 4);
    for (std::size_t i = 0; i < frames; ++i) {
        int a = static_cast<int>(i & 0xFFF), b = static_cast<int>((i * 7) & 0xFFF);
        stream.insert(stream.end(), {static_cast<std::uint8_t>(a & 0x3F),
                                     static_cast<std::uint8_t>(0x40 | (a >> 6)),
                                     static_cast<std::uint8_t>(0x80 | (b & 0x3F)),
                                     static_cast<std::uint8_t>(0xC0 | (b >> 6))});
    }
    qorvel::TFrameRing ring;
    ring.Allocate();
    qorvel::TStreamDecoder decoder;
    decoder.Reset(3, ring);
    std::size_t read = 0;
    auto start = std::chrono::steady_clock::now();
    // As the data thread does: 256 bytes at a time, the host draining in between.
    for (std::size_t at = 0; at < stream.size(); at += 256) {
        decoder.Put(stream.data() + at, std::min<std::size_t>(256, stream.size() - at));
        while (ring.Next())
            ++read;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double rate = stream.size() / seconds;
    std::printf("decoder: %zu bytes in %.4f s = %.3g bytes/s, %.0f x the link's 12500 bytes/s "
                "(%zu frames out)\n",
                stream.size(), seconds, rate, rate / LinkBytesPerSecond, read);
}

void DataThreadCpu(int seconds)
{
    auto folder =
        std::filesystem::temp_directory_path() / ("qorvel_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    d2xx::SetSimulatorConfig({}); // the pulse oximeter in real time
    qorvel::Attach("qorvel_v3.so");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    if (!cb || !qorvel::Start(cb, 3)) {
        std::printf("data thread: device did not start\n");
        return;
    }
    double processBefore = CpuSeconds(RUSAGE_SELF), hostBefore = CpuSeconds(RUSAGE_THREAD);
    std::size_t frames = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (qorvel::Read(cb))
            ++frames;
    }
    double thread =
        (CpuSeconds(RUSAGE_SELF) - processBefore) - (CpuSeconds(RUSAGE_THREAD) - hostBefore);
    qorvel::Stop(cb);
    qorvel::Close(cb);
    qorvel::Detach();
    d2xx::ClearSimulatorConfig();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    std::printf("data thread: %.2f ms CPU per second of streaming (%d s, %zu frames, simulated "
                "device included)\n",
                thread * 1000.0 / seconds, seconds, frames);
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    DecoderThroughput(quick ? 200000 : 5000000);
    DataThreadCpu(quick ? 1 : 10);
    return 0;
}
