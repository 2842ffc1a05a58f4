// The engine program: the headless host runs the module over a page script and writes
// what the page receives (docs/page-script.md).

#include "platform/host/script_runner.h"
#include "platform/kx/module.h"

int main(int argc, char** argv) {
  return kxhost::RunPageScriptProgram(argc, argv, &kx::CreateModule);
}
