// tolvane-host press: a button of a node's attribute layout pressed as a user does it.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/document_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace headless::cli {

namespace {

// Presses one button of a node's attribute layout, as the attribute manager would, and reports the
// result. runPress checks the options and opens the document, or the demo in demoFolder. It then
// picks the object, tag or material with findNode, queues answers for directory and file prompts,
// and calls host.pressButton with the button ID. Afterwards it can wait for started programs, asks
// each shown bitmap button of the node for its image, and can save the document with saveDocument.
// The exit code is 0 only when the press succeeded and the node answered true.
struct PressOptions {
    std::vector<std::string> document;
    bool demo = false;
    std::string object;
    std::string material;
    std::optional<int32_t> tag;
    int32_t button = 0;
    std::string renderer;
    std::string file;
    bool wait = false;
    std::string save;
};

// Returns the absolute, lexically normal form of the path, or the path as given when fs::absolute
// fails.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The folder the demo lives in: beside the saved document, or a folder of its own in the
// system's temporary directory (kept, since a started renderer may still read its files).
std::string demoFolder(const PressOptions& o) {
    // With --save out/doc.tvd, the demo goes into the absolute form of out.
    if (!o.save.empty()) {
        return fs::path(absolute(o.save)).parent_path().string();
    }
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    // The folder name is fixed, so every demo run without --save reuses the same folder. /tmp is
    // used when the temporary directory cannot be found.
    return ((ec ? fs::path("/tmp") : tmp) / "tolvane-demo").string();
}

// The node the user selects: the first object (in tree order) or material of that name, or
// the first tag of a type on that object.
HostNode* findNode(HDocument& doc, const PressOptions& o, std::string& what) {
    // A material name is looked up first, among the materials in list order; runPress has already
    // refused --material together with --object.
    if (!o.material.empty()) {
        for (HostMaterial* m = doc.firstMaterial(); m != nullptr; m = m->next()) {
            if (m->name() == o.material) {
                what = "material \"" + o.material + "\"";
                return m;
            }
        }
        printError("the document has no material \"" + o.material + "\"");
        return nullptr;
    }
    HostObject* object = nullptr;
    // Every object is visited, but the nullptr check keeps the first match in tree order.
    forEachObject(doc.firstObject(), [&](HostObject* candidate) {
        if (object == nullptr && candidate->name() == o.object) {
            object = candidate;
        }
    });
    if (object == nullptr) {
        printError("the document has no object \"" + o.object + "\"");
        return nullptr;
    }
    what = "object \"" + o.object + "\"";
    if (!o.tag) {
        return object;
    }
    HostTag* tag = object->tag(*o.tag, 0);
    if (tag == nullptr) {
        printError("the object \"" + o.object + "\" has no tag of type " + std::to_string(*o.tag));
        return nullptr;
    }
    // The description grows outward, e.g. --object Cube --tag 5 gives: tag 5 of object "Cube".
    what = "tag " + std::to_string(*o.tag) + " of " + what;
    return tag;
}

// Formats an entry as "NAME (ID)", or as "(ID)" when the layout has no such entry or the name is
// empty; for example, name FOO with ID 12 gives "FOO (12)".
std::string entryText(const HDescription& layout, int32_t id) {
    const DescriptionEntry* entry = layout.entry(id);
    const std::string name = entry != nullptr ? entry->name : std::string();
    return (name.empty() ? std::string() : name + " ") + "(" + std::to_string(id) + ")";
}

// Asks every bitmap button the node's layout shows for its image and says what it got.
void showBitmapButtons(HeadlessHost& host, HostNode& node) {
    // The layout is built again here, after the press, so the shown or hidden state reflects what
    // the press changed.
    const std::unique_ptr<HDescription> layout = host.describe(node);
    if (!layout) {
        return;
    }
    for (const DescriptionEntry& entry : layout->entries()) {
        if (entry.kind != "bitmapbutton") {
            continue;
        }
        std::cout << "[bitmap button] " << entryText(*layout, entry.id) << ": ";
        // Hidden buttons are reported as hidden and are not asked for an image.
        if (!layout->isShown(entry.id)) {
            std::cout << "hidden\n";
            continue;
        }
        const std::unique_ptr<HostBitmap> image = host.bitmapButtonImage(node, entry.id);
        if (image) {
            std::cout << image->width() << " x " << image->height() << " image\n";
        } else {
            std::cout << "no image\n";
        }
    }
}

bool saveDocument(HeadlessHost& host, const std::string& path) {
    const std::string text = saveDocumentFile(host.document());
    // The file is opened in binary mode and truncated, so the saved text is written as it is over
    // any older content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream is checked after close, so a failed open, write or final flush is reported as
    // "cannot write".
    if (!out) {
        printError("cannot write " + path);
        return false;
    }
    std::cout << "Saved the document to " << path << '\n';
    return true;
}

int runPress(const Common& common, const PressOptions& o) {
    // --demo takes no document path, and otherwise exactly one path is required.
    if (o.document.size() != (o.demo ? 0u : 1u)) {
        printError(o.demo ? "press --demo takes no document file"
                          : "press takes a document file (or --demo)");
        return 2;
    }
    // Exactly one of --object and --material must be given; both or neither is a usage error.
    if (o.object.empty() == o.material.empty()) {
        printError("press takes either --object NAME or --material NAME");
        return 2;
    }
    if (o.tag && !o.material.empty()) {
        printError("--tag goes with --object");
        return 2;
    }
    Session session;
    if (!session.start(common.pluginDirectory)) {
        return 1;
    }
    if (o.demo) {
        const std::string folder = demoFolder(o);
        std::error_code ec;
        // The demo folder is made before the demo opens, and failing to make it exits 1.
        fs::create_directories(folder, ec);
        if (ec) {
            printError("cannot make the folder " + folder + ": " + ec.message());
            return 1;
        }
        if (!session.openDemo(folder)) {
            return 1;
        }
    } else if (!session.openDocument(o.document.front())) {
        return 1;
    }
    HeadlessHost& host = session.host();
    std::string what;
    HostNode* node = findNode(host.document(), o, what);
    if (node == nullptr) {
        return 1;
    }
    if (!o.renderer.empty()) {
        host.ui().answer(UiPrompt::Kind::Directory, absolute(o.renderer));
    }
    if (!o.file.empty()) {
        // Whichever file prompt the button opens, loading or saving.
        host.ui().answer(UiPrompt::Kind::LoadFile, absolute(o.file));
        host.ui().answer(UiPrompt::Kind::SaveFile, absolute(o.file));
    }
    // The layout is described before the press, so the printed button label is the one shown
    // before pressing. Without a layout, only the ID is printed.
    const std::unique_ptr<HDescription> layout = host.describe(*node);
    const std::string button =
        layout ? entryText(*layout, o.button) : "(" + std::to_string(o.button) + ")";
    std::cout << "[press] " << button << " of " << what << '\n';
    bool answer = false;
    std::string error;
    // A press the host cannot carry out exits 1 at once with its error. A node answering false
    // carries on through the later steps and exits 1 at the end.
    if (!host.pressButton(*node, o.button, answer, error)) {
        printError("cannot press " + std::to_string(o.button) + " of " + what + ": " + error);
        return 1;
    }
    std::cout << "[press] " << button << " -> " << (answer ? "true" : "false") << '\n';
    // A Directory answer still pending means the button opened no directory prompt.
    if (!o.renderer.empty() && host.ui().pending(UiPrompt::Kind::Directory) > 0) {
        std::cout << "The plug-in did not ask for the renderer directory: it uses the one it "
                     "knows (change it in the export dialog).\n";
    }
    // Waiting happens before the images are asked for, so programs the press started can finish
    // producing them.
    if (o.wait) {
        host.waitForPrograms();
    }
    showBitmapButtons(host, *node);
    // The document is saved even when the node answered false; only a failed save changes the exit
    // code here.
    if (!o.save.empty() && !saveDocument(host, o.save)) {
        return 1;
    }
    return answer ? 0 : 1;
}

} // namespace

CLI::App* addPressCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<PressOptions>();
    CLI::App* cmd = app.add_subcommand(
        "press",
        "Press a button in the attribute manager, as a user does: the node (an object, the\n"
        "first tag of a type on it, or a material) hears the press; prompts it opens are\n"
        "answered from --renderer and --file. Then every bitmap button of the node is asked\n"
        "for its image, and the tool says what it got. Exits 0 when the node answered the\n"
        "press with true.");
    cmd->add_option("document", options->document, "The document file (or --demo)");
    cmd->add_flag("--demo", options->demo, "Use the built-in demo document");
    cmd->add_option("--object", options->object, "The object, by name")->type_name("NAME");
    // Without --tag the object itself is pressed; the option is optional so that its absence can
    // be told apart from any type ID.
    cmd->add_option("--tag", options->tag, "The first tag of this type ID on the object")
        ->type_name("TYPE");
    cmd->add_option("--material", options->material, "A material, by name")->type_name("NAME");
    cmd->add_option("--button", options->button, "The button's parameter ID")
        ->type_name("ID")
        ->required();
    cmd->add_option("--renderer", options->renderer, "The answer to a renderer-directory prompt")
        ->type_name("DIR");
    cmd->add_option("--file", options->file, "The answer to a file prompt (open or save)")
        ->type_name("PATH");
    cmd->add_flag("--wait", options->wait,
                  "Wait until the programs the press started have ended before asking for images");
    cmd->add_option("--save", options->save, "Save the document afterwards to this file")
        ->type_name("OUT.tvd");
    cmd->callback([&common, &exitCode, options] { exitCode = runPress(common, *options); });
    return cmd;
}

} // namespace headless::cli
