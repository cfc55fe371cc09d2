#pragma once

// Starts the program: the application object, the main window and the event loop. Gives the
// process's exit code.
int run_application(int argc, char** argv);

// Fonts named by the program that Linux systems lack get free look-alikes; an installed original
// still wins, since a substitute is only consulted when the named family is missing.
void install_font_substitutions();
