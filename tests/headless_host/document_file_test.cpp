/*
 * Tests that saveDocumentFile and loadDocumentFile carry a host document through text and back,
 * and that loading refuses text it cannot turn into a document. sampleDocument builds one document
 * with each value kind, a small object tree with tags and geometry, shaders, settings, render
 * data, cameras and animation. The round-trip tests save it, load the text, and compare fields or
 * the resaved text. Refusal tests compare the exact error string and, where asked, the line the
 * loader reports through its optional int pointer, which is 0 for text that is not well-formed
 * XML. Later tests load thousands of objects or trees 10000 deep, one on a 128 KiB stack, and
 * check loadDocumentFileReleasing, which hands parts of the text back through a callback while it
 * loads.
 */
#include "headless/document.h"
#include "headless/document_file.h"
#include "headless/evaluation.h"
#include "headless/host.h"

#include "plugin/host/geometry.h"
#include "plugin/host/host_ids.h"
#include "plugin/host/material.h"
#include "plugin/host/render_data.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace headless;

// A document with a value of every type, a small tree with tags and geometry, a view camera and
// animation.
std::unique_ptr<HDocument> sampleDocument(HeadlessHost& host) {
    auto doc = std::make_unique<HDocument>();
    // The name mixes XML special characters and quotes, so saving must escape them and loading
    // must give back the same text.
    doc->setName("Sample <&> \"doc\"");
    doc->setFps(25);
    // Frame 7 at 25 fps; the round trip checks that time().frame(25) is 7 again.
    doc->setTime(HostTime::fromFrame(7, 25));
    HostMaterial* material =
        doc->insertMaterial(host.createMaterial(HostType::kStandardMaterial), nullptr);
    material->setName("Wood");
    // insertObject takes the node, its parent and the sibling it follows; nullptr for both puts it
    // first at the top level.
    HostObject* group = doc->insertObject(host.createObject(HostType::kNull), nullptr, nullptr);
    group->setName("Group");
    HostObject* cube = doc->insertObject(host.createObject(HostType::kCube), group, nullptr);
    cube->setName("Cube");
    // Mesh goes under Group after Cube, and Camera goes at the top after Group. The round trip
    // checks both through cube->next() and firstObject()->next().
    HostObject* mesh = doc->insertObject(host.createObject(HostType::kPolygonObject), group, cube);
    mesh->setName("Mesh");
    HostObject* camera = doc->insertObject(host.createObject(HostType::kCamera), nullptr, group);
    camera->setName("Camera");
    HostContainer& c = material->data();
    // Parameter 1 holds a value of no type; the load expects its type to be None, which means the
    // entry must be kept rather than dropped.
    c.set(1, HostValue());
    c.setBool(2, true);
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    c.setInt(3, -2147483647 - 1);
    c.setReal(4, 0.1f);
    // With -0.0f and the largest float, the load expects the sign bit and the exact value back.
    c.setReal(5, -0.0f);
    c.setReal(6, 3.4028235e38f);
    c.setVector(7, Vector(1e-7f, -2.5f, 123456.79f));
    // The string holds a line break, a tab, runs of blanks, quotes and tag-like text, all of which
    // must come back unchanged. Parameter 9 has an embedded NUL, which is why its length is given.
    // Parameter 10 is empty but must keep the String type.
    c.setString(8, "line\nbreak \"quoted\" <tag> &amp; \xc3\xbc\xff\t  two  blanks ");
    c.setString(9, std::string("with\0nul", 8));
    c.setString(10, "");
    c.setFilename(11, HostFilename("C:\\tex\\wood 100%.png"));
    c.setLink(12, cube);
    // The custom data's bytes include NUL, so they must be saved as raw bytes and not as a C
    // string.
    c.setCustom(13, HostCustomData{1001053, std::string("\0\x01\xfe", 3)});
    HostMatrix m;
    // Only off, v1 and v3 are set; v2 keeps the value HostMatrix starts with.
    m.off = Vector(1.5f, -2, 3);
    m.v1 = Vector(0, 0, -1);
    m.v3 = Vector(1, 0, 0);
    cube->setLocalMatrix(m);
    cube->setRenderVisibility(HostVisibility::Off);
    cube->setEditorVisibility(HostVisibility::On);
    cube->setEnabled(false);
    cube->setBit(HostBit::kGeneratorInput, true);
    // The highest bit of a 32-bit mask is set beside the named bit, and the load checks both.
    cube->setBit(1u << 31, true);
    cube->data().setReal(1110, 50);
    HostTag* texture = cube->insertTag(host.createTag(HostType::kTextureTag));
    // The tag links to the material, so the loader must restore a link from a tag to a node
    // outside the object tree.
    texture->toTextureTag()->setMaterial(material);
    texture->data().setString(1006, "Top");
    HostTag* selection = cube->insertTag(host.createTag(HostType::kPolygonSelectionTag), texture);
    selection->setName("Top");
    HostPolygonObject* polygons = mesh->toPolygonObject();
    // 0.333333343f and 1e-30f check that points are written with enough digits to compare equal
    // after reading.
    polygons->setPoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.333333343f, 1, 1e-30f}});
    // The second polygon repeats index 3, and the load expects it exactly as written.
    polygons->setPolygons({{0, 1, 2, 3}, {0, 2, 3, 3}});
    doc->view().setSceneCamera(camera);
    // Node data beyond the containers.
    HostTag* uvw = mesh->insertTag(host.createTag(HostType::kUvwTag));
    *uvw->uvwData() = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0.25f, 1e-9f}},
                       {{0.5f, 0.5f, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 0}}};
    HostTag* top = mesh->insertTag(host.createTag(HostType::kPolygonSelectionTag), uvw);
    top->setName("Top");
    // Polygons are selected in the order 1 then 0, and the load expects the indices {0, 1}.
    top->polygonSelection()->select(1);
    top->polygonSelection()->select(0);
    mesh->setDisplayColour({2, Vector(0.25f, 0.5f, 1), true});
    doc->setSelected(mesh, true);
    HostShader* owned = material->insertShader(host.createShader(HostType::kBitmapShader));
    owned->data().setFilename(1000, HostFilename("wood.png"));
    owned->setName("Wood grain");
    // Parameter 8000 links the material to a shader it owns. The loose shader below belongs to the
    // document and links to the cube, so links both from and to shaders are covered.
    material->data().setLink(8000, owned);
    HostShader* loose = doc->insertShader(host.createShader(HostType::kBitmapShader));
    loose->data().setLink(5, cube);
    doc->settings().setReal(1, 2.5f);
    doc->settings().setLink(2, mesh);
    doc->renderData()->data().setInt(HostRenderParam::kWidth, 1920);
    doc->renderData()->setName("Final");
    HostMatrix eye;
    eye.off = Vector(0, 100, -300);
    doc->view().editorCamera()->setLocalMatrix(eye);
    doc->view().editorCamera()->data().setReal(500, 50);
    // The cube gets two position keys, the second at 1/3 s with step interpolation. The material's
    // parameter 4 gets one key at 0.2 s with the value 0.5.
    AnimationTrack& position = doc->animation().track(cube->uid(), TrackTarget::Position);
    position.setKey(0, HostValue(Vector(0, 0, 0)));
    position.setKey(1.0 / 3.0, HostValue(Vector(10, 0, 0)), Interpolation::Step);
    doc->animation().track(material->uid(), TrackTarget::Parameter, 4).setKey(0.2, HostValue(0.5f));
    return doc;
}

HostObject* find(HDocument& doc, const std::string& name) {
    return doc.searchObject(name);
}

TEST(DocumentFile, LoadSaveAndLoadAgainLosesNothing) {
    HeadlessHost host;
    std::unique_ptr<HDocument> original = sampleDocument(host);
    const std::string text = saveDocumentFile(*original);
    // The reset must come before the load; the next test keeps its original alive and sees new
    // uids.
    original.reset();
    std::string error;
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host, text, error);
    ASSERT_TRUE(loaded) << error;
    // The IDs were free again, so the nodes took them back and the text is the same.
    EXPECT_EQ(saveDocumentFile(*loaded), text);

    EXPECT_EQ(loaded->name(), "Sample <&> \"doc\"");
    EXPECT_EQ(loaded->fps(), 25);
    EXPECT_EQ(loaded->time().frame(25), 7);
    HostMaterial* material = loaded->firstMaterial();
    ASSERT_NE(material, nullptr);
    const HostContainer& c = material->data();
    EXPECT_EQ(c.type(1), HostValueType::None);
    EXPECT_EQ(c.getInt(3), -2147483647 - 1);
    EXPECT_EQ(c.getReal(4), 0.1f);
    EXPECT_TRUE(std::signbit(c.getReal(5)));
    EXPECT_EQ(c.getReal(6), 3.4028235e38f);
    EXPECT_EQ(c.getVector(7), Vector(1e-7f, -2.5f, 123456.79f));
    EXPECT_EQ(c.getString(8), "line\nbreak \"quoted\" <tag> &amp; \xc3\xbc\xff\t  two  blanks ");
    EXPECT_EQ(c.getString(9), std::string("with\0nul", 8));
    EXPECT_EQ(c.type(10), HostValueType::String);
    EXPECT_EQ(c.getFilename(11).text(), "C:\\tex\\wood 100%.png");
    EXPECT_EQ(c.getCustom(13), (HostCustomData{1001053, std::string("\0\x01\xfe", 3)}));
    HostObject* cube = find(*loaded, "Cube");
    ASSERT_NE(cube, nullptr);
    // A link is read with the document, which turns the stored uid into the node.
    EXPECT_EQ(c.getLink(12, loaded.get()), cube);
    EXPECT_EQ(cube->up(), find(*loaded, "Group"));
    EXPECT_EQ(cube->next(), find(*loaded, "Mesh"));
    // The top level is Group then Camera, because Camera was inserted after Group.
    EXPECT_EQ(loaded->firstObject()->next(), find(*loaded, "Camera"));
    EXPECT_EQ(cube->localMatrix().off, Vector(1.5f, -2, 3));
    EXPECT_EQ(cube->renderVisibility(), HostVisibility::Off);
    EXPECT_EQ(cube->editorVisibility(), HostVisibility::On);
    EXPECT_FALSE(cube->enabled());
    EXPECT_TRUE(cube->hasBit(HostBit::kGeneratorInput));
    EXPECT_TRUE(cube->hasBit(1u << 31));
    ASSERT_NE(cube->tag(HostType::kTextureTag), nullptr);
    EXPECT_EQ(cube->tag(HostType::kTextureTag)->toTextureTag()->material(), material);
    EXPECT_EQ(cube->tag(HostType::kTextureTag)->next()->name(), "Top");
    HostPolygonObject* mesh = find(*loaded, "Mesh")->toPolygonObject();
    EXPECT_EQ(mesh->points()[3], Vector(0.333333343f, 1, 1e-30f));
    EXPECT_EQ(mesh->polygons()[1], (HostPolygon{0, 2, 3, 3}));
    EXPECT_EQ(loaded->view().sceneCamera(), find(*loaded, "Camera"));
    HostTag* uvw = mesh->tag(HostType::kUvwTag);
    ASSERT_NE(uvw, nullptr);
    ASSERT_EQ(uvw->uvwData()->size(), 2u);
    EXPECT_EQ((*uvw->uvwData())[0].d, Vector(0, 0.25f, 1e-9f));
    // The indices come back sorted, not in the order they were selected.
    EXPECT_EQ(mesh->tag(HostType::kPolygonSelectionTag)->polygonSelection()->indices(),
              (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mesh->displayColour(), (HostDisplayColour{2, Vector(0.25f, 0.5f, 1), true}));
    // Only Mesh was selected, and activeObjects gives exactly it.
    EXPECT_EQ(loaded->activeObjects(false), std::vector<HostObject*>{mesh});
    HostNode* owned = c.getLink(8000, loaded.get());
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(owned->toShader(), nullptr);
    EXPECT_EQ(owned->name(), "Wood grain");
    EXPECT_EQ(owned->data().getFilename(1000).text(), "wood.png");
    ASSERT_EQ(loaded->shaders().size(), 1u);
    // shaders() holds only the document's own shader; the shader the material owns is reached
    // through its link.
    EXPECT_EQ(loaded->shaders()[0]->data().getLink(5, loaded.get()), cube);
    EXPECT_EQ(loaded->settings().getReal(1), 2.5f);
    EXPECT_EQ(loaded->settings().getLink(2, loaded.get()), mesh);
    EXPECT_EQ(loaded->renderData()->data().getInt(HostRenderParam::kWidth), 1920);
    EXPECT_EQ(loaded->renderData()->name(), "Final");
    EXPECT_EQ(loaded->view().editorCamera()->localMatrix().off, Vector(0, 100, -300));
    EXPECT_EQ(loaded->view().editorCamera()->data().getReal(500), 50.0f);
    // The animation came along: at 1/3 s the stepped key holds.
    loaded->setTime(HostTime{0.34});
    // Before evaluate, the cube still has its saved offset (1.5, -2, 3). At 0.34 s, just past the
    // 1/3 s step key, evaluation sets (10, 0, 0). The material's parameter 4 takes its track's
    // only key, 0.5, over the 0.1 it was saved with.
    loaded->evaluate();
    EXPECT_EQ(cube->localMatrix().off, Vector(10, 0, 0));
    EXPECT_EQ(material->data().getReal(4), 0.5f);
}

TEST(DocumentFile, TakenIdsAreReplacedAndLinksFollow) {
    HeadlessHost host;
    std::unique_ptr<HDocument> original = sampleDocument(host);
    const std::string text = saveDocumentFile(*original);
    std::string error;
    // The original stays alive, so every uid in the text is taken and each loaded node must get a
    // new one.
    std::unique_ptr<HDocument> copy = loadDocumentFile(host, text, error);
    ASSERT_TRUE(copy) << error;
    HostObject* cube = find(*copy, "Cube");
    EXPECT_NE(cube->uid(), find(*original, "Cube")->uid());
    // Container links, the texture tag's material and the scene camera must all follow the
    // renumbered nodes.
    EXPECT_EQ(copy->firstMaterial()->data().getLink(12, copy.get()), cube);
    EXPECT_EQ(cube->tag(HostType::kTextureTag)->toTextureTag()->material(), copy->firstMaterial());
    EXPECT_EQ(copy->view().sceneCamera(), find(*copy, "Camera"));
    // At 1 s, past the last key at 1/3 s, the step key's value still holds.
    copy->setTime(HostTime{1});
    copy->evaluate();
    EXPECT_EQ(cube->localMatrix().off, Vector(10, 0, 0));
    // Evaluating the copy must leave the original's cube at its own matrix.
    EXPECT_EQ(find(*original, "Cube")->localMatrix().off, Vector(1.5f, -2, 3));
}

TEST(DocumentFile, ALinkToANodeOutsideTheFileReadsAsNoLink) {
    HeadlessHost host;
    HDocument doc;
    HostObject* a = doc.insertObject(host.createObject(HostType::kNull), nullptr, nullptr);
    HDocument other;
    HostObject* elsewhere =
        other.insertObject(host.createObject(HostType::kNull), nullptr, nullptr);
    // The linked node belongs to another document, so the saved text holds no node with that uid,
    // and the link loads as node 0.
    a->data().setLink(1, elsewhere);
    std::string error;
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host, saveDocumentFile(doc), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->firstObject()->data().getLinkValue(1).node, 0u);
}

TEST(DocumentFile, WhatADocumentLacksStaysLacking) {
    HeadlessHost host;
    HDocument doc;
    // A document without render data must stay without it; the loader must not add one.
    doc.setRenderData(nullptr);
    std::string error;
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host, saveDocumentFile(doc), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->renderData(), nullptr);
    EXPECT_EQ(loaded->view().sceneCamera(), nullptr);
    // A file from before render data was kept gives the document a new one.
    loaded = loadDocumentFile(host, "<tolvane-document version=\"1\"/>", error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_NE(loaded->renderData(), nullptr);
    EXPECT_EQ(loaded->renderData()->data().getInt(HostRenderParam::kWidth), 800);
}

TEST(DocumentFile, NodesStartWithTheFirstValuesOfANewNodeAndTheFileSetsWhatDiffers) {
    HeadlessHost host;
    const std::string text =
        "<tolvane-document version=\"1\"><materials>"
        "<material type=\"5703\" uid=\"1\" name=\"Wall\"/>"
        "<material type=\"5703\" uid=\"2\" name=\"Dark\"><data>"
        "<vector id=\"2100\" value=\"0.1 0.1 0.1\"/><bool id=\"7008\" value=\"false\"/>"
        "</data></material></materials><objects>"
        "<object type=\"5160\" uid=\"3\" name=\"Ball\"><data><real id=\"1110\" value=\"5\"/>"
        "</data></object>"
        "<object type=\"5103\" uid=\"4\" name=\"Eye\"/>"
        "</objects></tolvane-document>";
    std::string error;
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host, text, error);
    ASSERT_TRUE(loaded) << error;
    // Each node holds what a new node of its kind holds, with the file's values on top.
    auto expectLikeNew = [&](HostNode& node, std::unique_ptr<HostNode> made,
                             const std::map<int32_t, HostValue>& fromFile) {
        // Starting from a fresh node's container and overlaying the file's values means equality
        // proves that every parameter the file leaves out kept its default.
        HostContainer expected = made->data();
        for (const auto& [id, value] : fromFile) {
            expected.set(id, value);
        }
        EXPECT_EQ(node.data(), expected) << node.name();
    };
    HostMaterial* wall = loaded->firstMaterial();
    // Each loaded node is compared with a newly created node of its kind: the two materials with a
    // standard material, Ball with a sphere and Eye with a camera.
    expectLikeNew(*wall, host.createMaterial(HostType::kStandardMaterial), {});
    // The colour is absent from the file and is the default (0.8, 0.8, 0.8).
    EXPECT_EQ(wall->data().getVector(HostMaterialParam::kColour), Vector(0.8f, 0.8f, 0.8f));
    expectLikeNew(*wall->next(), host.createMaterial(HostType::kStandardMaterial),
                  {{HostMaterialParam::kColour, HostValue(Vector(0.1f, 0.1f, 0.1f))},
                   {7008, HostValue(false)}});
    expectLikeNew(*find(*loaded, "Ball"), host.createObject(HostType::kSphere),
                  {{SphereParam::kRadius, HostValue(5.0f)}});
    // The segment count was never in the file and is a new sphere's 24.
    EXPECT_EQ(find(*loaded, "Ball")->data().getInt(SphereParam::kSegments), 24);
    expectLikeNew(*find(*loaded, "Eye"), host.createObject(HostType::kCamera), {});
    // The render data and the editor camera of a file without them are new ones too.
    EXPECT_EQ(loaded->renderData()->data(), HDocument().renderData()->data());
    // Saving and loading again changes nothing.
    const std::string saved = saveDocumentFile(*loaded);
    loaded.reset();
    std::unique_ptr<HDocument> again = loadDocumentFile(host, saved, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(saveDocumentFile(*again), saved);
}

TEST(DocumentFile, DeepTreesLoad) {
    HeadlessHost host;
    HDocument doc;
    HostObject* parent = nullptr;
    for (int i = 0; i < 400; ++i) {
        // Each null goes under the previous one, giving one chain 400 deep that the walk down
        // counts.
        parent = doc.insertObject(host.createObject(HostType::kNull), parent, nullptr);
    }
    std::string error;
    std::unique_ptr<HDocument> loaded = loadDocumentFile(host, saveDocumentFile(doc), error);
    ASSERT_TRUE(loaded) << error;
    int depth = 0;
    for (HostObject* o = loaded->firstObject(); o != nullptr; o = o->down()) {
        ++depth;
    }
    EXPECT_EQ(depth, 400);
}

TEST(DocumentFile, RefusesFilesThatDoNotFit) {
    const std::string head = "<tolvane-document version=\"1\">";
    const std::string tail = "</tolvane-document>";
    // Wraps the inner text in <objects> inside a complete document element.
    auto objects = [&](const std::string& inner) {
        return head + "<objects>" + inner + "</objects>" + tail;
    };
    struct Case {
        std::string text;
        const char* error;
    };
    for (const Case& c : {
             Case{"<tolvane-document version=\"2\"/>",
                  "version 2 is not the document file version 1"},
             Case{"<other/>", "the file holds one <tolvane-document> element"},
             Case{"<tolvane-document version=\"1\">", "not a well-formed XML text"},
             Case{"<tolvane-document version=\"1\" fps=\"0\"/>",
                  "fps 0 is not a whole number from 1 to 1000"},
             Case{head + "<strange/>" + tail, "unknown document element <strange>"},
             Case{objects("<object type=\"1020893\" uid=\"5\"/>"),
                  "the host cannot create an object of type 1020893 (is the plug-in started?)"},
             Case{objects("<object type=\"5140\"/>"), "a <object> without a numeric uid"},
             Case{objects("<object type=\"5140\" uid=\"5\"/><object type=\"5140\" uid=\"5\"/>"),
                  "the uid 5 is used twice"},
             Case{objects("<object type=\"5140\" uid=\"5\" parent=\"6\"/>"),
                  "object 5: its parent comes before it in the file"},
             Case{objects("<object type=\"5140\" uid=\"5\" render=\"maybe\"/>"),
                  "object 5: render is on, off or default"},
             Case{objects("<object type=\"5140\" uid=\"5\"><data><real id=\"1\" value=\"x\"/>"
                          "</data></object>"),
                  "node 5: parameter 1 does not hold a real"},
             Case{objects("<object type=\"5140\" uid=\"5\"><data><int id=\"1\" value=\"1\"/>"
                          "<bool id=\"1\" value=\"true\"/></data></object>"),
                  "node 5: the parameter 1 is given twice"},
             Case{objects("<object type=\"5140\" uid=\"5\"><data><colour id=\"1\"/></data>"
                          "</object>"),
                  "node 5: unknown value element <colour>"},
             Case{objects("<object type=\"5140\" uid=\"5\"><wobble/></object>"),
                  "node 5: unknown element <wobble>"},
             Case{objects("<object type=\"5100\" uid=\"5\"><polygons count=\"1\">0 1 2 3"
                          "</polygons><points count=\"3\">0 0 0 1 0 0 1 1 0</points></object>"),
                  "object 5: the polygon index 3 is outside its 3 points"},
             Case{objects("<object type=\"5100\" uid=\"5\"><points count=\"2\">0 0 0</points>"
                          "</object>"),
                  "node 5, <points>: the count does not match the points"},
             Case{head + "<animation><track node=\"9\" target=\"position\"/></animation>" + tail,
                  "<animation>: a track of the node 9, which the file does not hold"},
             Case{head +
                      "<objects><object type=\"5140\" uid=\"5\"/></objects><animation><track "
                      "node=\"5\" target=\"spin\"/></animation>" +
                      tail,
                  "<animation>: a <track> has a node and a target (position, rotation, scale or "
                  "parameter)"},
             Case{head + "<objects/><materials/><objects/>" + tail, "<objects> is given twice"},
             Case{head + "<view camera=\"3\"/>" + tail,
                  "<view>: the view's camera is no object of the file"},
             Case{head + "<view><editor-camera/></view>" + tail,
                  "<view>: the editor camera has a matrix with off, v1, v2 and v3 vectors"},
             Case{head + "<render-data type=\"5\" uid=\"4\"/>" + tail,
                  "<render-data>: the render data is of type 110304"},
             Case{head +
                      "<render-data type=\"110304\" uid=\"4\"><effect type=\"1020896\" "
                      "uid=\"5\"/></render-data>" +
                      tail,
                  "<render-data>: the host cannot create a render effect of type 1020896 (is the "
                  "plug-in started?)"},
             Case{head + "<render-data none=\"true\"><data/></render-data>" + tail,
                  "<render-data>: none is true and leaves the document without render data"},
             Case{head + "<shaders><shader type=\"1023863\" uid=\"4\"/></shaders>" + tail,
                  "<shaders>: the host cannot create a shader of type 1023863 (is the plug-in "
                  "started?)"},
             Case{head + "<shaders><shader type=\"5833\"/></shaders>" + tail,
                  "<shaders>: a <shader> without a numeric uid"},
             Case{head + "<settings><real id=\"1\" value=\"x\"/></settings>" + tail,
                  "<settings>: parameter 1 does not hold a real"},
             Case{objects("<object type=\"5140\" uid=\"5\"><tag type=\"5671\" uid=\"6\"><uvw "
                          "count=\"2\">0 0 0 1 0 0 1 1 0 0 1 0</uvw></tag></object>"),
                  "node 6, <uvw>: a count of polygons and twelve numbers for each"},
             Case{objects("<object type=\"5140\" uid=\"5\"><tag type=\"5612\" uid=\"6\"><uvw "
                          "count=\"0\"/></tag></object>"),
                  "node 6, <uvw>: only UVW tags hold coordinates"},
             Case{objects("<object type=\"5140\" uid=\"5\"><tag type=\"5673\" uid=\"6\">"
                          "<selection count=\"1\">-1</selection></tag></object>"),
                  "node 6, <selection>: the polygon index -1 is no polygon"},
             Case{objects("<object type=\"5140\" uid=\"5\"><display mode=\"2\" colour=\"1 0\" "
                          "see-through=\"false\"/></object>"),
                  "node 5, <display>: a display colour has a mode, a colour and see-through true "
                  "or false"},
             Case{objects("<object type=\"5140\" uid=\"5\" selected=\"1\"/>"),
                  "object 5: selected is true or false"},
         }) {
        // A new host for each case keeps uids and created nodes from one case away from the next.
        HeadlessHost host;
        std::string error;
        // A refusal returns null and sets the exact message. The case with parent 6 is refused
        // because a parent must appear earlier in the file than its child.
        EXPECT_EQ(loadDocumentFile(host, c.text, error), nullptr) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// What a host document cannot hold is refused with the line, the node as the file names it and
// the value; none of these may crash or reach the plug-in.
TEST(DocumentFile, RefusesWhatAHostDocumentCannotHold) {
    // attributes goes into the document element itself, which is used for fps and time. line is
    // the line the loader must report, counted from 1 in the text built below.
    struct Case {
        std::string body; // the lines after the document element's line
        std::string attributes = "";
        int line;
        const char* error;
    };
    const std::string polygonObject = "<object type=\"5100\" uid=\"5\">\n"
                                      "<points count=\"3\">0 0 0 1 0 0 1 1 0</points>\n"
                                      "<polygons count=\"1\">0 1 2 2</polygons>\n";
    const std::vector<Case> cases = {
        {"<objects>\n<object type=\"5140\" uid=\"5\" parent=\"5\"/>\n</objects>", "", 3,
         "object 5 is its own parent"},
        {"", " time=\"nan\"", 1, "time nan is not a finite number of seconds"},
        {"", " time=\"inf\"", 1, "time inf is not a finite number of seconds"},
        {"", " time=\"1e300\"", 1,
         "time 1e300 is outside the frames the host counts at 30 frames per second"},
        {"", " fps=\"100000\"", 1, "fps 100000 is not a whole number from 1 to 1000"},
        {"", " fps=\"-3\"", 1, "fps -3 is not a whole number from 1 to 1000"},
        {"<objects>\n<object type=\"5140\" uid=\"5\"/>\n</objects>\n<animation>\n"
         "<track node=\"5\" target=\"position\">\n"
         "<key time=\"nan\" type=\"vector\" value=\"0 0 0\"/>\n</track>\n</animation>",
         "", 7, "<animation>: a key's time nan is not a finite number of seconds"},
        {"<objects>\n<object type=\"5140\" uid=\"5\"/>\n</objects>\n<animation>\n"
         "<track node=\"5\" target=\"position\">\n"
         "<key frame=\"0\" type=\"vector\" value=\"0 0 0\"/>\n"
         "<key time=\"-1e12\" type=\"vector\" value=\"0 0 0\"/>\n</track>\n</animation>",
         "", 8,
         "<animation>: a key's time -1e12 is outside the frames the host counts at 30 frames per "
         "second"},
        {"<objects>\n<object type=\"5140\" uid=\"5\"/>\n</objects>\n<animation>\n"
         "<track node=\"5\" target=\"position\">\n"
         "<key frame=\"0\" type=\"vector\" value=\"0 nan 0\"/>\n</track>\n</animation>",
         "", 7, "<animation>: a key's value 0 nan 0 is not finite"},
        {"<objects>\n<object type=\"5140\" uid=\"5\">\n"
         "<matrix off=\"0 0 0\" v1=\"nan 0 0\" v2=\"0 1 0\" v3=\"0 0 1\"/>\n</object>\n</objects>",
         "", 4, "object 5: the matrix's v1 \"nan 0 0\" is not three finite numbers"},
        {"<objects>\n<object type=\"5140\" uid=\"5\">\n"
         "<matrix off=\"inf 0 0\" v1=\"1 0 0\" v2=\"0 1 0\" v3=\"0 0 1\"/>\n</object>\n</objects>",
         "", 4, "object 5: the matrix's off \"inf 0 0\" is not three finite numbers"},
        {"<objects>\n<object type=\"5160\" uid=\"5\">\n<data>\n<real id=\"1110\" value=\"nan\"/>\n"
         "</data>\n</object>\n</objects>",
         "", 5, "node 5: parameter 1110 holds nan, which is not a finite number"},
        {"<objects>\n<object type=\"5160\" uid=\"5\">\n<data>\n<real id=\"1110\" value=\"-2\"/>\n"
         "</data>\n</object>\n</objects>",
         "", 3, "object 5: the radius (parameter 1110) is -2, less than 0"},
        {"<objects>\n<object type=\"5160\" uid=\"5\">\n<data>\n"
         "<int id=\"1111\" value=\"2147483647\"/>\n</data>\n</object>\n</objects>",
         "", 3,
         "object 5: the sphere's segment count (parameter 1111) is 2147483647, outside 3 to 1000"},
        {"<objects>\n<object type=\"5168\" uid=\"5\">\n<data>\n"
         "<int id=\"1233\" value=\"0\"/>\n</data>\n</object>\n</objects>",
         "", 3,
         "object 5: the plane's height segment count (parameter 1233) is 0, outside 1 to 1000"},
        {"<objects>\n<object type=\"5191\" uid=\"5\">\n<data>\n"
         "<int id=\"1000\" value=\"40\"/>\n</data>\n</object>\n</objects>",
         "", 3, "object 5: the subdivision level (parameter 1000) is 40, outside 0 to 6"},
        {"<materials>\n<material type=\"5703\" uid=\"5\">\n<data>\n"
         "<vector id=\"2100\" value=\"1 -inf 0\"/>\n</data>\n</material>\n</materials>",
         "", 5, "node 5: parameter 2100 holds 1 -inf 0, which is not a finite number"},
        {"<settings>\n<real id=\"3\" value=\"nan\"/>\n</settings>", "", 3,
         "<settings>: parameter 3 holds nan, which is not a finite number"},
        {"<objects>\n" + polygonObject +
             "<tag type=\"5673\" uid=\"6\">\n<selection count=\"2\">0 1</selection>\n</tag>\n"
             "</object>\n</objects>",
         "", 7, "node 6, <selection>: the polygon index 1 is outside the object's 1 polygons"},
        {"<objects>\n<object type=\"5100\" uid=\"5\">\n"
         "<points count=\"1\">0 nan 0</points>\n</object>\n</objects>",
         "", 4, "node 5, <points>: points are finite numbers"},
        {"<objects>\n" + polygonObject +
             "<tag type=\"5671\" uid=\"6\">\n<uvw count=\"1\">0 0 0 1 0 0 1 1 0 inf 0 0</uvw>\n"
             "</tag>\n</object>\n</objects>",
         "", 7, "node 6, <uvw>: coordinates are finite numbers"},
        {"<view>\n<editor-camera>\n<matrix off=\"0 0 nan\" v1=\"1 0 0\" v2=\"0 1 0\" "
         "v3=\"0 0 1\"/>\n</editor-camera>\n</view>",
         "", 2, "<view>: the editor camera's matrix holds numbers that are not finite"},
    };
    for (const Case& c : cases) {
        const std::string text = "<tolvane-document version=\"1\"" + c.attributes + ">\n" + c.body +
                                 "\n</tolvane-document>\n";
        HeadlessHost host;
        std::string error;
        int line = -1;
        // line starts at -1, so a loader that never sets it fails the check.
        EXPECT_EQ(loadDocumentFile(host, text, error, &line), nullptr) << text;
        EXPECT_EQ(error, c.error) << text;
        EXPECT_EQ(line, c.line) << text;
    }
}

// Messages name nodes as the file does, also when the IDs were taken and the nodes renumbered.
TEST(DocumentFile, MessagesNameNodesByTheirIdsInTheFile) {
    HeadlessHost host;
    const std::string good =
        "<tolvane-document version=\"1\">\n<objects>\n<object type=\"5140\" uid=\"5\"/>\n"
        "</objects>\n</tolvane-document>";
    std::string error;
    std::unique_ptr<HDocument> first = loadDocumentFile(host, good, error);
    ASSERT_TRUE(first) << error;
    const std::string bad =
        "<tolvane-document version=\"1\">\n<objects>\n<object type=\"5140\" uid=\"5\">\n"
        "<data><real id=\"1\" value=\"x\"/></data>\n</object>\n</objects>\n</tolvane-document>";
    int line = 0;
    EXPECT_EQ(loadDocumentFile(host, bad, error, &line), nullptr);
    EXPECT_EQ(error, "node 5: parameter 1 does not hold a real");
    EXPECT_EQ(line, 4);
}

// Runs `body` on a thread with a small stack, so that recursion over a tree's depth would
// overflow it at a depth that a test builds quickly.
void onSmallStack(const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 128 KiB is far smaller than a usual thread stack, small enough that recursing once per level
    // of a 10000-deep tree would overflow it.
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function, so the captureless lambda receives body through the
    // void pointer. The const_cast only meets that signature; body is never changed.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    // Joining before returning keeps body alive for the whole run.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Trees deeper than the call stack holds: loading, evaluating, the current state, copying,
// global matrices, saving and freeing the document walk them without recursion.
TEST(DocumentFile, TreesDeeperThanTheStackLoadEvaluateSaveAndFree) {
    constexpr int kDepth = 10000;
    std::string text = "<tolvane-document version=\"1\"><objects>";
    for (int i = 1; i <= kDepth; ++i) {
        // Objects 1 to 9999 share one type, and the deepest has another, whose current state is
        // expected to hold six polygons. Each object after the first names the one before it as
        // its parent. Every local matrix moves up by 1, so the deepest global offset is (0, 10000,
        // 0).
        text += "<object type=\"" + std::string(i == kDepth ? "5159" : "5140") + "\" uid=\"" +
                std::to_string(i) + "\"" +
                (i > 1 ? " parent=\"" + std::to_string(i - 1) + "\"" : std::string()) +
                "><matrix off=\"0 1 0\" v1=\"1 0 0\" v2=\"0 1 0\" v3=\"0 0 1\"/></object>";
    }
    text += "</objects></tolvane-document>";
    onSmallStack([&] {
        HeadlessHost host;
        std::string error;
        std::unique_ptr<HDocument> doc = loadDocumentFile(host, text, error);
        // On this thread a failed ASSERT returns only from the lambda, and the failure is still
        // recorded for the test.
        ASSERT_TRUE(doc) << error;
        EXPECT_TRUE(doc->evaluate());
        HostObject* deepest = doc->firstObject();
        while (deepest->down() != nullptr) {
            deepest = deepest->down();
        }
        ASSERT_NE(deepest->cache(), nullptr);
        EXPECT_EQ(deepest->globalMatrix().off, Vector(0, kDepth, 0));
        // currentStateToObject, copy and save all walk the full depth on the small stack.
        std::unique_ptr<HObject> state = currentStateToObject(*static_cast<HObject*>(deepest));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->polygons().size(), 6u);
        EXPECT_NE(doc->firstObject()->copy(0), nullptr);
        const std::string saved = saveDocumentFile(*doc);
        // Freeing 10000 nested objects must fit the small stack too.
        doc.reset();
        std::unique_ptr<HDocument> again = loadDocumentFile(host, saved, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(saveDocumentFile(*again), saved);
    });
}

// A link to a node the file does not hold reads as the empty link, which saves as uid 0 and
// must load again.
TEST(DocumentFile, AnEmptyLinkSavesAndLoadsAgain) {
    HeadlessHost host;
    const std::string text =
        "<tolvane-document version=\"1\">\n<objects>\n<object type=\"5159\" uid=\"5\">\n"
        "<tag type=\"5616\" uid=\"6\"><data><link id=\"1010\" uid=\"1\"/></data></tag>\n"
        "</object>\n</objects>\n</tolvane-document>";
    std::string error;
    std::unique_ptr<HDocument> first = loadDocumentFile(host, text, error);
    ASSERT_TRUE(first) << error;
    const std::string saved = saveDocumentFile(*first);
    // Link uid 1 names no node in the file, so it loads as the empty link and saves as uid 0, in
    // exactly this form.
    EXPECT_NE(saved.find("<link id=\"1010\" uid=\"0\" />"), std::string::npos) << saved;
    std::unique_ptr<HDocument> again = loadDocumentFile(host, saved, error);
    ASSERT_TRUE(again) << error;
    // uid 0 must be accepted on loading and saved the same way again.
    EXPECT_NE(saveDocumentFile(*again).find("<link id=\"1010\" uid=\"0\" />"), std::string::npos);
}

// Documents of many objects are read with the objects parsed ahead on a worker thread: the same
// objects in the same order, and refusals with the same lines and messages.
TEST(DocumentFile, ManyObjectsLoadInOrderAndRefusalsNameTheirLines) {
    const int count = 3000;
    // Writes count objects of three lines each and puts badObject in place of the one at index
    // bad; a bad of -1 keeps them all.
    const auto documentText = [&](int bad, const std::string& badObject) {
        std::string text = "<tolvane-document version=\"1\">\n<objects>\n";
        for (int k = 0; k < count; ++k) {
            if (k == bad) {
                text += badObject;
                continue;
            }
            text += "<object type=\"5140\" uid=\"" + std::to_string(k + 1) + "\" name=\"N" +
                    std::to_string(k) + "\">\n<matrix off=\"" + std::to_string(k) +
                    " 0 0\" v1=\"1 0 0\" v2=\"0 1 0\" v3=\"0 0 1\"/>\n</object>\n";
        }
        return text + "</objects>\n</tolvane-document>\n";
    };
    HeadlessHost host;
    std::string error;
    std::unique_ptr<HDocument> doc = loadDocumentFile(host, documentText(-1, ""), error);
    ASSERT_TRUE(doc) << error;
    int k = 0;
    // Names and offsets show the objects came out in file order, even though parsing ran ahead on
    // another thread.
    for (HostObject* o = doc->firstObject(); o != nullptr; o = o->next(), ++k) {
        ASSERT_EQ(o->name(), "N" + std::to_string(k));
        ASSERT_EQ(o->localMatrix().off.x, float(k));
    }
    EXPECT_EQ(k, count);
    doc.reset();
    // Object 2500 starts on line 3 + 2500 * 3.
    const struct {
        std::string object;
        int line;
        const char* error;
    } cases[] = {
        {"<object type=\"5140\" uid=\"2501\">\n<matrix off=\"nan 0 0\" v1=\"1 0 0\" "
         "v2=\"0 1 0\" v3=\"0 0 1\"/>\n</object>\n",
         7504, "object 2501: the matrix's off \"nan 0 0\" is not three finite numbers"},
        {"<object type=\"5140\" uid=\"2501\" name=\"a\" name=\"b\">\n<x/>\n</object>\n", 0,
         "not a well-formed XML text"},
        {"<object type=\"5140\" uid=\"7\">\n<x/>\n</object>\n", 7503, "the uid 7 is used twice"},
    };
    for (const auto& c : cases) {
        int line = -1;
        EXPECT_EQ(loadDocumentFile(host, documentText(2500, c.object), error, &line), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(line, c.line) << c.error;
    }
}

// Large documents make their objects while the rest of the text is still being checked; what
// comes after the objects still decides the refusal as it did when the whole text was checked
// first, and a layout read in another order (the materials after the objects) still loads.
TEST(DocumentFile, WhatFollowsTheObjectsDecidesRefusalsAsBefore) {
    const int count = 2500;
    const std::string badObject = "<object type=\"5140\" uid=\"99999\" enabled=\"maybe\"/>\n";
    const auto documentText = [&](bool bad, const std::string& tail) {
        std::string text = "<tolvane-document version=\"1\">\n<objects>\n";
        for (int k = 0; k < count; ++k) {
            text += "<object type=\"5140\" uid=\"" + std::to_string(k + 10) + "\"/>\n";
        }
        return text + (bad ? badObject : "") + "</objects>\n" + tail;
    };
    const std::string end = "</tolvane-document>\n";
    std::string deep;
    for (int k = 0; k < 300; ++k) {
        deep += "<a>";
    }
    // The object's error is on line count + 3.
    const struct {
        bool bad;
        std::string tail;
        int line;
        const char* error;
    } cases[] = {
        {true, end, count + 3, "object 99999: enabled is true or false"},
        {true, "<unknown/>\n" + end, count + 3, "object 99999: enabled is true or false"},
        {false, "<unknown/>\n" + end, count + 4, "unknown document element <unknown>"},
        {true, end + "<second/>\n", 1, "the file holds one <tolvane-document> element"},
        {true, "", 0, "not a well-formed XML text"},
        {true, end + "junk<b/>", 0, "not a well-formed XML text"},
        {true, "<x>" + deep + "\n" + end, 0, "not a well-formed XML text"},
        {true, "<objects/>\n" + end, count + 3, "object 99999: enabled is true or false"},
        {false, "<objects/>\n" + end, count + 4, "<objects> is given twice"},
    };
    HeadlessHost host;
    for (const auto& c : cases) {
        std::string error;
        int line = -1;
        EXPECT_EQ(loadDocumentFile(host, documentText(c.bad, c.tail), error, &line), nullptr);
        EXPECT_EQ(error, c.error) << c.tail;
        EXPECT_EQ(line, c.line) << c.tail;
    }
    // The materials after the objects: the texture tag of the first object still finds its
    // material.
    std::string text = "<tolvane-document version=\"1\">\n<objects>\n"
                       "<object type=\"5140\" uid=\"2\">\n<tag type=\"5616\" uid=\"3\"><data>"
                       "<link id=\"1010\" uid=\"1\"/></data></tag>\n</object>\n";
    for (int k = 0; k < count; ++k) {
        text += "<object type=\"5140\" uid=\"" + std::to_string(k + 10) + "\"/>\n";
    }
    // Material uid 1 comes after the objects, so the texture tag's link near the top can only be
    // resolved once the materials are read.
    text += "</objects>\n<materials>\n<material type=\"5703\" uid=\"1\" name=\"Clay\"/>\n"
            "</materials>\n" +
            end;
    std::string error;
    std::unique_ptr<HDocument> doc = loadDocumentFile(host, text, error);
    ASSERT_TRUE(doc) << error;
    auto* tag = static_cast<HostTextureTag*>(doc->firstObject()->firstTag());
    ASSERT_NE(tag, nullptr);
    ASSERT_NE(tag->material(), nullptr);
    EXPECT_EQ(tag->material()->name(), "Clay");
}

// A load that gives the text back as it goes never reads a byte it gave back: the ranges come
// in order, inside the objects, and spoiling them as soon as they are given changes nothing.
// A text that is refused is not loaded that way at all, however late the fault.
TEST(DocumentFile, ALoadThatGivesItsTextBackNeverReadsItAgain) {
    const int count = 20000;
    // Each object has a matrix and a texture tag linked to the Clay material. Tag uids start at
    // 100000, so they never meet the object uids from 10 up to 20009.
    const auto documentText = [&](const std::string& last) {
        std::string text =
            "<tolvane-document version=\"1\">\n<materials>\n<material "
            "type=\"5703\" uid=\"9000000\" name=\"Clay\"/>\n</materials>\n<objects>\n";
        for (int k = 0; k < count; ++k) {
            text += "<object type=\"5140\" uid=\"" + std::to_string(k + 10) + "\" name=\"N" +
                    std::to_string(k) + "\">\n<matrix off=\"" + std::to_string(k) +
                    " 0 0\" v1=\"1 0 0\" v2=\"0 1 0\" v3=\"0 0 1\"/>\n<tag type=\"5616\" uid=\"" +
                    std::to_string(k + 100000) +
                    "\"><data><link id=\"1010\" uid=\"9000000\"/></data></tag>\n</object>\n";
        }
        return text + last + "</objects>\n</tolvane-document>\n";
    };
    HeadlessHost host;
    std::string error;
    // The plain load of the same text gives the objects that the releasing load is compared with.
    const std::string good = documentText("");
    std::unique_ptr<HDocument> plain = loadDocumentFile(host, good, error);
    ASSERT_TRUE(plain) << error;

    std::string text = good;
    // Released ranges must start at the first object and follow each other without gaps, so
    // releasedTo begins there.
    const std::size_t firstObject = text.find("<object ");
    std::size_t releasedTo = firstObject;
    std::size_t releases = 0;
    std::unique_ptr<HDocument> doc =
        loadDocumentFileReleasing(host, text, [&](std::size_t begin, std::size_t end) {
            EXPECT_EQ(begin, releasedTo);
            EXPECT_LE(begin, end);
            EXPECT_LE(end, text.rfind("</objects>"));
            // Every released byte is overwritten with '<' at once, so any later read of it would
            // break the XML or change an object.
            std::fill(text.begin() + std::ptrdiff_t(begin), text.begin() + std::ptrdiff_t(end),
                      '<');
            releasedTo = end;
            ++releases;
        });
    ASSERT_TRUE(doc);
    // More than two calls shows the text comes back in several ranges rather than one.
    EXPECT_GT(releases, 2u);
    // The same objects as the plain load gives, each with its matrix and its material.
    HostObject* a = doc->firstObject();
    HostObject* b = plain->firstObject();
    int objects = 0;
    for (; a != nullptr && b != nullptr; a = a->next(), b = b->next(), ++objects) {
        ASSERT_EQ(a->name(), b->name());
        ASSERT_EQ(a->localMatrix().off, b->localMatrix().off);
        auto* tag = static_cast<HostTextureTag*>(a->firstTag());
        ASSERT_TRUE(tag != nullptr && tag->material() != nullptr) << a->name();
        ASSERT_EQ(tag->material()->name(), "Clay");
    }
    EXPECT_EQ(objects, count);
    // Both walks must end together at null, so neither load holds extra objects.
    EXPECT_EQ(a, b);
    doc.reset();

    // Each ending, placed after 20000 good objects, makes the text refused: a bad enabled value, a
    // duplicate attribute, and an unclosed element.
    for (const std::string& last :
         {std::string("<object type=\"5140\" uid=\"5\" enabled=\"maybe\"/>\n"),
          std::string("<object type=\"5140\" uid=\"6\" a=\"1\" a=\"2\"/>\n"),
          std::string("<object>")}) {
        std::string bad = documentText(last);
        EXPECT_EQ(loadDocumentFileReleasing(host, bad, [](std::size_t, std::size_t) {}), nullptr)
            << last;
    }
}

} // namespace
