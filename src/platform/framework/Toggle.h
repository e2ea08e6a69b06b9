// Feature toggles. A toggle file lies in /etc/toggles under the root, and is a JSON object with
// true or false under the name of each toggle.
#pragma once

#include "platform/runtime/Types.h"

/// `defaultState` when the file does not name the toggle, or cannot be read.
bool getToggleState(const Nubo::String& toggleName, const Nubo::String& toggleFile,
                    bool defaultState);
