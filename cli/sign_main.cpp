// zelkora-pdf-sign: zelkora-pdf's sign and verify, the only subcommands that load OpenSSL and
// libp11. zelkora-pdf runs it for them (cli/helper_programs.h).

#include "cli/sign_commands.h"
#include "cli/tool.h"

int main(int argc, char** argv) {
    return run_tool(argc, argv, signing_subcommands(), ToolStart::WithApplication);
}
