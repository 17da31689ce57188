// Our JPEG decoder beside libjpeg-turbo on the same files, for the record.
// The pictures are made here (gradients, bars and texture) and compressed with libjpeg
// at quality 85; both decoders produce 4-byte blue, green, red, x pixels. 1080 and 3000
// rows are not whole 4:2:0 MCU rows, 1021 x 765 no whole MCUs at all.
#include "engine/images/JpegDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sample {
    const char* name;
    int width, height;
    int h, v; // luma sampling
    std::vector<uint8_t> file;
};

// A photo-like picture: smooth gradients, hard-edged bars and fine texture (hashed
// noise), so that the scan holds the mix of short and long codes of real pictures.
std::vector<uint8_t> MakeRgb(int width, int height)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    uint32_t seed = 0x2545F491u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16; // -16..15
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            int r = (y / 16) % 3 == 1 ? 200 : x * 255 / width;
            int g = y * 255 / height;
            int b = (x / 24) % 2 ? 255 - (x + y) % 256 : (x + y) % 256;
            if (((x / 64) + (y / 64)) % 4 == 0) { // textured patches
                r += noise;
                g += noise / 2 + ((x ^ y) & 15);
                b -= noise;
            } else {
                r += noise / 4;
                g += noise / 4;
                b += noise / 4;
            }
            p[0] = uint8_t(std::clamp(r, 0, 255));
            p[1] = uint8_t(std::clamp(g, 0, 255));
            p[2] = uint8_t(std::clamp(b, 0, 255));
        }
    return rgb;
}

std::vector<uint8_t> Compress(int width, int height, int h, int v)
{
    std::vector<uint8_t> rgb = MakeRgb(width, height);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[size_t(c.next_scanline) * width * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> file(out, out + outSize);
    free(out);
    return file;
}

std::vector<Sample>& Samples()
{
    static std::vector<Sample> samples = [] {
        std::vector<Sample> s = {{"1920x1080_444", 1920, 1080, 1, 1, {}},
                                 {"1920x1080_420", 1920, 1080, 2, 2, {}},
                                 {"4000x3000_444", 4000, 3000, 1, 1, {}},
                                 {"4000x3000_420", 4000, 3000, 2, 2, {}},
                                 {"1021x765_422", 1021, 765, 2, 1, {}}};
        for (Sample& x : s)
            x.file = Compress(x.width, x.height, x.h, x.v);
        return s;
    }();
    return samples;
}

void Ours(benchmark::State& state, int index)
{
    const Sample& s = Samples()[size_t(index)];
    for (auto _ : state) {
        JpegDecoder decoder;
        int w = 0, h = 0;
        std::unique_ptr<uint8_t[]> pixels;
        if (!decoder.ReadHeader(s.file.data(), s.file.size(), w, h) || !decoder.Decode() ||
            !decoder.TakeImage(w, h, pixels)) {
            state.SkipWithError(decoder.LastError().c_str());
            break;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * s.width * s.height * 4);
}

void Libjpeg(benchmark::State& state, int index)
{
    const Sample& s = Samples()[size_t(index)];
    std::vector<uint8_t> pixels(size_t(s.width) * s.height * 4);
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, s.file.data(), (unsigned long)s.file.size());
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = &pixels[size_t(d.output_scanline) * s.width * 4];
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * s.width * s.height * 4);
}

// Prints, after the usual table, how many times longer our decoder takes per picture:
// the ratio of the fastest repetitions' CPU times (on a busy machine the minimum is the
// measure least disturbed by other work; wall time is disturbed more than CPU time).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                m_Min[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration)
                m_Last[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Sample& s : Samples()) {
            const double ours = Time(std::string("ours/") + s.name);
            const double turbo = Time(std::string("libjpeg-turbo/") + s.name);
            if (ours > 0 && turbo > 0)
                std::printf("%-16s ours / libjpeg-turbo = %.2f (CPU time)\n", s.name, ours / turbo);
        }
    }

private:
    double Time(const std::string& name) const
    {
        const auto min = m_Min.find(name);
        if (min != m_Min.end())
            return min->second;
        const auto last = m_Last.find(name);
        return last != m_Last.end() ? last->second : 0.0;
    }

    std::map<std::string, double> m_Min;
    std::map<std::string, double> m_Last;
};

} // namespace

int main(int argc, char** argv)
{
    // Our decoder allocates its picture per call (it hands it out), libjpeg writes into one
    // buffer made before the loop. Keep freed blocks in the heap so that ours reuses the
    // same pages too: otherwise a 48 MB picture costs its page faults every time (far more
    // than the decoding on some virtual machines), which is the system's cost, not ours.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (size_t i = 0; i < Samples().size(); ++i) {
        for (const bool ours : {true, false})
            benchmark::RegisterBenchmark((std::string(ours ? "ours/" : "libjpeg-turbo/") + Samples()[i].name).c_str(),
                                         ours ? Ours : Libjpeg, int(i))
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return *std::min_element(v.begin(), v.end());
                })
                ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
