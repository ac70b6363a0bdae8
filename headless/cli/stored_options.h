// The export options that the export dialog shows greyed out (NOGEOMETRY, EXPORT_ANIMATION) can
// only be changed in the plug-in's settings file. The tool changes them there before it opens
// the dialog, as a user edits the file by hand.
#pragma once

#include <map>
#include <string>

namespace headless::cli {

// Makes the boolean keys of the settings file's last_settings section hold `values` (key name
// to on or off), leaving the file untouched when they already read so (a missing file or
// section reads as off). A missing section is written with the dialog's first values for the
// other keys. The rest of the file stays as it is. A file that does not parse reads as every key
// off: it is left alone when every value is off, and otherwise refused with a reason that names
// the file and the command-line options (--no-geometry, --frames) that asked for a key to be on.
// False with a reason also when the file cannot be written.
bool storeLockedOptions(const std::string& settingsPath, const std::map<std::string, bool>& values,
                        std::string& error);

} // namespace headless::cli
