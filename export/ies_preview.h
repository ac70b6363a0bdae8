// The light-profile preview: a small scene shipped with the plug-in (preview\iespreview.zvs), lit
// by one model that carries a light profile. Each preview rewrites that model's profile path and
// has the renderer draw the scene into an image the light tag shows.
#pragma once

#include "plugin/host/filename.h"

#include <optional>
#include <string>

// pluginDirectory() + "preview".
HostFilename previewDirectory();
// previewDirectory() + "iespreview.zvs".
HostFilename iesPreviewScene();
// previewDirectory() + "renders": where preview images go.
HostFilename previewRendersDirectory();

// Host-free. The preview scene `sceneText` with the profile path of its first `model` (a child of
// the `scene` root) that has an `ies_profile` replaced: that profile's `path` elements are removed
// and one `path` holding `profilePath` is appended; everything else stays. Returns the new text,
// or nothing with the reason in `error` when the text does not parse as XML, has no `scene` root,
// or no such model. Does not throw except std::bad_alloc.
std::optional<std::string> iesPreviewSceneText(const std::string& sceneText,
                                               const std::string& profilePath, std::string& error);

// Rewrites the preview scene file `scene` (by default iesPreviewScene()) for the profile file
// `profile` (written as given). The file is replaced in one step, so it is never left broken.
// Returns true when written; false, with a console line saying why and the file unchanged, when
// it cannot be read, does not fit (see iesPreviewSceneText) or cannot be written. Needs the host.
bool writeIesPreviewScene(const HostFilename& profile,
                          const HostFilename& scene = iesPreviewScene());
