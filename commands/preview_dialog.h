// The material preview: a modal dialog that renders one material helper's material on the sample
// sphere of the plug-in's preview scene with the console renderer. On Render it writes the
// material as preview\preview.zvm, adapts the templates preview\preview.zvs (the sphere's
// subdivision) and preview\settings.zvs (the image size), starts the renderer and closes; the
// helper shows the image once the renderer has written it.
#pragma once

#include "plugin/host/dialog.h"
#include "plugin/host/filename.h"

#include <cstdint>
#include <string>

class HostObject;

// Samples per pixel of a quality choice (1669 400, 1670 200, 1671 75, 1702 1000); any other value
// is taken as the number itself.
int32_t previewHaltSamples(int32_t quality);
// Width and height of a size choice (1722 200, 1723 350, 1724 500); any other value is taken as
// the number itself.
int32_t previewImageSize(int32_t size);

// The sphere's subdivision as the preview scene's "preview_sphere" mesh takes it.
struct PreviewSubdivision {
    bool subdivide = false;
    int32_t maximum = 2;
    Real pixelThreshold = 0.0f;
    Real curvatureThreshold = 0.1f;
    bool smoothing = true;
};

// The outcome of adapting a template.
enum class TemplateEdit {
    // Adapted and replaced in one step.
    Written,
    // Holds nothing to adapt (no "preview_sphere" mesh, no renderer_settings); left as it was.
    Unchanged,
    Missing,
    // Does not parse as XML; never overwritten.
    Broken,
    // Could not be replaced; the previous file stays.
    WriteFailed,
};

// Rewrites the first "preview_sphere" mesh of the scene template's first "scene" element: its
// subdivision elements (max_num_subdivisions, subdivide_pixel_threshold,
// subdivide_curvature_threshold, subdivision_smoothing) are removed and, with subdivide on,
// appended anew in that order after its other children. Needs the host; never throws.
TemplateEdit adaptPreviewScene(const HostFilename& sceneFile, const PreviewSubdivision& sub);
// Replaces the width and height of the settings template's scenedata/renderer_settings with
// `size` (appended after its other children). Needs the host; never throws.
TemplateEdit adaptPreviewSettings(const HostFilename& settingsFile, int32_t size);
// The text of a threshold in the templates: the shortest decimal that reads back as the value.
std::string previewRealText(Real value);

class PreviewDialog : public GeModalDialog {
public:
    PreviewDialog() = default;
    ~PreviewDialog() override = default;

    // Set by the opener before the dialog opens: the helper whose material is rendered, and the
    // image the renderer writes (empty: the renderer writes none).
    void setHelper(HostObject* helper) { helper_ = helper; }
    void setImageFile(const HostFilename& file) { imageFile_ = file; }

    // Loads dialog resource 10022; without it the dialog does not open.
    bool createLayout() override;
    // The first values and the console renderer's path (the directory chooser once when the
    // settings file has none); false, so that the dialog does not open, when it still cannot be
    // read.
    bool initValues() override;
    // Render, Cancel and the renderer directory button.
    bool command(int32_t id, const HostContainer& msg) override;

    const HostFilename& rendererPath() const { return rendererPath_; }

private:
    void render();

    HostFilename rendererPath_;
    HostFilename imageFile_;
    HostObject* helper_ = nullptr;
};
