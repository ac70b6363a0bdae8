// The "Import .zvm" command: brings the materials of a renderer material file (.zvm, or a packed
// .pzvm that the renderer's packer unpacks first) into the document.
#pragma once

#include "plugin/host/filename.h"
#include "plugin/host/plugin_data.h"

class ImportZVM : public CommandData {
public:
    // Asks for the file ("Select .zvm/.pzvm file"; the file chosen last is offered again; a
    // cancel ends the command) and imports its materials into `doc` (the active document when
    // null): one material helper in the group "Imported Materials", one standard material and one
    // texture tag per material (ZvmMaterialImporter). A .pzvm is unpacked into
    // presets\materials\<timer> first. A file of another suffix prints "no zvm"; one that cannot be
    // read or parsed prints a console line naming it. Unsupported features are shown together at
    // the end in one "Import warnings:" message. True.
    bool execute(HostDocument* doc) override;

private:
    HostFilename file_;
};
