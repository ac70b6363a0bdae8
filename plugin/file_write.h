// Replacing a user's file in one step.
#pragma once

#include "plugin/host/filename.h"

#include <string>

// Replaces `file` with exactly `bytes` so that a reader, a crash or a full disk never meets a part
// of it: the bytes go to `file` + ".tmp" beside it, which is then renamed over `file`.
// Returns true when `file` holds `bytes`. On false the previous `file` (if any) is untouched and
// the temporary file is removed. Needs the host; never throws.
bool replaceFile(const HostFilename& file, const std::string& bytes);
