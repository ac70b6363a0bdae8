// Speed of the export core: mesh extraction of a grid of 1,000,000 quadrangles with and without
// smoothing (gathering alone, with the file write, and with an ordered-map deduplication for
// comparison), whole exports of documents of many small objects with one instance each, and
// export jobs over frame ranges. Each goal has its raw-I/O baseline measured in the same run:
//
//   build/bench/export_bench --benchmark_filter=Grid
//   build/bench/export_bench --benchmark_filter='ExportMeshGrid|FwriteGridBytes'
//   build/bench/export_bench --benchmark_filter='ExportDocument/.*nogeometry:0|RawFiles'
//   build/bench/export_bench --benchmark_filter='ExportFrames|ExportKeptFrame'
//
#include "export/exporter.h"
#include "headless/host.h"
#include "objects/instance.h"
#include "objects/instance_ids.h"
#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/plugin_ids.h"
#include "util/xml_parse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <random>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kGridSide = 1000;

// The deduplication the export used to do: ordered maps keyed by the float tuples. Kept here
// only, to put the hashing's gain on record.
class MapDeduplicator final : public MeshDeduplicator {
public:
    void reserve(std::size_t, std::size_t) override {}
    uint32_t vertex(ZarvexMesh& mesh, const ZarvexVec3& p, const ZarvexVec3& n,
                    bool smoothed) override {
        const auto key = smoothed ? std::make_tuple(p.x, p.y, p.z, n.x, n.y, n.z)
                                  : std::make_tuple(p.x, p.y, p.z, 0.0f, 0.0f, 0.0f);
        const auto [it, isNew] = vertices_.emplace(key, uint32_t(mesh.verts.size()));
        if (isNew) {
            mesh.verts.push_back(p);
            if (smoothed) {
                mesh.normals.push_back(n);
            }
        }
        return it->second;
    }
    uint32_t uv(ZarvexMesh& mesh, const ZarvexUVPair& t) override {
        const auto [it, isNew] =
            uvs_.emplace(std::make_pair(t.u, t.v), uint32_t(mesh.uv_pairs.size()));
        if (isNew) {
            mesh.uv_pairs.push_back(t);
        }
        return it->second;
    }

private:
    std::map<std::tuple<float, float, float, float, float, float>, uint32_t> vertices_;
    std::map<std::pair<float, float>, uint32_t> uvs_;
};

// One headless host for the whole run, with a scratch folder as drive D:.
struct Bench {
    headless::HeadlessHost host;
    fs::path root = fs::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
    uint8_t exportFlag = 1;
    Bench() {
        fs::create_directories(root / "out");
        host.drives().mapDrive('D', root.string());
        setHost(&host);
        ZarvexInstance::setExportFlag(&exportFlag);
        ObjectRegistration r;
        r.id = PluginId::kInstance;
        r.name = "instance";
        r.allocator = &ZarvexInstance::alloc;
        host.registerObject(std::move(r));
    }
    ~Bench() {
        host.releasePlugins();
        setHost(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

// A grid of kGridSide x kGridSide quadrangles in a document of its own, with or without a Phong
// tag (smoothing across the whole grid).
HostObject* grid(bool phong) {
    static std::unique_ptr<headless::HDocument> docs[2];
    std::unique_ptr<headless::HDocument>& doc = docs[phong ? 1 : 0];
    if (!doc) {
        doc = std::make_unique<headless::HDocument>();
        std::unique_ptr<HostObject> object = bench().host.createObject(HostType::kPolygonObject);
        object->setName("Grid");
        std::vector<Vector> points;
        points.reserve(std::size_t(kGridSide + 1) * (kGridSide + 1));
        for (int j = 0; j <= kGridSide; ++j) {
            for (int i = 0; i <= kGridSide; ++i) {
                points.push_back({float(i), 0.01f * float((i * 7 + j * 3) % 11), float(j)});
            }
        }
        std::vector<HostPolygon> polygons;
        polygons.reserve(std::size_t(kGridSide) * kGridSide);
        const auto at = [](int i, int j) { return j * (kGridSide + 1) + i; };
        for (int j = 0; j < kGridSide; ++j) {
            for (int i = 0; i < kGridSide; ++i) {
                polygons.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
            }
        }
        object->toPolygonObject()->setPoints(std::move(points));
        object->toPolygonObject()->setPolygons(std::move(polygons));
        if (phong) {
            object->insertTag(bench().host.createTag(HostType::kPhongTag), nullptr);
        }
        doc->insertObject(std::move(object), nullptr, nullptr);
    }
    return doc->firstObject();
}

void reportTriangles(benchmark::State& state, int64_t triangles) {
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = double(triangles);
}

void gather(benchmark::State& state, bool useMap) {
    const bool phong = state.range(0) != 0;
    HostObject* object = grid(phong);
    ZarvexSceneExporter exporter;
    int64_t triangles = 0;
    // One untimed run first, so that every variant is measured with the allocator warm.
    {
        MeshGatherer warm;
        warm.smoothed = phong;
        exporter.gatherMesh(warm, object, nullptr);
        bench().host.clearConsole();
    }
    for (auto _ : state) {
        MeshGatherer g;
        g.smoothed = phong;
        MapDeduplicator map;
        if (useMap) {
            g.deduplicator = &map;
        }
        exporter.gatherMesh(g, object, nullptr);
        triangles = g.triangleCount;
        benchmark::DoNotOptimize(g.mesh.verts.data());
        bench().host.clearConsole();
    }
    reportTriangles(state, triangles);
}

void BM_GatherGrid(benchmark::State& state) {
    gather(state, false);
}
void BM_GatherGridOrderedMap(benchmark::State& state) {
    gather(state, true);
}

void BM_ExportMeshGrid(benchmark::State& state) {
    const bool phong = state.range(0) != 0;
    HostObject* object = grid(phong);
    ZarvexSceneExporter exporter;
    int64_t triangles = 0;
    {
        MeshGatherer warm;
        exporter.gatherMesh(warm, object, nullptr);
        bench().host.clearConsole();
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        MeshGatherer g;
        exporter.exportMesh(g, object->document(), HostFilename("D:\\out\\models.bench"),
                            HostFilename("grid"), object, 1.0f, nullptr);
        triangles = g.triangleCount;
        bytes = int64_t(fs::file_size(bench().root / "out" / "models.bench" / "grid.zvmesh"));
        bench().host.clearConsole();
    }
    reportTriangles(state, triangles);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// The baselines' write: fopen, one fwrite and fclose; with `sync`, flushed to the disk before
// the close. False when any step failed (the file is closed all the same).
bool writeRawFile(const std::string& path, const std::string& bytes, bool sync) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                         (!sync || (std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0));
    return std::fclose(f) == 0 && written;
}

// The baseline of BM_ExportMeshGrid: the same bytes written with one fwrite into a file beside
// it (fopen, fwrite, fclose; no rename), as fast as the disk takes a file; with `sync`, flushed
// to the disk before fclose, as the export makes its files durable before it renames them.
void BM_FwriteGridBytes(benchmark::State& state) {
    const bool phong = state.range(0) != 0;
    const bool sync = state.range(1) != 0;
    HostObject* object = grid(phong);
    ZarvexSceneExporter exporter;
    MeshGatherer g;
    g.smoothed = phong;
    exporter.gatherMesh(g, object, nullptr);
    g.mesh.uv_set_names.emplace_back("default", 0);
    g.mesh.num_uv_mappings = 1;
    const std::string bytes = encodeMeshFile(g.mesh);
    bench().host.clearConsole();
    fs::create_directories(bench().root / "out" / "models.bench");
    const std::string path = (bench().root / "out" / "models.bench" / "raw.bin").string();
    for (auto _ : state) {
        if (!writeRawFile(path, bytes, sync)) {
            state.SkipWithError("the raw write failed");
            return;
        }
    }
    reportTriangles(state, int64_t(g.mesh.triangles.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The file system's share of a run varies by several times from one write to the next (page
// cache, write-back, journal), so each of these runs several times and reports its median and
// its fastest run beside the mean.
double fastest(const std::vector<double>& runs) {
    return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

BENCHMARK(BM_GatherGrid)
    ->ArgName("phong")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GatherGridOrderedMap)
    ->ArgName("phong")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_ExportMeshGrid)
    ->ArgName("phong")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_FwriteGridBytes)
    ->ArgNames({"phong", "sync"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Deduplication alone on a stream without locality: 4,000,000 corners over 1,000,000 distinct
// vertices in random order (as meshes from generators and imports come), hashing against the
// ordered maps.
void BM_DeduplicateShuffled(benchmark::State& state) {
    const bool useMap = state.range(0) != 0;
    static std::vector<ZarvexVec3> corners = [] {
        std::vector<ZarvexVec3> c;
        for (int repeat = 0; repeat < 4; ++repeat) {
            for (int k = 0; k < 1000000; ++k) {
                c.push_back({float(k % 1000), float(k / 1000), 0.5f * float(k % 7)});
            }
        }
        std::mt19937 random(1);
        std::shuffle(c.begin(), c.end(), random);
        return c;
    }();
    for (auto _ : state) {
        ZarvexMesh mesh;
        HashMeshDeduplicator hashed;
        MapDeduplicator map;
        MeshDeduplicator& d = useMap ? static_cast<MeshDeduplicator&>(map) : hashed;
        d.reserve(corners.size() / 4, 0);
        const ZarvexVec3 normal{1, 0, 0};
        for (const ZarvexVec3& p : corners) {
            benchmark::DoNotOptimize(d.vertex(mesh, p, normal, false));
        }
    }
    state.counters["corners/s"] =
        benchmark::Counter(double(corners.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DeduplicateShuffled)
    ->ArgName("map")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A document of n small objects (a quadrangle each, with a texture tag) and one instance of each.
void fillDocument(headless::HDocument& doc, int n) {
    headless::HeadlessHost& host = bench().host;
    HostObject* pred = nullptr;
    for (int k = 0; k < n; ++k) {
        std::unique_ptr<HostObject> o = host.createObject(HostType::kPolygonObject);
        o->setName("Object " + std::to_string(k));
        o->toPolygonObject()->setPoints({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
        o->toPolygonObject()->setPolygons({{0, 1, 2, 3}});
        HostMatrix m;
        m.off = {float(k), 0, 0};
        o->setLocalMatrix(m);
        HostObject* object = doc.insertObject(std::move(o), nullptr, pred);
        std::unique_ptr<HostObject> instance = host.createObject(PluginId::kInstance);
        instance->data().setLink(INSTANCE_LINK, object);
        pred = doc.insertObject(std::move(instance), nullptr, object);
    }
}

// One run of `exporter`; false, with the benchmark failed, when the export failed. The console
// is emptied after each run so that it does not grow over the iterations.
bool exportOnce(benchmark::State& state, ZarvexSceneExporter& exporter) {
    if (exporter.exportScene() != 1) {
        state.SkipWithError("export failed");
        return false;
    }
    bench().host.clearConsole();
    return true;
}

// The folder a timed run writes into. Every iteration starts alike, with the disk idle: from an
// empty folder (into:0), or over the files the same run wrote just before (into:1), whose
// replacement also frees the old files' blocks.
class OutputFolder {
public:
    OutputFolder(const std::string& name, bool empty)
        : name_(name), native_(bench().root / "out" / name), empty_(empty) {
        fs::remove_all(native_);
        fs::create_directories(native_);
    }
    const fs::path& native() const { return native_; }
    // The host's name of `file` in the folder.
    HostFilename file(const std::string& file) const {
        return HostFilename("D:\\out\\" + name_ + "\\" + file);
    }
    // Times `run` (true when it succeeded) once per iteration, each started as above; before
    // runs over old files an untimed run writes them. Stops at the first failed run.
    template <class Run> void timeRuns(benchmark::State& state, const Run& run) const {
        if (!empty_ && !run()) {
            return;
        }
        for (auto _ : state) {
            beforeIteration(state);
            if (!run()) {
                return;
            }
        }
    }

private:
    // Untimed: empties the folder when it starts empty, and waits until the disk is idle.
    void beforeIteration(benchmark::State& state) const {
        state.PauseTiming();
        if (empty_) {
            fs::remove_all(native_);
            fs::create_directories(native_);
        }
        ::sync();
        state.ResumeTiming();
    }

    std::string name_;
    fs::path native_;
    bool empty_;
};

// One export of a document of n objects by a fresh exporter, as the first frame of an export
// job: every mesh file is written.
void BM_ExportDocument(benchmark::State& state) {
    const int n = int(state.range(0));
    const bool noGeometry = state.range(1) != 0;
    const OutputFolder folder("doc" + std::to_string(n), state.range(2) == 0);
    auto doc = std::make_unique<headless::HDocument>();
    fillDocument(*doc, n);
    const auto run = [&] {
        ZarvexSceneExporter exporter;
        exporter.configureExport(doc.get(), folder.file("doc.zvs"), false, noGeometry, false);
        return exportOnce(state, exporter);
    };
    folder.timeRuns(state, run);
    state.counters["objects"] = double(n);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

BENCHMARK(BM_ExportDocument)
    ->ArgNames({"objects", "nogeometry", "into"})
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// The baseline of BM_ExportDocument: n files of the bytes of one object's mesh file written
// into one folder with fopen, fwrite and fclose (into:1 truncates the files of the run before),
// as fast as the file system creates files.
void BM_RawFilesInOneFolder(benchmark::State& state) {
    const int n = int(state.range(0));
    auto doc = std::make_unique<headless::HDocument>();
    fillDocument(*doc, 1);
    ZarvexSceneExporter exporter;
    MeshGatherer g;
    exporter.gatherMesh(g, doc->firstObject(), nullptr);
    g.mesh.uv_set_names.emplace_back("default", 0);
    g.mesh.num_uv_mappings = 1;
    const std::string bytes = encodeMeshFile(g.mesh);
    bench().host.clearConsole();
    const OutputFolder folder("raw" + std::to_string(n), state.range(1) == 0);
    const auto run = [&] {
        for (int k = 0; k < n; ++k) {
            const fs::path path = folder.native() / ("raw-" + std::to_string(k) + ".zvmesh");
            if (!writeRawFile(path.string(), bytes, false)) {
                state.SkipWithError("the raw write failed");
                return false;
            }
        }
        return true;
    };
    folder.timeRuns(state, run);
    state.counters["objects"] = double(n);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_RawFilesInOneFolder)
    ->ArgNames({"files", "into"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// An export job of a static document of n objects over a frame range: one exporter exports
// every frame into the same scene, as the frame loop of an export job does.
void BM_ExportFrames(benchmark::State& state) {
    const int n = int(state.range(0));
    const int frames = int(state.range(1));
    const OutputFolder folder("frames", state.range(2) == 0);
    auto doc = std::make_unique<headless::HDocument>();
    fillDocument(*doc, n);
    const auto runJob = [&] {
        ZarvexSceneExporter exporter;
        exporter.configureExport(doc.get(), folder.file("frames.zvs"), false, false, false);
        for (int frame = 0; frame < frames; ++frame) {
            exporter.setFrameNumber(frame);
            if (!exportOnce(state, exporter)) {
                return false;
            }
        }
        return true;
    };
    folder.timeRuns(state, runJob);
    state.counters["objects"] = double(n);
    state.counters["frames"] = double(frames);
    state.SetItemsProcessed(int64_t(state.iterations()) * n * frames);
}
BENCHMARK(BM_ExportFrames)
    ->ArgNames({"objects", "frames", "into"})
    ->Args({10000, 1, 0})
    ->Args({10000, 10, 0})
    ->Args({10000, 1, 1})
    ->Args({10000, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One frame of a static export job after its first: the exporter has exported the document once
// (untimed), so every mesh file is unchanged and kept; what remains is the walk, the gathering
// and hashing of each mesh, the scene and its file.
#ifndef KEPT_ITERATIONS
#define KEPT_ITERATIONS 5
#endif
void BM_ExportKeptFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    auto doc = std::make_unique<headless::HDocument>();
    fillDocument(*doc, n);
    ZarvexSceneExporter exporter;
    exporter.configureExport(doc.get(), HostFilename("D:\\out\\kept.zvs"), false, false, false);
    if (!exportOnce(state, exporter)) {
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        exporter.setFrameNumber(++frame);
        if (!exportOnce(state, exporter)) {
            return;
        }
    }
    state.counters["objects"] = double(n);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ExportKeptFrame)
    ->ArgName("objects")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(KEPT_ITERATIONS)
    ->UseRealTime();

// A scene of about 400,000 triangles through the whole export: a smoothed plane, a subdivided
// cube, a deformed sphere and instances of them. Each run reads every mesh file back and checks
// its counts against the console's summary lines.
void BM_ExportLargeScene(benchmark::State& state) {
    headless::HeadlessHost& host = bench().host;
    auto doc = std::make_unique<headless::HDocument>();
    const auto insert = [&](int32_t type, const std::string& name, HostObject* parent) {
        std::unique_ptr<HostObject> o = host.createObject(type);
        o->setName(name);
        return doc->insertObject(std::move(o), parent, nullptr);
    };
    HostObject* plane = insert(HostType::kPlane, "Floor", nullptr);
    plane->data().setInt(PlaneParam::kWidthSegments, 400);
    plane->data().setInt(PlaneParam::kHeightSegments, 400);
    plane->insertTag(host.createTag(HostType::kPhongTag), nullptr);
    HostObject* generator = insert(HostType::kSubdivisionGenerator, "Smooth cube", nullptr);
    generator->data().setInt(SubdivisionGeneratorParam::kLevel, 5);
    insert(HostType::kCube, "Cube", generator);
    HostObject* sphere = insert(HostType::kSphere, "Twisted sphere", nullptr);
    sphere->data().setInt(SphereParam::kSegments, 160);
    insert(HostType::kTwistDeformer, "Twist", sphere)
        ->data()
        .setReal(TwistDeformerParam::kAnglePerUnit, 0.01f);
    for (HostObject* linked : {generator, sphere}) {
        std::unique_ptr<HostObject> instance = host.createObject(PluginId::kInstance);
        instance->data().setLink(INSTANCE_LINK, linked);
        doc->insertObject(std::move(instance), nullptr, nullptr);
    }
    int64_t triangles = 0;
    for (auto _ : state) {
        host.clearConsole();
        // A fresh exporter writes every mesh file (one exporter would keep them unchanged).
        ZarvexSceneExporter exporter;
        exporter.configureExport(doc.get(), HostFilename("D:\\out\\large.zvs"), false, false,
                                 false);
        if (exporter.exportScene() != 1) {
            state.SkipWithError("export failed");
            return;
        }
        state.PauseTiming();
        std::vector<std::string> summaries;
        for (const std::string& line : host.consoleLines()) {
            if (line.rfind("--Exported mesh: ", 0) == 0) {
                summaries.push_back(line);
            }
        }
        std::string text;
        TiXmlDocument scene;
        host.readFile(HostFilename("D:\\out\\large.zvs"), text);
        parseXmlDocument(text, scene);
        std::size_t k = 0;
        triangles = 0;
        for (const TiXmlElement* mesh = scene.FirstChildElement("scene")->FirstChildElement("mesh");
             mesh != nullptr; mesh = mesh->NextSiblingElement("mesh"), ++k) {
            const char* path =
                mesh->FirstChildElement("external")->FirstChildElement("path")->GetText();
            ZarvexMesh read;
            readMeshFile(host.nativePath(HostFilename(path)), read);
            const std::string counts = ", " + std::to_string(read.triangles.size()) + " Tris, " +
                                       std::to_string(read.verts.size()) + " Vertices, " +
                                       std::to_string(read.uv_pairs.size()) + " UVs.";
            if (k >= summaries.size() || summaries[k].find(counts) == std::string::npos) {
                state.SkipWithError("a mesh file does not match its console line");
                return;
            }
            triangles += int64_t(read.triangles.size());
        }
        state.counters["mesh files"] = double(k);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportLargeScene)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// Large blocks stay in the heap once freed, so that every iteration measures the export rather
// than the kernel handing out fresh pages (the order of the benchmarks no longer matters).
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
