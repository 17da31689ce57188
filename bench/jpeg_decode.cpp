// Our JPEG decoder beside libjpeg-turbo on the same files, for the record.
// The pictures are made here (a pattern of gradients and bars) and compressed with
// libjpeg at quality 85; both decoders produce 4-byte blue, green, red, x pixels.
#include "engine/images/JpegDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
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

std::vector<uint8_t> Compress(int width, int height, int h, int v)
{
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t((y / 16) % 3 == 1 ? 200 : x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t((x / 24) % 2 ? 255 - (x + y) % 256 : (x + y) % 256);
        }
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
        std::vector<Sample> s = {{"1024x768_444", 1024, 768, 1, 1, {}},
                                 {"1024x768_420", 1024, 768, 2, 2, {}},
                                 {"256x256_422", 256, 256, 2, 1, {}}};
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

// Prints, after the usual table, how many times longer our decoder takes per picture
// (CPU time, which a busy machine disturbs less than wall time).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                m_Times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Sample& s : Samples()) {
            const auto ours = m_Times.find(std::string("ours/") + s.name);
            const auto turbo = m_Times.find(std::string("libjpeg-turbo/") + s.name);
            if (ours != m_Times.end() && turbo != m_Times.end() && turbo->second > 0)
                std::printf("%-14s ours / libjpeg-turbo = %.2f (CPU time)\n", s.name, ours->second / turbo->second);
        }
    }

private:
    std::map<std::string, double> m_Times;
};

} // namespace

int main(int argc, char** argv)
{
    for (size_t i = 0; i < Samples().size(); ++i) {
        benchmark::RegisterBenchmark((std::string("ours/") + Samples()[i].name).c_str(), Ours, int(i))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("libjpeg-turbo/") + Samples()[i].name).c_str(), Libjpeg,
                                     int(i))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
