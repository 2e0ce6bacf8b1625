// The size of configuration mode's window on the real screen: the configuration dialog at its
// place and every dialog it opens (the About box, Change Password and its message boxes) fit
// in it with a margin, at the interface font's size (tests/program/settings checks that they do).
#pragma once

constexpr int kConfigurationWindowWidth = 488;
constexpr int kConfigurationWindowHeight = 256;
