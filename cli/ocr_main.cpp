// zelkora-pdf-ocr: zelkora-pdf's ocr, the only subcommand that loads Tesseract and its libraries.
// zelkora-pdf runs it for that subcommand (cli/helper_programs.h).

#include "cli/helper_programs.h"
#include "cli/ocr_command.h"
#include "cli/tool.h"

int main(int argc, char** argv) {
    return run_tool(argc, argv, {{"ocr", helper_summary("ocr"), ocr_help, ocr}}, ToolStart::WithApplication);
}
