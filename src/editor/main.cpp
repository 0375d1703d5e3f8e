// VelmoEdit: the script editor, or with a script and no /E a runner like VelmoRun.
#include "designers/designers.h"
#include "editor/ui/startup.h"

int main(int argc, char **argv) { return velmo::VelmoEditMain(argc, argv, velmo::InstallDesigners); }
