// Rays per second of the stand-in renderer on the demo scene and on a scene of 2,000,000
// triangles, and the demo's render time at its own size and default samples.
#include "renderer/render.h"
#include "renderer/scene_reader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Created once per process and never removed, so the scene and mesh files cached inside it are
// reused by later runs.
std::string scratch() {
    static const std::string dir = [] {
        const fs::path d = fs::temp_directory_path() / "tolvane-renderer-bench";
        fs::create_directories(d);
        return d.string();
    }();
    return dir;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The demo as the plug-in exports it, with the size replaced and the render region removed
// when `width` is not 0.
std::string demoScene(int width, int height) {
    const std::string path = scratch() + "/demo/demo.zvs";
    // The demo is exported by the host program only when its file is missing, so later runs reuse
    // the first export.
    if (!fs::exists(path)) {
        const std::string command =
            std::string(TOLVANE_HOST_PROGRAM) + " export --demo '" + path + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("the demo export failed");
        }
    }
    // Width 0 keeps the export as it stands, with its own size and render region.
    if (width == 0) {
        return path;
    }
    std::string text = readText(path);
    const std::size_t region = text.find("<render_region>");
    if (region != std::string::npos) {
        // 16 is the length of "</render_region>", so the erase runs through the closing tag.
        text.erase(region, text.find("</render_region>") + 16 - region);
    }
    // The export must hold exactly "<width>800</width>" (18 characters) and "<height>600</height>"
    // (20); otherwise find returns npos and replace throws std::out_of_range.
    text.replace(text.find("<width>800</width>"), 18,
                 "<width>" + std::to_string(width) + "</width>");
    text.replace(text.find("<height>600</height>"), 20,
                 "<height>" + std::to_string(height) + "</height>");
    // Rewritten on every call, so each size asked for replaces the last one.
    const std::string small = scratch() + "/demo/demo_small.zvs";
    writeText(small, text);
    return small;
}

// A wavy grid of 1000 x 1000 quadrangles (2,000,000 triangles) under the sun and sky.
std::string largeScene() {
    const std::string path = scratch() + "/large.zvs";
    // Only the scene file is checked. The mesh is written before it, so a run stopped in between
    // leaves no scene and builds both again.
    if (fs::exists(path)) {
        return path;
    }
    ZarvexMesh m;
    m.num_uv_mappings = 1;
    m.used_materials = {"Grey"};
    m.uv_set_names = {{"default", 0}};
    const int n = 1000;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            // The 1001 x 1001 vertices map the indices 0..1000 onto -5..5; for example, x = 500
            // gives fx = 0.
            const float fx = float(x) / n * 10 - 5, fy = float(y) / n * 10 - 5;
            m.verts.push_back({fx, fy, 0.2f * std::sin(fx * 3) * std::cos(fy * 2)});
            m.uv_pairs.push_back({float(x) / n, float(y) / n});
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The corners of quadrangle (x, y) are a, its right neighbour b, c one row up and one
            // to the right, and d one row up; at x = y = 0 they are 0, 1, 1002 and 1001. Positions
            // and UV pairs share the indices, since each vertex has one UV.
            const std::uint32_t a = std::uint32_t(y * (n + 1) + x), b = a + 1,
                                c = a + std::uint32_t(n) + 2, d = a + std::uint32_t(n) + 1;
            m.triangles.push_back({{a, b, c}, {a, b, c}, 0});
            m.triangles.push_back({{a, c, d}, {a, c, d}, 0});
        }
    }
    writeMeshFile(scratch() + "/large.zvmesh", m);
    // The scene names the mesh by a path relative to itself, so large.zvmesh must stay beside
    // large.zvs.
    writeText(path,
              "<scene><renderer_settings><width>320</width><height>240</height>"
              "</renderer_settings><camera><pos>0 -8 3</pos><up>0 0.35 0.94</up>"
              "<forwards>0 0.94 -0.35</forwards></camera><skylight><sundir>0.5 -0.3 0.8</sundir>"
              "</skylight><material><name>Grey</name><diffuse><albedo><constant><uniform>"
              "<value>0.7</value></uniform></constant></albedo></diffuse></material><mesh>"
              "<name>large</name><external><path>large.zvmesh</path></external></mesh><model>"
              "<mesh_name>large</mesh_name></model></scene>");
    return path;
}

zr::Scene load(const std::string& path) {
    zr::Scene scene;
    zr::Diagnostics d;
    if (!zr::readScene(path, zr::ReadOptions(), scene, d)) {
        // Only the first diagnostic is reported.
        throw std::runtime_error(d.errors.at(0));
    }
    return scene;
}

void renderBench(benchmark::State& state, const zr::Scene& scene, int samples) {
    zr::RenderOptions options;
    options.samplesPerPixel = samples;
    // Summed over all iterations, so the counter divides all rays by the renderer's own measured
    // seconds, not by the benchmark's timer.
    double rays = 0, seconds = 0;
    for (auto _ : state) {
        const zr::RenderResult r = zr::render(scene, options);
        rays += double(r.rays);
        seconds += r.seconds;
        benchmark::DoNotOptimize(r.rgb.data());
    }
    state.counters["rays_per_second"] = benchmark::Counter(rays / seconds);
}

void BM_DemoRays(benchmark::State& state) {
    // A small size at 4 samples keeps each iteration short.
    renderBench(state, load(demoScene(200, 150)), 4);
}
BENCHMARK(BM_DemoRays)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LargeMeshRays(benchmark::State& state) {
    renderBench(state, load(largeScene()), 4);
}
// Two iterations only, since one render of 2,000,000 triangles is long.
BENCHMARK(BM_LargeMeshRays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The demo as ./tolvane.sh demo renders it: its own size and region, the default samples.
void BM_DemoDefault(benchmark::State& state) {
    renderBench(state, load(demoScene(0, 0)), 16);
}
BENCHMARK(BM_DemoDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
