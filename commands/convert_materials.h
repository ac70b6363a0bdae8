// The "Convert Materials" command: gives host materials material helpers.
#pragma once

#include "plugin/host/plugin_data.h"

class HostContainer;
class HostMaterial;

class ConvertMats : public CommandData {
public:
    // In `doc` (the active document when null): with materials selected, asks "Convert only
    // selected materials?" and converts the selection on yes, every material otherwise (in
    // document order, as with nothing selected). Each standard material gets a material helper,
    // named like it and carrying a texture tag with it, inside the object "Materials" (a material
    // group, made at the top of the tree unless the document has one of that name); the helpers
    // follow the materials' order. Other material types are skipped. True.
    bool execute(HostDocument* doc) override;
};

// The renderer-side first definition of a standard host material, written into a helper's
// parameters: the material type chosen by the first of these that holds (colour = the colour
// channel's colour times its brightness),
//   transparency on with a blur > 0   glossy transparent: exponent (and the exponent texture's
//                                      b) 5025 - blur * 5000, medium IOR from the transparency,
//                                      absorption colour = colour, absorption scale 10
//   transparency on                   specular: medium IOR, absorption colour and scale as above
//   reflection on                     phong: IOR = strength^2 * 10 + 1, exponent (and b)
//                                      5025 - blur * 5000 with a reflection blur > 0, else
//                                      100000, colour
//   specular on                       phong: IOR = height * 100 / 142 + 1, exponent (and b)
//                                      (width * 100)^2 * 0.025, colour
//   otherwise                         diffuse with colour
// then, with the bump channel on, the bump texture's b = bump strength / 50, the link to
// `material`, and the host colour sync switched off. Parameters not named keep their values.
// Does not throw.
void deriveHelperSettings(const HostMaterial& material, HostContainer& helper);
