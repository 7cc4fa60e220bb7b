#pragma once

#include "core/settingsui/ConfigHost.h"

// Applies the look settings to the whole application: a Qt style per bar
// style ("Normal" and "XP" the classic Windows look, the others Fusion with
// flatter or Office-like colours) and, for "Skin", the skin's style sheet.
// The main window's ConfigHost::applyLook calls it and then sets its bars'
// icon size from largeIcons.
void ApplyLookToApplication(const LookSettings &look);
