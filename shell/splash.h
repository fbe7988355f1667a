// The status picture of the main window.
#pragma once

enum { SPLASH_WIDTH = 178, SPLASH_HEIGHT = 151 };
extern const char *const kSplashRows[SPLASH_HEIGHT];
