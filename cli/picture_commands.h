#pragma once
// The subcommands that read or write pictures, and so need Qt Gui: stamp, images-to-pdf and
// pdf-to-images, which the program zelkora-pdf-images runs.

#include "cli/commands.h"

#include <vector>

std::vector<Subcommand> picture_subcommands();
