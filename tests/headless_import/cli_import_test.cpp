// tolvane-host on model files, as people run it: convert to a document, export to a scene whose
// mesh files read back with the file's geometry in scene axes, and files that cannot be read.
// The real sample models (Debian's assimp-testmodels) are exported and compared with what
// Assimp itself reads from them.
#include "meshfile/zarvex_mesh.h"
#include "tests/headless_import/model_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#ifndef TIXML_USE_STL
#define TIXML_USE_STL
#endif
#include <tinyxml.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace import_test;
using testing::HasSubstr;
using testing_support::ProgramRun;
using testing_support::runProgram;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

struct P3 {
    double x = 0, y = 0, z = 0;
};
P3 sub(const P3& a, const P3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 add(const P3& a, const P3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
P3 cross(const P3& a, const P3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const P3& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// One object of a scene as the renderer sees it: world-space triangles (scene axes and units)
// and the material of each.
struct SceneObject {
    std::vector<std::array<P3, 3>> triangles;
    std::vector<std::string> materials;
    // The model's rotation (rows) and position.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    P3 pos;
};

struct ExportedScene {
    // By name; objects may share a name.
    std::multimap<std::string, SceneObject> objects;
    // Material name → the text of its albedo's rgb, or its texture's path.
    std::map<std::string, std::string> albedo;
    // Material name → its type element ("diffuse", "phong", "specular", ...).
    std::map<std::string, std::string> type;
};

std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    for (double v; in >> v;) {
        out.push_back(v);
    }
    return out;
}

std::string childText(const TiXmlElement* e, const char* name) {
    const TiXmlElement* c = e != nullptr ? e->FirstChildElement(name) : nullptr;
    return c != nullptr && c->GetText() != nullptr ? c->GetText() : "";
}

// Reads a scene file and its mesh files back: every model with the triangles of its mesh file
// placed by the model's rotation and position.
ExportedScene readScene(const std::string& sceneFile) {
    ExportedScene scene;
    TiXmlDocument doc;
    EXPECT_TRUE(doc.LoadFile(sceneFile)) << sceneFile;
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr) {
        return scene;
    }
    const fs::path models =
        fs::path(sceneFile).parent_path() / ("models." + fs::path(sceneFile).stem().string());
    for (const TiXmlElement* m = root->FirstChildElement("material"); m;
         m = m->NextSiblingElement("material")) {
        const TiXmlElement* type = m->FirstChildElement();
        while (type != nullptr && std::string(type->Value()) == "name") {
            type = type->NextSiblingElement();
        }
        std::string albedo;
        if (type != nullptr) {
            const TiXmlElement* a = type->FirstChildElement("albedo");
            if (a == nullptr) {
                a = type->FirstChildElement("diffuse_albedo");
            }
            const TiXmlElement* constant = a ? a->FirstChildElement("constant") : nullptr;
            if (constant != nullptr) {
                albedo = childText(constant->FirstChildElement("rgb"), "rgb");
            } else if (a != nullptr) {
                albedo = childText(type->FirstChildElement("texture"), "path");
            }
        }
        scene.albedo[childText(m, "name")] = albedo;
        scene.type[childText(m, "name")] = type != nullptr ? type->Value() : "";
    }
    for (const TiXmlElement* model = root->FirstChildElement("model"); model;
         model = model->NextSiblingElement("model")) {
        std::string name;
        for (const TiXmlNode* n = model->FirstChild(); n; n = n->NextSibling()) {
            if (n->Type() == TiXmlNode::TINYXML_COMMENT) {
                name = n->Value();
                break;
            }
        }
        SceneObject& object = scene.objects.emplace(name, SceneObject())->second;
        const std::vector<double> r =
            numbers(childText(model->FirstChildElement("rotation"), "matrix"));
        const std::vector<double> p = numbers(childText(model, "pos"));
        EXPECT_EQ(r.size(), 9u) << name;
        EXPECT_EQ(p.size(), 3u) << name;
        if (r.size() != 9 || p.size() != 3) {
            continue;
        }
        std::copy(r.begin(), r.end(), object.rotation);
        object.pos = {p[0], p[1], p[2]};
        ZarvexMesh mesh;
        readMeshFile((models / childText(model, "mesh_name")).string(), mesh);
        for (const ZarvexTriangle& t : mesh.triangles) {
            std::array<P3, 3> world;
            for (int k = 0; k < 3; ++k) {
                const ZarvexVec3& v = mesh.verts[t.vertex_indices[k]];
                world[std::size_t(k)] = {r[0] * v.x + r[1] * v.y + r[2] * v.z + p[0],
                                         r[3] * v.x + r[4] * v.y + r[5] * v.z + p[1],
                                         r[6] * v.x + r[7] * v.y + r[8] * v.z + p[2]};
            }
            object.triangles.push_back(world);
            object.materials.push_back(mesh.used_materials.at(t.tri_mat_index));
        }
    }
    return scene;
}

// What Assimp reads from a file, in the scene's axes and units (Z up, right-handed, metres):
// per node name, its faces split into triangles (fans), their materials, and the node's
// world matrix.
struct AssimpObject {
    std::vector<std::array<P3, 3>> triangles;
    std::set<std::string> materials;
    double rotation[9];
    P3 pos;
};

std::multimap<std::string, AssimpObject> readWithAssimp(const std::string& file,
                                                        std::map<std::string, aiColor4D>& colours,
                                                        std::map<std::string, std::string>& maps,
                                                        std::map<std::string, float>& opacity) {
    Assimp::Importer importer;
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* s = importer.ReadFile(file, 0);
    EXPECT_NE(s, nullptr) << importer.GetErrorString();
    std::multimap<std::string, AssimpObject> objects;
    if (s == nullptr) {
        return objects;
    }
    // FBX files state their unit in centimetres; glTF is in metres. Both are Y up here.
    double metres = 1.0;
    float unit = 0;
    if (s->mMetaData != nullptr && s->mMetaData->Get("UnitScaleFactor", unit)) {
        metres = unit / 100.0;
    }
    int32_t up = 1;
    if (s->mMetaData != nullptr && s->mMetaData->Get("UpAxis", up)) {
        EXPECT_EQ(up, 1) << "the comparison takes Y-up files";
    }
    // Y up right-handed to Z up right-handed: (x, y, z) → (x, -z, y).
    const auto scene = [metres](const aiVector3D& v) {
        return P3{v.x * metres, -v.z * metres, v.y * metres};
    };
    for (unsigned i = 0; i < s->mNumMaterials; ++i) {
        aiString name;
        s->mMaterials[i]->Get(AI_MATKEY_NAME, name);
        aiColor4D c(0, 0, 0, 1);
        if (s->mMaterials[i]->Get(AI_MATKEY_BASE_COLOR, c) != AI_SUCCESS) {
            s->mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, c);
        }
        colours[name.C_Str()] = c;
        float o = 1;
        s->mMaterials[i]->Get(AI_MATKEY_OPACITY, o);
        opacity[name.C_Str()] = o;
        aiString map;
        if (s->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &map) == AI_SUCCESS) {
            maps[name.C_Str()] = map.C_Str();
        }
    }
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack{{s->mRootNode, aiMatrix4x4()}};
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        const aiMatrix4x4 global = parent * node->mTransformation;
        for (unsigned c = 0; c < node->mNumChildren; ++c) {
            stack.push_back({node->mChildren[c], global});
        }
        if (node->mNumMeshes == 0) {
            continue;
        }
        AssimpObject& object = objects.emplace(node->mName.C_Str(), AssimpObject())->second;
        // The rotation in scene axes: P M P⁻¹ with P = (x, -z, y).
        const double m[3][3] = {{global.a1, global.a2, global.a3},
                                {global.b1, global.b2, global.b3},
                                {global.c1, global.c2, global.c3}};
        const int row[3] = {0, 2, 1};
        const double sign[3] = {1, -1, 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                object.rotation[i * 3 + j] = sign[i] * sign[j] * m[row[i]][row[j]];
            }
        }
        object.pos = scene(aiVector3D(global.a4, global.b4, global.c4));
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = s->mMeshes[node->mMeshes[k]];
            aiString material;
            s->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_NAME, material);
            object.materials.insert(material.C_Str());
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                for (unsigned c = 1; c + 1 < face.mNumIndices; ++c) {
                    std::array<P3, 3> t = {scene(global * mesh->mVertices[face.mIndices[0]]),
                                           scene(global * mesh->mVertices[face.mIndices[c]]),
                                           scene(global * mesh->mVertices[face.mIndices[c + 1]])};
                    if (norm(cross(sub(t[1], t[0]), sub(t[2], t[0]))) > 0) {
                        object.triangles.push_back(t);
                    }
                }
            }
        }
    }
    return objects;
}

// The sum of the triangles' vector areas (their orientation counts) and their corners, rounded.
P3 vectorArea(const std::vector<std::array<P3, 3>>& triangles) {
    P3 sum;
    for (const auto& t : triangles) {
        sum = add(sum, cross(sub(t[1], t[0]), sub(t[2], t[0])));
    }
    return sum;
}
std::set<std::array<long long, 3>> corners(const std::vector<std::array<P3, 3>>& triangles,
                                           double grid) {
    std::set<std::array<long long, 3>> out;
    for (const auto& t : triangles) {
        for (const P3& p : t) {
            out.insert(
                {std::llround(p.x / grid), std::llround(p.y / grid), std::llround(p.z / grid)});
        }
    }
    return out;
}

class CliImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(TOLVANE_PLUGIN_DIR, dir.file("plugin"), fs::copy_options::recursive);
        fs::remove(dir.file("plugin/presets/tolvaneSettings.cfg"));
    }
    ProgramRun host(const std::string& arguments) {
        return runProgram(std::string(TOLVANE_HOST_PROGRAM) + " --plugin " +
                          shellQuoted(dir.file("plugin")) + " " + arguments);
    }

    // Exports `model` and compares the scene with what Assimp reads from it.
    void exportAndCompare(const std::string& model, std::size_t objectCount) {
        const std::string scene = dir.file("out/model.zvs");
        const ProgramRun run = host("export " + shellQuoted(model) + " " + shellQuoted(scene));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::map<std::string, aiColor4D> colours;
        std::map<std::string, std::string> maps;
        std::map<std::string, float> opacity;
        const std::multimap<std::string, AssimpObject> expected =
            readWithAssimp(model, colours, maps, opacity);
        const ExportedScene written = readScene(scene);
        ASSERT_EQ(expected.size(), objectCount);
        ASSERT_EQ(written.objects.size(), objectCount);
        for (const auto& [name, want] : expected) {
            SCOPED_TRACE(name);
            // Among the objects of that name, the one in the same place.
            const SceneObject* found = nullptr;
            const auto [first, last] = written.objects.equal_range(name);
            for (auto it = first; it != last; ++it) {
                if (found == nullptr ||
                    norm(sub(it->second.pos, want.pos)) < norm(sub(found->pos, want.pos))) {
                    found = &it->second;
                }
            }
            ASSERT_NE(found, nullptr);
            const SceneObject& o = *found;
            // Matrices: the model's rotation and position are the node's world matrix.
            for (int k = 0; k < 9; ++k) {
                EXPECT_NEAR(o.rotation[k], want.rotation[k], 1e-4) << k;
            }
            EXPECT_NEAR(o.pos.x, want.pos.x, 1e-4);
            EXPECT_NEAR(o.pos.y, want.pos.y, 1e-4);
            EXPECT_NEAR(o.pos.z, want.pos.z, 1e-4);
            // Meshes: as many triangles, the same corners, facing the same ways.
            EXPECT_EQ(o.triangles.size(), want.triangles.size());
            EXPECT_EQ(corners(o.triangles, 1e-3), corners(want.triangles, 1e-3));
            const P3 a = vectorArea(o.triangles);
            const P3 b = vectorArea(want.triangles);
            const double size = std::max(1e-9, norm(b) + norm(a));
            EXPECT_LT(norm(sub(a, b)), 1e-4 * size + 1e-9);
            // Materials: the file's, with its colour or its colour map.
            const std::set<std::string> used(o.materials.begin(), o.materials.end());
            EXPECT_EQ(used, want.materials);
            for (const std::string& m : want.materials) {
                ASSERT_EQ(written.albedo.count(m), 1u) << m;
                const std::string& albedo = written.albedo.at(m);
                if (opacity.at(m) < 1) {
                    // See-through: the renderer's glass, which has no albedo.
                    EXPECT_EQ(written.type.at(m), "specular") << m;
                } else if (maps.count(m) != 0) {
                    EXPECT_THAT(albedo, testing::EndsWith(fs::path(maps.at(m)).filename().string()))
                        << m;
                } else {
                    const std::vector<double> rgb = numbers(albedo);
                    ASSERT_EQ(rgb.size(), 3u) << m << ": " << albedo;
                    const aiColor4D& c = colours.at(m);
                    EXPECT_NEAR(rgb[0], c.r, 1e-5) << m;
                    EXPECT_NEAR(rgb[1], c.g, 1e-5) << m;
                    EXPECT_NEAR(rgb[2], c.b, 1e-5) << m;
                }
            }
        }
    }

    TempDir dir;
};

TEST_F(CliImportTest, ConvertWritesTheImportedDocument) {
    writeFile(dir.file("tri.gltf"),
              gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, R"([{"name":"Tri","mesh":0}])"));
    const ProgramRun run =
        host("convert " + shellQuoted(dir.file("tri.gltf")) + " " + dir.file("docs/tri.tvd"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Imported tri.gltf: 1 object, 1 triangle, 1 material"));
    const std::string doc = testing_support::readFile(dir.file("docs/tri.tvd"));
    EXPECT_THAT(doc, HasSubstr(R"(<object type="5100")"));
    EXPECT_THAT(doc, HasSubstr(R"(name="Tri")"));
    EXPECT_THAT(doc, HasSubstr(R"(<material type="5703")"));
    // The material got its renderer definition: a material helper (1020893).
    EXPECT_THAT(doc, HasSubstr(R"(<object type="1020893")"));
    // The document exports like any other.
    const ProgramRun again =
        host("export " + dir.file("docs/tri.tvd") + " " + dir.file("out/tri.zvs"));
    EXPECT_EQ(again.exitCode, 0) << again.output;
}

// The exported triangle reads back from its mesh file in scene axes: the file's Y-up
// right-handed coordinates turned to Z up, not mirrored, facing the same way.
TEST_F(CliImportTest, ExportedMeshesHoldTheFilesGeometryInSceneAxes) {
    writeFile(dir.file("tri.gltf"), gltf({0, 0, 0, 2, 0, 0, 0, 1, 0}, {0, 1, 2},
                                         R"([{"name":"Tri","mesh":0,"translation":[1,2,3]}])"));
    const ProgramRun run =
        host("export " + shellQuoted(dir.file("tri.gltf")) + " " + dir.file("out/tri.zvs"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const ExportedScene scene = readScene(dir.file("out/tri.zvs"));
    ASSERT_EQ(scene.objects.count("Tri"), 1u);
    const SceneObject& tri = scene.objects.find("Tri")->second;
    ASSERT_EQ(tri.triangles.size(), 1u);
    // (x, y, z) in the file is (x, -z, y) in the scene; metres stay metres.
    EXPECT_NEAR(tri.pos.x, 1, 1e-5);
    EXPECT_NEAR(tri.pos.y, -3, 1e-5);
    EXPECT_NEAR(tri.pos.z, 2, 1e-5);
    const std::set<std::array<long long, 3>> expected = {
        {1000, -3000, 2000}, {3000, -3000, 2000}, {1000, -3000, 3000}};
    EXPECT_EQ(corners(tri.triangles, 1e-3), expected);
    // The file's triangle faces +z: the scene's -y.
    const P3 n = vectorArea(tri.triangles);
    EXPECT_NEAR(n.x, 0, 1e-5);
    EXPECT_NEAR(n.y, -2, 1e-5);
    EXPECT_NEAR(n.z, 0, 1e-5);
    EXPECT_THAT(scene.albedo.at("Paint"), HasSubstr("0.500000 0.250000 1.000000"));
    // A file without lights is lit by the renderer's sun and sky.
    EXPECT_THAT(testing_support::readFile(dir.file("out/tri.zvs")), HasSubstr("<skylight>"));
}

// An image held inside the model file is written beside the scene (or the document) and named
// by the material's texture.
TEST_F(CliImportTest, ImagesHeldInsideTheFileAreWrittenBesideTheOutput) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "stand-in image bytes";
    std::string model = gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, R"([{"name":"T","mesh":0}])",
                             R"(,"textures":[{"source":0}],"images":[{"mimeType":"image/png",)"
                             R"("uri":"data:image/png;base64,)" +
                                 base64(png) + R"("}])");
    const std::string plain = R"("metallicFactor":0})";
    model.replace(model.find(plain), plain.size(),
                  R"("metallicFactor":0,"baseColorTexture":{"index":0}})");
    writeFile(dir.file("inside.gltf"), model);
    const ProgramRun run =
        host("export " + dir.file("inside.gltf") + " " + dir.file("out/inside.zvs"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string image = dir.file("out/inside.textures/inside-0.png");
    EXPECT_EQ(testing_support::readFile(image), png);
    EXPECT_THAT(run.output, HasSubstr("  " + image + "\n"));
    const ExportedScene scene = readScene(dir.file("out/inside.zvs"));
    EXPECT_EQ(scene.albedo.at("Paint"), "inside.textures\\inside-0.png");
    const ProgramRun convert =
        host("convert " + dir.file("inside.gltf") + " " + dir.file("doc/inside.tvd"));
    ASSERT_EQ(convert.exitCode, 0) << convert.output;
    EXPECT_EQ(testing_support::readFile(dir.file("doc/inside.textures/inside-0.png")), png);
}

// A file that cannot be read fails every command that opens it, with the file and the reader's
// reason, and writes nothing.
TEST_F(CliImportTest, UnreadableModelsFailAndWriteNothing) {
    writeFile(dir.file("bad.glb"), "glTF\x02\0\0\0 this is not a binary glTF file");
    writeFile(dir.file("nobuffer.gltf"), gltf({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2},
                                              R"([{"name":"T","mesh":0}])", "", "gone.bin"));
    for (const char* name : {"bad.glb", "nobuffer.gltf"}) {
        SCOPED_TRACE(name);
        const std::string model = dir.file(name);
        for (const std::string& command : {"convert " + model + " " + dir.file("out/doc.tvd"),
                                           "export " + model + " " + dir.file("out/scene.zvs")}) {
            const ProgramRun run = host(command);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_THAT(run.output, HasSubstr("tolvane-host: cannot import " + model + ": "));
            EXPECT_FALSE(fs::exists(dir.file("out"))) << command;
        }
    }
    const ProgramRun gone = host("convert " + dir.file("nobuffer.gltf") + " " + dir.file("x.tvd"));
    EXPECT_THAT(gone.output, HasSubstr("gone.bin"));
}

// Real models from a public sample collection (Debian's assimp-testmodels): a glTF 2 file with
// a texture and an FBX file with a Phong material.
const std::string kSamples = "/usr/share/assimp/models";

TEST_F(CliImportTest, SampleGltfExportsWhatAssimpReads) {
    const std::string model = kSamples + "/glTF2/BoxTextured-glTF/BoxTextured.gltf";
    ASSERT_TRUE(fs::exists(model)) << "install assimp-testmodels";
    exportAndCompare(model, 1);
}

TEST_F(CliImportTest, SampleFbxExportsWhatAssimpReads) {
    for (const char* file : {"/FBX/phong_cube.fbx", "/FBX/cubes_with_names.fbx"}) {
        SCOPED_TRACE(file);
        const std::string model = kSamples + file;
        ASSERT_TRUE(fs::exists(model)) << "install assimp-testmodels";
        exportAndCompare(model, std::string(file) == "/FBX/phong_cube.fbx" ? 1 : 4);
    }
}

} // namespace
