// The "Creates material helper" command: a new host material with its helper.
#pragma once

#include "plugin/host/plugin_data.h"

class CreateMatHelper : public CommandData {
public:
    // In `doc` (the active document when null): a material helper at the top of the object
    // tree and a new standard material named "Zarvex material" first in the material list,
    // linked from the helper; the document is marked as changed. True (also when the host
    // cannot create the nodes; nothing is then left half made).
    bool execute(HostDocument* doc) override;
};
