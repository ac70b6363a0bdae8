// Speed of printing a scene of many model elements (the elements of an instanced scene): the
// whole tree built and printed by TinyXML's printer at the end, against each element printed as
// it is made and dropped (what the export does), against a raw fwrite of the same bytes; and the
// numbers of the matrices formatted with printf against writeFixed.
//
//   build/bench/scene_print_bench
#include "util/fixed_text.h"
#include "util/xml_print.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kModels = 100000;

std::string scratchPath() {
    return "/tmp/tolvane-print-bench-" + std::to_string(::getpid()) + ".zvs";
}

// The numbers of model k: a turned and scaled placement on a grid.
void modelNumbers(int k, float numbers[12]) {
    const float angle = float(k % 3600) * 0.1f * 3.14159265f / 180.0f;
    const float scale = 1.0f + float(k % 7) * 0.125f;
    numbers[0] = float(k % 1000) * 60.0f;
    numbers[1] = float(k / 1000) * 60.0f;
    numbers[2] = float(k % 5) * 0.5f;
    const float c = std::cos(angle) * scale;
    const float s = std::sin(angle) * scale;
    const float matrix[9] = {c, s, 0, -s, c, 0, 0, 0, scale};
    for (int i = 0; i < 9; ++i) {
        numbers[3 + i] = matrix[i];
    }
}

std::string fixedText(float value, int decimals, int width) {
    char buffer[kFixedTextCapacity];
    return std::string(buffer, writeFixed(buffer, value, decimals, width));
}

std::string printfText(float value, int decimals, int width) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, "%0*.*f", width, decimals, double(value));
    return std::string(buffer, std::size_t(n));
}

// A model element as the export builds it: comment, scale, mesh name, position and rotation.
TiXmlElement* modelElement(int k) {
    float n[12];
    modelNumbers(k, n);
    auto* model = new TiXmlElement("model");
    model->LinkEndChild(new TiXmlComment(("Instance " + std::to_string(k)).c_str()));
    const auto add = [](TiXmlElement* parent, const char* name, const std::string& text) {
        auto* e = new TiXmlElement(name);
        e->LinkEndChild(new TiXmlText(text));
        parent->LinkEndChild(e);
    };
    add(model, "scale", fixedText(1.0f, 6, 8));
    add(model, "mesh_name", "scene-1.zvmesh");
    add(model, "pos",
        fixedText(n[0], 6, 8) + " " + fixedText(n[1], 6, 8) + " " + fixedText(n[2], 6, 8));
    std::string matrix;
    for (int i = 0; i < 9; ++i) {
        if (i > 0) {
            matrix += ' ';
        }
        matrix += fixedText(n[3 + i], 8, 0);
    }
    auto* rotation = new TiXmlElement("rotation");
    add(rotation, "matrix", matrix);
    model->LinkEndChild(rotation);
    return model;
}

void writeAll(const std::string& bytes) {
    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void reportBytes(benchmark::State& state, std::size_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["models/s"] =
        benchmark::Counter(double(kModels), benchmark::Counter::kIsIterationInvariantRate);
}

// The whole tree, printed by TinyXML's printer into one text, written at the end.
void BM_PrintWholeTree(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        TiXmlDocument doc;
        auto* scene = new TiXmlElement("scene");
        doc.LinkEndChild(scene);
        for (int k = 0; k < kModels; ++k) {
            scene->LinkEndChild(modelElement(k));
        }
        TiXmlPrinter printer;
        doc.Accept(&printer);
        writeAll(printer.Str());
        bytes = printer.Str().size();
    }
    reportBytes(state, bytes);
}

// Each model printed as it is made, then dropped; written a megabyte at a time.
void BM_PrintAsMade(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
        std::string text;
        bytes = 0;
        TiXmlElement scene("scene");
        appendXmlStartTag(scene, 0, text);
        for (int k = 0; k < kModels; ++k) {
            std::unique_ptr<TiXmlElement> model(modelElement(k));
            appendXmlNode(*model, 1, text);
            if (text.size() >= (1u << 20)) {
                std::fwrite(text.data(), 1, text.size(), file);
                bytes += text.size();
                text.clear();
            }
        }
        appendXmlEndTag(scene, 0, text);
        std::fwrite(text.data(), 1, text.size(), file);
        bytes += text.size();
        std::fclose(file);
    }
    reportBytes(state, bytes);
}

// The baseline: the same bytes, already made, written with fwrite a megabyte at a time.
void BM_RawFwriteOfTheSameBytes(benchmark::State& state) {
    static const std::string bytes = [] {
        std::string text;
        TiXmlElement scene("scene");
        appendXmlStartTag(scene, 0, text);
        for (int k = 0; k < kModels; ++k) {
            std::unique_ptr<TiXmlElement> model(modelElement(k));
            appendXmlNode(*model, 1, text);
        }
        appendXmlEndTag(scene, 0, text);
        return text;
    }();
    for (auto _ : state) {
        std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
        for (std::size_t at = 0; at < bytes.size(); at += 1u << 20) {
            std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(1u << 20, bytes.size() - at),
                        file);
        }
        std::fclose(file);
    }
    reportBytes(state, bytes.size());
}

// The twelve numbers of each model: printf's "%08f" and "%.8f" against writeFixed.
void numbers(benchmark::State& state, bool usePrintf) {
    for (auto _ : state) {
        std::size_t length = 0;
        for (int k = 0; k < kModels; ++k) {
            float n[12];
            modelNumbers(k, n);
            for (int i = 0; i < 12; ++i) {
                const int decimals = i < 3 ? 6 : 8;
                const int width = i < 3 ? 8 : 0;
                length += (usePrintf ? printfText(n[i], decimals, width)
                                     : fixedText(n[i], decimals, width))
                              .size();
            }
        }
        benchmark::DoNotOptimize(length);
    }
    state.counters["numbers/s"] =
        benchmark::Counter(double(kModels) * 12, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_NumbersPrintf(benchmark::State& state) {
    numbers(state, true);
}
void BM_NumbersWriteFixed(benchmark::State& state) {
    numbers(state, false);
}

BENCHMARK(BM_PrintWholeTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintAsMade)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawFwriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NumbersPrintf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NumbersWriteFixed)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(scratchPath().c_str());
    return 0;
}
