// zelkora-pdf-images: the subcommands of zelkora-pdf that read or write pictures, the only ones that
// load Qt Gui. zelkora-pdf runs it for them (cli/helper_programs.h).

#include "cli/picture_commands.h"
#include "cli/tool.h"

int main(int argc, char** argv) {
    return run_tool(argc, argv, picture_subcommands(), ToolStart::WithApplication);
}
