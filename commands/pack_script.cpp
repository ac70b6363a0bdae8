/*
 * Writes and launches a batch script that runs the renderer's material packer, either packing a
 * material file into an archive or unpacking an archive into a directory. packScriptText builds
 * the text, writePackScript stores it in the same script file the render launcher uses, and the
 * two public entry points execute it. Unpacking then waits a fixed time and looks for the
 * extracted material.
 */
#include "commands/pack_script.h"

#include "commands/batch_script.h"
#include "commands/render_script.h"
#include "commands/settings_file.h"
#include "plugin/file_write.h"
#include "plugin/host/application.h"
#include "plugin/renderer.h"

namespace {

// The packer needs this long to extract an archive.
constexpr int32_t kUnpackWaitMs = 3000;

} // namespace

bool packScriptText(const HostFilename& rendererDirectory, bool pack, const HostFilename& first,
                    const HostFilename& second, std::string& text, std::string& refusal) {
    BatchScript script("material packer");
    std::string directory;
    std::string a;
    std::string b;
    // Any path BatchScript cannot take refuses the whole script, and its reason goes back to the
    // caller in place of the text.
    if (!script.path(rendererDirectory.text(), directory) ||
        !script.argumentPath(first.text(), a) || !script.argumentPath(second.text(), b)) {
        refusal = script.refusal();
        return false;
    }
    script.line("@echo off");
    // The packer is started from the renderer's directory; /d lets cd switch the drive as well.
    script.line("cd /d \"" + directory + "\"");
    script.text("start " +
                (pack ? Renderer::packCommandLine(a, b) : Renderer::unpackCommandLine(a, b)));
    text = script.bytes();
    return true;
}

HostFilename writePackScript(bool pack, const HostFilename& first, const HostFilename& second) {
    HostFilename directory;
    readRendererLocation(directory, false, false);
    std::string text;
    std::string refusal;
    if (!packScriptText(directory, pack, first, second, text, refusal)) {
        host().console(refusal);
        return HostFilename();
    }
    // This is the render script's file, so a pack or unpack replaces whatever launch script was
    // there.
    const HostFilename script = renderScriptFile();
    std::string error;
    if (!replaceFile(script, text, &error)) {
        host().console("The material packer was not started: could not write " + error);
        return HostFilename();
    }
    return script;
}

bool packMaterialFile(const HostFilename& materialFile, const HostFilename& archiveFile) {
    const HostFilename script = writePackScript(true, materialFile, archiveFile);
    if (script.empty()) {
        return false;
    }
    host().executeFile(script);
    return true;
}

HostFilename unpackMaterialArchive(const HostFilename& archiveFile,
                                   const HostFilename& targetDirectory) {
    const HostFilename script = writePackScript(false, archiveFile, targetDirectory);
    if (script.empty()) {
        return HostFilename();
    }
    host().executeFile(script);
    host().sleepMs(kUnpackWaitMs);
    // Returns the first .zvm entry in listing order; when none is there after the wait, the result
    // is an empty name.
    for (const std::string& entry : host().listDirectory(targetDirectory)) {
        const HostFilename name(entry);
        if (name.checkSuffix("zvm")) {
            return targetDirectory + name;
        }
    }
    return HostFilename();
}
