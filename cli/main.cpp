// zelkora-pdf: the window's operations for batch work, without a window or a display.

#include "cli/commands.h"
#include "cli/tool.h"

int main(int argc, char** argv) {
    return run_tool(argc, argv, subcommands());
}
