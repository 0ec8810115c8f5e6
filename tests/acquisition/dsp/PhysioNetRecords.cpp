#include "PhysioNetRecords.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pulvex::test {

namespace {
bool ReadAll(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace

std::string PhysioNetDir()
{
    if (const char* env = std::getenv("PULVEX_SHARED_DATA_DIR"); env && *env)
        return std::string(env) + "/physionet";
    // The shared folder sits beside the repository; a worktree one level deeper finds it
    // from its parent's parent.
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::path dir = fs::path(PULVEX_SOURCE_DIR).parent_path(); !dir.empty();
         dir = dir.parent_path()) {
        if (fs::is_directory(dir / "shared/data/physionet", ec))
            return (dir / "shared/data/physionet").string();
        if (dir == dir.parent_path())
            break;
    }
    return std::string(PULVEX_SHARED_DATA_DIR) + "/physionet";
}

bool ReadFormat212(const std::string& path, int signals, std::vector<std::vector<int>>& out)
{
    std::vector<unsigned char> b;
    if (!ReadAll(path, b))
        return false;
    out.assign(static_cast<size_t>(signals), {});
    auto to12 = [](int v) { return v >= 2048 ? v - 4096 : v; };
    size_t k = 0;
    for (size_t i = 0; i + 2 < b.size(); i += 3) {
        const int s0 = b[i] | ((b[i + 1] & 0x0F) << 8);
        const int s1 = b[i + 2] | ((b[i + 1] & 0xF0) << 4);
        out[k++ % signals].push_back(to12(s0));
        out[k++ % signals].push_back(to12(s1));
    }
    return true;
}

bool ReadBeatAnnotations(const std::string& path, std::vector<int64_t>& beats)
{
    std::vector<unsigned char> b;
    if (!ReadAll(path, b))
        return false;
    beats.clear();
    int64_t t = 0;
    auto word = [&](size_t i) { return static_cast<unsigned>(b[i] | (b[i + 1] << 8)); };
    for (size_t i = 0; i + 1 < b.size();) {
        const unsigned w = word(i);
        i += 2;
        const unsigned type = w >> 10;
        const unsigned inc = w & 0x3FF;
        if (w == 0)
            break;
        if (type == 59) { // SKIP: 32-bit increment, high word first
            if (i + 3 >= b.size())
                break;
            const int64_t hi = word(i), lo = word(i + 2);
            t += static_cast<int32_t>((hi << 16) | lo);
            i += 4;
        } else if (type == 63) { // AUX: inc bytes, padded to even
            i += (inc + 1) & ~1u;
        } else if (type >= 60) { // NUM, SUB, CHN
        } else {
            t += inc;
            if ((type >= 1 && type <= 13) || type == 25 || type == 30 || type == 34 || type == 35 ||
                type == 38)
                beats.push_back(t);
        }
    }
    return true;
}

bool ReadFormat16(const std::string& path, int headerBytes, int signals,
                  std::vector<std::vector<int>>& out)
{
    std::vector<unsigned char> b;
    if (!ReadAll(path, b) || b.size() < static_cast<size_t>(headerBytes))
        return false;
    out.assign(static_cast<size_t>(signals), {});
    size_t k = 0;
    for (size_t i = static_cast<size_t>(headerBytes); i + 1 < b.size(); i += 2)
        out[k++ % signals].push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return true;
}

double MatchScore::Sensitivity() const
{
    const int n = truePositives + falseNegatives;
    return n ? double(truePositives) / n : 0;
}

double MatchScore::PositivePredictivity() const
{
    const int n = truePositives + falsePositives;
    return n ? double(truePositives) / n : 0;
}

MatchScore MatchBeats(const std::vector<double>& reference, const std::vector<double>& detected,
                      double tolerance)
{
    // Both lists are in time order: a greedy walk pairs each reference beat with the nearest
    // unused detection inside the tolerance.
    MatchScore s;
    size_t j = 0;
    for (double r : reference) {
        while (j < detected.size() && detected[j] < r - tolerance) {
            ++s.falsePositives;
            ++j;
        }
        if (j < detected.size() && std::fabs(detected[j] - r) <= tolerance) {
            ++s.truePositives;
            ++j;
        } else {
            ++s.falseNegatives;
        }
    }
    s.falsePositives += static_cast<int>(detected.size() - j);
    return s;
}

std::vector<float> Resample(const std::vector<float>& x, double fromRate, double toRate)
{
    std::vector<float> y;
    if (x.empty())
        return y;
    const size_t n = static_cast<size_t>((x.size() - 1) * toRate / fromRate) + 1;
    y.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double pos = i * fromRate / toRate;
        const size_t k = static_cast<size_t>(pos);
        const double f = pos - k;
        y.push_back(k + 1 < x.size() ? static_cast<float>(x[k] * (1 - f) + x[k + 1] * f) : x[k]);
    }
    return y;
}

} // namespace pulvex::test
