// tolvane-host layout: the attribute layouts of a document's plug-in objects, as the attribute
// manager shows them.
#include "headless/cli/cli.h"
#include "headless/cli/session.h"
#include "headless/layout_print.h"
#include "plugin/host/document.h"
#include "plugin/host/object.h"

#include <iostream>
#include <memory>
#include <vector>

namespace headless::cli {

namespace {

// Prints, for the plug-in objects in a document, the attribute layout the host builds for each
// one. runLayout opens the document or the demo in a Session and flattens the object tree with
// collect. It skips objects that have no plugin data or are not named by --object, then sends each
// remaining object message 0 and prints host.describe's result through printLayout. It exits 2
// when neither or both of a document and --demo are given, and 1 when nothing was printed.
struct LayoutOptions {
    std::string document;
    bool demo = false;
    std::vector<std::string> objects;
};

// Walks the tree depth-first in pre-order: each object, then its children through down(), then its
// next sibling. For example, A with child B and sibling C gives A, B, C. The recursion goes as
// deep as the tree.
void collect(HostObject* first, std::vector<HostObject*>& out) {
    for (HostObject* o = first; o != nullptr; o = o->next()) {
        out.push_back(o);
        collect(o->down(), out);
    }
}

int runLayout(const Common& common, const LayoutOptions& options) {
    // The two sides are equal when both a document and --demo were given, or when neither was.
    if (options.demo == !options.document.empty()) {
        printError("give either a document or --demo");
        return 2;
    }
    Session session;
    if (!session.start(common.pluginDirectory) ||
        !(options.demo ? session.openDemo() : session.openDocument(options.document))) {
        return 1;
    }
    HeadlessHost& host = session.host();
    std::vector<HostObject*> objects;
    collect(host.document().firstObject(), objects);
    int printed = 0;
    for (HostObject* object : objects) {
        if (object->pluginData() == nullptr) {
            continue;
        }
        // With no --object names, every plug-in object is wanted. Otherwise any matching name
        // selects it, and each object in the document that shares the name is printed.
        bool wanted = options.objects.empty();
        for (const std::string& name : options.objects) {
            wanted = wanted || name == object->name();
        }
        if (!wanted) {
            continue;
        }
        // The attribute manager sends the node a message before it shows it, and builds its
        // layout afresh.
        object->message(0);
        const std::unique_ptr<HDescription> description = host.describe(*object);
        std::cout << "== " << object->name() << " (type " << object->type() << ")\n";
        // A layout that cannot be built is reported under the object's heading and still counts as
        // printed.
        if (description == nullptr) {
            std::cout << "(the layout could not be built)\n";
        } else {
            std::cout << printLayout(*description, *object);
        }
        ++printed;
    }
    if (printed == 0) {
        printError(options.objects.empty() ? "the document has no plug-in objects"
                                           : "no plug-in object of that name");
        return 1;
    }
    return 0;
}

} // namespace

CLI::App* addLayoutCommand(CLI::App& app, Common& common, int& exitCode) {
    auto options = std::make_shared<LayoutOptions>();
    CLI::App* cmd = app.add_subcommand(
        "layout",
        "Print the attribute layout of the document's plug-in objects (or of those named with\n"
        "--object) as the attribute manager builds it: one line per entry with its ID, kind,\n"
        "name, label, the object's value and whether the user sees it (shown or hidden).");
    cmd->add_option("document", options->document, "The document file");
    cmd->add_flag("--demo", options->demo, "The built-in demo document");
    cmd->add_option("--object", options->objects, "Only the objects of this name (repeatable)")
        ->type_name("NAME");
    cmd->callback([&common, &exitCode, options] { exitCode = runLayout(common, *options); });
    return cmd;
}

} // namespace headless::cli
